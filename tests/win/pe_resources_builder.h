// Writes small PE files holding only a resource section, for the resource-module tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace pe_test {

struct Resource {
  std::u16string typeName;  // empty: the integer type below
  WORD typeId = 0;
  WORD id = 0;
  std::vector<BYTE> data;
};

struct Layout {
  std::size_t rsrcFileOffset = 0;  // where the resource section starts in the file
  std::size_t rsrcDirectoryOffset = 0;
};

inline void Put16(std::vector<BYTE>& v, std::size_t at, std::uint32_t x) {
  v[at] = static_cast<BYTE>(x);
  v[at + 1] = static_cast<BYTE>(x >> 8);
}
inline void Put32(std::vector<BYTE>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<BYTE>(x >> (8 * i));
}

// A PE32 (or PE32+) file with one section ".rsrc" at address 0x1000 holding the resources: types named
// first, then by id; one language (0x409) per resource.
inline std::vector<BYTE> BuildPe(const std::vector<Resource>& resources, bool pe32plus = false,
                                 Layout* layout = nullptr) {
  constexpr std::uint32_t kRva = 0x1000, kFileOffset = 0x200;
  // Type key: named types sort before integer ones.
  std::map<std::pair<int, std::u16string>, std::map<WORD, const Resource*>> types;
  for (const auto& r : resources) {
    std::u16string key = r.typeName;
    if (key.empty()) key = std::u16string(1, static_cast<char16_t>(r.typeId));
    types[{r.typeName.empty() ? 1 : 0, key}][r.id] = &r;
  }
  std::vector<BYTE> s;
  auto grow = [&](std::size_t n) {
    const std::size_t at = s.size();
    s.resize(at + n);
    return at;
  };
  auto directory = [&](std::size_t named, std::size_t ids) {
    const std::size_t at = grow(16 + 8 * (named + ids));
    Put16(s, at + 12, static_cast<std::uint32_t>(named));
    Put16(s, at + 14, static_cast<std::uint32_t>(ids));
    return at;
  };
  std::size_t namedTypes = 0;
  for (const auto& [key, ids] : types) namedTypes += key.first == 0;
  const std::size_t root = directory(namedTypes, types.size() - namedTypes);
  struct Pending {
    std::size_t entry;  // where the data-entry offset goes
    const Resource* resource;
  };
  std::vector<Pending> dataEntries;
  std::vector<std::pair<std::size_t, std::u16string>> names;
  std::size_t t = 0;
  for (const auto& [key, ids] : types) {
    const std::size_t typeEntry = root + 16 + 8 * t++;
    if (key.first == 0)
      names.emplace_back(typeEntry, key.second);
    else
      Put32(s, typeEntry, key.second[0]);
    const std::size_t typeDir = directory(0, ids.size());
    Put32(s, typeEntry + 4, static_cast<std::uint32_t>(typeDir) | 0x80000000u);
    std::size_t i = 0;
    for (const auto& [id, resource] : ids) {
      const std::size_t idEntry = typeDir + 16 + 8 * i++;
      Put32(s, idEntry, id);
      const std::size_t languageDir = directory(0, 1);
      Put32(s, idEntry + 4, static_cast<std::uint32_t>(languageDir) | 0x80000000u);
      Put32(s, languageDir + 16, 0x409);
      dataEntries.push_back({languageDir + 16 + 4, resource});
    }
  }
  for (auto& [entry, name] : names) {
    const std::size_t at = grow(2 + 2 * name.size());
    Put16(s, at, static_cast<std::uint32_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) Put16(s, at + 2 + 2 * i, name[i]);
    Put32(s, entry, static_cast<std::uint32_t>(at) | 0x80000000u);
  }
  for (auto& pending : dataEntries) {
    s.resize((s.size() + 3) & ~std::size_t{3});
    const std::size_t entry = grow(16);
    Put32(s, pending.entry, static_cast<std::uint32_t>(entry));
    const std::size_t data = grow(pending.resource->data.size());
    std::copy(pending.resource->data.begin(), pending.resource->data.end(), s.begin() + data);
    Put32(s, entry, kRva + static_cast<std::uint32_t>(data));
    Put32(s, entry + 4, static_cast<std::uint32_t>(pending.resource->data.size()));
  }
  s.resize((s.size() + 0x1FF) & ~std::size_t{0x1FF});

  const std::uint32_t optionalSize = pe32plus ? 240 : 224;
  std::vector<BYTE> f(kFileOffset, 0);
  f[0] = 'M';
  f[1] = 'Z';
  Put32(f, 0x3C, 0x40);
  f[0x40] = 'P';
  f[0x41] = 'E';
  const std::size_t coff = 0x44;
  Put16(f, coff, pe32plus ? 0x8664 : 0x14C);
  Put16(f, coff + 2, 1);
  Put16(f, coff + 16, optionalSize);
  const std::size_t optional = coff + 20;
  Put16(f, optional, pe32plus ? 0x20B : 0x10B);
  const std::size_t directories = optional + (pe32plus ? 112 : 96);
  Put32(f, directories - 4, 16);
  Put32(f, directories + 16, kRva);
  Put32(f, directories + 20, static_cast<std::uint32_t>(s.size()));
  const std::size_t section = optional + optionalSize;
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  std::copy(name, name + 8, f.begin() + section);
  Put32(f, section + 8, static_cast<std::uint32_t>(s.size()));
  Put32(f, section + 12, kRva);
  Put32(f, section + 16, static_cast<std::uint32_t>(s.size()));
  Put32(f, section + 20, kFileOffset);
  f.insert(f.end(), s.begin(), s.end());
  if (layout) {
    layout->rsrcFileOffset = kFileOffset;
    layout->rsrcDirectoryOffset = kFileOffset + root;
  }
  return f;
}

}  // namespace pe_test
