#include "tests/support/archive_writer.h"

#include "platform/base/guid.h"

ArchiveWriter& ArchiveWriter::Raw(const void* data, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + count);
  return *this;
}

ArchiveWriter& ArchiveWriter::Length(std::uint32_t length, LengthForm form) {
  if (form == LengthForm::Shortest) {
    form = length < 0xFF ? LengthForm::Byte : length < 0xFFFF ? LengthForm::Word : LengthForm::DWord;
  }
  switch (form) {
    case LengthForm::Byte:
      return U8(static_cast<std::uint8_t>(length));
    case LengthForm::Word:
      return U8(0xFF).U16(static_cast<std::uint16_t>(length));
    default:
      return U8(0xFF).U16(0xFFFF).U32(length);
  }
}

ArchiveWriter& ArchiveWriter::WString(std::u16string_view s, LengthForm form) {
  U8(0xFF).U8(0xFE).U8(0xFF);
  Length(static_cast<std::uint32_t>(s.size()), form);
  for (char16_t c : s) U16(c);
  return *this;
}

ArchiveWriter& ArchiveWriter::WStringWithMarker(std::uint8_t m0, std::uint8_t m1, std::uint8_t m2,
                                                std::u16string_view s) {
  U8(m0).U8(m1).U8(m2);
  Length(static_cast<std::uint32_t>(s.size()));
  for (char16_t c : s) U16(c);
  return *this;
}

ArchiveWriter& ArchiveWriter::String(std::string_view s, LengthForm form) {
  Length(static_cast<std::uint32_t>(s.size()), form);
  return Raw(s.data(), s.size());
}

ArchiveWriter& ArchiveWriter::Embedded(const std::vector<std::uint8_t>& bytes, std::u16string_view name) {
  return U32(static_cast<std::uint32_t>(bytes.size())).Raw(bytes).WString(name);
}

ArchiveWriter& ArchiveWriter::Stored(std::uint32_t resourceId, std::u16string_view moduleName,
                                     const std::vector<std::uint8_t>& bytes, std::u16string_view name) {
  return U32(resourceId).WString(moduleName).Embedded(bytes, name);
}

ArchiveWriter& ArchiveWriter::Guid(const GUID& guid) { return WString(GuidText(guid)); }

MemoryArchive::MemoryArchive(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
  buffer_.SetMemory(bytes_.data(), bytes_.size());
  archive_ = std::make_unique<DS_IOF_Archive>(buffer_);
}
