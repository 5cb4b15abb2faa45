// A write stream for the tests: what an object's writer writes, kept in the stored encodings, so a test can
// read it back through the readers.
#pragma once

#include <cstdint>
#include <string>

#include "object_model/archive/archive.h"
#include "tests/support/archive_writer.h"

// A stream that keeps what is written, in the stored encodings.
class RecordingStream final : public DS_IOF_Virtual {
 public:
  explicit RecordingStream(ArchiveWriter& out) : out_(out) {}

  void WriteWString(const svi_string& v) override { out_.WString(v); }
  void WriteFloat(float v) override { out_.Float(v); }
  void WriteInt64(std::int64_t v) override { out_.I64(v); }
  void WriteInt32(std::int32_t v) override { out_.I32(v); }
  void WriteUInt32(std::uint32_t v) override { out_.U32(v); }
  void WriteByte(std::uint8_t v) override { out_.U8(v); }
  void WriteDWord(DWORD v) override { out_.U32(v); }

  void ReadStoredResource(StoredResource&) override {}
  void ReadEmbeddedFile(EmbeddedFile&) override {}
  void ReadString(std::string&) override {}
  void ReadWString(svi_string&) override {}
  void ReadDouble(double&) override {}
  void ReadInt64(std::int64_t&) override {}
  void ReadFloat(float&) override {}
  void ReadHalves(std::uint64_t&) override {}
  void ReadInt32(std::int32_t&) override {}
  void ReadUInt16(std::uint16_t&) override {}
  void ReadUInt32(std::uint32_t&) override {}
  void ReadByte(std::uint8_t&) override {}
  void ReadBool(bool&) override {}
  void ReadDWord(DWORD&) override {}
  void ReadRaw(std::size_t, void*) override {}
  std::size_t Remaining() const override { return 0; }
  void StopReading() override {}

 private:
  ArchiveWriter& out_;
};
