#include "sprites/arrays/fx.h"

#include <algorithm>
#include <cmath>

#include "object_model/timing/timing.h"
#include "platform/base/guid.h"
#include "platform/base/random.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"

namespace {

constexpr std::int64_t kDischargeEffectId = 97;
constexpr std::int64_t kDischargeImageMain = 95;
constexpr std::int64_t kDischargeImageAlternative = 98;
// A new bolt path every tenth of the view clock.
constexpr float kRegenerateInterval = 0.1f;

void ReadFiniteVector(DS_IOF_Archive& ar, D3DXVECTOR3& v, const D3DXVECTOR3& fallback) {
  ReadFiniteFloat(ar, v.x, fallback.x);
  ReadFiniteFloat(ar, v.y, fallback.y);
  ReadFiniteFloat(ar, v.z, fallback.z);
}

void ReadWord(DS_IOF_Archive& ar, MediaParamT<int>& param) {
  std::int32_t v = param.value;
  ar.ReadInt32(v);
  param.value = v;
}

void ReadColour(DS_IOF_Archive& ar, MediaParamT<unsigned long>& param) {
  std::int32_t v = static_cast<std::int32_t>(param.value);
  ar.ReadInt32(v);
  param.value = static_cast<std::uint32_t>(v);
}

// Red, green and blue of a Windows colour value (red in the low byte), each over 255.
D3DXVECTOR4 ColourOf(unsigned long c, float alpha) {
  return D3DXVECTOR4(static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                     static_cast<float>((c >> 16) & 0xFFu) / 255.0f, alpha);
}

std::int32_t StateOf(const SVI_RenderObjData& data) {
  SVI_Timing* line = data.CurrentTimeLine();
  return line ? line->GetState() : kStateShown;
}

bool HasQuads(const ParticleGeomArray& geometry, const DS_BaseSpriteProp& settings) {
  return geometry.vertexBuffer != nullptr && settings.count.value != 0 && !geometry.sprites.empty();
}

}  // namespace

void HoldTexture(ComRef<IDirect3DTexture9>& held, IDirect3DTexture9* next) {
  if (held.get() != next) held = ComRef<IDirect3DTexture9>::Share(next);
}

IDirect3DTexture9* CurrentLinkTexture(const DS_ImageFileLink& link) {
  DS_DocResManager* store = CurrentDocStore();
  if (!store || link.name.empty()) return nullptr;
  return store->GetImageTexture(link, static_cast<DWORD>(D3DX_DEFAULT)).CurrentTexture();
}

// ---- Effect level ---------------------------------------------------------------------------------------------

void DS_FXParticleSystemCtrl::ReadFXLevel(DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadBaseHeader();
  ReadFileLink(ar, effectLink);
  ReadSpritePropsBlock(ar);
}

void DS_FXParticleSystemCtrl::AcquireEffect() {
  DS_DocResManager* store = CurrentDocStore();
  if (!store) return;
  ComRef<ID3DXEffect> found(store->GetEffect(effectLink));
  if (found.get() != effect.get()) effect = found;
}

// ---- Centred systems ------------------------------------------------------------------------------------------

DS_StatBaseFXCtrl::DS_StatBaseFXCtrl() {
  const DocCanvas& canvas = GetDocCanvas();
  centre.value = D3DXVECTOR3(static_cast<float>(canvas.width) * 0.5f, static_cast<float>(canvas.height) * 0.5f, 0.0f);
}

void DS_StatBaseFXCtrl::ReadStatLevel(DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  const std::uint32_t version = ar.ReadBaseHeader();
  const D3DXVECTOR3 fallback = centre.value;
  ReadFiniteVector(ar, centre.value, fallback);
  if (version > 1) {
    ar.ReadUInt32(areaHeight.value);
    ar.ReadUInt32(areaWidth.value);
  }
  ar.ReadBaseHeader();  // "DS_BaseFXCtrl": no fields of its own
  ReadFXLevel(ar);
}

