#include "particles/graph/node_options.h"

#include <algorithm>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9core.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/document/document.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

namespace {

const DS_HLSLEffectFile kBlurEffect{u"assetpack.dll", 202};
const DS_HLSLEffectFile kRadialGlowEffect{u"assetpack.dll", 185};
// The filter value the radial glow acquires its texture with.
constexpr DWORD kRadialGlowFilter = 1;

void ReadIntDirect(DS_IOF_Archive& ar, MediaParamT<int>& param) { ar.ReadInt32(param.value); }

void ReadColour(DS_IOF_Archive& ar, SmartCOLORREF& colour) {
  std::int32_t c = static_cast<std::int32_t>(colour.value);
  ar.ReadInt32(c);
  colour.value = static_cast<COLORREF>(c);
}

// Stored directly: the targets are made when the device is prepared, once the picture size is known.
void ReadQuality(DS_IOF_Archive& ar, SVI_BlurSurface& surface) {
  std::uint32_t quality = static_cast<std::uint32_t>(surface.quality.value);
  ar.ReadUInt32(quality);
  surface.quality.value = static_cast<int>(std::min<std::uint32_t>(quality, 100));
}

float Channel(COLORREF c, int shift) { return static_cast<float>((c >> shift) & 0xFF) / 255.0f; }

// The captured picture drawn with alpha: the glow and shadow read the coverage the quads leave in the capture,
// and the player otherwise writes colour only.
class CoverageCapture {
 public:
  static bool Begin(SVI_BlurSurface& surface, DS_2D_Light* renderer, std::uint32_t& savedMask) {
    IDirect3DDevice9* device = GetPlayerDevice();
    if (renderer == nullptr || device == nullptr) return false;
    if ((surface.targetA == nullptr || surface.targetB == nullptr) && !ResizeTargets(surface)) return false;
    DWORD mask = 0;
    device->GetRenderState(D3DRS_COLORWRITEENABLE, &mask);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, mask | D3DCOLORWRITEENABLE_ALPHA);
    if (!surface.BeginCapture(renderer)) {
      device->SetRenderState(D3DRS_COLORWRITEENABLE, mask);
      return false;
    }
    savedMask = mask;
    return true;
  }

  // Blurs the capture (passes capped by the blur), puts the write mask back, then lays the blurred coverage
  // over the target in `colour` × `brightness`.
  static void End(SVI_BlurSurface& surface, DS_2D_Light* renderer, int passes, std::uint32_t savedMask,
                  COLORREF colour, float brightness, const char* technique, IDirect3DTexture9* background) {
    surface.Blur(renderer, passes);
    if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetRenderState(D3DRS_COLORWRITEENABLE, savedMask);
    ID3DXEffect* effect = surface.effect;
    if (effect == nullptr) return;
    effect->SetTexture("GlowTexture", surface.targetA);
    const float rgb[3] = {Channel(colour, 0), Channel(colour, 8), Channel(colour, 16)};
    effect->SetFloatArray("GlowColor", rgb, 3);
    effect->SetFloat("GlowBrightness", brightness);
    if (background != nullptr) effect->SetTexture("Background", background);
    effect->SetTechnique(technique);
    renderer->DrawBackgroundWithEffect(&effect);
    // The effect keeps no reference to a render target: a device reset needs them all released.
    effect->SetTexture("GlowTexture", nullptr);
    effect->SetTexture("Background", nullptr);
  }

  // The targets are made on first use; a surface prepared before the picture had a size takes it now.
  static bool ResizeTargets(SVI_BlurSurface& surface) {
    PrepareBlurSurface(surface);
    return surface.EnsureTargets();
  }
};

}  // namespace

void LoadNodeEffect(const DS_HLSLEffectFile& link, ID3DXEffect*& slot) {
  DS_DocResManager* store = CurrentDocStore();
  ID3DXEffect* made = store != nullptr ? store->GetEffect(link) : nullptr;
  if (slot != nullptr) slot->Release();
  slot = made;
}

void SVI_PtclSys_Option::ReadOptionPart(DS_IOF_Archive& ar) {
  ar.ReadInt32(storedWord);
  ReadIntDirect(ar, onOff);
  ar.ReadWString(name);
}

