#pragma once

#include <string>
#include <string_view>

namespace farrowcast::test {

enum class Compression { Gzip, Deflate };

// text compressed as a server sends it under Content-Encoding gzip or deflate (zlib format).
std::string compress(std::string_view text, Compression compression);

}  // namespace farrowcast::test
