/*
 * Converts feed pubDate text by parsing it with strict ICU formats and formatting it with a
 * display format, all held in a Formatters object behind DateConverter. Before each conversion,
 * the locale variables and the zone source (TZ, else the target of /etc/localtime) are read again.
 * The formats are rebuilt when the locale name changes, and their zone is reset when the zone
 * source changes or the formats were rebuilt. A parse counts only when it uses up the whole text,
 * and the one-digit-day pattern is tried only after the two-digit one fails.
 */
#include "feed/DateConverter.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/IcuSystemTimeZone.h"

namespace farrowcast {
namespace {

constexpr char16_t kReadPattern[] = u"EEE, dd MMM yyyy HH:mm:ss ZZ\n";
// Strict "dd" refuses "2 May"; many real feeds write the day so.
constexpr char16_t kReadOneDigitDayPattern[] = u"EEE, d MMM yyyy HH:mm:ss ZZ\n";
constexpr char16_t kShowPattern[] = u"EEE, MMM dd, yyyy h:mm a";
constexpr char kSystemZoneLink[] = "/etc/localtime";

// An empty variable counts as unset, so LC_ALL="" falls through to LC_TIME.
const char* nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// POSIX precedence for the time category; ICU's own default skips LC_TIME.
std::string_view timeLocaleName() {
  // The first non-empty one wins: with LC_ALL unset and LC_TIME=de_DE.UTF-8, LANG is never read.
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    if (const char* value = nonEmptyEnv(name)) {
      return value;
    }
  }
  return "C";
}

// "de_DE.UTF-8" -> "de_DE", "sr_RS@latin" -> "sr_RS_LATIN" (as ICU maps its own default), "C" -> en_US_POSIX.
icu::Locale icuLocale(std::string_view posixName) {
  // The language is the text before the first '_', '.' or '@': "C.UTF-8" gives "C", and "POSIX"
  // gives itself.
  const std::string_view language = posixName.substr(0, posixName.find_first_of("_.@"));
  if (language == "C" || language == "POSIX") {
    return icu::Locale("en_US_POSIX");
  }
  return icu::Locale::createCanonical(std::string(posixName).c_str());
}

std::unique_ptr<icu::TimeZone> zoneFor(std::string_view source) {
  // TZ may name a zone file, and the system link points at one; ICU would take such a path for a fixed
  // offset.
  const std::string id = IcuSystemTimeZone::zoneNameFromSetting(std::string(source));
  // An empty id means the setting names no zone that can be looked up, so detection is used.
  if (!id.empty()) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    // ICU answers an unknown id with its Unknown zone rather than null, so that zone is what marks
    // a failed lookup.
    if (*zone != icu::TimeZone::getUnknown()) {
      return zone;
    }
  }
  // POSIX rules ("XYZ5"), a copied zone file, an empty TZ: ICU's detection reads them.
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
}

// Returns null when ICU rejects the pattern or locale; strict formats refuse out-of-range or loose
// fields.
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const char16_t* pattern, const icu::Locale& locale,
                                                  bool strict) {
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), locale, status);
  if (U_FAILURE(status)) {
    return nullptr;
  }
  if (strict) {
    format->setLenient(false);
  }
  return format;
}

// ICU stops where the pattern ends and never asks for the whole text; trailing junk must fail here.
std::optional<UDate> parseWhole(const icu::SimpleDateFormat& format, const icu::UnicodeString& text) {
  icu::ParsePosition position(0);
  const UDate date = format.parse(text, position);
  // A parse fails if ICU flags an error, reads nothing, or stops before the end: 31 characters
  // read up to index 29 is refused.
  if (position.getErrorIndex() >= 0 || position.getIndex() == 0 || position.getIndex() != text.length()) {
    return std::nullopt;
  }
  return date;
}

}  // namespace

