// The archive stack every load reads through: a byte source (ResourceBuffer), the stream
// interface over it (DS_IOF_Virtual, implemented only by DS_IOF_R<ResourceBuffer>) and the
// archive (DS_IOF_Archive) handed to every read function.
//
// Stored values are little-endian. Reading never reports an error: once the data is used up
// (or a stored length or size claims more bytes than remain) every further read leaves its
// target unchanged. Nothing is ever written: the only stream ignores every writer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "object_model/archive/svi_string.h"
#include "platform/base/win_types.h"

// A file carried inside a project: its name and an owned block of bytes.
struct EmbeddedFile {
  svi_string name;
  std::unique_ptr<BYTE[]> data;  // null when there are no bytes
  DWORD size = 0;

  EmbeddedFile() = default;
  EmbeddedFile(const EmbeddedFile& other) { Assign(other); }
  EmbeddedFile& operator=(const EmbeddedFile& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  EmbeddedFile(EmbeddedFile&&) noexcept = default;
  EmbeddedFile& operator=(EmbeddedFile&&) noexcept = default;

  // Frees the bytes: data null, size 0. The name stays.
  void Clear();
  // Copies the name and the bytes into a block of our own; a source without bytes gives none.
  void Assign(const EmbeddedFile& source);
  // A different path frees the bytes and becomes the name; an equal path changes nothing.
  void SetPath(const svi_string& path);
  // Replaces the bytes with a copy of `bytes` (test fixtures and importers).
  void SetData(const void* bytes, DWORD count);
};

// An entry of the document resource store: the embedded file, a resource id and the module
// or file the resource comes from.
struct StoredResource : EmbeddedFile {
  DWORD resourceId = 0;
  svi_string moduleName;
};

// The byte source of one load: a file opened by its owner, or a memory block that the owner
// keeps alive for the whole load. Reads go to the memory block when it is set, else to the
// file when it is open, else do nothing.
class ResourceBuffer {
 public:
  ResourceBuffer() = default;
  ~ResourceBuffer();
  ResourceBuffer(const ResourceBuffer&) = delete;
  ResourceBuffer& operator=(const ResourceBuffer&) = delete;

  // Opens `path` (a native path) for binary reading; false when it cannot be opened.
  bool OpenFile(const std::string& path);
  // The same for a wide path (Windows separators allowed).
  bool OpenFile(const svi_string& path);
  // Reads from `size` bytes at `data`, which are not owned.
  void SetMemory(const void* data, std::size_t size);
  // Closes the file when it is open.
  void Close();

  bool IsFile() const { return file_ != nullptr && cursor_ == nullptr; }
  bool IsMemory() const { return cursor_ != nullptr; }
  // Bytes left to read; 0 once a read has run past the end.
  std::size_t Remaining() const { return remaining_; }

  // Copies exactly `count` bytes into `dest` and returns true; when fewer remain, reads
  // nothing, leaves `dest` alone, marks the source used up and returns false.
  bool ReadBytes(void* dest, std::size_t count) {
    if (count <= remaining_ && cursor_ != nullptr) {
      if (count != 0) std::memcpy(dest, cursor_, count);
      cursor_ += count;
      remaining_ -= count;
      return true;
    }
    return ReadBytesSlow(dest, count);
  }
  // Fixed-width scalar: the target changes only when all its bytes could be read.
  template <class T>
  void ReadScalar(T& target) {
    T value;
    if (ReadBytes(&value, sizeof(T))) target = value;
  }

  void ReadWString(svi_string& target);
  void ReadInt32(std::int32_t& target) { ReadScalar(target); }
  void ReadEmbeddedFile(EmbeddedFile& target);
  void ReadNamedEmbeddedFile(StoredResource& target);
  void ReadString(std::string& target);
  void ReadUInt32Vector(std::vector<std::uint32_t>& target);
  // Every later read reads nothing.
  void StopReading() { MarkUsedUp(); }

 private:
  enum class EmptyString { Clear, Keep };
  bool ReadBytesSlow(void* dest, std::size_t count);
  bool ReadLength(std::uint32_t& length);
  void ReadWStringImpl(svi_string& target, EmptyString onEmpty);
  void MarkUsedUp() { remaining_ = 0; }

  std::FILE* file_ = nullptr;
  const BYTE* cursor_ = nullptr;
  std::size_t remaining_ = 0;
};

// The stream interface. Writers accept their value and do nothing; readers fill their target
// from the stored form (see the archive writer of the tests for every encoding).
class DS_IOF_Virtual {
 public:
  virtual ~DS_IOF_Virtual() = default;

