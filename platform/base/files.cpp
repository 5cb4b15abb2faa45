#include "platform/base/files.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "platform/base/process_temp.h"
#include "platform/base/utf16.h"

namespace {
bool Exists(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}
}  // namespace

bool ReadWholeFile(const std::string& nativePath, std::uint64_t maxBytes, std::vector<BYTE>& out) {
  out.clear();
  std::ifstream in(nativePath, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) return false;
  out.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return size == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

std::string NativePath(std::u16string_view path) {
  std::string native = utf16::ToUtf8(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

BOOL PathFileExistsW(LPCWSTR path) {
  if (path == nullptr) return FALSE;
  const std::u16string_view view(path, utf16::Length(path));
  return Exists(utf16::ToUtf8(view)) || Exists(NativePath(view)) ? TRUE : FALSE;
}

std::u16string PathFileName(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'\\');
  if (slash == std::u16string_view::npos) return {};
  return std::u16string(path.substr(slash + 1));
}

std::u16string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  if (folder.back() != '/') folder.push_back('/');
  return utf16::FromUtf8(folder);
}

DWORD GetTempPathW(DWORD capacity, LPWSTR buffer) {
  const std::string own = ProcessTempFolder();
  if (own.empty()) return 0;
  const std::u16string folder = utf16::FromUtf8(own + "/");
  const auto length = static_cast<DWORD>(folder.size());
  if (buffer == nullptr || capacity < length + 1) return length + 1;
  std::char_traits<char16_t>::copy(buffer, folder.c_str(), folder.size() + 1);
  return length;
}
