/*
 * Switches the process's C and C++ locales to de_DE.UTF-8 and checks that printf then writes a
 * comma. When setting the locale fails, generate() builds it once with localedef and points
 * LOCPATH at the folder. Any failure is stored in error_, and the destructor restores both
 * previous locales.
 */
#include "tests/support/CommaDecimalLocale.h"

#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

namespace farrowcast::test {
namespace {

constexpr const char* kName = "de_DE.UTF-8";

// Generates the locale into a folder that lives as long as the process and points LOCPATH at it.
std::string generate() {
  // Being static, the folder is made on the first call and lives until exit, so LOCPATH keeps
  // pointing at an existing folder.
  static const std::unique_ptr<TempDir> folder = std::make_unique<TempDir>();
  const std::string target = folder->file(kName).string();
  std::vector<std::string> arguments = {"localedef", "-i", "de_DE", "-f", "UTF-8", target};
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return "localedef could not be started (the locales package provides it)";
  int status = 0;
  // Exit statuses 0 and 1 count as generated; a higher status, a signal or a failed wait give an
  // error.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
    return "localedef could not generate de_DE.UTF-8";
  ::setenv("LOCPATH", folder->path().c_str(), 1);
  return {};
}

}  // namespace

CommaDecimalLocale::CommaDecimalLocale() : previousC_(std::setlocale(LC_ALL, nullptr)) {
  if (!std::setlocale(LC_ALL, kName)) {
    // A static local, so generation runs at most once per process, and later instances reuse its
    // result, including an error.
    static const std::string generated = generate();
    error_ = generated;
    if (error_.empty() && !std::setlocale(LC_ALL, kName))
      error_ = "de_DE.UTF-8 was generated but cannot be set";
  }
  if (!error_.empty())
    return;
  try {
    // std::locale::global returns the previous global locale, kept for the destructor;
    // constructing the named locale throws when it is unknown.
    previousCpp_ = std::locale::global(std::locale(kName));
  } catch (const std::exception& failure) {
    error_ = std::string("the C++ locale cannot be set: ") + failure.what();
    return;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%f", 1.5);
  if (std::string(text) != "1,500000")
    error_ = std::string("printf writes ") + text + " under de_DE.UTF-8";
}

// The C++ locale is restored first; setlocale then brings the C locale back to the saved name.
CommaDecimalLocale::~CommaDecimalLocale() {
  std::locale::global(previousCpp_);
  std::setlocale(LC_ALL, previousC_.c_str());
}

}  // namespace farrowcast::test
