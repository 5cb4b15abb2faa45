// Files and paths. Paths reach us as UTF-16 and may be Windows paths (backslashes); they
// become native UTF-8 paths with forward slashes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

constexpr DWORD MAX_PATH = 260;

// The native form of a path: UTF-8, backslashes turned into slashes.
std::string NativePath(std::u16string_view path);
// The whole file at a native path; false when it cannot be opened or read, or holds more than maxBytes.
// An empty file gives true and no bytes.
bool ReadWholeFile(const std::string& nativePath, std::uint64_t maxBytes, std::vector<BYTE>& out);
// TRUE when a file or folder exists at `path` (as given, else in its native form).
BOOL PathFileExistsW(LPCWSTR path);
// The file name of a Windows path: what follows the last backslash; empty without one.
std::u16string PathFileName(std::u16string_view path);
// The process's private temporary folder (process_temp.h) with a trailing separator, so that every
// temporary file of the process stays private to it. Returns its length; when `capacity` cannot hold it
// and its NUL, returns the size needed (NUL included) and writes nothing; 0 when the folder cannot be made.
DWORD GetTempPathW(DWORD capacity, LPWSTR buffer);
// The system temporary folder with a trailing separator ($TMPDIR, else /tmp/).
std::u16string TempFolder();
