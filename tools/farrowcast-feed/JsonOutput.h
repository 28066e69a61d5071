#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace farrowcast {

// Writes JSON text to a stdio stream, escaping string values so that their bytes come back unchanged.
class JsonOutput final {
 public:
  explicit JsonOutput(std::FILE* stream) : stream_(stream) {}

  void raw(std::string_view text);
  void string(std::string_view value);
  void null() { raw("null"); }
  // Whether everything written so far reached the stream.
  bool flush();

 private:
  std::FILE* stream_;
};

}  // namespace farrowcast
