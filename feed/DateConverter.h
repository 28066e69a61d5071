#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace farrowcast {

// Turns a feed's "pubDate" text into the date the episode list shows, in the locale and time zone of the
// environment at the moment of the call. The locale for times follows LC_ALL, then LC_TIME, then LANG ("C",
// "POSIX" or none: en_US_POSIX); the zone is TZ when set, else the system's (/etc/localtime).
//
// Formatters are built once and kept until the locale or zone changes, which every call checks. Not
// thread-safe: use one converter per thread, and do not change the environment while another thread converts.
class DateConverter final {
 public:
  DateConverter();
  // Reads and shows dates in the given locale (a POSIX name such as "en_GB" or "de_DE.UTF-8") whatever the
  // environment says; the zone still follows it. For checking a feed as listeners elsewhere see it.
  explicit DateConverter(std::string_view timeLocale);
  ~DateConverter();
  DateConverter(const DateConverter&) = delete;
  DateConverter& operator=(const DateConverter&) = delete;

  // The pubDate text read with "EEE, dd MMM yyyy HH:mm:ss ZZ\n" (also with a one-digit day) and shown with
  // "EEE, MMM dd, yyyy h:mm a", as UTF-8. White space after the date is allowed, nothing else; no value when
  // the text does not convert.
  std::optional<std::string> convert(std::string_view pubDate);

 private:
  class Formatters;
  std::unique_ptr<Formatters> formatters_;
};

}  // namespace farrowcast