bool SizeQuadRecord(DrawBatchRecord& record, std::size_t n) {
  n = std::min(n, kMaxPictureQuads);
  const auto triangles = static_cast<std::int64_t>(2 * n);
  if (record.indices.triangleCount < triangles || static_cast<std::int64_t>(record.primitiveCount()) != triangles) {
    record.vertices.Release();
    record.AllocateQuads(static_cast<int>(n));
  }
  return record.vertices.buffer != nullptr;
}

void PrepareBlurSurface(SVI_BlurSurface& surface) {
  const RenderContext* context = RenderContext::Current();
  surface.baseWidth = static_cast<std::int32_t>(context->imageWidth);
  surface.baseHeight = static_cast<std::int32_t>(context->imageHeight);
  // Only the size: the targets are made when the node first draws through them.
  if (surface.baseWidth != 0 && surface.baseHeight != 0) surface.ComputeSize();
  if (surface.effect != nullptr) return;
  ID3DXEffect* blur = nullptr;
  LoadNodeEffect(kBlurEffect, blur);
  surface.SetEffect(blur);
  if (blur != nullptr) blur->Release();
}

// ---- Outer glow ---------------------------------------------------------------------------------------------

SVI_PtclSysOption_Glow::SVI_PtclSysOption_Glow() : SVI_PtclSys_Option(u"Outer Glow") { surface.quality.value = 50; }

void SVI_PtclSysOption_Glow::Read(DS_IOF_Archive& ar) {
  ReadOptionPart(ar);
  ar.ReadInt32(glowWord);
  ReadIntDirect(ar, blendMode);
  ReadIntDirect(ar, blurPasses);
  ReadColour(ar, colour);
  ReadSet(ar, brightness);
  ReadQuality(ar, surface);
}

const char* SVI_PtclSysOption_Glow::Technique(bool hasBackground) const {
  if (hasBackground) {
    switch (blendMode.value) {
      case 1: return "DrawGlowScreen";
      case 2: return "DrawGlowColorDodge";
      case 3: return "DrawGlowLinearDodge";
      default: break;
    }
  }
  return "DrawGlowNormal";
}

bool SVI_PtclSysOption_Glow::BeginCapture(DS_2D_Light* renderer) {
  return CoverageCapture::Begin(surface, renderer, savedWriteMask_);
}

void SVI_PtclSysOption_Glow::Compose(DS_2D_Light* renderer) {
  IDirect3DTexture9* background = *renderer->GetSourceTextureSlot();
  const char* technique = Technique(background != nullptr);
  CoverageCapture::End(surface, renderer, blurPasses.value, savedWriteMask_, colour.value, brightness.scaled,
                       technique, std::string_view(technique) == "DrawGlowNormal" ? nullptr : background);
}

// ---- Radial glow --------------------------------------------------------------------------------------------

SVI_PtclSysOption_RadialGlow::SVI_PtclSysOption_RadialGlow()
    : SVI_PtclSys_Option(u"Radial Glow"), texture(new SVI_AlerterTextureSRC()) {
  std::unique_ptr<SVI_TextureSRC> circle = CreateDefault<SVI_TextureSRC>(u"SVI_SoftCircleTex");
  texture->value = DS_SafePtr<SVI_TextureSRC>(circle.release());
  controls.Bind(this);
  controls.AddCallback(&SVI_PtclSysOption_RadialGlow::PrepareTextures, *texture);
}

SVI_PtclSysOption_RadialGlow::~SVI_PtclSysOption_RadialGlow() {
  controls.Clear();
  if (effect != nullptr) effect->Release();
}

void SVI_PtclSysOption_RadialGlow::Read(DS_IOF_Archive& ar) {
  ReadOptionPart(ar);
  ar.ReadInt32(radialWord);
  ReadSet(ar, size);
  ReadIntDirect(ar, blendMode);
  ReadColour(ar, colour.colour);
  ReadSet(ar, colour.alpha);
  std::unique_ptr<SVI_TextureSRC> source = ReadPolymorphic<SVI_TextureSRC>(ar);
  texture->Set(DS_SafePtr<SVI_TextureSRC>(source.release()), nullptr);
}

void SVI_PtclSysOption_RadialGlow::PrepareDevice() {
  LoadNodeEffect(kRadialGlowEffect, effect);
  PrepareTextures();
}

void SVI_PtclSysOption_RadialGlow::PrepareTextures() {
  if (texture->source() == nullptr) return;
  texture->AcquireTextures(kRadialGlowFilter);
  texture->PrepareTextures();
}