class DateConverter::Formatters final {
 public:
  Formatters() = default;
  explicit Formatters(std::string_view timeLocale) : fixedLocale_(timeLocale) {}

  std::optional<std::string> convert(std::string_view pubDate) {
    followEnvironment();
    // StringPiece takes an int32_t length, so longer text cannot be passed on.
    if (!show_ || pubDate.size() > static_cast<size_t>(INT32_MAX)) {
      return std::nullopt;
    }
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pubDate.data(), static_cast<int32_t>(pubDate.size())));
    std::optional<UDate> date = parseWhole(*read_, text);
    if (!date) {
      date = parseWhole(*readOneDigitDay_, text);
    }
    if (!date) {
      return std::nullopt;
    }
    icu::UnicodeString shown;
    show_->format(*date, shown);
    std::string result;
    shown.toUTF8String(result);
    return result;
  }

 private:
  // Cheap enough for every call: three getenv and at most one readlink.
  void followEnvironment() {
    bool rebuilt = false;
    const std::string_view localeName = fixedLocale_ ? std::string_view(*fixedLocale_) : timeLocaleName();
    // The formats are built on the first call and again only when the locale name differs from the
    // cached one.
    if (!built_ || localeName != localeName_) {
      localeName_.assign(localeName);
      build();
      rebuilt = true;
    }
    const char* tz = std::getenv("TZ");
    std::string_view source;
    std::array<char, PATH_MAX> link;
    if (tz != nullptr) {
      source = tz;
    } else {
      // readlink does not add a terminator, so only the returned length is used; a failure (-1) or
      // a non-link gives an empty source.
      const ssize_t length = ::readlink(kSystemZoneLink, link.data(), link.size());
      source = std::string_view(link.data(), length > 0 ? static_cast<size_t>(length) : 0);
    }
    // An empty source can come from TZ="" or from a missing link, and only this flag tells the two
    // apart.
    const bool fromTz = tz != nullptr;
    // Freshly built formats carry ICU's default zone, so a rebuild always applies the zone again.
    if (rebuilt || fromTz != zoneFromTz_ || source != zoneSource_) {
      zoneFromTz_ = fromTz;
      zoneSource_.assign(source);
      applyZone(*zoneFor(source));
    }
  }

  void build() {
    // This is set even when building fails, so a bad locale name is not rebuilt on every call;
    // convert returns nothing until the name changes.
    built_ = true;
    const icu::Locale locale = icuLocale(localeName_);
    read_ = makeFormat(kReadPattern, locale, true);
    readOneDigitDay_ = makeFormat(kReadOneDigitDayPattern, locale, true);
    show_ = makeFormat(kShowPattern, locale, false);
    // All three formats or none: convert checks only show_, so a partial set must not remain.
    if (!read_ || !readOneDigitDay_ || !show_) {
      read_.reset();
      readOneDigitDay_.reset();
      show_.reset();
    }
  }

  void applyZone(const icu::TimeZone& zone) {
    for (auto* format : {read_.get(), readOneDigitDay_.get(), show_.get()}) {
      if (format != nullptr) {
        format->setTimeZone(zone);
      }
    }
  }

  std::optional<std::string> fixedLocale_;
  bool built_ = false;
  std::string localeName_;
  bool zoneFromTz_ = false;
  std::string zoneSource_;
  std::unique_ptr<icu::SimpleDateFormat> read_;
  std::unique_ptr<icu::SimpleDateFormat> readOneDigitDay_;
  std::unique_ptr<icu::SimpleDateFormat> show_;
};

DateConverter::DateConverter() : formatters_(std::make_unique<Formatters>()) {}

DateConverter::DateConverter(std::string_view timeLocale)
    : formatters_(std::make_unique<Formatters>(timeLocale)) {}

DateConverter::~DateConverter() = default;

std::optional<std::string> DateConverter::convert(std::string_view pubDate) {
  return formatters_->convert(pubDate);
}

}  // namespace farrowcast
