#include "tools/farrowcast-feed/JsonOutput.h"

namespace farrowcast {

void JsonOutput::raw(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream_);
}

void JsonOutput::string(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::fputc('"', stream_);
  std::size_t start = 0;
  for (std::size_t index = 0; index < value.size(); ++index) {
    const auto byte = static_cast<unsigned char>(value[index]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
      continue;
    }
    raw(value.substr(start, index - start));
    start = index + 1;
    switch (byte) {
      case '"':
        raw("\\\"");
        break;
      case '\\':
        raw("\\\\");
        break;
      case '\n':
        raw("\\n");
        break;
      case '\r':
        raw("\\r");
        break;
      case '\t':
        raw("\\t");
        break;
      default: {
        const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xf]};
        raw(std::string_view(escaped, sizeof escaped));
      }
    }
  }
  raw(value.substr(start));
  std::fputc('"', stream_);
}

bool JsonOutput::flush() {
  return std::fflush(stream_) == 0 && !std::ferror(stream_);
}

}  // namespace farrowcast
