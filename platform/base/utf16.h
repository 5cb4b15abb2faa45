// UTF-16 text helpers. Every wide string of the code base is UTF-16 (char16_t); these convert
// at the edges (file names, messages, command line) and never throw: ill-formed input
// becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf16 {

// UTF-8 to UTF-16; ill-formed sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);
// UTF-8 to UTF-16 into `out`; false at the first ill-formed sequence.
bool FromUtf8Strict(std::string_view text, std::u16string& out);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
// Widens ASCII text unit by unit (class names, format strings written in the code).
std::u16string FromAscii(std::string_view text);
// Length of a NUL-terminated wide string.
std::size_t Length(const char16_t* text);
// A to Z become a to z; every other unit stays.
char16_t ToLowerAscii(char16_t c);
std::u16string ToLowerAscii(std::u16string_view text);

}  // namespace utf16
