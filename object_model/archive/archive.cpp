#include "object_model/archive/archive.h"

#include <bit>

#include "platform/base/files.h"
#include "platform/base/guid.h"
#include "platform/base/quit_signals.h"

static_assert(std::endian::native == std::endian::little, "stored values are read in place as little-endian");

// ---- EmbeddedFile ----

void EmbeddedFile::Clear() {
  data.reset();
  size = 0;
}

void EmbeddedFile::Assign(const EmbeddedFile& source) {
  name = source.name;
  if (source.data != nullptr && source.size != 0) {
    SetData(source.data.get(), source.size);
  } else {
    Clear();
  }
}

void EmbeddedFile::SetPath(const svi_string& path) {
  if (path == name) return;
  Clear();
  name = path;
}

void EmbeddedFile::SetData(const void* bytes, DWORD count) {
  if (count == 0) {
    Clear();
    return;
  }
  auto block = std::make_unique_for_overwrite<BYTE[]>(count);
  std::memcpy(block.get(), bytes, count);
  data = std::move(block);
  size = count;
}

// ---- ResourceBuffer ----

ResourceBuffer::~ResourceBuffer() { Close(); }

bool ResourceBuffer::OpenFile(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return false;
  // The size bounds every stored length, so a hostile length never allocates beyond it.
  long end = -1;
  if (std::fseek(file_, 0, SEEK_END) == 0) end = std::ftell(file_);
  if (end < 0 || std::fseek(file_, 0, SEEK_SET) != 0) end = 0;  // not seekable: nothing to read
  remaining_ = static_cast<std::size_t>(end);
  return true;
}

bool ResourceBuffer::OpenFile(const svi_string& path) { return OpenFile(NativePath(path)); }

void ResourceBuffer::SetMemory(const void* data, std::size_t size) {
  // An empty block still selects the memory source: it reads nothing.
  static const BYTE kEmpty = 0;
  cursor_ = data != nullptr ? static_cast<const BYTE*>(data) : &kEmpty;
  remaining_ = data != nullptr ? size : 0;
}

void ResourceBuffer::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool ResourceBuffer::ReadBytesSlow(void* dest, std::size_t count) {
  if (count > remaining_) {
    // Reading past the end: nothing is read now or later.
    MarkUsedUp();
    return false;
  }
  if (cursor_ != nullptr || file_ == nullptr) {  // memory reads that fit were done inline
    MarkUsedUp();
    return false;
  }
  if (count == 0) return true;
  if (std::fread(dest, 1, count, file_) != count) {
    MarkUsedUp();
    return false;
  }
  remaining_ -= count;
  return true;
}

// The length escapes shared by both string kinds: a byte, 0xFF → uint16, 0xFFFF → uint32.
bool ResourceBuffer::ReadLength(std::uint32_t& length) {
  std::uint8_t shortLength = 0;
  if (!ReadBytes(&shortLength, 1)) return false;
  if (shortLength != 0xFF) {
    length = shortLength;
    return true;
  }
  std::uint16_t wordLength = 0;
  if (!ReadBytes(&wordLength, 2)) return false;
  if (wordLength != 0xFFFF) {
    length = wordLength;
    return true;
  }
  return ReadBytes(&length, 4);
}

void ResourceBuffer::ReadWStringImpl(svi_string& target, EmptyString onEmpty) {
  BYTE marker[3];  // FF FE FF, never checked
  std::uint32_t length = 0;
  if (!ReadBytes(marker, 3) || !ReadLength(length)) return;
  if (length == 0) {
    // From memory an empty stored string empties the target; from a file it is left alone.
    if (IsMemory() && onEmpty == EmptyString::Clear) target.clear();
    return;
  }
  const std::size_t bytes = std::size_t{length} * 2;
  if (bytes > remaining_) {  // a length the data cannot hold: nothing is allocated
    MarkUsedUp();
    return;
  }
  if (IsMemory()) {
    // The units are copied straight into the target, up to the first NUL unit.
    const BYTE* units = cursor_;
    std::size_t used = 0;
    while (used < length && (units[2 * used] | units[2 * used + 1]) != 0) ++used;
    target.resize(used);
    std::memcpy(target.data(), units, used * 2);
    cursor_ += bytes;
    remaining_ -= bytes;
    return;
  }
  svi_string units(length, u'\0');
  if (!ReadBytes(units.data(), bytes)) return;
  units.resize(std::char_traits<char16_t>::length(units.c_str()));
  target = std::move(units);
}