void SVI_PtclSysOption_RadialGlow::Build(DrawBatchRecord* record, const ParticleCells& particles, float pictureSize) {
  if (!IsOn() || record == nullptr) return;
  const std::size_t n = std::min(particles.size(), kMaxPictureQuads);
  if (!SizeQuadRecord(*record, n) || n == 0) return;
  void* data = nullptr;
  if (FAILED(record->vertices.buffer->Lock(0, 0, &data, 0)) || data == nullptr) return;
  const float s = size.scaled * pictureSize;
  const COLORREF c = colour.colour.value;
  const std::uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  const float alphaByte = static_cast<float>(colour.alpha.scaled) / 255.0f;
  auto* out = static_cast<GridMesh::DiffuseTex2Vertex*>(data);
  ParentView view;
  for (std::size_t i = 0; i < n; ++i) {
    const ParticleRecord& p = *particles[i];
    const D3DXMATRIX w = p.GetWorldMatrix();
    const D3DXVECTOR3 o(w._41, w._42, w._43);
    const D3DXVECTOR3 x = D3DXVECTOR3(w._11, w._12, w._13) * (s / 2.0f);
    const D3DXVECTOR3 y = D3DXVECTOR3(w._21, w._22, w._23) * (s / 2.0f);
    const float a = std::clamp(std::min(1.0f, p.WorldAlphaIn(view)) * alphaByte, 0.0f, 1.0f);
    const D3DCOLOR colourArgb = (static_cast<std::uint32_t>(a * 255.0f) << 24) | rgb;
    const D3DXVECTOR3 corners[4] = {o - x + y, o - x - y, o + x + y, o + x - y};
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int k = 0; k < 4; ++k)
      *out++ = {corners[k].x, corners[k].y, corners[k].z, colourArgb, uv[k][0], uv[k][1], 0.0f, 0.0f};
  }
  record->vertices.buffer->Unlock();
}

void SVI_PtclSysOption_RadialGlow::Draw(DrawBatchRecord& record) {
  IDirect3DTexture9* frame = texture->textures.empty() ? nullptr : texture->textures.front().CurrentTexture();
  // Without a frame (a source that makes no image) the quads would sample nothing: they are not drawn.
  if (effect == nullptr || frame == nullptr) return;
  effect->SetTexture("Texture0", frame);
  record.DrawWithEffect(effect, Technique(), 0, false);
}

// ---- Shadow -------------------------------------------------------------------------------------------------

SVI_PtclSysOption_Shadow::SVI_PtclSysOption_Shadow() : SVI_PtclSysOption_Blur(u"Shadow") {
  surface.quality.value = 50;
  distance.pair.value.Set(10);
  direction.Set(315);
}

void SVI_PtclSysOption_Shadow::Read(DS_IOF_Archive& ar) {
  ar.ReadInt32(shadowWord);
  ar.ReadInt32(blurWord);
  ReadOptionPart(ar);
  ReadQuality(ar, surface);
  ReadColour(ar, colour);
  ReadIntDirect(ar, blurPasses);
  ReadSet(ar, opacity);
  distance.Read(ar);
  ReadSet(ar, direction);
}

D3DXVECTOR3 SVI_PtclSysOption_Shadow::Offset() const {
  const float d = distance.graph.ValueAt(0.0f) * distance.pair.jitter.scaled * distance.pair.value.scaled;
  return D3DXVECTOR3(d * direction.direction.x, d * direction.direction.y, d * direction.direction.z);
}

void SVI_PtclSysOption_Shadow::Draw(DS_2D_Light* renderer, DrawBatchRecord& record, ID3DXEffect* nodeEffect) {
  if (!IsOn() || nodeEffect == nullptr) return;
  std::uint32_t savedMask = 0;
  if (!CoverageCapture::Begin(surface, renderer, savedMask)) return;
  const D3DXMATRIX kept = record.world;
  const D3DXVECTOR3 d = Offset();
  D3DXMATRIX moved;
  D3DXMatrixTranslation(&moved, d.x, d.y, d.z);
  D3DXMatrixMultiply(&record.world, &moved, &kept);
  record.DrawWithEffect(nodeEffect, "BlendNormal_AlphaPM", 0, false);
  record.world = kept;
  CoverageCapture::End(surface, renderer, blurPasses.value, savedMask, colour.value, opacity.scaled,
                       "DrawGlowNormal", nullptr);
}
