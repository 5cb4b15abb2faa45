#include "sprites/generators/air_brush.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// Reads a point's stored attribute entries: one value each at version 2, a pair (a[k], a[k + 5]) later. Entries
// beyond the ten places the attributes have are read and dropped.
void ReadPointAttributes(DS_IOF_Archive& ar, std::uint32_t version, SpriteParticle& p) {
  const std::size_t entryBytes = version == 2 ? 4 : 8;
  const std::uint32_t m = ar.ReadCount(entryBytes);
  const std::uint32_t places = version == 2 ? 10u : 5u;
  for (std::uint32_t k = 0; k < m; ++k) {
    float first = 0.0f, second = 0.0f;
    ar.ReadFloat(first);
    if (version > 2) ar.ReadFloat(second);
    if (k >= places) continue;
    p.a[k] = first;
    if (version > 2) p.a[k + 5] = second;
  }
  if (version == 2) p.a[SpriteParticle::kPhase] = 0.0f;
}

}  // namespace

// ---- The stroke ---------------------------------------------------------------------------------------------

bool DS_AirBrush::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadStored(ar, brushSize);
  const std::uint32_t count = ar.ReadCount(version < 2 ? 12 : 16);
  for (std::uint32_t i = 0; i < count; ++i) {
    SpriteParticle& p = stroke.emplace_back();
    ar.ReadFloat(p.position.x);
    ar.ReadFloat(p.position.y);
    ar.ReadFloat(p.position.z);
    if (version >= 2) ReadPointAttributes(ar, version, p);
  }
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_TexParticleGenerator::Read(ar, ar.ReadVersion());
}

void DS_AirBrush::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  RenderBlendMask(renderer, object, FrameTexture(0));
}

void DS_AirBrush::AcquireResources(DS_ParticlesObj* object) {
  DS_TexParticleGenerator::AcquireResources(object);
  if (object != nullptr) object->SetLayerCount(1);
}

void DS_AirBrush::AddStrokePoint(const D3DXVECTOR3& at, float, float, float, float) {
  stroke.emplace_back(at);
  RebuildStrokeQuads();
}

void DS_AirBrush::RebuildStrokeQuads() {
  if (live == nullptr) return;
  live->SetQuadCount(0, static_cast<unsigned int>(std::min<std::size_t>(stroke.size(), QuadBatch::kMaxQuads)));
  if (!live->LockLayer(0)) return;
  const float size = static_cast<float>(brushSize.value);
  const float presence = PresenceOf(*this);
  const unsigned int n = live->QuadCount(0);
  unsigned int i = 0;
  for (auto it = stroke.begin(); it != stroke.end() && i < n; ++it, ++i)
    live->WriteRotatedParticleQuad(0, i, *it, size, size * aspect, presence, colour1);
  live->UnlockLayer(0);
}

// ---- Bling --------------------------------------------------------------------------------------------------

DS_Bling::DS_Bling() {
  SetScale(sparkleSpeed, 0.02f, 0.0f, sparkleSpeed.value);
  SetScale(rotationSpeed, 0.02f, 0.0f, rotationSpeed.value);
}

bool DS_Bling::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, sparkleSpeed);
  for (TimeParam* time : {&fallTime, &riseTime}) {
    ReadSet(ar, *time);
    time->NotifyControls(nullptr);
  }
  if (version > 1) {
    ReadSet(ar, rotationSpeed);
    ReadSet(ar, minimumSize);
  }
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_AirBrush::Read(ar, ar.ReadVersion());
}

namespace {

// The sparkle's processes for rise u and fall d: the life over T = u + d, the growth and the shrinking. A phase
// of no length is left out (it would need an infinite rate).
struct SparkleForm {
  SparkleForm(float u, float d) : u(u), d(d), t(u + d) {}
  float LifeRate() const { return t > 0.0f ? 1.0f / t : 0.0f; }
  PSteady Rise() const { return PSteady(SpriteParticle::kSize, 0.0f, u / t, 1.0f / u); }
  PSteady Fall() const { return PSteady(SpriteParticle::kSize, u / t, u / t + d / t, -1.0f / d); }
  bool HasRise() const { return u > 0.0f; }
  bool HasFall() const { return d > 0.0f; }
  // Without a rise the sparkle starts at full size.
  float StartSize() const { return HasRise() ? 0.0f : 1.0f; }
  std::size_t ProcessCount() const { return 1u + (HasRise() ? 1u : 0u) + (HasFall() ? 1u : 0u); }
  float u, d, t;
};

}  // namespace

float DS_Bling::AddSparkleProcesses(SpriteParticle& p) const {
  const SparkleForm form(riseTime.scaled, fallTime.scaled);
  p.a[SpriteParticle::kLife] = 0.0f;
  p.a[SpriteParticle::kSize] = form.StartSize();
  p.AddProcess(new PLifeConst(form.LifeRate()));
  if (form.HasRise()) p.AddProcess(new PSteady(form.Rise()));
  if (form.HasFall()) p.AddProcess(new PSteady(form.Fall()));
  return form.t;
}