void ResourceBuffer::ReadWString(svi_string& target) { ReadWStringImpl(target, EmptyString::Clear); }

void ResourceBuffer::ReadString(std::string& target) {
  std::uint32_t length = 0;
  if (!ReadLength(length)) return;
  if (length == 0) {
    if (IsMemory()) target.clear();  // as for wide strings: a file leaves the target alone
    return;
  }
  if (length > remaining_) {
    MarkUsedUp();
    return;
  }
  std::string bytes(length, '\0');
  if (!ReadBytes(bytes.data(), length)) return;
  bytes.resize(std::char_traits<char>::length(bytes.c_str()));
  target = std::move(bytes);
}

void ResourceBuffer::ReadEmbeddedFile(EmbeddedFile& target) {
  std::uint32_t size = 0;
  if (!ReadBytes(&size, 4)) return;
  if (size != 0) {
    if (size > remaining_) {  // a size the data cannot hold: nothing is allocated
      MarkUsedUp();
      return;
    }
    auto block = std::make_unique_for_overwrite<BYTE[]>(size);
    if (!ReadBytes(block.get(), size)) return;
    target.data = std::move(block);
    target.size = size;
  }
  ReadWStringImpl(target.name, EmptyString::Clear);
}

void ResourceBuffer::ReadNamedEmbeddedFile(StoredResource& target) {
  ReadScalar(target.resourceId);
  ReadWStringImpl(target.moduleName, EmptyString::Keep);
  ReadEmbeddedFile(target);
}

void ResourceBuffer::ReadUInt32Vector(std::vector<std::uint32_t>& target) {
  std::uint32_t count = 0;
  if (!ReadBytes(&count, 4)) return;
  if (std::size_t{count} * 4 > remaining_) {
    MarkUsedUp();
    return;
  }
  target.resize(count);
  if (count != 0) ReadBytes(target.data(), std::size_t{count} * 4);
}

// ---- DS_IOF_R<ResourceBuffer> ----

void DS_IOF_R<ResourceBuffer>::ReadHalves(std::uint64_t& target) {
  std::uint32_t low = static_cast<std::uint32_t>(target);
  std::uint32_t high = static_cast<std::uint32_t>(target >> 32);
  buffer_->ReadScalar(low);
  buffer_->ReadScalar(high);
  target = (std::uint64_t{high} << 32) | low;
}

void DS_IOF_R<ResourceBuffer>::ReadBool(bool& target) {
  std::uint8_t byte = 0;
  if (buffer_->ReadBytes(&byte, 1)) target = byte != 0;
}

// ---- DS_IOF_Archive ----

DS_IOF_Archive::DS_IOF_Archive(ResourceBuffer& buffer)
    : stream_(std::make_unique<DS_IOF_R<ResourceBuffer>>(&buffer)) {}

DS_IOF_Archive::~DS_IOF_Archive() = default;

int DS_IOF_Archive::OpenExport(svi_string, svi_string) { return 0; }

std::uint32_t DS_IOF_Archive::ReadCount(std::size_t minItemBytes) {
  const std::uint32_t count = ReadVersion();
  const std::size_t fit = stream_->Remaining() / (minItemBytes == 0 ? 1 : minItemBytes);
  if (count <= fit) return count;
  // The block is cut (or the count hostile): reading its items from what follows would put every later
  // block out of step, so the data ends here.
  stream_->StopReading();
  return 0;
}

const svi_string& DS_IOF_Archive::ReadClassName() {
  // A termination signal ends the data at the next block, so that a long read stops at once.
  if (QuitSignal() != 0) stream_->StopReading();
  scratch_.clear();
  stream_->ReadWString(scratch_);
  return scratch_;
}

std::uint32_t DS_IOF_Archive::ReadBaseHeader() {
  ReadClassName();
  return ReadVersion();
}

void DS_IOF_Archive::ReadGuid(GUID& target) {
  guidText_.clear();
  stream_->ReadWString(guidText_);
  CLSIDFromString(guidText_.c_str(), &target);
}

void DS_IOF_Archive::WriteGuid(const GUID& value) {
  char16_t text[64];
  StringFromGUID2(value, text, 64);
  stream_->WriteWString(text);
}
