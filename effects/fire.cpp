#include "effects/fire.h"

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/d3dx9effect.h"

namespace {

void Hold(IDirect3DTexture9*& slot, IDirect3DTexture9* next) {
  if (slot == next) return;
  if (next) next->AddRef();
  SafeRelease(slot);
  slot = next;
}

void ReadColour(DS_IOF_Archive& ar, SmartCOLORREF& colour) {
  std::uint32_t v = colour.value;
  ar.ReadUInt32(v);
  colour.value = v;
  colour.undo.OnParamChanged(nullptr);
}

}  // namespace

DS_FireFX::DS_FireFX() {
  effectLink = DS_HLSLEffectFile(u"assetpack.dll", 92);
  speed.factor = 0.02f;
  speed.offset = 0.0f;
  speed.Set(50);
  speed.Recompute();
}

DS_FireFX::DS_FireFX(const DS_FireFX& other)
    : DS_FX_Constructor(other),
      firstColour(other.firstColour),
      secondColour(other.secondColour),
      spare(other.spare),
      patternLink(other.patternLink),
      noiseLink(other.noiseLink),
      density(other.density),
      brightness(other.brightness),
      patternRepeat(other.patternRepeat) {
  Hold(patternTexture, other.patternTexture);
  Hold(noiseTexture, other.noiseTexture);
}

DS_FireFX& DS_FireFX::operator=(const DS_FireFX& other) {
  if (this == &other) return *this;
  DS_FX_Constructor::operator=(other);
  firstColour = other.firstColour;
  secondColour = other.secondColour;
  spare = other.spare;
  patternLink = other.patternLink;
  noiseLink = other.noiseLink;
  density = other.density;
  brightness = other.brightness;
  patternRepeat = other.patternRepeat;
  density.NotifyControls(nullptr);
  brightness.NotifyControls(nullptr);
  patternRepeat.NotifyControls(nullptr);
  Hold(patternTexture, other.patternTexture);
  Hold(noiseTexture, other.noiseTexture);
  return *this;
}

DS_FireFX::~DS_FireFX() {
  SafeRelease(noiseTexture);
  SafeRelease(patternTexture);
}

bool DS_FireFX::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 2) {
    if (version == 2) ReadMediaQuad(ar, quad);
    ReadColour(ar, firstColour);
    ReadColour(ar, secondColour);
    std::uint32_t v = static_cast<std::uint32_t>(spare.value);
    ar.ReadUInt32(v);
    spare.value = static_cast<int>(v);
    spare.undo.OnParamChanged(nullptr);
    ReadImageFileLink(ar, patternLink);
    ReadImageFileLink(ar, noiseLink);
    if (version == 2) ar.ReadInt32(quadState.value);
    ReadSet(ar, density);
    ReadSet(ar, brightness);
    ReadSet(ar, patternRepeat);
  }
  return ReadFxBase(*this, ar);
}

void DS_FireFX::AcquireEffect(IDirect3DTexture9* mask) {
  DS_FX_Constructor::AcquireEffect(mask);
  // A link the store holds no image for binds no texture.
  Hold(patternTexture, StoreLinkTexture(patternLink));
  Hold(noiseTexture, StoreLinkTexture(noiseLink));
  grid.CreateGrid(8, 8);
  RebuildQuad();
}

void DS_FireFX::RebuildQuad() {
  if (!grid.vertices.buffer) return;
  const float r = patternRepeat.scaled;
  const float range = r != 0.0f ? 1.0f / r : 1.0f;
  const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {range, 0.0f}, {range, 1.0f}};
  QuadVertex c[4];
  for (int i = 0; i < 4; ++i) {
    const D3DXVECTOR3& p = quad.corners[i].value;
    c[i] = QuadVertex{p.x, p.y, p.z, uv[i][0], uv[i][1]};
  }
  grid.FillBilinear(c[0], c[1], c[2], c[3]);
}

void DS_FireFX::SetNoiseParameters(const D3DXMATRIX& world) {
  if (!effect) return;
  if (const RenderContext* context = RenderContext::Current()) {
    D3DXMATRIX wvp;
    context->GetWorldViewProj(&wvp, world);
    effect->SetMatrix("WorldViewProj", &wvp);
    const D3DXMATRIX viewProj = context->localView * context->projection;
    effect->SetMatrix("ViewProj", &viewProj);
  }
  effect->SetTexture("Noise", noiseTexture);
  effect->SetTexture("Pattern", patternTexture);
  const float p = Phase();
  SetFloats(effect, "c11", {0.0f, p * 1.3f});
  SetFloats(effect, "c12", {0.0f, p * 2.1f});
  SetFloats(effect, "c13", {0.0f, p * 2.3f});
}

void DS_FireFX::SetColourParameters() {
  auto channel = [](COLORREF c, int shift) { return static_cast<float>((c >> shift) & 0xFFu) / 255.0f; };
  const COLORREF a = firstColour.value, b = secondColour.value;
  SetFloats(effect, "ColorK1", {channel(b, 0), channel(b, 8), channel(b, 16)});
  SetFloats(effect, "ColorK2", {channel(a, 0) - channel(b, 0), channel(a, 8) - channel(b, 8),
                                channel(a, 16) - channel(b, 16)});
}

void DS_FireFX::Apply(DS_2D_Light* renderer) {
  if (!effect) return;
  IDirect3DDevice9* device = GetPlayerDevice();
  DWORD clipPlanes = 0;
  if (device) {
    device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clipPlanes);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  }
  SetNoiseParameters(grid.world);
  const DocCanvas& canvas = GetDocCanvas();
  SetFloats(effect, "bg_scale_factor", {1.0f / static_cast<float>(canvas.width ? canvas.width : 1),
                                        1.0f / static_cast<float>(canvas.height ? canvas.height : 1)});
  SetColourParameters();
  effect->SetTexture("Mask", maskTexture);
  IDirect3DTexture9** scene = renderer ? renderer->GetSourceTextureSlot() : nullptr;
  effect->SetTexture("Background", scene ? *scene : nullptr);
  const float q = Presence();
  SetFloats(effect, "Brightness", {brightness.scaled * q * q});
  SetFloats(effect, "Density", {(density.scaled + 1.0f) * q - 1.0f});
  // Always the quad's own technique, whatever the mode.
  effect->SetTechnique("Main");
  DrawGrid(renderer);
  if (device) device->SetRenderState(D3DRS_CLIPPLANEENABLE, clipPlanes);
}
