#pragma once

#include <cstddef>
#include <string_view>

namespace farrowcast::bench {

// The yardstick: expat over the document with empty handlers, in one call or in slices of the given size.
// True when the document parsed.
bool parseWithEmptyHandlers(std::string_view document, std::size_t slice = 0);

}  // namespace farrowcast::bench
