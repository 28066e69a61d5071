#pragma once

#include <string>
#include <string_view>

namespace farrowcast {

// A format with one "%@" replaced by `value`, inserted unchanged; a format without "%@" stays as it is.
std::string formatText(std::string_view format, std::string_view value);

}  // namespace farrowcast
