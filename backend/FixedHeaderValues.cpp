/*
 * Computes the fixed header values: gzip encoding, the preferred languages joined with an en-us
 * fallback of lower weight, and a user agent built from bundle, system and device data.
 */
#include "backend/FixedHeaderValues.h"

#include "platform/AppInformation.h"
#include "platform/DeviceInformation.h"
#include "platform/NumberText.h"
#include "platform/PreferredLanguages.h"

namespace farrowcast {
FixedHeaderValues FixedHeaderValues::compute(const AppInformation& app, const DeviceInformation& device,
                                             const PreferredLanguages& languages) {
  FixedHeaderValues values;
  values.acceptEncoding = "gzip";

  std::string preferred;
  // Languages "de-de" and "fr" give "de-de, fr", then "de-de, fr, en-us;q=0.8" below.
  for (const auto& language : languages.preferredLanguages()) {
    if (!preferred.empty())
      preferred.append(", ");
    preferred.append(language);
  }
  // With no language known the header names only the fallback instead of starting with a bare comma.
  values.acceptLanguage = preferred.empty() ? "en-us;q=0.8" : preferred + ", en-us;q=0.8";

  // A missing bundle entry becomes empty text and an unknown screen scale counts as 1.0, written
  // with six decimals.
  values.userAgent = app.entry(AppInformation::kBundleIdentifier).value_or("") + "/" +
                     app.entry(AppInformation::kBundleVersion).value_or("") + " (unknown, " +
                     device.systemName() + " " + device.systemVersion() + ", " + device.model() + ", Scale/" +
                     NumberText::decimal(device.screenScale().value_or(1.0), 6) + ")";
  return values;
}

}  // namespace farrowcast
