// The resources of a Windows library read as data only: the file is parsed, never loaded or run. Finds a
// resource by type (an integer id such as RT_RCDATA, or a name such as "DDS", matched without regard to
// letter case) and integer id; the first language entry is used. Every offset is checked against the file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"

class PeResourceModule {
 public:
  // Null when the bytes are not a PE file with a readable resource directory.
  static std::unique_ptr<PeResourceModule> Parse(std::vector<BYTE> bytes);
  // Reads the file at a native path; null when it cannot be read or parsed.
  static std::unique_ptr<PeResourceModule> Load(const std::string& nativePath);

  // The resource's bytes; empty when there is none. `type` is an integer resource (MAKEINTRESOURCEW) or a name.
  std::span<const BYTE> Find(LPCWSTR type, WORD id) const;
  std::size_t ResourceCount() const { return entries_.size(); }

 private:
  PeResourceModule() = default;
  // Type key: "#<id>" for integer types, the upper-cased name otherwise.
  static std::u16string TypeKey(LPCWSTR type);

  std::vector<BYTE> bytes_;
  std::map<std::pair<std::u16string, WORD>, std::pair<std::size_t, std::size_t>> entries_;  // offset, size
};
