// Reading a stored particle list of 100,000 entries: a particle-tree root whose stem list holds that many entries
// of an unknown class (the cheapest entry a list can hold). The read is linear in the list's length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "object_model/archive/registry.h"
#include "particles/core/particle_core.h"
#include "player/document/family.h"
#include "tests/support/archive_writer.h"

namespace {

void BM_ReadLongNodeList(benchmark::State& state) {
  constexpr std::uint32_t kEntries = 100000;
  RegisterSceneFamilies();
  ArchiveWriter w;
  w.Class(u"SVI_PSTree_Root", 4).WString(u"assetpack.dll").I32(185).I32(0);
  w.Float(0.0f).Float(0.0f).Float(0.0f).I32(0).I32(1).U32(100).U32(0).U32(100).U32(kEntries);
  for (std::uint32_t i = 0; i < kEntries; ++i) w.Class(u"SVI_NoSuchNode", 1);
  w.Class(u"DS_ABObj_Constructor", 1).WString(u"tree");
  for (auto _ : state) {
    MemoryArchive in(w);
    auto object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
    auto* root = dynamic_cast<SVI_PSTree_Root*>(object.get());
    if (root == nullptr || root->stems.value.size() != kEntries) state.SkipWithError("the list did not read whole");
    benchmark::DoNotOptimize(object.get());
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

}  // namespace

BENCHMARK(BM_ReadLongNodeList)->Unit(benchmark::kMillisecond);
