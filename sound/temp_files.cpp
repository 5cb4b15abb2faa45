#include "sound/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

#include "object_model/archive/string_utils.h"
#include "platform/base/process_temp.h"
#include "platform/base/utf16.h"

namespace {

constexpr std::size_t kMaxStem = 80;       // UTF-16 units kept of the name before its extension
constexpr std::size_t kMaxExtension = 16;  // and of the extension

// A new file of mode 0600 in the process's private temporary folder, opened for writing; it did not exist
// before (the open fails when the name is taken, and never follows a symbolic link).
std::FILE* CreateUnique(const svi_string& name, std::filesystem::path& made) {
  const std::string folder = ProcessTempFolder();
  if (folder.empty()) return nullptr;
  const std::size_t dot = name.rfind(u'.');
  const svi_string stem = name.substr(0, dot);
  const svi_string ext = dot == svi_string::npos ? svi_string() : name.substr(dot);
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 64; ++attempt) {
    char tag[24];
    std::snprintf(tag, sizeof tag, "~%08llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFull));
    const std::filesystem::path candidate =
        std::filesystem::path(folder) / (utf16::ToUtf8(stem) + tag + utf16::ToUtf8(ext));
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      std::FILE* f = ::fdopen(fd, "wb");
      if (f == nullptr) {
        ::close(fd);
        ::unlink(candidate.c_str());
        return nullptr;
      }
      made = candidate;
      return f;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

svi_string PlainFileName(const svi_string& storedPath) {
  const std::size_t cut = storedPath.find_last_of(u"\\/");
  svi_string name = cut == svi_string::npos ? storedPath : storedPath.substr(cut + 1);
  for (char16_t& c : name)
    if (c < 0x20 || c == u':') c = u'_';
  if (name.empty() || name == u"." || name == u"..") name = u"music";
  const std::size_t dot = name.rfind(u'.');
  svi_string stem = name.substr(0, dot);
  svi_string ext = dot == svi_string::npos ? svi_string() : name.substr(dot);
  if (stem.size() > kMaxStem) stem.resize(kMaxStem);
  if (ext.size() > kMaxExtension) ext.resize(kMaxExtension);
  if (stem.empty()) stem = u"music";
  return stem + ext;
}

std::optional<std::filesystem::path> WriteUniqueTempFile(const svi_string& storedPath, const void* bytes,
                                                         std::size_t size) {
  std::filesystem::path made;
  std::FILE* f = CreateUnique(PlainFileName(storedPath), made);
  if (f == nullptr) return std::nullopt;
  const bool written = (size == 0 || std::fwrite(bytes, 1, size, f) == size);
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::error_code ignored;
    std::filesystem::remove(made, ignored);
    return std::nullopt;
  }
  return made;
}

std::optional<std::filesystem::path> CopyToUniqueTempFile(const svi_string& storedPath,
                                                          const std::filesystem::path& source) {
  // Only a regular file is copied, and only as many bytes as it held when opened: a stored path naming a
  // device or a pipe would otherwise fill the disk or wait for ever.
  const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMaxSoundFileBytes) {
    ::close(in);
    return std::nullopt;
  }
  std::filesystem::path made;
  std::FILE* f = CreateUnique(PlainFileName(storedPath), made);
  if (f == nullptr) {
    ::close(in);
    return std::nullopt;
  }
  char block[65536];
  bool ok = true;
  for (off_t left = info.st_size; ok && left > 0;) {
    const ssize_t n = ::read(in, block, static_cast<std::size_t>(std::min<off_t>(left, sizeof block)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the file became shorter: what was read is kept
    ok = std::fwrite(block, 1, static_cast<std::size_t>(n), f) == static_cast<std::size_t>(n);
    left -= n;
  }
  ::close(in);
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::error_code ignored;
    std::filesystem::remove(made, ignored);
    return std::nullopt;
  }
  return made;
}

svi_string WideFromNative(const std::filesystem::path& path) {
  const std::string narrow = path.string();
  try {
    return Utf8ToWide(narrow.c_str());
  } catch (const std::range_error&) {
    return svi_string();  // a folder name that is not UTF-8 cannot be named to the player
  }
}

std::filesystem::path NativeFromWide(const svi_string& path) { return std::filesystem::path(utf16::ToUtf8(path)); }