  virtual void WriteStoredResource(const StoredResource&) {}
  virtual void WriteEmbeddedFile(const EmbeddedFile&) {}
  virtual void WriteWString(const svi_string&) {}
  virtual void WriteDouble(double) {}
  virtual void WriteFloat(float) {}
  virtual void WriteInt64(std::int64_t) {}
  virtual void WriteInt32(std::int32_t) {}
  virtual void WriteUInt16(std::uint16_t) {}
  virtual void WriteUInt32(std::uint32_t) {}
  virtual void WriteByte(std::uint8_t) {}
  virtual void WriteBool(bool) {}
  virtual void WriteDWord(DWORD) {}
  virtual void WriteRaw(const void*, std::size_t) {}

  virtual void ReadStoredResource(StoredResource& target) = 0;
  virtual void ReadEmbeddedFile(EmbeddedFile& target) = 0;
  virtual void ReadString(std::string& target) = 0;
  virtual void ReadWString(svi_string& target) = 0;
  virtual void ReadDouble(double& target) = 0;
  virtual void ReadInt64(std::int64_t& target) = 0;  // the resource store's 64-bit values
  virtual void ReadFloat(float& target) = 0;
  // An 8-byte value read as two 4-byte halves: the first to the low half.
  virtual void ReadHalves(std::uint64_t& target) = 0;
  virtual void ReadInt32(std::int32_t& target) = 0;  // versions and counts
  virtual void ReadUInt16(std::uint16_t& target) = 0;
  virtual void ReadUInt32(std::uint32_t& target) = 0;  // most integer parameter values
  virtual void ReadByte(std::uint8_t& target) = 0;
  virtual void ReadBool(bool& target) = 0;    // one byte; non-zero is true
  virtual void ReadDWord(DWORD& target) = 0;  // flags, plain words, rectangle values
  virtual void ReadRaw(std::size_t count, void* dest) = 0;

  // Bytes left in the source (our addition: lets readers bound stored counts).
  virtual std::size_t Remaining() const = 0;
  // Ends the data here: every later read reads nothing (hostile nesting stops this way).
  virtual void StopReading() = 0;
};

template <class Source>
class DS_IOF_R;

// The only stream: reads from a ResourceBuffer that it does not own.
template <>
class DS_IOF_R<ResourceBuffer> final : public DS_IOF_Virtual {
 public:
  explicit DS_IOF_R(ResourceBuffer* buffer) : buffer_(buffer) {}

  void ReadStoredResource(StoredResource& target) override { buffer_->ReadNamedEmbeddedFile(target); }
  void ReadEmbeddedFile(EmbeddedFile& target) override { buffer_->ReadEmbeddedFile(target); }
  void ReadString(std::string& target) override { buffer_->ReadString(target); }
  void ReadWString(svi_string& target) override { buffer_->ReadWString(target); }
  void ReadDouble(double& target) override { buffer_->ReadScalar(target); }
  void ReadInt64(std::int64_t& target) override { buffer_->ReadScalar(target); }
  void ReadFloat(float& target) override { buffer_->ReadScalar(target); }
  void ReadHalves(std::uint64_t& target) override;
  void ReadInt32(std::int32_t& target) override { buffer_->ReadScalar(target); }
  void ReadUInt16(std::uint16_t& target) override { buffer_->ReadScalar(target); }
  void ReadUInt32(std::uint32_t& target) override { buffer_->ReadScalar(target); }
  void ReadByte(std::uint8_t& target) override { buffer_->ReadScalar(target); }
  void ReadBool(bool& target) override;
  void ReadDWord(DWORD& target) override { buffer_->ReadScalar(target); }
  void ReadRaw(std::size_t count, void* dest) override { buffer_->ReadBytes(dest, count); }
  std::size_t Remaining() const override { return buffer_->Remaining(); }
  void StopReading() override { buffer_->StopReading(); }

 private:
  ResourceBuffer* buffer_;
};

// What every read function receives. Owns its stream; forwards the typed reads to it and
// adds the composite reads.
class DS_IOF_Archive {
 public:
  explicit DS_IOF_Archive(std::unique_ptr<DS_IOF_Virtual> stream) : stream_(std::move(stream)) {}
  // Builds the only stream over `buffer`, which must outlive the archive.
  explicit DS_IOF_Archive(ResourceBuffer& buffer);
  virtual ~DS_IOF_Archive();
  DS_IOF_Archive(const DS_IOF_Archive&) = delete;
  DS_IOF_Archive& operator=(const DS_IOF_Archive&) = delete;

  // Opens an export target; the player never exports, so nothing is opened.
  virtual int OpenExport(svi_string folder, svi_string fileName);

  DS_IOF_Virtual& Stream() { return *stream_; }
  std::size_t Remaining() const { return stream_->Remaining(); }

  // Objects nest blocks inside blocks; a nesting deeper than any real project ends the data,
  // so hostile input cannot exhaust the stack. BlockNesting counts the open blocks.
  static constexpr int kMaxBlockDepth = 256;
  class BlockNesting {
   public:
    explicit BlockNesting(DS_IOF_Archive& ar) : ar_(ar) {
      if (++ar_.depth_ > kMaxBlockDepth) ar_.stream_->StopReading();
    }
    ~BlockNesting() { --ar_.depth_; }
    BlockNesting(const BlockNesting&) = delete;
    BlockNesting& operator=(const BlockNesting&) = delete;