void DS_Bling::RestartSparkle(SpriteParticle& p) const {
  const SparkleForm form(riseTime.scaled, fallTime.scaled);
  if (p.processes.size() != form.ProcessCount()) {
    p.ClearProcesses();
    AddSparkleProcesses(p);
    return;
  }
  // The same processes in the same order: set their values again, allocating nothing.
  auto it = p.processes.begin();
  auto* life = dynamic_cast<PLifeConst*>(it->get());
  auto* rise = form.HasRise() ? dynamic_cast<PSteady*>((++it)->get()) : nullptr;
  auto* fall = form.HasFall() ? dynamic_cast<PSteady*>((++it)->get()) : nullptr;
  if (life == nullptr || (form.HasRise() && rise == nullptr) || (form.HasFall() && fall == nullptr)) {
    p.ClearProcesses();
    AddSparkleProcesses(p);
    return;
  }
  p.a[SpriteParticle::kLife] = 0.0f;
  p.a[SpriteParticle::kSize] = form.StartSize();
  *life = PLifeConst(form.LifeRate());
  if (rise != nullptr) *rise = form.Rise();
  if (fall != nullptr) *fall = form.Fall();
}

void DS_Bling::AcquireResources(DS_ParticlesObj* object) {
  DS_TexParticleGenerator::AcquireResources(object);
  if (object != nullptr) object->SetLayerCount(2);
  CreateTargetSet();
  for (SpriteParticle& p : stroke) {
    const float period = AddSparkleProcesses(p);
    // The sparkles start at random moments of their cycle.
    const float r = RandomUnit() * period;
    for (int i = 0; i < 10; ++i) p.RunProcesses(r * 0.1f);
  }
}

void DS_Bling::AddStrokePoint(const D3DXVECTOR3& at, float f1, float, float f3, float) {
  SpriteParticle p(at);
  const float period = AddSparkleProcesses(p);
  p.a[SpriteParticle::kSparkleSize] = f1;
  p.a[SpriteParticle::kPhase] = f3 * kTwoPi;
  const float r = RandomUnit() * period;
  for (int i = 0; i < 10; ++i) p.RunProcesses(r * 0.1f);
  stroke.push_back(std::move(p));
}

void DS_Bling::Update(float t, DS_ParticlesObj* object) {
  const float s = sparkleSpeed.Advance(t);
  rotationSpeed.Advance(t);
  const float turn = rotationSpeed.time;
  for (SpriteParticle& p : stroke)
    if (!p.RunProcesses(s)) RestartSparkle(p);
  if (object == nullptr) return;
  const auto n = static_cast<unsigned int>(std::min<std::size_t>(stroke.size(), QuadBatch::kMaxQuads));
  object->SetQuadCount(0, n);
  object->SetQuadCount(1, n);
  if (object->LayerCount() < 2 || !object->LockLayerPair(0, 1)) return;
  const float brush = static_cast<float>(brushSize.value);
  const float least = minimumSize.scaled;
  const float presence = PresenceOf(*this);
  unsigned int i = 0;
  for (auto it = stroke.begin(); it != stroke.end() && i < n; ++it, ++i) {
    const SpriteParticle& p = *it;
    const float angle = p.a[SpriteParticle::kPhase] + turn;
    const D3DXVECTOR3 a(std::cos(angle), std::sin(angle), 0.0f);
    const D3DXVECTOR3 b(-std::sin(angle), std::cos(angle), 0.0f);
    // Stepping may take the growth a little below 0 at the end of the fall; the sparkle stays at its least size.
    const float grown = std::max(p.a[SpriteParticle::kSize], 0.0f);
    const float size = brush * p.a[SpriteParticle::kSparkleSize] * (least + (1.0f - least) * grown);
    const float opacity = p.a[SpriteParticle::kOpacity] * presence;
    QuadMeshLayer::Vertex v[4];
    BuildOrientedQuad(v, p.position, a, b, size);
    const D3DCOLOR under = SpriteColour(colour2, opacity), over = SpriteColour(colour1, opacity);
    for (auto& vertex : v) vertex.color = under;
    object->SetQuad(0, i, v);
    for (auto& vertex : v) vertex.color = over;
    object->SetQuad(1, i, v);
  }
  object->UnlockLayer(0);
  object->UnlockLayer(1);
}

void DS_Bling::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  if (RenderJoinMask(renderer, 1, object)) Compose(renderer);
}

// ---- Custom air brush ---------------------------------------------------------------------------------------

DS_CustomAirBrush::DS_CustomAirBrush() { SetScale(frameSpeed, 0.01f, 0.0f, frameSpeed.value); }

bool DS_CustomAirBrush::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadFileLink(ar, spriteImage);
  ReadSet(ar, frameSpeed);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_AirBrush::Read(ar, ar.ReadVersion());
}

