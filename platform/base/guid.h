// GUIDs: random (version 4) generation and the braced upper-case text form both ways,
// with the COM call shapes the code uses.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/win_types.h"

constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal, 38 units.
std::u16string GuidText(const GUID& guid);
// Parses the braced form (either letter case); false when `text` is not exactly that form.
bool ParseGuidText(std::u16string_view text, GUID& guid);

// A new random GUID (version 4, variant 1).
HRESULT CoCreateGuid(GUID* guid);
// Writes the braced text and its NUL into `buffer`; returns the units written including the
// NUL, or 0 when `capacity` is below 39.
int StringFromGUID2(REFGUID guid, LPWSTR buffer, int capacity);
// Parses the braced text. An empty text gives the null GUID and S_OK; any other text that is
// not a braced GUID gives the null GUID and CO_E_CLASSSTRING.
HRESULT CLSIDFromString(LPCWSTR text, CLSID* clsid);