DS_ABObj* DS_StatBaseFXCtrl::CreateRenderObject() {
  ImportLegacyImages();
  auto* clone = static_cast<DS_FXParticleSystemCtrl*>(Clone());
  auto* object = new DS_FXObj(clone);
  clone->AcquireEffect();
  return object;
}

// ---- Glow systems ---------------------------------------------------------------------------------------------

void DS_GlowEffectCtrl::ReadGlowLevel(DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadBaseHeader();
  ReadColour(ar, glowColour);
  ReadSet(ar, glowOpacity);
  ReadFXLevel(ar);
}

DS_ABObj* DS_GlowEffectCtrl::CreateRenderObject() {
  ImportLegacyImages();
  auto* clone = static_cast<DS_GlowEffectCtrl*>(Clone());
  auto* object = new DS_GlowingObj(clone);
  clone->AcquireEffect();
  object->AcquireTarget();
  return object;
}

void DS_GlowEffectCtrl::AcquireEffect() {
  DS_FXParticleSystemCtrl::AcquireEffect();
  AcquireGlowTextures();
}

void DS_GlowEffectCtrl::AcquireGlowTextures() {
  HoldTexture(glowTexture, CurrentLinkTexture(secondImage));
  HoldTexture(spriteTexture, CurrentLinkTexture(image));
}

D3DXVECTOR4 DS_GlowEffectCtrl::BlendColour() const { return ColourOf(glowColour.value, glowOpacity.scaled * Presence()); }

// ---- Runtimes -------------------------------------------------------------------------------------------------

DS_FXObj::DS_FXObj(DS_FXParticleSystemCtrl* clone) : DS_ABObj(clone), settings(clone) { geometry.Bind(clone); }

DS_FXObj::~DS_FXObj() { geometry.controls.Clear(); }

void DS_FXObj::Update(float localTime) {
  geometry.Step(localTime);
  geometry.BuildGeometry();
  geometry.Upload();
}

void DS_FXObj::Draw(DS_2D_Light* renderer) {
  auto* stat = dynamic_cast<DS_StatBaseFXCtrl*>(settings);
  ID3DXEffect* e = settings->effect.get();
  // Without an effect or quads there is nothing to draw with.
  if (!renderer || !stat || !e || !HasQuads(geometry, *settings)) return;
  if (stat->RenderFX(renderer, geometry)) renderer->DrawIndexedColorTexMesh(MeshDraw::Of(geometry), &e);
}

DS_GlowingObj::DS_GlowingObj(DS_GlowEffectCtrl* clone) : DS_FXObj(clone) { CoCreateGuid(&ownId); }

void DS_GlowingObj::AcquireTarget() {
  DS_DocResManager* store = CurrentDocStore();
  glowTarget = store ? store->GetGuidTargetSet(GuidKey(ownId, svi_string(), 1)) : nullptr;
  if (glowTarget && !glowTarget->current) glowTarget->Create(512, 512);
}

void DS_GlowingObj::Update(float localTime) {
  Glow()->PreUpdate();
  DS_FXObj::Update(localTime);
}

