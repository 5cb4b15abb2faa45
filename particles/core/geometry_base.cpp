#include "particles/core/geometry_base.h"

#include <algorithm>
#include "platform/base/random.h"
#include <numbers>

#include "object_model/archive/archive.h"
#include "particles/core/forces.h"
#include "particles/core/transforms.h"

namespace {


}  // namespace

// A random cell of a columns x rows atlas; a grid without columns or rows counts as one.
void RandomAtlasCell(ParticleRecord& p, std::int32_t columns, std::int32_t rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  const int col = svi_rand() % columns;
  const int row = svi_rand() % rows;
  p.texTransform[0] = 1.0f / static_cast<float>(columns);
  p.texTransform[1] = 1.0f / static_cast<float>(rows);
  p.texTransform[2] = static_cast<float>(col) / static_cast<float>(columns);
  p.texTransform[3] = static_cast<float>(row) / static_cast<float>(rows);
}

SVI_PtclSys_Geometry::SVI_PtclSys_Geometry() {
  Rescale(size.value, 0.01f, 0.0f);
  Rescale(transparency, -0.01f, 1.0f);
  for (IntScaledParams* o : {&alongOscillation, &acrossOscillation}) {
    Rescale(o->second, 1.0f, 0.0f);
    o->second.Set(50, nullptr);
  }
}

void SVI_PtclSys_Geometry::ReadBase(DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  (void)ar.ReadBaseHeader();
  ar.ReadWString(name);
  ar.ReadFloat(spawnOffset.value.x);
  ar.ReadFloat(spawnOffset.value.y);
  ar.ReadFloat(spawnOffset.value.z);
  scaleOscillation.Read(ar);
  alphaOscillation.Read(ar);
  ReadSet(ar, size.value);
  ReadSet(ar, size.jitter);
  ReadSet(ar, transparency);
  ReadSet(ar, transparency.jitter);
  scaleEnvelope.Read(ar);
  alphaEnvelope.Read(ar);
  alongOscillation.Read(ar);
  acrossOscillation.Read(ar);
  spin.Read(ar);
}

void SVI_PtclSys_Geometry::InitParticle(ParticleRecord& p) { InitParticleWithPhase(p, nullptr); }

void SVI_PtclSys_Geometry::InitParticleWithPhase(ParticleRecord& p, const float* phase) {
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  RandomAtlasCell(p, atlasColumns, atlasRows);
  AddTransform<PtclTr_JitterCtrl>(p, kPtclScale, JitterRef(size));
  AddTransform<PtclTr_JitterUpdater>(p, kPtclAlpha, JitterRef(transparency));
  const struct {
    int index;
    const IntScaledParams* block;
    float base;
  } oscillations[4] = {{kPtclScale, &scaleOscillation, 1.0f},
                       {kPtclAlpha, &alphaOscillation, 1.0f},
                       {kPtclAlong, &alongOscillation, 0.0f},
                       {kPtclAcross, &acrossOscillation, 0.0f}};
  for (const auto& o : oscillations) {
    const float start = phase != nullptr ? *phase : kTwoPi * RandomUnit();
    AddTransform<PtclTr_Oscilator>(p, o.index, o.block, o.base, start);
  }
  const float r1 = 2.0f * RandomUnit() - 1.0f;
  const float r2 = RandomUnit();
  const float sign = (svi_rand() & 1) != 0 ? 1.0f : -1.0f;
  AddTransform<PtclTr_StandardSpin>(p, &spin, r1, r2, sign);
}

void SVI_PtclSys_Geometry::SpawnFromParent(ParticleCells&, ParticleCell) {}

void SVI_PtclSys_Geometry::Emit(ParticleCells&, float, const ParticleCell&) {}

void SVI_PtclSys_Geometry::ClearParticles() { particles.clear(); }

ParticleRecord* SVI_PtclSys_Geometry::CreateOwnParticle(const ParticleCell& parent) {
  if (particles.size() >= kMaxGeometryParticles) return nullptr;
  ParticleCell cell(new ParticleRecord(parent));
  ParticleRecord* p = cell.get();
  p->position() = spawnOffset.value;
  InitParticle(*p);
  particles.push_back(std::move(cell));
  return p;
}

void SVI_PtclSys_Geometry::AdvanceParticles(float dt) { AdvanceParticleCells(particles, dt); }
