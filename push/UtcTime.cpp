/*
 * Reads and writes UTC times in two fixed text forms, with and without milliseconds. parseUtcTime
 * checks the length and every separator position, then reads fixed-width digit runs. It leaves
 * impossible calendar dates to std::chrono. formatUtcTime splits a time into a day and a time of
 * day and pads each part to its fixed width.
 */
#include "push/UtcTime.h"

#include "platform/NumberText.h"

namespace farrowcast {
namespace {

// Reads `count` decimal digits at `at`; nothing when any is not a digit.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<UtcTime> parseUtcTime(std::string_view text, UtcTimeForm form) {
  using namespace std::chrono;
  // 2026-12-16T22:41:12Z or 2026-12-16T22:41:12.345Z
  const std::size_t length = form == UtcTimeForm::kSeconds ? 20 : 24;
  // The length is checked first, so every fixed index below is in range: 20 characters without
  // milliseconds, 24 with them.
  if (text.size() != length || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text.back() != 'Z')
    return std::nullopt;
  if (form == UtcTimeForm::kMilliseconds && text[19] != '.')
    return std::nullopt;
  const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  const auto ms = form == UtcTimeForm::kMilliseconds ? digits(text, 20, 3) : std::optional<int>(0);
  // The time of day is range-checked here because chrono adds hours, minutes and seconds without
  // limits. A leap second such as 23:59:60 is refused.
  if (!y || !mo || !d || !h || !mi || !s || !ms || *h > 23 || *mi > 59 || *s > 59)
    return std::nullopt;
  const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d))};
  // ok() refuses dates such as month 13 or February 30, which the digit checks let through.
  if (!date.ok())
    return std::nullopt;
  return UtcTime(sys_days(date)) + hours(*h) + minutes(*mi) + seconds(*s) + milliseconds(*ms);
}

std::string formatUtcTime(UtcTime time, UtcTimeForm form) {
  using namespace std::chrono;
  // floor rather than a cast keeps times before 1970 on the right day, so the time of day is never
  // negative.
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss clock(time - day);
  std::string text = NumberText::integer(static_cast<int>(date.year()), 4) + "-" +
                     NumberText::integer(static_cast<unsigned>(date.month()), 2) + "-" +
                     NumberText::integer(static_cast<unsigned>(date.day()), 2) + "T" +
                     NumberText::integer(clock.hours().count(), 2) + ":" +
                     NumberText::integer(clock.minutes().count(), 2) + ":" +
                     NumberText::integer(clock.seconds().count(), 2);
  if (form == UtcTimeForm::kMilliseconds) {
    text += '.';
    text += NumberText::integer(clock.subseconds().count(), 3);
  }
  text += 'Z';
  return text;
}

}  // namespace farrowcast
