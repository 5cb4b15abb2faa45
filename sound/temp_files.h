// Temporary copies of music carried inside a project. Each copy gets a file of its own (mode 0600) in the
// process's private temporary folder (platform/base/process_temp.h), named after the plain file name of
// the stored path (its extension kept, since it chooses the back end), so that no two copies ever share a
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "object_model/archive/svi_string.h"

// The plain file name of a stored (Windows or POSIX) path: what follows its last separator, with
// "." and ".." and empty names replaced and characters a file name cannot hold made harmless.
svi_string PlainFileName(const svi_string& storedPath);

// Writes `size` bytes to a new, uniquely named file in the private temporary folder; nothing on failure
// (no partial file is left).
std::optional<std::filesystem::path> WriteUniqueTempFile(const svi_string& storedPath, const void* bytes,
                                                         std::size_t size);

// The largest sound file the player plays (1 GiB, hours of music in any format it decodes): a larger local file
// is not copied, and its object stays silent.
constexpr std::uint64_t kMaxSoundFileBytes = std::uint64_t{1} << 30;

// Copies the file at `source`, in blocks, to a new, uniquely named file in the private temporary folder; nothing
// for a file that is not a regular one or is larger than kMaxSoundFileBytes.
std::optional<std::filesystem::path> CopyToUniqueTempFile(const svi_string& storedPath,
                                                          const std::filesystem::path& source);

// The path as the platform's wide form, and a wide path as a native one.
svi_string WideFromNative(const std::filesystem::path& path);
std::filesystem::path NativeFromWide(const svi_string& path);
