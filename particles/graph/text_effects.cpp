#include "particles/graph/text_effects.h"

#include <cmath>
#include <numbers>

#include "object_model/archive/archive.h"
#include "object_model/timing/svi_timing.h"
#include "particles/core/particle_core.h"

namespace {

// (-1 while disappearing, else +1) x distance x (t - 1): how far from its place the glyph is.
float Travel(unsigned int distance, float t, int mode) {
  const float sign = mode == kGlyphDisappearing ? -1.0f : 1.0f;
  return static_cast<float>(distance) * sign * (t - 1.0f);
}

// The glyph's pivot: `across` of its width, `above` of the line height above the baseline, at its depth. The
// glyph's shape coordinate u is the baseline's y and v the line height.
D3DXVECTOR3 GlyphPivot(const ParticleRecord& p, float across, float above) {
  const D3DXVECTOR3& size = p.vec[kPtclSizeFactors];
  const D3DXVECTOR3& line = p.vec[kPtclFigureCoords];
  return D3DXVECTOR3(size.x * across, line.x - p.position().y - line.y * above, size.z);
}

// shape = shape x Translation(-pivot) x m x Translation(pivot).
void ApplyAbout(ParticleRecord& p, const D3DXVECTOR3& pivot, const D3DXMATRIX& m) {
  D3DXMATRIX to, back, about;
  D3DXMatrixTranslation(&to, -pivot.x, -pivot.y, -pivot.z);
  D3DXMatrixTranslation(&back, pivot.x, pivot.y, pivot.z);
  D3DXMatrixMultiply(&about, &to, &m);
  D3DXMatrixMultiply(&about, &about, &back);
  D3DXMatrixMultiply(&p.shape, &p.shape, &about);
}

void ReadInto(DS_IOF_Archive& ar, MediaParamT<unsigned int>& param) { ar.ReadUInt32(param.value); }
void ReadInto(DS_IOF_Archive& ar, MediaParamT<int>& param) { ar.ReadInt32(param.value); }

// The next level's header, then the type level.
void ReadTypeLevelAfter(SVI_PtclSys_TxtTypeEffect& effect, DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadBaseHeader();
  SVI_PtclSys_TxtTypeEffect::Read(effect, ar, version);
}

}  // namespace

// ---- Type level -------------------------------------------------------------------------------------------

bool SVI_PtclSys_TxtTypeEffect::GlyphMatrix(ParticleRecord&, float, int) { return true; }

void SVI_PtclSys_TxtTypeEffect::Read(SVI_PtclSys_TxtTypeEffect& effect, DS_IOF_Archive& ar, std::uint32_t) {
  ReadNotified(ar, effect.duration);
  effect.duration.NotifyControls(nullptr);
  ar.ReadBaseHeader();  // the root level stores no fields
}

// ---- Fade -------------------------------------------------------------------------------------------------

bool SVI_PtclSys_TxtTypeEffect_Fade::GlyphMatrix(ParticleRecord& p, float t, int) {
  p.alpha() *= t;
  return true;
}

void SVI_PtclSys_TxtTypeEffect_Fade::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadTypeLevelAfter(*this, ar); }

// ---- Smooth -----------------------------------------------------------------------------------------------

float SVI_PtclSys_TxtTypeEffectSmooth::Ramp(float t) const {
  const float s = smoothing.scaled;
  if (s < t) return 1.0f;
  // A smoothing of 0 would divide 0 by 0 at t = 0: the glyph is then simply gone.
  return s > 0.0f ? t / s : 0.0f;
}

bool SVI_PtclSys_TxtTypeEffectSmooth::GlyphMatrix(ParticleRecord& p, float t, int) {
  p.alpha() *= Ramp(t);
  return true;
}

// ---- Slide ------------------------------------------------------------------------------------------------

SVI_PtclSys_TxtTypeEffect_Slide::SVI_PtclSys_TxtTypeEffect_Slide() { direction.Set(180u, nullptr); }

bool SVI_PtclSys_TxtTypeEffect_Slide::GlyphMatrix(ParticleRecord& p, float t, int mode) {
  SVI_PtclSys_TxtTypeEffectSmooth::GlyphMatrix(p, t, mode);
  const float d = Travel(distance.value, t, mode);
  p.vec[kPtclPositionOffset] += D3DXVECTOR3(direction.direction.x, direction.direction.y, direction.direction.z) * d;
  return true;
}

void SVI_PtclSys_TxtTypeEffect_Slide::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadNotified(ar, direction);
  ReadInto(ar, distance);
  if (version == 1) ReadNotified(ar, smoothing);
  ReadTypeLevelAfter(*this, ar);
}

// ---- Fly --------------------------------------------------------------------------------------------------

bool SVI_PtclSys_TxtTypeEffect_Fly::GlyphMatrix(ParticleRecord& p, float t, int mode) {
  SVI_PtclSys_TxtTypeEffectSmooth::GlyphMatrix(p, t, mode);
  const float q1 = p.prm[kPtclJitter + kPtclAlpha], q2 = p.prm[kPtclJitter + kPtclScale];
  const float theta = -(baseAngle.scaled + (2.0f * spread.scaled * q1 - spread.scaled) * 0.5f);
  const float d = Travel(distance.value, t, mode);
  p.vec[kPtclPositionOffset] += D3DXVECTOR3(std::cos(theta), std::sin(theta), 0.0f) * d;
  float a = (1.0f - t) * spin.scaled;
  if (spinMode.value == 1) a = -a;
  else if (spinMode.value == 2) a *= q2 > 0.5f ? 1.0f : -1.0f;
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, a * std::numbers::pi_v<float> / 180.0f);
  ApplyAbout(p, GlyphPivot(p, 0.5f, 0.25f), turn);
  return true;
}

void SVI_PtclSys_TxtTypeEffect_Fly::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadNotified(ar, baseAngle);
  ReadNotified(ar, spread);
  ReadInto(ar, distance);
  ReadNotified(ar, spin);
  ReadInto(ar, spinMode);
  ReadTypeLevelAfter(*this, ar);
}

// ---- Zoom -------------------------------------------------------------------------------------------------

bool SVI_PtclSys_TxtTypeEffect_Zoom::GlyphMatrix(ParticleRecord& p, float t, int mode) {
  SVI_PtclSys_TxtTypeEffectSmooth::GlyphMatrix(p, t, mode);
  const float k = (1.0f - startScale.scaled) * t + startScale.scaled;
  D3DXMATRIX scaling;
  D3DXMatrixScaling(&scaling, scaleX.value != 0 ? k : 1.0f, scaleY.value != 0 ? k : 1.0f, 1.0f);
  ApplyAbout(p, GlyphPivot(p, pivotX.scaled, pivotY.scaled), scaling);
  return true;
}

void SVI_PtclSys_TxtTypeEffect_Zoom::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadNotified(ar, startScale);
  ReadNotified(ar, pivotX);
  ReadNotified(ar, pivotY);
  ReadInto(ar, scaleX);
  ReadInto(ar, scaleY);
  ReadTypeLevelAfter(*this, ar);
}

void RegisterTextEffectReaders() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSys_TxtTypeEffect_Fade>(u"SVI_PtclSys_TxtTypeEffect_Fade");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSys_TxtTypeEffect_Slide>(u"SVI_PtclSys_TxtTypeEffect_Slide");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSys_TxtTypeEffect_Fly>(u"SVI_PtclSys_TxtTypeEffect_Fly");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSys_TxtTypeEffect_Zoom>(u"SVI_PtclSys_TxtTypeEffect_Zoom");
}
