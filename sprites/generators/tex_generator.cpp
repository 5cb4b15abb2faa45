#include "sprites/generators/tex_generator.h"

#include "object_model/archive/archive.h"
#include "platform/base/guid.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9core.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/document/document.h"

namespace {

// The mask targets keep the sprites' coverage in alpha, which the player's own drawing never writes: alpha
// writes are on while a mask is drawn, then the write mask is put back.
class AlphaWrites {
 public:
  AlphaWrites() {
    if (device_ == nullptr) return;
    device_->GetRenderState(D3DRS_COLORWRITEENABLE, &saved_);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, saved_ | D3DCOLORWRITEENABLE_ALPHA);
  }
  ~AlphaWrites() {
    if (device_ != nullptr) device_->SetRenderState(D3DRS_COLORWRITEENABLE, saved_);
  }
  AlphaWrites(const AlphaWrites&) = delete;
  AlphaWrites& operator=(const AlphaWrites&) = delete;

 private:
  IDirect3DDevice9* device_ = GetPlayerDevice();
  DWORD saved_ = 0;
};

// Opens the target set for a mask drawn at its size and clears it to `clear`; false when there is no target.
bool BeginMask(RenderTargetSet* set, DS_2D_Light* renderer, D3DCOLOR clear) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (set == nullptr || renderer == nullptr || device == nullptr || !set->BeginRender()) return false;
  renderer->PushState(static_cast<int>(set->width), static_cast<int>(set->height), RenderContext::kRaw);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
  return true;
}

void EndMask(RenderTargetSet* set, DS_2D_Light* renderer) {
  set->EndRender(false);
  renderer->PopState();
}

void DrawLayer(DS_2D_Light* renderer, DS_ParticlesObj* live, unsigned int layer, ID3DXEffect* effect) {
  if (live == nullptr || layer >= live->LayerCount()) return;
  ID3DXEffect* e = effect;
  renderer->DrawQuadRange(MeshDraw::Of(live->layers[layer]), &e, 0, static_cast<int>(live->QuadCount(layer)));
}

}  // namespace

TextureFrames TextureRecordOf(const DS_ImageFileLink& link, bool archive) {
  DS_DocResManager* store = CurrentDocStore();
  if (store == nullptr) return {};
  if (!archive) return store->GetImageTexture(link, D3DX_DEFAULT);
  // A frame list has no frame clock of its own: its textures and durations make a fresh record. A link that
  // lists no frames (an image stored in the project) is taken as a plain image.
  const LinkTextures& list = store->GetTextureList(link);
  if (list.textures.empty()) return store->GetImageTexture(link, D3DX_DEFAULT);
  TextureFrames record;
  record.textures = list.textures;
  record.durations = list.durations;
  record.imageWidth = record.textureWidth = list.width;
  record.imageHeight = record.textureHeight = list.height;
  record.aspect = list.aspect;
  return record;
}

DS_TexParticleGenerator::DS_TexParticleGenerator() {
  GUID guid{};
  CoCreateGuid(&guid);
  targetKey = GuidKey(guid, {}, 1);
}

bool DS_TexParticleGenerator::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadImageLinks(ar, images);
  ReadFileLink(ar, effectFile);
  for (ColorAlphaParams* c : {&colour1, &colour2}) {
    std::int32_t rgb = static_cast<std::int32_t>(c->colour.value);
    ar.ReadInt32(rgb);
    StoreValue(c->colour, static_cast<COLORREF>(rgb));
    ReadSet(ar, c->alpha);
  }
  ReadStored(ar, blendMode);
  if (version >= 2) {
    ReadStored(ar, mirrorV);
    ReadStored(ar, mirrorH);
  } else {
    StoreValue(mirrorV, 0);
    StoreValue(mirrorH, 0);
  }
  if (version >= 3) ar.ReadInt32(imageArchive);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_ParticleGenerator::Read(ar, ar.ReadVersion());
}

void DS_TexParticleGenerator::GetPreview(ObjectPreview& out, bool) {
  out = ObjectPreview{};
  if (images.empty()) return;
  out.image = &images.front();
  out.kind = imageArchive;
}

DS_ABObj* DS_TexParticleGenerator::CreateRenderObject() {
  return new DS_ParticlesObj(static_cast<DS_ParticleGenerator*>(Clone()));
}

void DS_TexParticleGenerator::AcquireResources(DS_ParticlesObj* object) {
  live = object;
  std::vector<TextureFrames> records;
  records.reserve(images.size());
  for (const DS_ImageFileLink& link : images) records.push_back(TextureRecordOf(link, imageArchive != 0));
  textures = std::move(records);
  DS_DocResManager* store = CurrentDocStore();
  effect.reset(store != nullptr ? store->GetEffect(effectFile) : nullptr);
}

bool DS_TexParticleGenerator::CreateTargetSet() {
  DS_DocResManager* store = CurrentDocStore();
  targetSet = store != nullptr ? store->GetGuidTargetSet(targetKey) : nullptr;
  if (targetSet == nullptr) return false;
  const D3DSURFACE_DESC back = GetBackBufferDesc();
  return targetSet->Create(back.Width, back.Height);
}

IDirect3DTexture9* DS_TexParticleGenerator::FrameTexture(std::size_t i) const {
  return i < textures.size() ? textures[i].CurrentTexture() : nullptr;
}

