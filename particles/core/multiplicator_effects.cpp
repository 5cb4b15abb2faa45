#include "particles/core/multiplicator_effects.h"

#include "geometry/vector_utils.h"
#include "particles/core/geometry_base.h"

namespace {

constexpr std::int32_t kFloatParameters = 12;
constexpr std::int32_t kVectorParameters = 7;

}  // namespace

// ---- Multiplicator ------------------------------------------------------------------------------------------

bool SVI_PtclSysEff_Multiplicator::Apply(const EffectTimeState& time, ParticleRecord* p) {
  bool applies = true;
  const float life = p->life();
  if (mode == kFloatParameter) {
    if (channel < 0 || channel >= kFloatParameters) return true;
    const float f = Factor(time.time, life, *p, applies);
    if (applies) p->prm[channel] *= f;
  } else if (mode == kVectorParameter) {
    if (channel < 0 || channel >= kVectorParameters) return true;
    D3DXVECTOR3& v = p->vec[channel];
    const float fx = Factor(time.time, life, *p, applies);
    if (!applies) return true;
    v.x *= fx * weightX + 1.0f - weightX;
    const float fy = Factor(time.time, life, *p, applies);
    v.y *= fy * weightY + 1.0f - weightY;
  }
  return true;
}

void SVI_PtclSysEff_Multiplicator::ReadMultiplicatorLevel(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadBaseHeader();
  ar.ReadInt32(channel);
  if (version >= 2) {
    ar.ReadInt32(mode);
    ar.ReadFloat(weightX);
    ar.ReadFloat(weightY);
    ar.ReadFloat(weightZ);
  }
  ReadBaseLevel(ar);
}

// ---- VariatorMF ---------------------------------------------------------------------------------------------

SVI_PtclSysEff_VariatorMF::SVI_PtclSysEff_VariatorMF() : level(new ScaledFloatPair()), r(RandomUnit()) {
  Rescale(level->value, 0.01f, 0.0f);
  level->value.Set(100, nullptr);
}

SVI_PtclSysEff_VariatorMF::SVI_PtclSysEff_VariatorMF(const SVI_PtclSysEff_VariatorMF& other)
    : SVI_PtclSysEff_Multiplicator(other), level(other.level), r(RandomUnit()) {}

float SVI_PtclSysEff_VariatorMF::Factor(float, float, const ParticleRecord&, bool& applies) const {
  if (!level) {
    applies = false;
    return 1.0f;
  }
  return ((1.0f - r) * level->jitter.scaled + r) * level->value.scaled;
}

void SVI_PtclSysEff_VariatorMF::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadFloatPairCell(ar, level);
  ReadMultiplicatorLevel(ar);
}

// ---- Graph, gradient ----------------------------------------------------------------------------------------

float SVI_PtclSysEff_Graph::Factor(float, float life, const ParticleRecord&, bool& applies) const {
  applies = graph.object() != nullptr;
  return graph.ValueAt(life);
}

void SVI_PtclSysEff_Graph::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadCustomGraph(ar, graph);
  ReadMultiplicatorLevel(ar);
}

float SVI_PtclSysEff_Gradient::Factor(float, float, const ParticleRecord& p, bool& applies) const {
  const ParticleRecord* parent = p.Parent();
  applies = parent != nullptr && gradient.object() != nullptr;
  return applies ? gradient.ValueAt(parent->position()) : 1.0f;
}

void SVI_PtclSysEff_Gradient::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadCustomGradient(ar, gradient);
  ReadMultiplicatorLevel(ar);
}

void RegisterMultiplicatorEffectReaders() {
  RegisterEffectReader<SVI_PtclSysEff_VariatorMF>(u"SVI_PtclSysEff_VariatorMF");
  RegisterEffectReader<SVI_PtclSysEff_Graph>(u"SVI_PtclSysEff_Graph");
  RegisterEffectReader<SVI_PtclSysEff_Gradient>(u"SVI_PtclSysEff_Gradient");
}
