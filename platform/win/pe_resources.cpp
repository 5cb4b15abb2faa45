#include "platform/win/pe_resources.h"

#include <algorithm>

#include "platform/base/files.h"
#include "platform/win/windows.h"

namespace {

constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
// Files larger than this are not resource libraries we read (they would be read whole).
constexpr std::uint64_t kMaxModuleBytes = 512ull * 1024 * 1024;

class Reader {
 public:
  explicit Reader(const std::vector<BYTE>& bytes) : b_(bytes) {}
  bool U16(std::size_t at, std::uint16_t& v) const {
    if (at > b_.size() || b_.size() - at < 2) return false;
    v = static_cast<std::uint16_t>(b_[at] | (b_[at + 1] << 8));
    return true;
  }
  bool U32(std::size_t at, std::uint32_t& v) const {
    if (at > b_.size() || b_.size() - at < 4) return false;
    v = static_cast<std::uint32_t>(b_[at]) | (static_cast<std::uint32_t>(b_[at + 1]) << 8) |
        (static_cast<std::uint32_t>(b_[at + 2]) << 16) | (static_cast<std::uint32_t>(b_[at + 3]) << 24);
    return true;
  }

 private:
  const std::vector<BYTE>& b_;
};

struct Section {
  std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

}  // namespace

std::u16string PeResourceModule::TypeKey(LPCWSTR type) {
  if (IS_INTRESOURCE(type)) {
    const auto id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(type) & 0xFFFF);
    std::u16string key = u"#";
    for (char c : std::to_string(id)) key.push_back(static_cast<char16_t>(c));
    return key;
  }
  std::u16string key;
  for (const char16_t* p = reinterpret_cast<const char16_t*>(type); *p; ++p) key.push_back(Upper(*p));
  return key;
}

std::unique_ptr<PeResourceModule> PeResourceModule::Load(const std::string& nativePath) {
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(nativePath, kMaxModuleBytes, bytes) || bytes.empty()) return nullptr;
  return Parse(std::move(bytes));
}

