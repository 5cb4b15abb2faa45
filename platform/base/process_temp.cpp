#include "platform/base/process_temp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/utf16.h"

namespace {

constexpr char kPrefix[] = "scene_player-";
constexpr std::size_t kTailLength = 6;  // mkdtemp's random tail
constexpr int kMaxDepth = 32;           // a deeper tree is not one of ours: its deeper folders stay

struct State {
  std::mutex mutex;
  std::vector<std::string> made;  // every folder this process made, the one in use last
  pid_t owner = 0;                // the process that made them: a forked child never removes them
  bool exitHookSet = false;
};

// Never destroyed, so that the removal at exit can still use it.
State& TheState() {
  static State* state = new State();
  return *state;
}

// The system temporary folder with its trailing separator.
std::string SystemTempFolder() { return utf16::ToUtf8(TempFolder()); }

void RemoveContents(int folderFd, int depth);

// Removes `name` inside the open folder `parentFd`: a folder with everything in it, anything else (a file, a
// symbolic link, whatever it points at) as the entry alone.
void RemoveEntryAt(int parentFd, const char* name, int depth) {
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ::unlinkat(parentFd, name, 0);
    return;
  }
  if (depth < kMaxDepth)
    RemoveContents(fd, depth + 1);
  else
    ::close(fd);
  ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Removes everything inside the open folder `folderFd`, which it closes.
void RemoveContents(int folderFd, int depth) {
  DIR* dir = ::fdopendir(folderFd);
  if (dir == nullptr) {
    ::close(folderFd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  for (const std::string& name : names) RemoveEntryAt(::dirfd(dir), name.c_str(), depth);
  ::closedir(dir);
}

// Removes the folder at `path` with everything in it, without following symbolic links.
void RemoveTree(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return;
  RemoveEntryAt(parentFd, name.c_str(), 0);
  ::close(parentFd);
}

void RemoveAtExit() { RemoveProcessTempFolders(); }

// Decimal digits at `at` (at most `maxDigits`) as a number; false when there are none or too many.
bool ReadNumber(const std::string& text, std::size_t& at, std::size_t maxDigits, unsigned long long& value) {
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < maxDigits)
    value = value * 10 + static_cast<unsigned>(text[at++] - '0');
  return at > start && (at == text.size() || text[at] < '0' || text[at] > '9');
}

// The process id and start time in the name of one of our private folders; false for any other name.
bool ParseFolderName(const std::string& name, pid_t& pid, unsigned long long& start) {
  const std::size_t prefix = sizeof kPrefix - 1;
  if (name.compare(0, prefix, kPrefix) != 0) return false;
  std::size_t at = prefix;
  unsigned long long id = 0;
  if (!ReadNumber(name, at, 10, id) || id < 1 || id > 0x7FFFFFFF || at >= name.size() || name[at++] != '-') return false;
  if (!ReadNumber(name, at, 20, start) || at >= name.size() || name[at++] != '-') return false;
  if (name.size() - at != kTailLength) return false;
  for (; at < name.size(); ++at) {
    const char c = name[at];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  pid = static_cast<pid_t>(id);
  return true;
}

// Whether the process that made a folder still runs: its id is taken and, where the start time can be read,
// it started when the folder's process did (otherwise the id now belongs to another process).
bool ProcessRuns(pid_t pid, unsigned long long start) {
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  const unsigned long long now = ProcessStartTime(pid);
  return now == 0 || start == 0 || now == start;
}

// Removes the entry `name` of the open folder `parentFd` when it is a private folder of a process that has
// ended, owned by this user and not a symbolic link.
bool RemoveIfStale(int parentFd, const std::string& name) {
  pid_t pid = 0;
  unsigned long long start = 0;
  if (!ParseFolderName(name, pid, start) || ProcessRuns(pid, start)) return false;
  const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    return false;
  }
  RemoveContents(fd, 1);
  return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

// Whether `folder` is still our usable private folder inside `parent`.
bool StillOurs(const std::string& folder, const std::string& parent) {
  if (folder.compare(0, parent.size(), parent) != 0 || folder.find('/', parent.size()) != std::string::npos)
    return false;
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

std::string TempFolderStem(pid_t pid, unsigned long long start) {
  return std::string(kPrefix) + std::to_string(pid) + "-" + std::to_string(start) + "-";
}

unsigned long long ProcessStartTime(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* f = std::fopen(path, "re");
  if (f == nullptr) return 0;
  char text[1024];
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  // The fields after the command name (which may hold spaces and parentheses): state is the first, the start
  // time the twentieth.
  const char* p = std::strrchr(text, ')');
  if (p == nullptr) return 0;
  ++p;
  for (int field = 0; field < 19; ++field) {
    while (*p == ' ') ++p;
    while (*p != ' ' && *p != '\0') ++p;
  }
  return std::strtoull(p, nullptr, 10);
}

std::string ProcessTempFolder() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  if (state.owner != ::getpid()) {
    state.made.clear();
    state.owner = ::getpid();
  }
  const std::string parent = SystemTempFolder();
  if (!state.made.empty() && StillOurs(state.made.back(), parent)) return state.made.back();
  std::string folder = parent + TempFolderStem(::getpid(), ProcessStartTime(::getpid())) + "XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return {};
  ::chmod(folder.c_str(), 0700);  // whatever the umask took away
  state.made.push_back(folder);
  if (!state.exitHookSet) state.exitHookSet = std::atexit(RemoveAtExit) == 0;
  return folder;
}

void RemoveProcessTempFolders() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  if (state.owner == ::getpid())
    for (const std::string& folder : state.made) RemoveTree(folder);
  state.made.clear();
}

int RemoveStaleTempFolders(const std::string& parent) {
  const std::string folder = parent.empty() ? SystemTempFolder() : parent;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return 0;
  }
  std::vector<std::string> candidates;
  pid_t pid = 0;
  unsigned long long start = 0;
  while (const dirent* entry = ::readdir(dir))
    if (ParseFolderName(entry->d_name, pid, start)) candidates.emplace_back(entry->d_name);
  int removed = 0;
  for (const std::string& name : candidates) removed += RemoveIfStale(::dirfd(dir), name) ? 1 : 0;
  ::closedir(dir);
  return removed;
}
