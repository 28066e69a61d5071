#pragma once

#include <locale>
#include <memory>
#include <string>

namespace farrowcast::test {

class TempDir;

// Puts the whole process under de_DE.UTF-8, whose decimal separator is a comma, as the desktop app does
// with setlocale(LC_ALL, "") for a German user; the previous locale comes back on destruction. When the
// system has no such locale installed it is generated once into a private folder (localedef, LOCPATH).
// Use it before the threads of the code under test start.
class CommaDecimalLocale final {
 public:
  CommaDecimalLocale();
  ~CommaDecimalLocale();
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  // Empty when the locale is in force and printf's "%f" really writes a comma; otherwise why not.
  const std::string& error() const { return error_; }

 private:
  std::string previousC_;
  std::locale previousCpp_;
  std::string error_;
};

}  // namespace farrowcast::test
