// A write stream for the classic systems' tests: what a block writes, kept in the stored encodings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "player/document/objects.h"
#include "tests/support/archive_writer.h"

namespace classic_test {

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

// The system written, then read back through the readers' registry as a new object; null when it does not
// read back as an S or leaves bytes unread.
template <class S>
std::unique_ptr<S> WrittenAndReadBack(const S& system) {
  ArchiveWriter written;
  {
    DS_IOF_Archive out(std::make_unique<RecordingStream>(written));
    EXPECT_TRUE(system.Write(out));
  }
  MemoryArchive in(written);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* read = dynamic_cast<S*>(object.get());
  if (read != nullptr) object.release();
  return std::unique_ptr<S>(read);
}

}  // namespace classic_test
