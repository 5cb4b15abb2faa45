#include "platform/base/guid.h"

#include <random>

#include "platform/base/utf16.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The 16 bytes in text order: Data1, Data2 and Data3 as numbers, then Data4 as bytes.
void TextBytes(const GUID& g, BYTE out[16]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(g.Data1 >> (24 - 8 * i));
  out[4] = static_cast<BYTE>(g.Data2 >> 8), out[5] = static_cast<BYTE>(g.Data2);
  out[6] = static_cast<BYTE>(g.Data3 >> 8), out[7] = static_cast<BYTE>(g.Data3);
  for (int i = 0; i < 8; ++i) out[8 + i] = g.Data4[i];
}

// The inverse of TextBytes.
GUID FromTextBytes(const BYTE bytes[16]) {
  GUID g;
  g.Data1 = (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

std::u16string GuidText(const GUID& guid) {
  BYTE bytes[16];
  TextBytes(guid, bytes);
  std::u16string text = u"{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back(u'-');
    text.push_back(static_cast<char16_t>(kHex[bytes[i] >> 4]));
    text.push_back(static_cast<char16_t>(kHex[bytes[i] & 15]));
  }
  text.push_back(u'}');
  return text;
}

bool ParseGuidText(std::u16string_view text, GUID& guid) {
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
  BYTE bytes[16];
  std::size_t pos = 1;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      if (text[pos++] != u'-') return false;
    }
    const int hi = HexValue(text[pos]);
    const int lo = HexValue(text[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<BYTE>(hi * 16 + lo);
    pos += 2;
  }
  guid = FromTextBytes(bytes);
  return true;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (guid == nullptr) return E_INVALIDARG;
  thread_local std::mt19937_64 engine{std::random_device{}()};
  const std::uint64_t a = engine();
  const std::uint64_t b = engine();
  BYTE bytes[16];
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<BYTE>(a >> (8 * i));
    bytes[8 + i] = static_cast<BYTE>(b >> (8 * i));
  }
  bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);  // variant 1
  *guid = FromTextBytes(bytes);
  return S_OK;
}

int StringFromGUID2(REFGUID guid, LPWSTR buffer, int capacity) {
  if (buffer == nullptr || capacity < 39) return 0;
  const std::u16string text = GuidText(guid);
  std::char_traits<char16_t>::copy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size() + 1);
}

HRESULT CLSIDFromString(LPCWSTR text, CLSID* clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  const std::u16string_view view(text == nullptr ? u"" : text, utf16::Length(text));
  if (ParseGuidText(view, *clsid)) return S_OK;
  *clsid = CLSID{};
  return view.empty() ? S_OK : CO_E_CLASSSTRING;
}
