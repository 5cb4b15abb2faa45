#include "effects/fx_base.h"

#include <cmath>
#include <vector>

#include "geometry/geometry.h"
#include "object_model/timing/svi_timing.h"
#include "platform/base/guid.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/d3dx9effect.h"

void SetFloats(ID3DXEffect* effect, const char* name, std::initializer_list<float> values) {
  if (effect) effect->SetFloatArray(name, values.begin(), static_cast<UINT>(values.size()));
}

void ReadFiniteFloat(DS_IOF_Archive& ar, float& target) {
  float v = target;
  ar.ReadFloat(v);
  if (std::isfinite(v)) target = v;
}

IDirect3DTexture9* StoreLinkTexture(const DS_ImageFileLink& link) {
  DS_DocResManager* store = CurrentDocStore();
  return store ? store->GetImageTexture(link, D3DX_DEFAULT).CurrentTexture() : nullptr;
}

bool ReadFxBase(DS_FX_Constructor& fx, DS_IOF_Archive& ar) { return fx.Read(ar, ar.ReadBaseHeader()); }

// ---- DS_FX_Constructor ----------------------------------------------------------------------

DS_FX_Constructor::DS_FX_Constructor() { CoCreateGuid(&maskGuid); }

DS_FX_Constructor::DS_FX_Constructor(const DS_FX_Constructor& other)
    : DS_ABObj_Constructor(other),
      speed(other.speed),
      mode(other.mode),
      effectLink(other.effectLink),
      scale(other.scale),
      quad(other.quad),
      quadState(other.quadState),
      angle(other.angle),
      maskGuid(other.maskGuid),
      maskName(other.maskName),
      maskFlag(other.maskFlag),
      offset(other.offset),
      grid(other.grid) {
  CopyShared(other);
}

void DS_FX_Constructor::CopyShared(const DS_FX_Constructor& other) {
  speed.lastStep = other.speed.lastStep;
  speed.time = other.speed.time;
  speed.previousTime = other.speed.previousTime;
  HoldRef(maskTexture, other.maskTexture);
  HoldRef(effect, other.effect);
}

DS_FX_Constructor& DS_FX_Constructor::operator=(const DS_FX_Constructor& other) {
  if (this == &other) return *this;
  speed = other.speed;
  mode = other.mode;
  effectLink = other.effectLink;
  scale = other.scale;
  quad = other.quad;
  quadState = other.quadState;
  angle = other.angle;
  maskGuid = other.maskGuid;
  maskName = other.maskName;
  maskFlag = other.maskFlag;
  offset = other.offset;
  grid = other.grid;
  CopyShared(other);
  return *this;
}

DS_FX_Constructor::~DS_FX_Constructor() {
  SafeRelease(maskTexture);
  SafeRelease(effect);
}

bool DS_FX_Constructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, speed);
  ar.ReadInt32(mode.value);
  mode.undo.OnParamChanged(nullptr);
  ar.ReadGuid(maskGuid);
  ar.ReadWString(maskName);
  ar.ReadByte(maskFlag);
  ReadFileLink(ar, effectLink);
  if (version >= 2) ReadSet(ar, scale);
  if (version >= 3) {
    ReadMediaQuad(ar, quad);
    ar.ReadInt32(quadState.value);
  }
  if (version >= 4)
    ReadSet(ar, angle);
  else
    angle.Set(0);
  return DS_ABObj_Constructor::Read(ar, ar.ReadBaseHeader());
}

void DS_FX_Constructor::Reset() {
  speed.previousTime = 0.0f;
  speed.time = 0.0f;
}

bool DS_FX_Constructor::AppendScreenRects(ScreenRectList& list) {
  const D3DXVECTOR3& c0 = quad.corners[0].value;
  const D3DXVECTOR3& c3 = quad.corners[3].value;
  list.push_back(ScreenRect{TruncateToInt32(c0.x), TruncateToInt32(c0.y), TruncateToInt32(c3.x - c0.x),
                            TruncateToInt32(c3.y - c0.y)});
  return false;
}

DS_ABObj* DS_FX_Constructor::CreateRenderObject() {
  DS_FX_Constructor* clone = Clone();
  auto* object = new DS_BrushObj(clone);
  IDirect3DTexture9* mask = nullptr;
  if (DS_DocResManager* store = CurrentDocStore()) mask = store->GetGuidTexture(GuidKey(clone->maskGuid));
  clone->AcquireEffect(mask);
  return object;
}

void DS_FX_Constructor::SetEffect(ID3DXEffect* e) { HoldRef(effect, e); }

void DS_FX_Constructor::AcquireEffect(IDirect3DTexture9* mask) {
  ID3DXEffect* next = nullptr;
  if (DS_DocResManager* store = CurrentDocStore()) next = store->GetEffect(effectLink);
  SafeRelease(effect);
  effect = next;  // the store's reference is ours
  SetMaskTexture(mask);
}

void DS_FX_Constructor::SetMaskTexture(IDirect3DTexture9* texture) { HoldRef(maskTexture, texture); }

void DS_FX_Constructor::RebuildQuad() {
  if (!grid.vertices.buffer) return;
  const DocCanvas& canvas = GetDocCanvas();
  const float w = canvas.width ? static_cast<float>(canvas.width) : 1.0f;
  const float h = canvas.height ? static_cast<float>(canvas.height) : 1.0f;
  QuadVertex c[4];
  for (int i = 0; i < 4; ++i) {
    const D3DXVECTOR3& p = quad.corners[i].value;
    c[i] = QuadVertex{p.x, p.y, p.z, p.x / w, p.y / h};
  }
  grid.FillBilinear(c[0], c[1], c[2], c[3]);
}

