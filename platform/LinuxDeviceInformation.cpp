#include "platform/LinuxDeviceInformation.h"

#include <sys/utsname.h>

#include <fstream>

namespace farrowcast {
namespace {

// These values end up in a header line: no control characters, no surrounding blanks.
std::string headerSafe(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < 0x20 || byte == 0x7f ? ' ' : c);
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Every field of utsname is a char array of the same length.
std::string unameField(decltype(&utsname::sysname) field) {
  utsname names{};
  if (uname(&names) != 0)
    return {};
  return headerSafe(names.*field);
}

}  // namespace

LinuxDeviceInformation::LinuxDeviceInformation(std::optional<double> screenScale,
                                               std::filesystem::path productNameFile)
    : screenScale_(screenScale), productNameFile_(std::move(productNameFile)) {}

std::string LinuxDeviceInformation::systemName() const {
  const std::string name = unameField(&utsname::sysname);
  return name.empty() ? "Linux" : name;
}

std::string LinuxDeviceInformation::systemVersion() const {
  return unameField(&utsname::release);
}

std::string LinuxDeviceInformation::model() const {
  std::ifstream file(productNameFile_);
  std::string line;
  if (file && std::getline(file, line)) {
    line = headerSafe(std::move(line));
    if (!line.empty())
      return line;
  }
  return "PC";
}

}  // namespace farrowcast
