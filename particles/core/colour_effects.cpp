#include "particles/core/colour_effects.h"

#include "geometry/vector_utils.h"
#include "particles/core/geometry_base.h"

void SetParticleColour(ParticleRecord& p, COLORREF colour) {
  constexpr float kByte = 1.0f / 255.0f;
  p.colour() = D3DXVECTOR3(static_cast<float>(colour & 0xFF) * kByte, static_cast<float>((colour >> 8) & 0xFF) * kByte,
                           static_cast<float>((colour >> 16) & 0xFF) * kByte);
}

namespace {

void ApplyChoiceAt(const DS_SafePtr<ColorChoiceParams>& colours, ParticleRecord& p, float t) {
  if (!colours) return;
  if (colours->mode.value != 1 && colours->colours.items().empty()) return;
  SetParticleColour(p, colours->ColorAt(t));
}

}  // namespace

// ---- ColorD, ColorV -----------------------------------------------------------------------------------------

void SVI_PtclSysEffect_ColorD::ApplyColourAt(ParticleRecord& p, float t) const { ApplyChoiceAt(colours, p, t); }

bool SVI_PtclSysEffect_ColorD::Apply(const EffectTimeState&, ParticleRecord* p) {
  ApplyColourAt(*p, p->life());
  return true;
}

void SVI_PtclSysEffect_ColorD::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadColorChoiceCell(ar, colours);
  ReadBaseLevel(ar);
}

SVI_PtclSysEffect_ColorV::SVI_PtclSysEffect_ColorV() : r(RandomUnit()) {}

SVI_PtclSysEffect_ColorV::SVI_PtclSysEffect_ColorV(const SVI_PtclSysEffect_ColorV& other)
    : SVI_PtclSysEffect_ColorD(other), r(RandomUnit()) {}

bool SVI_PtclSysEffect_ColorV::Apply(const EffectTimeState&, ParticleRecord* p) {
  ApplyColourAt(*p, r);
  return true;
}

void SVI_PtclSysEffect_ColorV::Read(DS_IOF_Archive& ar, std::uint32_t) {
  const std::uint32_t version = ar.ReadBaseHeader();
  SVI_PtclSysEffect_ColorD::Read(ar, version);
}

// ---- ColorGradient ------------------------------------------------------------------------------------------

SVI_PtclSysEff_ColorGradient::SVI_PtclSysEff_ColorGradient() { colours->mode.value = 1; }

bool SVI_PtclSysEff_ColorGradient::Apply(const EffectTimeState&, ParticleRecord* p) {
  const ParticleRecord* parent = p->Parent();
  if (parent == nullptr || gradient.object() == nullptr) return true;
  ApplyChoiceAt(colours, *p, 1.0f - gradient.ValueAt(parent->position()));
  return true;
}

void SVI_PtclSysEff_ColorGradient::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadColorChoiceCell(ar, colours);
  ReadCustomGradient(ar, gradient);
  ReadBaseLevel(ar);
}

// ---- BgTex, ScrollTex ---------------------------------------------------------------------------------------

bool SVI_PtclSysEffect_BgTex::Apply(const EffectTimeState&, ParticleRecord* p) {
  p->flags |= kPtclBackgroundTexture;
  return true;
}

void SVI_PtclSysEffect_BgTex::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadBaseLevel(ar); }

bool SVI_PtclSysEffect_ScrollTex::Apply(const EffectTimeState& time, ParticleRecord* p) {
  offset += (speed ? speed->scaled : 0.0f) * time.step;
  const int dir = direction ? direction->value : 0;
  float k[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  if (dir >= 2) k[0] = k[1] = 0.0f, k[2] = k[3] = 1.0f;
  if (dir % 2 == 0)
    for (float& ki : k) ki = -ki;
  p->cellRect[0] = k[0] * offset;
  p->cellRect[1] = k[1] * offset + 1.0f;
  p->cellRect[2] = k[2] * offset;
  p->cellRect[3] = k[3] * offset + 1.0f;
  return true;
}

void SVI_PtclSysEffect_ScrollTex::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadScaledFloatCell(ar, speed);
  ReadIntParamCell(ar, direction);
  ReadBaseLevel(ar);
}

void RegisterColourEffectReaders() {
  RegisterEffectReader<SVI_PtclSysEffect_ColorV>(u"SVI_PtclSysEffect_ColorV");
  RegisterEffectReader<SVI_PtclSysEffect_ColorD>(u"SVI_PtclSysEffect_ColorD");
  RegisterEffectReader<SVI_PtclSysEffect_BgTex>(u"SVI_PtclSysEffect_BgTex");
  RegisterEffectReader<SVI_PtclSysEffect_ScrollTex>(u"SVI_PtclSysEffect_ScrollTex");
  RegisterEffectReader<SVI_PtclSysEff_ColorGradient>(u"SVI_PtclSysEff_ColorGradient");
}
