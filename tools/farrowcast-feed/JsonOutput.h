#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace farrowcast {

// Writes JSON text to a stdio stream, escaping string values so that their bytes come back unchanged and so
// that, shown on a terminal, no value acts on it or reorders its line: besides what JSON requires, DEL, the
// C1 controls, the line separators and the bidirectional embeddings, overrides and isolates are written as \u
// escapes. Text is gathered and handed to the stream in large blocks: a record's values are cut into many
// short pieces by their escapes, and a stream call per piece cost more than the escaping.
class JsonOutput final {
 public:
  explicit JsonOutput(std::FILE* stream);
  ~JsonOutput();
  JsonOutput(const JsonOutput&) = delete;
  JsonOutput& operator=(const JsonOutput&) = delete;

  void raw(std::string_view text);
  void string(std::string_view value);
  void null() { raw("null"); }
  // Hands everything written so far to the stream; whether it all reached it.
  bool flush();

 private:
  void drain();

  std::FILE* stream_;
  std::string pending_;
};

}  // namespace farrowcast