void DS_GlowingObj::Draw(DS_2D_Light* renderer) {
  DS_GlowEffectCtrl* glow = Glow();
  ID3DXEffect* e = glow->effect.get();
  if (!renderer || !e) return;
  const MeshDraw mesh = MeshDraw::Of(geometry);
  const bool sprites = HasQuads(geometry, *glow);
  // The store releases the target when its slide is left; it is made again here when the slide returns.
  if (!glowTarget || !glowTarget->current) AcquireTarget();
  IDirect3DDevice9* device = GetPlayerDevice();
  D3DXVECTOR4 blend = glow->BlendColour();
  // The glow pass is skipped without sprites, a glow image or a target.
  const bool glowing = device && sprites && glow->glowTexture && glowTarget && glowTarget->current;
  if (glowing) {
    e->SetTexture("Texture1", glow->glowTexture.get());
    e->SetTechnique("Blend_Max");
  }
  const bool drawn = glowing && glowTarget->BeginRender();
  if (drawn) {
    renderer->PushState(static_cast<int>(glowTarget->width), static_cast<int>(glowTarget->height),
                        RenderContext::kRaw);
    // The glow target keeps the sprites' coverage in alpha, which the player otherwise never writes.
    DWORD mask = 0;
    device->GetRenderState(D3DRS_COLORWRITEENABLE, &mask);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, mask | D3DCOLORWRITEENABLE_ALPHA);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    renderer->DrawIndexedColorTexMesh(mesh, &e);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, mask);
    glowTarget->EndRender(false);
    renderer->PopState();
  } else {
    // No glow: the composite still draws the captured scene back, unchanged.
    blend.w = 0.0f;
  }
  e->SetTechnique(glow->additive.value == 1 ? "Blend_Screen" : "Blend_Normal");
  e->SetVector("BlendColor", &blend);
  e->SetTexture("Texture1", *renderer->GetSourceTextureSlot());
  e->SetTexture("Texture2", drawn ? glowTarget->current : nullptr);
  if (BackgroundQuad* quad = renderer->GetBackgroundQuad()) renderer->DrawTexMesh(MeshDraw::Of(*quad), &e);
  // The effect keeps no reference to a render target: a device reset needs them all released.
  e->SetTexture("Texture2", nullptr);
  e->SetTexture("Texture1", nullptr);
  if (!sprites || !glow->spriteTexture) return;
  e->SetTechnique("Common");
  e->SetTexture("Texture1", glow->spriteTexture.get());
  renderer->DrawIndexedColorTexMesh(mesh, &e);
}

// ---- Explosion ------------------------------------------------------------------------------------------------

DS_ExplosionConstructor::DS_ExplosionConstructor() {
  size.value = 250;
  viewSpeed.value = 100;
  explosionSpeed.factor = 0.005f;
  explosionSpeed.Set(50, nullptr);
}

bool DS_ExplosionConstructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, noiseFirst);
  ReadSet(ar, noiseSecond);
  ReadSet(ar, noiseThird);
  ar.ReadUInt32(drift.value);
  drift.Recompute();
  ReadSet(ar, explosionSpeed);
  std::uint32_t legacy[5] = {0, 0, 0, 0, 0};
  if (version < 2)
    for (std::uint32_t& t : legacy) ar.ReadUInt32(t);
  ar.ReadUInt32(seed.value);
  ReadWord(ar, randomMode);
  ReadColour(ar, secondColour);
  ReadStatLevel(ar);
  if (version < 2) {
    // Older files kept their own timing: it becomes a random time line, in hundredths of a second.
    auto* line = dynamic_cast<SVI_RandomTimeLine*>(CreateTimingByName(u"SVI_RandomTimeLine"));
    if (line) {
      line->params.hiddenMin.value = line->params.hiddenMax.value = (legacy[3] + legacy[4]) / 10;
      line->params.shownMin.value = line->params.shownMax.value = legacy[1] / 10;
      line->params.fadeIn.Set(legacy[0] / 10, nullptr);
      line->params.fadeOut.Set(legacy[2] / 10, nullptr);
      timing.value = kKindRandom;
      timing.SetTimeLine(line);
    }
  }
  return true;
}

void DS_ExplosionConstructor::Reset() {
  previousShift[0] = previousShift[1] = currentShift[0] = currentShift[1] = 0.0f;
  shiftCounter = 1;
  explosionSpeed.previousTime = 0.0f;
  explosionSpeed.time = 0.0f;
}

void DS_ExplosionConstructor::NewShift() {
  if (randomMode.value != 0) {
    currentShift[0] = UniformRandom();
    currentShift[1] = UniformRandom();
    return;
  }
  // The counter-th pair of the seeded sequence. A generator of our own keeps the process-wide sequence (and
  // every other object's draws) untouched; it is seeded again whenever it is not at the pair before.
  if (pairsDrawn != shiftCounter - 1) {
    shiftRandom.Seed(seed.value);
    pairsDrawn = 0;
    for (; pairsDrawn < shiftCounter - 1; ++pairsDrawn) {
      shiftRandom.Next();
      shiftRandom.Next();
    }
  }
  currentShift[0] = static_cast<float>(shiftRandom.Next()) / 32767.0f;
  currentShift[1] = static_cast<float>(shiftRandom.Next()) / 32767.0f;
  ++pairsDrawn;
  ++shiftCounter;
}