void DS_TexParticleGenerator::RenderBlendMask(DS_2D_Light* renderer, DS_ParticlesObj* object,
                                              IDirect3DTexture9* texture) {
  if (renderer == nullptr || object == nullptr || object->LayerCount() == 0) return;
  ID3DXEffect* e = effect.get();
  if (e == nullptr) {
    // No mask and no blend mode: the sprites go straight into the scene (without an image there is nothing to
    // draw them with).
    if (texture == nullptr) return;
    if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetTexture(0, texture);
    DrawLayer(renderer, object, 0, nullptr);
    return;
  }
  e->SetTechnique("BlendMask");
  {
    AlphaWrites alpha;
    if (!BeginMask(targetSet, renderer, 0x00000000)) return;
    e->SetFloat("MaskClear", 0.0f);
    if (texture != nullptr) {
      e->SetTexture("Texture1", texture);
      DrawLayer(renderer, object, 0, e);
    }
    EndMask(targetSet, renderer);
  }
  e->SetTexture("Texture1", nullptr);
  Compose(renderer);
}

bool DS_TexParticleGenerator::RenderJoinMask(DS_2D_Light* renderer, unsigned int k, DS_ParticlesObj* object) {
  ID3DXEffect* e = effect.get();
  if (e == nullptr || renderer == nullptr || object == nullptr) return false;
  e->SetTechnique("JoinMask");
  AlphaWrites alpha;
  if (!BeginMask(targetSet, renderer, 0x00FFFFFF)) return false;
  // The compose takes the white the target was cleared to back out of its colour.
  e->SetFloat("MaskClear", 1.0f);
  for (unsigned int i = 0; i <= k; ++i) {
    IDirect3DTexture9* texture = FrameTexture(i);
    if (texture == nullptr) continue;
    e->SetTexture("Texture1", texture);
    DrawLayer(renderer, object, i, e);
  }
  EndMask(targetSet, renderer);
  e->SetTexture("Texture1", nullptr);
  return true;
}

void DS_TexParticleGenerator::Compose(DS_2D_Light* renderer) {
  ID3DXEffect* e = effect.get();
  if (e == nullptr || renderer == nullptr || targetSet == nullptr || targetSet->current == nullptr) return;
  BackgroundQuad* view = renderer->GetBackgroundQuad();
  if (view == nullptr) return;
  IDirect3DTexture9* mask = targetSet->current;
  IDirect3DTexture9* scene = *renderer->GetSourceTextureSlot();
  switch (blendMode.value) {
    case kBlendScreen:
    case kBlendColorDodge:
      e->SetTechnique(blendMode.value == kBlendScreen ? "Blend_ScreenTex" : "Blend_ColorDodgeTex");
      e->SetTexture("Texture1", scene);
      e->SetTexture("Texture2", mask);
      break;
    case kBlendSum:
      e->SetTechnique("Blend_SumTex");
      e->SetTexture("Texture1", mask);
      break;
    default:
      // Normal, and any mode outside the four: the target laid over the scene.
      e->SetTechnique("CommonTex");
      e->SetTexture("Texture1", mask);
      break;
  }
  renderer->DrawTexMesh(MeshDraw::Of(*view), &e);
  // The effect keeps no reference to a render target: a device reset needs them all released.
  e->SetTexture("Texture1", nullptr);
  e->SetTexture("Texture2", nullptr);
}

void DS_TexParticleGenerator::RenderPlain(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  if (renderer == nullptr || object == nullptr) return;
  if (IDirect3DDevice9* device = GetPlayerDevice()) device->SetTexture(0, FrameTexture(0));
  DrawLayer(renderer, object, 0, nullptr);
}

void DS_TexParticleGenerator::RenderGlowComposite(DS_2D_Light* renderer, DS_ParticlesObj* object,
                                                  std::initializer_list<LayerImage> sprites,
                                                  std::initializer_list<LayerImage> glows) {
  ID3DXEffect* e = effect.get();
  if (e == nullptr || renderer == nullptr || object == nullptr || targetSet == nullptr) return;
  BackgroundQuad* view = renderer->GetBackgroundQuad();
  if (view == nullptr) return;
  const auto draw = [&](std::initializer_list<LayerImage> list) {
    for (const LayerImage& l : list) {
      e->SetTexture("Texture1", FrameTexture(l.image));
      DrawLayer(renderer, object, l.layer, e);
    }
  };
  e->SetTechnique("BlendMask_Max");
  {
    AlphaWrites alpha;
    if (!BeginMask(targetSet, renderer, 0x00000000)) return;
    draw(sprites);
    // The other target of the pair takes the glows.
    targetSet->SelectTarget((targetSet->index + 1) % 2);
    if (IDirect3DDevice9* device = GetPlayerDevice()) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    draw(glows);
    EndMask(targetSet, renderer);
  }
  e->SetTechnique("Main");
  // On a fresh target (the picture drawn so far is in the scene texture) the compose lays the scene under.
  const bool fresh = (renderer->RenderFlagsRef() & kRenderFlagFreshTarget) != 0;
  e->SetFloat("SceneUnder", fresh ? 1.0f : 0.0f);
  e->SetTexture("Texture1", *renderer->GetSourceTextureSlot());
  e->SetTexture("Texture2", targetSet->current);
  e->SetTexture("Texture3", targetSet->Slot((targetSet->index + 1) % 2));
  renderer->DrawTexMesh(MeshDraw::Of(*view), &e);
  // The effect keeps no reference to a render target: a device reset needs them all released.
  for (const char* name : {"Texture1", "Texture2", "Texture3"}) e->SetTexture(name, nullptr);
}
