// UTF-8 text and the code points of wide characters: the operator types and
// reads wchar and wstring values as UTF-8.
#pragma once

#include <string>

namespace rtctl {

// The code points of UTF-8 text; false when the text is not well-formed
// UTF-8 (a broken or overlong sequence, a surrogate, beyond U+10FFFF).
bool utf8CodePoints(const std::string& text, std::u32string& out);

// The code points as UTF-8; one that is no character (a lone surrogate, as
// a wide string from the wire may hold) becomes U+FFFD.
std::string utf8Text(const std::u32string& points);

} // namespace rtctl
