// Small wide-string utilities shared by several subsystems.
#pragma once

#include "object_model/archive/svi_string.h"

// Decodes a NUL-terminated UTF-8 text; an ill-formed sequence throws std::range_error
// ("bad conversion").
svi_string Utf8ToWide(const char* text);

// printf-style formatting of a wide format string, with the wide runtime's conventions:
// %s and %c take wide text (const char16_t*, char16_t), %S, %hs and %hc narrow ones; %ls and
// %lc wide. The l size prefix means 32 bits, as the platform's long; ll and I64 mean 64 bits.
// Flags, width, precision and * work as in printf for d i u o x X c s f F e E g G a A p and %%.
svi_string FormatWString(const char16_t* format, ...);

// The extension of a path from its last '.' (directory separators included) to the end,
// lower-cased in A to Z only; empty when the path holds no '.'.
svi_string PathExtension(const svi_string& path);
