// Reading speed of a large in-memory archive of mixed values, in bytes per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "object_model/archive/archive.h"
#include "platform/base/guid.h"
#include "tests/support/archive_writer.h"

namespace {

constexpr int kRecords = 200'000;

// One record: a block header, eight integers, eight floats, a name, a flag and a GUID; every
// sixteenth record also carries a 4 KB embedded file.
const std::vector<std::uint8_t>& MixedArchive() {
  static const std::vector<std::uint8_t> bytes = [] {
    ArchiveWriter w;
    const std::vector<std::uint8_t> file(4096, 0x5A);
    GUID guid;
    CoCreateGuid(&guid);
    for (int i = 0; i < kRecords; ++i) {
      w.Class(u"SVI_ParticleSystemCtrl", 5);
      for (int k = 0; k < 8; ++k) w.U32(static_cast<std::uint32_t>(i * k));
      for (int k = 0; k < 8; ++k) w.Float(static_cast<float>(k) * 0.5f);
      w.WString(u"Particle object name").Bool(i % 2 == 0).Guid(guid);
      if (i % 16 == 0) w.Embedded(file, u"C:\\images\\sparkle.png");
    }
    return w.Bytes();
  }();
  return bytes;
}

void BM_ReadMixedArchive(benchmark::State& state) {
  const auto& bytes = MixedArchive();
  for (auto _ : state) {
    ResourceBuffer buffer;
    buffer.SetMemory(bytes.data(), bytes.size());
    DS_IOF_Archive ar(buffer);
    svi_string name;
    EmbeddedFile file;
    std::uint32_t sum = 0;
    float fsum = 0;
    for (int i = 0; i < kRecords; ++i) {
      ar.ReadClassName();
      sum += ar.ReadVersion();
      for (int k = 0; k < 8; ++k) {
        std::uint32_t v = 0;
        ar.ReadUInt32(v);
        sum += v;
      }
      for (int k = 0; k < 8; ++k) {
        float f = 0;
        ar.ReadFloat(f);
        fsum += f;
      }
      bool flag = false;
      GUID guid;
      ar.ReadWString(name);
      ar.ReadBool(flag);
      ar.ReadGuid(guid);
      if (i % 16 == 0) ar.ReadEmbeddedFile(file);
      sum += flag;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(fsum);
    if (buffer.Remaining() != 0) state.SkipWithError("archive not read to its end");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadMixedArchive)->Unit(benchmark::kMillisecond);

}  // namespace
