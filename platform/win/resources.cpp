// The executable's own resources (found by type and id), its string table, and the built-in modules that
// LoadLibraryW and GetProcAddress know.
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

#include "platform/base/utf16.h"
#include "platform/win/win_internal.h"

struct HRSRC__ {
  std::u16string type;  // NameKey form
  std::u16string name;
  const void* data = nullptr;
  DWORD size = 0;
};

struct HINSTANCE__ {
  std::u16string name;  // lower case, without ".dll"; empty for the executable
  std::map<std::string, FARPROC> exports;
};

namespace {

using winlayer::NameKey;

struct Store {
  std::mutex mutex;
  std::deque<HRSRC__> resources;  // a deque keeps entries in place: handles point at them
  std::map<UINT, std::u16string> strings;
  std::deque<HINSTANCE__> modules;
  HINSTANCE__ executable;
};

Store& S() {
  static auto* s = new Store();
  return *s;
}

std::u16string ModuleKey(LPCWSTR name) {
  std::u16string key = utf16::ToLowerAscii(name);
  if (key.size() > 4 && key.compare(key.size() - 4, 4, u".dll") == 0) key.resize(key.size() - 4);
  return key;
}

HINSTANCE FindModule(const std::u16string& key) {
  for (auto& m : S().modules)
    if (m.name == key) return &m;
  return nullptr;
}

HINSTANCE EnsureUser32() {
  HINSTANCE m = FindModule(u"user32");
  if (m) return m;
  S().modules.push_back(HINSTANCE__{u"user32", {}});
  m = &S().modules.back();
  m->exports["SetProcessDPIAware"] = reinterpret_cast<FARPROC>(&SetProcessDPIAware);
  m->exports["MonitorFromWindow"] = reinterpret_cast<FARPROC>(&MonitorFromWindow);
  m->exports["MonitorFromRect"] = reinterpret_cast<FARPROC>(&MonitorFromRect);
  m->exports["GetMonitorInfoW"] = reinterpret_cast<FARPROC>(&GetMonitorInfoW);
  m->exports["GetMonitorInfoA"] = reinterpret_cast<FARPROC>(&GetMonitorInfoA);
  return m;
}

bool IsExecutable(HMODULE module) { return module == nullptr || module == &S().executable; }

}  // namespace

// ---- Registration ------------------------------------------------------------------------------------------------

void RegisterEmbeddedResource(LPCWSTR type, LPCWSTR name, const void* data, DWORD size) {
  if (!type || !name) return;
  std::lock_guard lock(S().mutex);
  auto t = NameKey(type), n = NameKey(name);
  for (auto& r : S().resources) {
    if (r.type == t && r.name == n) {
      r.data = data;
      r.size = size;
      return;
    }
  }
  S().resources.push_back(HRSRC__{t, n, data, size});
}

void RegisterEmbeddedString(UINT id, std::u16string text) {
  std::lock_guard lock(S().mutex);
  S().strings[id] = std::move(text);
}

void ClearEmbeddedResources() {
  std::lock_guard lock(S().mutex);
  // Entries stay in place (old handles keep pointing at valid memory) but no longer match anything.
  for (auto& r : S().resources) r = HRSRC__{};
  S().strings.clear();
}

void RegisterBuiltinModule(LPCWSTR moduleName, LPCSTR exportName, FARPROC address) {
  if (!moduleName || !exportName) return;
  std::lock_guard lock(S().mutex);
  auto key = ModuleKey(moduleName);
  if (key == u"user32") EnsureUser32();
  HINSTANCE m = FindModule(key);
  if (!m) {
    S().modules.push_back(HINSTANCE__{key, {}});
    m = &S().modules.back();
  }
  m->exports[exportName] = address;
}

// ---- Modules ------------------------------------------------------------------------------------------------------

HMODULE GetModuleHandleW(LPCWSTR name) {
  std::lock_guard lock(S().mutex);
  if (!name) return &S().executable;
  auto key = ModuleKey(name);
  if (key == u"user32") return EnsureUser32();
  return FindModule(key);
}

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!name) return nullptr;
  return GetModuleHandleW(name);
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard lock(S().mutex);
  for (auto& m : S().modules)
    if (&m == module) return TRUE;  // built-in modules stay loaded
  return FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name || (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0) return nullptr;
  std::lock_guard lock(S().mutex);
  for (auto& m : S().modules) {
    if (&m != module) continue;
    auto it = m.exports.find(name);
    return it == m.exports.end() ? nullptr : it->second;
  }
  return nullptr;
}

// ---- Resources ----------------------------------------------------------------------------------------------------

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!name || !type || !IsExecutable(module)) return nullptr;
  std::lock_guard lock(S().mutex);
  auto t = NameKey(type), n = NameKey(name);
  for (auto& r : S().resources)
    if (r.type == t && r.name == n && !t.empty()) return &r;
  return nullptr;
}

namespace {
bool IsResource(HRSRC r) {
  for (auto& e : S().resources)
    if (&e == r) return true;
  return false;
}
}  // namespace

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  if (!IsExecutable(module)) return 0;
  std::lock_guard lock(S().mutex);
  return IsResource(resource) ? resource->size : 0;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  if (!IsExecutable(module)) return nullptr;
  std::lock_guard lock(S().mutex);
  return IsResource(resource) ? static_cast<HGLOBAL>(resource) : nullptr;
}

LPVOID LockResource(HGLOBAL data) {
  std::lock_guard lock(S().mutex);
  auto r = static_cast<HRSRC>(data);
  return IsResource(r) ? const_cast<void*>(r->data) : nullptr;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (!IsExecutable(instance) || !buffer) return 0;
  std::lock_guard lock(S().mutex);
  auto it = S().strings.find(id);
  if (bufferMax == 0) {
    // The platform's read-only form: a pointer to the string itself (not terminated) goes into the buffer.
    if (it == S().strings.end()) return 0;
    *reinterpret_cast<LPCWSTR*>(buffer) = it->second.c_str();
    return static_cast<int>(it->second.size());
  }
  if (bufferMax < 0) return 0;
  buffer[0] = 0;
  if (it == S().strings.end()) return 0;
  int n = std::min<int>(bufferMax - 1, static_cast<int>(it->second.size()));
  std::copy_n(it->second.data(), n, buffer);
  buffer[n] = 0;
  return n;
}
