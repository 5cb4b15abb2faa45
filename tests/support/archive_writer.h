// Writes the stored encodings of project archives, so a reader test shows the bytes it
// expects:
//   ArchiveWriter w;
//   w.Class(u"SVI_RandomTimeLine", 2).U32(150).Float(1.5f).WString(u"abc");
//   MemoryArchive in(w);            // a DS_IOF_Archive over the bytes
//   reader(in.ar());  EXPECT_EQ(in.Remaining(), 0u);
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "object_model/archive/archive.h"
#include "platform/base/win_types.h"

// How a string's length is stored: one byte (below 0xFF), 0xFF then a uint16 (below
// 0xFFFF), or 0xFF 0xFF 0xFF then a uint32. Shortest picks the smallest that fits.
enum class LengthForm { Shortest, Byte, Word, DWord };

class ArchiveWriter {
 public:
  ArchiveWriter& U8(std::uint8_t v) { return Put(v); }
  ArchiveWriter& Bool(bool v) { return U8(v ? 1 : 0); }
  ArchiveWriter& U16(std::uint16_t v) { return Put(v); }
  ArchiveWriter& I16(std::int16_t v) { return Put(v); }
  ArchiveWriter& U32(std::uint32_t v) { return Put(v); }
  ArchiveWriter& I32(std::int32_t v) { return Put(v); }
  ArchiveWriter& U64(std::uint64_t v) { return Put(v); }
  ArchiveWriter& I64(std::int64_t v) { return Put(v); }
  ArchiveWriter& Float(float v) { return Put(v); }
  ArchiveWriter& Double(double v) { return Put(v); }
  // Bytes exactly as given.
  ArchiveWriter& Raw(const void* data, std::size_t count);
  ArchiveWriter& Raw(std::initializer_list<std::uint8_t> bytes) { return Raw(bytes.begin(), bytes.size()); }
  ArchiveWriter& Raw(const std::vector<std::uint8_t>& bytes) { return Raw(bytes.data(), bytes.size()); }

  // The length in the chosen form (the escapes shared by both string kinds).
  ArchiveWriter& Length(std::uint32_t length, LengthForm form = LengthForm::Shortest);
  // Wide string: marker FF FE FF, length in UTF-16 units, the units little-endian.
  ArchiveWriter& WString(std::u16string_view s, LengthForm form = LengthForm::Shortest);
  // A wide string with other marker bytes (the reader does not check them).
  ArchiveWriter& WStringWithMarker(std::uint8_t m0, std::uint8_t m1, std::uint8_t m2, std::u16string_view s);
  // Narrow string: length, then the bytes; no marker.
  ArchiveWriter& String(std::string_view s, LengthForm form = LengthForm::Shortest);
  // EmbeddedFile: uint32 size, the bytes, the wide-string name.
  ArchiveWriter& Embedded(const std::vector<std::uint8_t>& bytes, std::u16string_view name);
  // StoredResource: uint32 resource id, wide-string module name, then the EmbeddedFile.
  ArchiveWriter& Stored(std::uint32_t resourceId, std::u16string_view moduleName,
                        const std::vector<std::uint8_t>& bytes, std::u16string_view name);
  // GUID as its braced upper-case text in a wide string.
  ArchiveWriter& Guid(const GUID& guid);
  // Block header: class name, then version (int32).
  ArchiveWriter& Class(std::u16string_view className, std::int32_t version) {
    return WString(className).I32(version);
  }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }

 private:
  template <class T>
  ArchiveWriter& Put(T v) {
    return Raw(&v, sizeof v);
  }
  std::vector<std::uint8_t> bytes_;
};

// A DS_IOF_Archive reading a copy of some bytes from memory.
class MemoryArchive {
 public:
  explicit MemoryArchive(std::vector<std::uint8_t> bytes);
  explicit MemoryArchive(const ArchiveWriter& writer) : MemoryArchive(writer.Bytes()) {}

  DS_IOF_Archive& ar() { return *archive_; }
  ResourceBuffer& buffer() { return buffer_; }
  // Bytes not yet read (0 once a read ran past the end).
  std::size_t Remaining() const { return buffer_.Remaining(); }
  std::size_t Consumed() const { return bytes_.size() - buffer_.Remaining(); }

 private:
  std::vector<std::uint8_t> bytes_;
  ResourceBuffer buffer_;
  std::unique_ptr<DS_IOF_Archive> archive_;
};