   private:
    DS_IOF_Archive& ar_;
  };

  // Typed reads, as on the stream.
  void ReadStoredResource(StoredResource& t) { stream_->ReadStoredResource(t); }
  void ReadEmbeddedFile(EmbeddedFile& t) { stream_->ReadEmbeddedFile(t); }
  void ReadString(std::string& t) { stream_->ReadString(t); }
  void ReadWString(svi_string& t) { stream_->ReadWString(t); }
  void ReadDouble(double& t) { stream_->ReadDouble(t); }
  void ReadInt64(std::int64_t& t) { stream_->ReadInt64(t); }
  void ReadFloat(float& t) { stream_->ReadFloat(t); }
  void ReadHalves(std::uint64_t& t) { stream_->ReadHalves(t); }
  void ReadInt32(std::int32_t& t) { stream_->ReadInt32(t); }
  void ReadUInt16(std::uint16_t& t) { stream_->ReadUInt16(t); }
  void ReadUInt32(std::uint32_t& t) { stream_->ReadUInt32(t); }
  void ReadByte(std::uint8_t& t) { stream_->ReadByte(t); }
  void ReadBool(bool& t) { stream_->ReadBool(t); }
  void ReadDWord(DWORD& t) { stream_->ReadDWord(t); }
  void ReadRaw(std::size_t count, void* dest) { stream_->ReadRaw(count, dest); }
  // Any trivially copyable 8-byte record (a POINT, a resource id with its extra value) read
  // as two 4-byte halves.
  template <class T>
  void ReadHalvesInto(T& target) {
    static_assert(sizeof(T) == 8, "an 8-byte record");
    auto bits = std::bit_cast<std::uint64_t>(target);
    stream_->ReadHalves(bits);
    target = std::bit_cast<T>(bits);
  }

  // A version or a count: int32 taken as unsigned; 0 after the end of the data.
  std::uint32_t ReadVersion() {
    std::int32_t v = 0;
    stream_->ReadInt32(v);
    return static_cast<std::uint32_t>(v);
  }
  // A stored count of items of at least `minItemBytes` each (at least 1). A count the remaining bytes cannot
  // hold marks a cut or hostile block: the data ends there (every later read reads nothing) and 0 is
  // returned, so nothing is read out of step and a hostile count cannot run long.
  std::uint32_t ReadCount(std::size_t minItemBytes);
  // A block's class name; the reference stays valid until the next class name or base header.
  const svi_string& ReadClassName();
  // A base block's header: the class name (ignored) and its version.
  std::uint32_t ReadBaseHeader();

  // Typed writers, as on the stream (no effect with the only stream).
  void WriteStoredResource(const StoredResource& v) { stream_->WriteStoredResource(v); }
  void WriteEmbeddedFile(const EmbeddedFile& v) { stream_->WriteEmbeddedFile(v); }
  void WriteWString(const svi_string& v) { stream_->WriteWString(v); }
  void WriteDouble(double v) { stream_->WriteDouble(v); }
  void WriteFloat(float v) { stream_->WriteFloat(v); }
  void WriteInt64(std::int64_t v) { stream_->WriteInt64(v); }
  void WriteInt32(std::int32_t v) { stream_->WriteInt32(v); }
  void WriteUInt16(std::uint16_t v) { stream_->WriteUInt16(v); }
  void WriteUInt32(std::uint32_t v) { stream_->WriteUInt32(v); }
  void WriteByte(std::uint8_t v) { stream_->WriteByte(v); }
  void WriteBool(bool v) { stream_->WriteBool(v); }
  void WriteDWord(DWORD v) { stream_->WriteDWord(v); }
  void WriteRaw(const void* data, std::size_t count) { stream_->WriteRaw(data, count); }

  // A GUID stored as its braced text. An empty or malformed text leaves the GUID as the
  // text conversion leaves it (all zero).
  void ReadGuid(GUID& target);
  void WriteGuid(const GUID& value);

  // A count (int32 taken as unsigned), then that many StoredResource records appended in
  // stored order. Works with any sequence container of StoredResource.
  template <class List>
  void ReadNamedEmbeddedFileList(List& list) {
    // A record holds at least its id, its module name's header, its size and its name's header.
    const std::uint32_t count = ReadCount(4 + 4 + 4 + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      StoredResource record;
      stream_->ReadStoredResource(record);
      list.push_back(std::move(record));
    }
  }

 private:
  std::unique_ptr<DS_IOF_Virtual> stream_;
  svi_string scratch_;   // base-block names, read and dropped without a fresh allocation
  svi_string guidText_;  // the same for GUID texts
  int depth_ = 0;
};