std::unique_ptr<PeResourceModule> PeResourceModule::Parse(std::vector<BYTE> bytes) {
  std::unique_ptr<PeResourceModule> module(new PeResourceModule());
  module->bytes_ = std::move(bytes);
  const auto& b = module->bytes_;
  const Reader r(b);

  std::uint16_t mz = 0;
  if (!r.U16(0, mz) || mz != 0x5A4D) return nullptr;  // "MZ"
  std::uint32_t peOffset = 0, signature = 0;
  if (!r.U32(0x3C, peOffset) || !r.U32(peOffset, signature) || signature != 0x00004550) return nullptr;  // "PE\0\0"
  const std::size_t coff = static_cast<std::size_t>(peOffset) + 4;
  std::uint16_t sectionCount = 0, optionalSize = 0, magic = 0;
  if (!r.U16(coff + 2, sectionCount) || !r.U16(coff + 16, optionalSize)) return nullptr;
  const std::size_t optional = coff + 20;
  if (!r.U16(optional, magic)) return nullptr;
  std::size_t directories;
  if (magic == 0x10B)
    directories = optional + 96;
  else if (magic == 0x20B)
    directories = optional + 112;
  else
    return nullptr;
  std::uint32_t directoryCount = 0;
  if (!r.U32(directories - 4, directoryCount) || directoryCount < 3) return nullptr;
  if (directories + 3 * 8 > optional + optionalSize) return nullptr;
  std::uint32_t rsrcRva = 0, rsrcSize = 0;
  if (!r.U32(directories + 16, rsrcRva) || !r.U32(directories + 20, rsrcSize)) return nullptr;
  if (rsrcRva == 0) return nullptr;

  // Sections, to map addresses to file offsets.
  std::vector<Section> sections;
  const std::size_t table = optional + optionalSize;
  for (std::size_t i = 0; i < sectionCount; ++i) {
    const std::size_t at = table + i * 40;
    Section s{};
    if (!r.U32(at + 8, s.virtualSize) || !r.U32(at + 12, s.virtualAddress) || !r.U32(at + 16, s.rawSize) ||
        !r.U32(at + 20, s.rawOffset))
      return nullptr;
    sections.push_back(s);
  }
  // File offset and bytes available from `rva` to the end of its section's data in the file.
  auto toFile = [&](std::uint32_t rva, std::size_t& offset, std::size_t& available) {
    for (const auto& s : sections) {
      const std::uint32_t extent = s.virtualSize ? s.virtualSize : s.rawSize;
      if (rva < s.virtualAddress || rva - s.virtualAddress >= extent) continue;
      const std::uint64_t delta = rva - s.virtualAddress;
      if (delta >= s.rawSize) return false;
      const std::uint64_t start = static_cast<std::uint64_t>(s.rawOffset) + delta;
      if (start >= b.size()) return false;
      offset = static_cast<std::size_t>(start);
      available = static_cast<std::size_t>(
          std::min<std::uint64_t>(s.rawSize - delta, static_cast<std::uint64_t>(b.size()) - start));
      return true;
    }
    return false;
  };
  std::size_t root = 0, rootAvailable = 0;
  if (!toFile(rsrcRva, root, rootAvailable)) return nullptr;
  // The directory tree's offsets are relative to the start of the resource data.
  const std::size_t limit = std::min<std::size_t>(rootAvailable, rsrcSize ? rsrcSize : rootAvailable);

  struct Entry {
    std::uint32_t name, target;
  };
  // The entries of the directory at `offset` (relative); false when it does not fit.
  auto readDirectory = [&](std::uint32_t offset, std::vector<Entry>& out) {
    out.clear();
    std::uint16_t named = 0, ids = 0;
    if (offset > limit || limit - offset < 16) return false;
    if (!r.U16(root + offset + 12, named) || !r.U16(root + offset + 14, ids)) return false;
    const std::size_t count = static_cast<std::size_t>(named) + ids;
    if ((limit - offset - 16) / 8 < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
      Entry e{};
      r.U32(root + offset + 16 + i * 8, e.name);
      r.U32(root + offset + 16 + i * 8 + 4, e.target);
      out.push_back(e);
    }
    return true;
  };
  auto readName = [&](std::uint32_t name, std::u16string& out) {
    out.clear();
    if (!(name & kSubdirectoryBit)) {
      out = u"#";
      for (char c : std::to_string(name & 0xFFFF)) out.push_back(static_cast<char16_t>(c));
      return true;
    }
    const std::uint32_t at = name & ~kSubdirectoryBit;
    std::uint16_t length = 0;
    if (at > limit || limit - at < 2 || !r.U16(root + at, length)) return false;
    if ((limit - at - 2) / 2 < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
      std::uint16_t c = 0;
      r.U16(root + at + 2 + i * 2, c);
      out.push_back(Upper(static_cast<char16_t>(c)));
    }
    return true;
  };

  std::vector<Entry> types, names, languages;
  if (!readDirectory(0, types)) return nullptr;
  for (const auto& type : types) {
    std::u16string typeKey;
    if (!(type.target & kSubdirectoryBit) || !readName(type.name, typeKey)) continue;
    if (!readDirectory(type.target & ~kSubdirectoryBit, names)) continue;
    for (const auto& name : names) {
      // Only integer ids are looked up here; named resources are skipped.
      if ((name.name & kSubdirectoryBit) || !(name.target & kSubdirectoryBit)) continue;
      if (!readDirectory(name.target & ~kSubdirectoryBit, languages) || languages.empty()) continue;
      const std::uint32_t dataEntry = languages.front().target;
      if (dataEntry & kSubdirectoryBit) continue;
      if (dataEntry > limit || limit - dataEntry < 16) continue;
      std::uint32_t dataRva = 0, dataSize = 0;
      r.U32(root + dataEntry, dataRva);
      r.U32(root + dataEntry + 4, dataSize);
      std::size_t offset = 0, available = 0;
      if (!toFile(dataRva, offset, available) || dataSize > available) continue;
      module->entries_.try_emplace({typeKey, static_cast<WORD>(name.name & 0xFFFF)}, offset, dataSize);
    }
  }
  return module;
}

std::span<const BYTE> PeResourceModule::Find(LPCWSTR type, WORD id) const {
  if (!type) return {};
  const auto it = entries_.find({TypeKey(type), id});
  if (it == entries_.end()) return {};
  return std::span<const BYTE>(bytes_.data() + it->second.first, it->second.second);
}
