#pragma once

#include <QUrl>
#include <string_view>

namespace farrowcast {

// The address a web screen asks its view to load: trimmed at its ends and escaped for use in a URL
// (UrlEscaping), then parsed strictly; an empty URL when the text makes no valid URL even then.
QUrl webRequestUrl(std::string_view address);

}  // namespace farrowcast