void DS_CustomAirBrush::AcquireResources(DS_ParticlesObj* object) {
  DS_TexParticleGenerator::AcquireResources(object);
  if (object != nullptr) object->SetLayerCount(1);
  sprite = TextureRecordOf(spriteImage, false);
  aspect = sprite.aspect;
  CreateTargetSet();
  RebuildStrokeQuads();
}

void DS_CustomAirBrush::Update(float t, DS_ParticlesObj*) {
  frameSpeed.Advance(t);
  sprite.StepRestart(frameSpeed.time);
}

void DS_CustomAirBrush::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  RenderBlendMask(renderer, object, sprite.CurrentTexture());
}

// ---- Twinkling stars ----------------------------------------------------------------------------------------

DS_TwinklingStars::DS_TwinklingStars() { SetScale(twinkleSpeed, 0.01f, 1.0f, twinkleSpeed.value); }

bool DS_TwinklingStars::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, twinkleSpeed);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_AirBrush::Read(ar, ar.ReadVersion());
}

void DS_TwinklingStars::AcquireResources(DS_ParticlesObj* object) {
  DS_TexParticleGenerator::AcquireResources(object);
  if (object != nullptr) object->SetLayerCount(1);
  CreateTargetSet();
  for (SpriteParticle& p : stroke) p.AddProcess(new PTwinkle(SpriteParticle::kSize, 0.0f, p.a[SpriteParticle::kSize], 0.0f));
}

void DS_TwinklingStars::AddStrokePoint(const D3DXVECTOR3& at, float f1, float, float, float) {
  SpriteParticle& p = stroke.emplace_back(at);
  p.a[SpriteParticle::kSize] = f1;
  p.a[SpriteParticle::kOpacity] = 0.5f + 0.5f * RandomUnit();
  p.AddProcess(new PTwinkle(SpriteParticle::kSize, 0.0f, f1, 0.0f));
}

void DS_TwinklingStars::Update(float t, DS_ParticlesObj*) {
  const float s = twinkleSpeed.Advance(t);
  for (SpriteParticle& p : stroke) p.RunProcesses(s);
  RebuildStrokeQuads();
}

// ---- Aurora -------------------------------------------------------------------------------------------------

DS_Aurora::DS_Aurora() {
  for (Wave* wave : {&height, &brightness, &sway}) SetScale(wave->speed, 0.03f, 0.0f, wave->speed.value);
  SetScale(sway.amplitude, 1.0f, 0.0f, sway.amplitude.value);
}

bool DS_Aurora::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadStored(ar, bandHeight);
  for (Wave* wave : {&height, &brightness, &sway}) {
    ReadSet(ar, wave->speed);
    ReadSet(ar, wave->amplitude);
    ReadSet(ar, wave->wavelength);
  }
  ReadStored(ar, swayDirection);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_AirBrush::Read(ar, ar.ReadVersion());
}

void DS_Aurora::AcquireResources(DS_ParticlesObj* object) {
  DS_TexParticleGenerator::AcquireResources(object);
  if (object != nullptr) object->SetLayerCount(1);
  CreateTargetSet();
}

void DS_Aurora::AddStrokePoint(const D3DXVECTOR3& at, float f1, float f2, float f3, float f4) {
  SpriteParticle& p = stroke.emplace_back(at);
  p.a[SpriteParticle::kSize] = f1;
  p.a[SpriteParticle::kOpacity] = f2;
  p.a[SpriteParticle::kRotation] = f3;
  p.a[SpriteParticle::kLife] = f4;
}

void DS_Aurora::Update(float t, DS_ParticlesObj*) {
  for (Wave* wave : {&height, &brightness, &sway}) wave->speed.Advance(t);
  if (live == nullptr) return;
  const auto n = static_cast<unsigned int>(std::min<std::size_t>(stroke.size(), QuadBatch::kMaxQuads));
  live->SetQuadCount(0, n);
  if (!live->LockLayer(0)) return;
  const float theta = static_cast<float>(swayDirection.value) * 3.14159265f / 180.0f;
  const D3DXVECTOR3 along(std::cos(theta), std::sin(theta), 0.0f);
  const float brush = static_cast<float>(brushSize.value), band = static_cast<float>(bandHeight.value);
  unsigned int i = 0;
  for (auto it = stroke.begin(); it != stroke.end() && i < n; ++it, ++i) {
    SpriteParticle& p = *it;
    const float phase = p.a[SpriteParticle::kLife];
    const float h = std::sin(phase / height.wavelength.scaled + height.speed.time) * height.amplitude.scaled + 1.0f;
    const float o =
        std::sin(phase / brightness.wavelength.scaled + brightness.speed.time) * brightness.amplitude.scaled + 1.0f;
    const float w = std::sin(phase / sway.wavelength.scaled + sway.speed.time) * sway.amplitude.scaled;
    const D3DXVECTOR3 kept = p.position;
    p.position += along * w;
    live->WriteRotatedParticleQuad(0, i, p, brush, band * h, o, colour1);
    p.position = kept;
  }
  live->UnlockLayer(0);
}

void DS_Aurora::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  if (RenderJoinMask(renderer, 0, object)) Compose(renderer);
}