void DS_ExplosionConstructor::AcquireEffect() {
  DS_FXParticleSystemCtrl::AcquireEffect();
  HoldTexture(gradientTexture, CurrentLinkTexture(image));
  HoldTexture(noiseTexture, CurrentLinkTexture(secondImage));
  NewShift();
}

void DS_ExplosionConstructor::UpdateParticle(SpriteRecord& s) {
  explosionSpeed.Advance(viewTime);
  const std::int32_t state = StateOf(*this);
  if (state == kStateHidden) Reset();
  s.centre = centre.value;
  float factor = 1.0f;
  if (state == kStateFadingIn) {
    const float presence = Presence();
    s.opacity = std::min(presence * 5.0f, 1.0f);
    Recolour(s);
    factor = presence * 3.0f * 0.25f + 0.25f;
  }
  const float half = static_cast<float>(size.value / 2) * factor;
  s.halfWidth = s.halfHeight = state == kStateHidden ? 0.0f : half;
}

bool DS_ExplosionConstructor::RenderFX(DS_2D_Light*, ParticleGeomArray&) {
  ID3DXEffect* e = effect.get();
  if (!e) return false;
  const D3DXVECTOR4 c1 = ColourOf(colour.value, 0.0f), c2 = ColourOf(secondColour.value, 0.0f);
  float whole = 0.0f;
  const float fraction = std::modf(viewTime, &whole);
  if (whole > lastWholeSecond) {
    previousShift[0] = currentShift[0];
    previousShift[1] = currentShift[1];
    NewShift();
    lastWholeSecond = whole;
  }
  const float dx = -(drift.direction.x * explosionSpeed.time);
  const float dy = -(drift.direction.y * explosionSpeed.time);
  const std::int32_t state = StateOf(*this);
  const float presence = Presence();
  const float phase3 = state == kStateFadingOut ? 1.0f - presence : 0.0f;
  const float phase1 = state == kStateFadingIn ? 2.0f * (1.0f - presence) : 0.0f;
  const float shift[4] = {previousShift[0] + dx, previousShift[1] + dy, currentShift[0] + dx, currentShift[1] + dy};
  const float params[3] = {noiseFirst.scaled, noiseSecond.scaled, noiseThird.scaled};
  const float time[2] = {fraction, 1.0f - fraction};
  const float third[2] = {phase3, 1.0f - phase3};
  e->SetTechnique("Main");
  e->SetTexture("GradientTex", gradientTexture.get());
  e->SetTexture("NoiseTex", noiseTexture.get());
  e->SetFloatArray("color1", &c1.x, 3);
  e->SetFloatArray("color2", &c2.x, 3);
  e->SetFloatArray("noise_shift", shift, 4);
  e->SetFloatArray("noise_params", params, 3);
  e->SetFloatArray("time", time, 2);
  e->SetFloatArray("phase_3rd", third, 2);
  e->SetFloat("phase_1st", phase1);
  return true;
}

// ---- Discharge ------------------------------------------------------------------------------------------------

DS_DischargeFXConstructor::DS_DischargeFXConstructor() {
  effectLink = DS_HLSLEffectFile(u"assetpack.dll", kDischargeEffectId);
  glowColour.value = 0xFF9900;
  colour.value = 0xFFFFCC;
  additive.value = 1;
  size.value = 50;
  glowOpacity.Set(100, nullptr);
}

