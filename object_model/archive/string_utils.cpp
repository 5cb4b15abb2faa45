#include "object_model/archive/string_utils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/base/utf16.h"

namespace {

void AppendAscii(svi_string& out, const char* text, int count) {
  for (int i = 0; i < count; ++i) out.push_back(static_cast<unsigned char>(text[i]));
}

// Pads `text` to `width` units (left or right) and appends it.
template <class Unit>
void AppendPadded(svi_string& out, const Unit* text, std::size_t length, int width, bool left) {
  const std::size_t pad = width > 0 && static_cast<std::size_t>(width) > length ? width - length : 0;
  if (!left) out.append(pad, u' ');
  for (std::size_t i = 0; i < length; ++i) {
    if constexpr (sizeof(Unit) == 1) {
      out.push_back(static_cast<unsigned char>(text[i]));
    } else {
      out.push_back(text[i]);
    }
  }
  if (left) out.append(pad, u' ');
}

template <class Unit>
std::size_t BoundedLength(const Unit* text, int precision) {
  std::size_t n = 0;
  while ((precision < 0 || n < static_cast<std::size_t>(precision)) && text[n] != 0) ++n;
  return n;
}

enum class Size { Default, Short, Char, Long32, Long64, SizeT, LongDouble };

}  // namespace

svi_string Utf8ToWide(const char* text) {
  svi_string out;
  if (text == nullptr) return out;
  if (!utf16::FromUtf8Strict(text, out)) throw std::range_error("bad conversion");
  return out;
}

svi_string FormatWString(const char16_t* format, ...) {
  svi_string out;
  if (format == nullptr) return out;
  va_list args;
  va_start(args, format);
  const char16_t* f = format;
  while (*f != 0) {
    if (*f != u'%') {
      out.push_back(*f++);
      continue;
    }
    const char16_t* start = f++;
    // Flags, width and precision are collected as narrow text for the C formatter.
    std::string conversion = "%";
    bool left = false;
    while (*f == u'-' || *f == u'+' || *f == u' ' || *f == u'#' || *f == u'0') {
      left = left || *f == u'-';
      conversion.push_back(static_cast<char>(*f++));
    }
    int width = -1;
    if (*f == u'*') {
      width = va_arg(args, int);
      if (width < 0) left = true, width = -width;
      conversion += std::to_string(width);
      ++f;
    } else {
      while (*f >= u'0' && *f <= u'9') {
        width = (width < 0 ? 0 : width) * 10 + (*f - u'0');
        if (width > 1 << 20) width = 1 << 20;  // a width of hostile size stays bounded
        conversion.push_back(static_cast<char>(*f++));
      }
    }
    int precision = -1;
    if (*f == u'.') {
      ++f;
      precision = 0;
      if (*f == u'*') {
        precision = va_arg(args, int);
        ++f;
      } else {
        while (*f >= u'0' && *f <= u'9') {
          precision = precision * 10 + (*f++ - u'0');
          if (precision > 1 << 20) precision = 1 << 20;
        }
      }
      if (precision >= 0) {
        conversion.push_back('.');
        conversion += std::to_string(precision);
      }
    }
    Size size = Size::Default;
    if (*f == u'h') {
      ++f;
      size = Size::Short;
      if (*f == u'h') ++f, size = Size::Char;
    } else if (*f == u'l') {
      ++f;
      size = Size::Long32;
      if (*f == u'l') ++f, size = Size::Long64;
    } else if (*f == u'I' && f[1] == u'6' && f[2] == u'4') {
      f += 3, size = Size::Long64;
    } else if (*f == u'I' && f[1] == u'3' && f[2] == u'2') {
      f += 3, size = Size::Long32;
    } else if (*f == u'z' || *f == u'I') {
      ++f, size = Size::SizeT;
    } else if (*f == u'L') {
      ++f, size = Size::LongDouble;
    }
    const char16_t conv = *f;
    if (conv == 0) {  // a lone '%' at the end is kept as written
      out.append(start, f);
      break;
    }
    ++f;
    char buffer[512];
    switch (conv) {
      case u'%':
        out.push_back(u'%');
        break;
      case u'd':
      case u'i':
      case u'u':
      case u'o':
      case u'x':
      case u'X': {
        const bool isSigned = conv == u'd' || conv == u'i';
        long long value;
        if (size == Size::Long64) {
          value = va_arg(args, long long);
        } else if (size == Size::SizeT) {
          value = static_cast<long long>(va_arg(args, std::size_t));
        } else {
          const int v = va_arg(args, int);
          value = isSigned ? v : static_cast<long long>(static_cast<unsigned>(v));
          if (size == Size::Short) value = isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
          if (size == Size::Char) value = isSigned ? static_cast<signed char>(v) : static_cast<unsigned char>(v);
        }
        conversion += "ll";
        conversion.push_back(static_cast<char>(conv));
        std::string text(static_cast<std::size_t>(width > 0 ? width : 0) + 72, '\0');
        const int n = std::snprintf(text.data(), text.size(), conversion.c_str(), value);
        AppendAscii(out, text.c_str(), n < 0 ? 0 : std::min<int>(n, static_cast<int>(text.size()) - 1));
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        const double value = size == Size::LongDouble ? static_cast<double>(va_arg(args, long double))
                                                      : va_arg(args, double);
        conversion.push_back(static_cast<char>(conv));
        const int needed = std::snprintf(nullptr, 0, conversion.c_str(), value);
        if (needed > 0) {
          std::string text(static_cast<std::size_t>(needed) + 1, '\0');
          std::snprintf(text.data(), text.size(), conversion.c_str(), value);
          AppendAscii(out, text.c_str(), needed);
        }
        break;
      }
      case u'p': {
        const int n = std::snprintf(buffer, sizeof buffer, "%p", va_arg(args, void*));
        AppendPadded(out, buffer, n < 0 ? 0 : static_cast<std::size_t>(n), width, left);
        break;
      }
      case u'c':
      case u'C': {
        const int v = va_arg(args, int);
        const bool narrow = (conv == u'C') != (size == Size::Short);
        const char16_t unit = narrow ? static_cast<unsigned char>(v) : static_cast<char16_t>(v);
        AppendPadded(out, &unit, 1, width, left);
        break;
      }
      case u's':
      case u'S': {
        // In the wide formatter %s is wide text and %S narrow; h and l force narrow and wide.
        bool narrow = conv == u'S';
        if (size == Size::Short) narrow = true;
        if (size == Size::Long32) narrow = false;
        if (narrow) {
          const char* text = va_arg(args, const char*);
          if (text == nullptr) text = "(null)";
          AppendPadded(out, text, BoundedLength(text, precision), width, left);
        } else {
          const char16_t* text = va_arg(args, const char16_t*);
          if (text == nullptr) text = u"(null)";
          AppendPadded(out, text, BoundedLength(text, precision), width, left);
        }
        break;
      }
      default:  // an unknown conversion is kept as written
        out.append(start, f);
        break;
    }
  }
  va_end(args);
  return out;
}

svi_string PathExtension(const svi_string& path) {
  const std::size_t dot = path.rfind(u'.');
  if (dot == svi_string::npos) return {};
  return utf16::ToLowerAscii(std::u16string_view(path).substr(dot));
}
