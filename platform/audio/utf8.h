// UTF-16 to UTF-8 for the paths handed to the decoders (the platform's code page 65001 conversion).
#pragma once

#include <string>

#include "platform/base/utf16.h"

namespace audio {
// Unpaired surrogates become U+FFFD.
inline std::string Utf8FromUtf16(const std::u16string& text) { return utf16::ToUtf8(text); }
}  // namespace audio
