#include "backend/FixedHeaderValues.h"

#include <charconv>

#include "platform/AppInformation.h"
#include "platform/DeviceInformation.h"
#include "platform/PreferredLanguages.h"

namespace farrowcast {
namespace {

// Six decimals with a full stop whatever the process locale is ("%f" would follow LC_NUMERIC).
std::string sixDecimals(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc())
    return "1.000000";
  return std::string(text, result.ptr);
}

}  // namespace

FixedHeaderValues FixedHeaderValues::compute(const AppInformation& app, const DeviceInformation& device,
                                             const PreferredLanguages& languages) {
  FixedHeaderValues values;
  values.acceptEncoding = "gzip";

  std::string preferred;
  for (const auto& language : languages.preferredLanguages()) {
    if (!preferred.empty())
      preferred.append(", ");
    preferred.append(language);
  }
  // With no language known the header names only the fallback instead of starting with a bare comma.
  values.acceptLanguage = preferred.empty() ? "en-us;q=0.8" : preferred + ", en-us;q=0.8";

  values.userAgent = app.entry(AppInformation::kBundleIdentifier).value_or("") + "/" +
                     app.entry(AppInformation::kBundleVersion).value_or("") + " (unknown, " +
                     device.systemName() + " " + device.systemVersion() + ", " + device.model() + ", Scale/" +
                     sixDecimals(device.screenScale().value_or(1.0)) + ")";
  return values;
}

}  // namespace farrowcast