bool DS_DischargeFXConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadFiniteVector(ar, start.value, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  ReadFiniteVector(ar, end.value, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  ReadSet(ar, amplitude);
  ReadWord(ar, textureChoice);
  ReadSet(ar, flickerInterval);
  ReadSet(ar, morphRate);
  ReadGlowLevel(ar);
  return true;
}

void DS_DischargeFXConstructor::Reset() {
  lastRegeneration = 0.0f;
  DS_ViewObjCtrl::Reset();
}

void DS_DischargeFXConstructor::BuildPath(std::vector<DischargeSegment>& path) const {
  const std::size_t n = path.size();
  const float a = amplitude.scaled;
  const D3DXVECTOR3 s = start.value, e = end.value;
  D3DXVECTOR3 normal;
  const D3DXVECTOR3 across(e.y - s.y, -(e.x - s.x), 0.0f);
  D3DXVec3Normalize(&normal, &across);
  D3DXVECTOR3 p = s;
  for (std::size_t i = 0; i < n; ++i) {
    DischargeSegment& seg = path[i];
    const D3DXVECTOR3 d = e - p;
    const float step = D3DXVec3Length(&d) / static_cast<float>(n - i);
    D3DXVECTOR3 direction = d;
    if (i + 1 != n) {
      const float j1 = -a + 2.0f * a * UniformRandom();
      const float j2 = -a + 2.0f * a * UniformRandom();
      direction = D3DXVECTOR3(d.x + j1 * d.y, d.y + j2 * d.x, 2.0f * d.z);
    }
    // A zero direction (start on end) normalises to zero.
    D3DXVec3Normalize(&seg.direction, &direction);
    seg.normal = normal;
    const D3DXVECTOR3 next = p + seg.direction * step;
    seg.midpoint = (p + next) * 0.5f;
    seg.length = step;
    p = next;
  }
}

void DS_DischargeFXConstructor::InitParticle(SpriteRecord&) {
  // Every new record would build both paths afresh; building them once per change of size keeps a large
  // count linear.
  const std::size_t n = std::min<std::size_t>(count.value, QuadBatch::kMaxQuads);
  if (previousPath.size() == n && newPath.size() == n) return;
  previousPath.resize(n);
  newPath.resize(n);
  BuildPath(previousPath);
  BuildPath(newPath);
}

void DS_DischargeFXConstructor::PreUpdate() {
  segmentIndex = 0;
  if (viewTime - lastRegeneration > kRegenerateInterval) {
    lastRegeneration = viewTime;
    previousPath = newPath;
    BuildPath(newPath);
  }
}

void DS_DischargeFXConstructor::UpdateParticle(SpriteRecord& s) {
  const std::uint32_t k = segmentIndex;
  if (k >= previousPath.size() || k >= newPath.size()) return;
  const DischargeSegment& a = previousPath[k];
  const DischargeSegment& b = newPath[k];
  const float u = (viewTime - lastRegeneration) * morphRate.scaled;
  s.axisX = a.direction + (b.direction - a.direction) * u;
  s.axisY = a.normal + (b.normal - a.normal) * u;
  s.halfWidth = (a.length + (b.length - a.length) * u) * 0.5f;
  s.halfHeight = static_cast<float>(size.value) * 0.5f;
  s.centre = a.midpoint + (b.midpoint - a.midpoint) * u;
  s.vecA = s.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  if (viewPrevTime - s.timer > flickerInterval.scaled) {
    s.timer = viewPrevTime;
    if ((svi_rand() & 1) == 0) {
      s.vTop = 0.5f;
      s.vBottom = 1.0f;
    } else {
      s.vTop = 0.0f;
      s.vBottom = 0.5f;
    }
    if (svi_rand() & 1) std::swap(s.vTop, s.vBottom);
  }
  s.uLeft = k == 0 ? 0.0f : 0.195f;
  s.uRight = k + 1 == count.value ? 1.0f : 0.805f;
  segmentIndex = k + 1;
  Recolour(s);
}

void DS_DischargeFXConstructor::AcquireEffect() {
  DS_FXParticleSystemCtrl::AcquireEffect();
  // The stored choice picks the image, whatever image the block names.
  image.name = u"assetpack.dll";
  image.id = textureChoice.value != 0 ? kDischargeImageMain : kDischargeImageAlternative;
  AcquireGlowTextures();
}

void RegisterFXReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_ExplosionConstructor>(u"DS_ExplosionConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_DischargeFXConstructor>(u"DS_DischargeFXConstructor");
}
