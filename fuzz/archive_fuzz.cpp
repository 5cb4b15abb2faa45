// Feeds arbitrary bytes to the archive's value reads, class blocks and lists, and to the
// text helpers. The first byte picks how the rest is read, so the fuzzer reaches every read.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <vector>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/archive/string_utils.h"
#include "platform/base/command_line.h"
#include "platform/base/guid.h"
#include "platform/base/utf16.h"

namespace {

// A small family with nesting and lists, so blocks and polymorphic members are exercised.
struct Node : DS_IOF_Item {};
struct Leaf : Node {
  svi_string name;
  float value = 0;
  void Read(DS_IOF_Archive& ar, std::uint32_t version) {
    ar.ReadWString(name);
    if (version > 1) ar.ReadFloat(value);
    ar.ReadBaseHeader();
  }
};
struct Branch : Node {
  std::list<std::unique_ptr<Node>> children;
  EmbeddedFile file;
  GUID guid;
  void Read(DS_IOF_Archive& ar, std::uint32_t version) {
    ar.ReadGuid(guid);
    if (version > 2) ar.ReadEmbeddedFile(file);
    ReadObjectList<Node>(ar, children);  // nests: bounded by the data, never by the count
    ar.ReadBaseHeader();
  }
};
void RegisterNodes() {
  static const bool registered = RegisterStandardReader<Node, Leaf>(u"Leaf") && RegisterStandardReader<Node, Branch>(u"Branch");
  (void)registered;
}

void ReadValues(DS_IOF_Archive& ar, std::uint8_t program) {
  // Each step reads one value kind; the program byte's bits choose the order.
  for (int step = 0; step < 64 && ar.Remaining() > 0; ++step) {
    switch ((program + step * 7) % 14) {
      case 0: { svi_string s; ar.ReadWString(s); break; }
      case 1: { std::string s; ar.ReadString(s); break; }
      case 2: { EmbeddedFile e; ar.ReadEmbeddedFile(e); break; }
      case 3: { StoredResource r; ar.ReadStoredResource(r); break; }
      case 4: { std::vector<StoredResource> v; ar.ReadNamedEmbeddedFileList(v); break; }
      case 5: { GUID g; ar.ReadGuid(g); break; }
      case 6: { float f; ar.ReadFloat(f); double d; ar.ReadDouble(d); break; }
      case 7: { std::uint64_t h = 0; ar.ReadHalves(h); std::int64_t q; ar.ReadInt64(q); break; }
      case 8: { bool b; ar.ReadBool(b); std::uint8_t u; ar.ReadByte(u); break; }
      case 9: { std::uint16_t w; ar.ReadUInt16(w); DWORD d; ar.ReadDWord(d); break; }
      case 10: { std::uint8_t raw[16]; ar.ReadRaw(sizeof raw, raw); break; }
      case 11: { (void)ReadPolymorphic<Node>(ar); break; }
      case 12: { std::list<std::unique_ptr<Node>> list; ReadObjectList<Node>(ar, list); break; }
      default: { (void)ar.ReadBaseHeader(); break; }
    }
  }
}

void ReadText(const std::uint8_t* data, std::size_t size) {
  const std::string narrow(reinterpret_cast<const char*>(data), size);
  try {
    (void)Utf8ToWide(narrow.c_str());
  } catch (const std::range_error&) {
  }
  const std::u16string wide = utf16::FromUtf8(narrow);
  (void)utf16::ToUtf8(wide);
  (void)PathExtension(wide);
  (void)SplitCommandLine(wide);
  GUID g;
  (void)CLSIDFromString(wide.c_str(), &g);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  RegisterNodes();
  const std::uint8_t program = data[0];
  ++data, --size;
  if (program == 0xFF) {
    ReadText(data, size);
    return 0;
  }
  ResourceBuffer buffer;
  buffer.SetMemory(data, size);
  DS_IOF_Archive ar(buffer);
  if (program == 0xFE) {
    std::vector<std::uint32_t> v;
    buffer.ReadUInt32Vector(v);
    return 0;
  }
  ReadValues(ar, program);
  return 0;
}
