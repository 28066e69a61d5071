#pragma once

#include <cstddef>
#include <string_view>

namespace farrowcast {

// Whether the bytes are well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUtf8(std::string_view text);

// The length of the well-formed UTF-8 sequence starting at text[at] (1 to 4), with its code point in
// codePoint; 0 when the bytes there are not one (codePoint is then left unspecified).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at, char32_t& codePoint);

// The text without the white space and line ends Unicode names (its White_Space property) at its ends;
// inner ones stay. Bytes that are not well-formed UTF-8 count as text, not space, and stay.
std::string_view trimmedOfUnicodeSpace(std::string_view text);

}  // namespace farrowcast