void DS_FX_Constructor::Update(float t) { speed.Advance(t); }

float DS_FX_Constructor::WaveValue(int kind) const {
  const float x = angle.scaled + speed.time;
  switch (kind) {
    case 2: {
      const float u = x / 6.2831855f + 0.25f;
      float f = u - std::floor(u);
      if (f > 0.5f) f = 1.0f - f;
      return (f - 0.25f) * 4.0f;
    }
    case 3:
      return std::sin(x);
    case 4:
      return static_cast<float>(OctaveValueNoise1D(3, static_cast<double>(x) * 50.0, 75.0, 0.5));
    case 5:
      return std::sin(2.0f * x + 1.5707964f) * 0.6f + std::sin(x);
    default:
      return 0.0f;
  }
}

float DS_FX_Constructor::Presence() const {
  SVI_Timing* line = CurrentTimeLine();
  return line ? line->GetPresence() : 1.0f;
}

float DS_FX_Constructor::ImageWidth(DS_2D_Light* renderer) {
  const UINT w = renderer ? renderer->GetImageWidth() : 0;
  return w ? static_cast<float>(w) : 1.0f;
}

float DS_FX_Constructor::ImageHeight(DS_2D_Light* renderer) {
  const UINT h = renderer ? renderer->GetImageHeight() : 0;
  return h ? static_cast<float>(h) : 1.0f;
}

void DS_FX_Constructor::SetMaskPosition(DS_2D_Light* renderer) {
  SetFloats(effect, "mask_position", {-offset.x / ImageWidth(renderer), -offset.y / ImageHeight(renderer)});
}

namespace {

IDirect3DTexture9* SceneTexture(DS_2D_Light* renderer) {
  IDirect3DTexture9** slot = renderer ? renderer->GetSourceTextureSlot() : nullptr;
  return slot ? *slot : nullptr;
}

}  // namespace

void DS_FX_Constructor::SetSharedParams(DS_2D_Light* renderer) {
  if (!effect) return;
  const float aspect = ImageWidth(renderer) / ImageHeight(renderer);
  const float s = scale.scaled;
  SetFloats(effect, "Scale", {aspect / s, 1.0f / s, s / aspect, s});
  effect->SetTexture("Mask", maskTexture);
  effect->SetTexture("Background", SceneTexture(renderer));
  effect->SetTechnique(Technique());
}

void DS_FX_Constructor::ApplyAndDraw(DS_2D_Light* renderer) { ApplyAndDraw(renderer, SceneTexture(renderer)); }

void DS_FX_Constructor::ApplyAndDraw(DS_2D_Light* renderer, IDirect3DTexture9* background) {
  if (!effect) return;
  effect->SetTechnique(Technique());
  SetMaskPosition(renderer);
  const float s = scale.scaled;
  SetFloats(effect, "Scale", {ImageWidth(renderer) / ImageHeight(renderer) / s, 1.0f / s});
  effect->SetTexture("Mask", maskTexture);
  effect->SetTexture("Background", background);
  DrawCanvas(renderer);
}

void DS_FX_Constructor::DrawShape(DS_2D_Light* renderer) {
  if (!effect) return;
  SetMaskPosition(renderer);
  if (IsFullScreen()) {
    effect->SetTechnique("MainFX");
    DrawCanvas(renderer);
    return;
  }
  if (UsesOffset()) {
    D3DXMatrixTranslation(&grid.local, offset.x, offset.y, offset.z);
    grid.world = grid.local;
  }
  effect->SetTechnique("Main");
  DrawGrid(renderer);
}

void DS_FX_Constructor::DrawCanvas(DS_2D_Light* renderer) {
  if (!renderer || !renderer->GetBackgroundQuad()) return;
  renderer->DrawTexMesh(MeshDraw::Of(*renderer->GetBackgroundQuad()), &effect);
}

void DS_FX_Constructor::DrawGrid(DS_2D_Light* renderer) {
  if (!renderer) return;
  renderer->DrawIndexedTexMesh(MeshDraw::Of(grid), &effect);
}

void DS_FX_Constructor::ReloadMask() {
  GUID next{};
  CoCreateGuid(&next);
  DS_DocResManager* store = CurrentDocStore();
  IDirect3DTexture9* texture = nullptr;
  if (store) {
    // The texture is made from the image stored under the current key and filed under the new one.
    if (const auto it = store->frames.find(GuidToString(maskGuid)); it != store->frames.end()) {
      const std::vector<ImageFrame> copy = it->second;
      store->frames[GuidToString(next)] = copy;
    }
    texture = store->GetGuidTexture(GuidKey(next));
  }
  SetMaskTexture(texture);
  maskGuid = next;
  maskName.clear();
  maskFlag = 1;
}

void DS_FX_Constructor::ResetMask() {
  SafeRelease(maskTexture);
  CoCreateGuid(&maskGuid);
  maskName.clear();
  maskFlag = 1;
}

// ---- DS_BrushObj ----------------------------------------------------------------------------

void DS_BrushObj::Draw(DS_2D_Light* renderer) {
  if (fx->effect) fx->Apply(renderer);
}

void DS_BrushObj::Render(DS_2D_Light* renderer, std::int32_t* prePassCount) {
  if (NeedsPrePass() != 0 && fx->CapturesBackground() && renderer)
    renderer->AdvancePrePass(prePassCount, fx->KeepsBackground());
  Draw(renderer);
}

std::int32_t DS_BrushObj::NeedsPrePass() { return enabled && fx->effect && fx->IsFullScreen() ? 1 : 0; }

bool DS_BrushObj::ReadsLayerOnly() { return fx->effect && fx->IsFullScreen() && fx->IsRendererCaptured(); }
