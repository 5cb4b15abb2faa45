#include "particles/graph/picture.h"

#include <algorithm>

#include "object_model/archive/archive.h"
#include "particles/core/particle_core.h"
#include "particles/graph/graph_object.h"
#include "platform/base/random.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/document/document.h"
#include "player/render/render.h"

namespace {

using Vertex = GridMesh::DiffuseTex2Vertex;

// The values of one fill that every quad shares.
struct QuadFrame {
  float size = 0.0f;
  D3DXVECTOR3 anchor, birthAnchor, right, up;
  float cellWidth = 1.0f, cellHeight = 1.0f;
  bool flipH = false, flipV = false;
  COLORREF colour = 0xFFFFFF;
  float alphaByte = 255.0f;
  float invTargetWidth = 0.0f, invTargetHeight = 0.0f;
};

D3DXVECTOR3 Direction(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  return D3DXVECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                     v.x * m._13 + v.y * m._23 + v.z * m._33);
}

D3DXVECTOR3 Point(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  return Direction(v, m) + D3DXVECTOR3(m._41, m._42, m._43);
}

D3DCOLOR QuadColour(const QuadFrame& f, const ParticleRecord& p, float worldAlpha) {
  const D3DXVECTOR3& c = p.vec[kPtclColour];
  const std::uint32_t red = ClampedByte(static_cast<float>(f.colour & 0xFF) * c.x);
  const std::uint32_t green = ClampedByte(static_cast<float>((f.colour >> 8) & 0xFF) * c.y);
  const std::uint32_t blue = ClampedByte(static_cast<float>((f.colour >> 16) & 0xFF) * c.z);
  const std::uint32_t alpha = ClampedByte(std::min(worldAlpha, 1.0f) * f.alphaByte);
  return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// The four vertices of one particle's quad.
void FillQuad(const QuadFrame& f, const ParticleRecord& p, ParentView& view, Vertex* out, std::uint32_t& frameFlags) {
  const D3DXVECTOR3& factors = p.vec[kPtclSizeFactors];
  const D3DXMATRIX world = p.WorldMatrixIn(view);
  const D3DXVECTOR3 a = Point(f.anchor, world);
  const D3DXVECTOR3 h = Direction(f.right * (f.size * factors.x * 0.5f), world);
  const D3DXVECTOR3 v = Direction(f.up * (f.size * factors.y * 0.5f), world);
  const float worldAlpha = p.WorldAlphaIn(view);
  const D3DCOLOR colour = QuadColour(f, p, worldAlpha);
  const float colU = p.atlasCell[0] * f.cellWidth, rowV = p.atlasCell[2] * f.cellHeight;
  float uLeft = colU + p.cellRect[0] * f.cellWidth, uRight = colU + p.cellRect[1] * f.cellWidth;
  float vTop = rowV + p.cellRect[2] * f.cellHeight, vBottom = rowV + p.cellRect[3] * f.cellHeight;
  if (f.flipH) std::swap(uLeft, uRight);
  if (f.flipV) std::swap(vTop, vBottom);
  const D3DXVECTOR3 corners[4] = {a - h + v, a - h - v, a + h + v, a + h - v};
  const float uv[4][2] = {{uLeft, vBottom}, {uLeft, vTop}, {uRight, vBottom}, {uRight, vTop}};
  for (int k = 0; k < 4; ++k)
    out[k] = {corners[k].x, corners[k].y, corners[k].z, colour, uv[k][0], uv[k][1], uv[k][0], uv[k][1]};
  if ((p.flags & kPtclBackgroundTexture) == 0) return;
  // The scene where the quad stood at birth, in target fractions.
  frameFlags |= 1;
  const D3DXVECTOR3 b = Point(f.birthAnchor, p.birth);
  const D3DXVECTOR3 r2 = Direction(f.right * (f.size * 0.5f), p.birth);
  const D3DXVECTOR3 u2 = Direction(f.up * (f.size * 0.5f), p.birth);
  const D3DXVECTOR3 screen[4] = {b - r2 + u2, b - r2 - u2, b + r2 + u2, b + r2 - u2};
  for (int k = 0; k < 4; ++k) {
    out[k].u1 = screen[k].x * f.invTargetWidth;
    out[k].v1 = screen[k].y * f.invTargetHeight;
  }
}

void ReadIntDirect(DS_IOF_Archive& ar, MediaParamT<int>& param) { ar.ReadInt32(param.value); }

// The colour list of old blocks: two words, a count of colours, the colours, a word; all dropped.
void SkipOldColourBlock(DS_IOF_Archive& ar) {
  std::uint32_t word = 0;
  ar.ReadUInt32(word);
  ar.ReadUInt32(word);
  const std::uint32_t count = ar.ReadCount(4);
  for (std::uint32_t i = 0; i < count; ++i) ar.ReadUInt32(word);
  ar.ReadUInt32(word);
}

const ParticleCells& NoParticles() {
  static const ParticleCells empty;
  return empty;
}

}  // namespace

SVI_PtclSysNode_Picture::SVI_PtclSysNode_Picture() : rotation(new SVI_PtclSysEffect<SVI_PtclSysEffect_Rotation>()) {}

SVI_PtclSysNode_Picture::~SVI_PtclSysNode_Picture() {
  if (effect != nullptr) effect->Release();
}

// ---- Reading ------------------------------------------------------------------------------------------------

void SVI_PtclSysNode_Picture::Read(DS_IOF_Archive& ar, std::uint32_t version) { ReadPictureFields(ar, version); }

void SVI_PtclSysNode_Picture::ReadPictureFields(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadFileLink(ar, effectLink);
  ReadAlerterTextureSRC(ar, texture);
  ar.ReadUInt32(size.value);
  ReadIntDirect(ar, flipV);
  ReadIntDirect(ar, flipH);
  if (version <= 5) SkipOldColourBlock(ar);
  if (version >= 6) {
    std::uint32_t c = colour.colour.value;
    ar.ReadUInt32(c);
    colour.colour.value = c;
    ReadSet(ar, colour.alpha);
  }
  ReadOptions(ar, version);
  if (version >= 11) {
    ReadRotation(ar);
    ReadIntDirect(ar, atlasAnimation);
  }
  if (version >= 12) ReadIntDirect(ar, childrenOrder);
  if (version >= 2) {
    ReadEmitterBlock(ar);
    return;
  }
  SetPhysics(ReadPolymorphic<SVI_PtclSysPhys_Points>(ar).release());
  ReadNode(ar);
}

void SVI_PtclSysNode_Picture::ReadOptions(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 4 && version <= 9) options.glow.Read(ar);
  if (version >= 5) ReadIntDirect(ar, additive);
  if (version >= 10) {
    std::uint32_t word = 0;
    ar.ReadUInt32(word);
    ar.ReadUInt32(word);
    options.glow.Read(ar);
  }
  if (version >= 7) options.radialGlow.Read(ar);
  if (version >= 9) options.shadow.Read(ar);
}

// The rotation level's header and angles, then the effect base level (header and body).
void SVI_PtclSysNode_Picture::ReadRotation(DS_IOF_Archive& ar) {
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  rotation->Read(ar, version);
}

// ---- Device and textures ------------------------------------------------------------------------------------

void SVI_PtclSysNode_Picture::PrepareDevice(SVI_PtclSys_Constructor* description) {
  SVI_PtclSys_Node::PrepareDevice(description);
  LoadNodeEffect(effectLink, effect);
  PrepareTextures();
  options.PrepareDevice();
}

std::int32_t SVI_PtclSysNode_Picture::AtlasColumns() const {
  const SVI_TextureSRC* source = texture.source();
  return source != nullptr ? std::max(source->setting1, 1) : 1;
}

std::int32_t SVI_PtclSysNode_Picture::AtlasRows() const {
  const SVI_TextureSRC* source = texture.source();
  return source != nullptr ? std::max(source->setting2, 1) : 1;
}

void SVI_PtclSysNode_Picture::PrepareTextures() {
  if (texture.source() == nullptr) return;
  texture.AcquireTextures(kTextureFilter);
  texture.PrepareTextures();
  if (texture.textures.empty()) return;
  const ImageTexture& first = texture.textures.front();
  // Columns of 0 count as one: the width stays the image's.
  if (size.value == 0) size.Set(first.imageWidth / static_cast<std::uint32_t>(AtlasColumns()));
  upAxis.y = static_cast<float>(AtlasColumns()) * first.aspect / static_cast<float>(AtlasRows());
}

IDirect3DTexture9* SVI_PtclSysNode_Picture::FrameTexture() const {
  return texture.textures.empty() ? nullptr : texture.textures.front().CurrentTexture();
}

void SVI_PtclSysNode_Picture::Clear() {
  SVI_PtclSysNode_Emitter::Clear();
  texture.frameSpeed.time = 0.0f;
  texture.frameSpeed.lastStep = 0.0f;
  for (ImageTexture& image : texture.textures) image.ResetFrameClock();
}

// ---- Frame step ---------------------------------------------------------------------------------------------

std::int32_t SVI_PtclSysNode_Picture::Update(float dt, const ParticleCells* rootParticles) {
  texture.Advance(dt);
  if (NeedsDepthSort())
    if (SVI_PtclSysPhys_Points* points = Points()) SortByDepth(points->particles);
  const std::int32_t own = options.radialGlow.IsOn() ? 2 : 1;
  return own + SVI_PtclSysNode_Emitter::Update(dt, rootParticles);
}

void SVI_PtclSysNode_Picture::SetupParticle(const ParticleCell& particle) {
  SVI_PtclSysNode_Emitter::SetupParticle(particle);
  ParticleRecord& p = *particle;
  AddTransform<PtclTr_InheritAge>(p);
  // A rotation of angle 0 and spread 0 turns nothing: it is not run every frame for nothing.
  const AnglePairParam* angles = rotation ? rotation->angles.get() : nullptr;
  if (angles != nullptr && (angles->value.value != 0 || angles->jitter.value != 0))
    p.transforms.push_back(TransformCell(TransformSide(rotation->Clone())));
  const std::int32_t columns = AtlasColumns(), rows = AtlasRows();
  const SVI_TextureSRC* source = texture.source();
  if (!texture.textures.empty() && source != nullptr && static_cast<std::int64_t>(columns) * rows > 1) {
    if (source->frames.value == 0) {
      AddTransform<PtclTr_TexAtlasAnimation>(p, columns, rows, &texture.frameSpeed.scaled, &atlasAnimation);
    } else if (source->frames.value == 1) {
      p.atlasCell[0] = static_cast<float>(svi_rand() % columns);
      p.atlasCell[2] = static_cast<float>(svi_rand() % rows);
    }
  }
  p.flags |= kPtclParentRelative;
  p.birth = p.GetWorldMatrix();
}

// ---- Draw records -------------------------------------------------------------------------------------------

void SVI_PtclSysNode_Picture::BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index) {
  ChildrenInOrder(0, [&](SVI_PtclSys_Node& child) { child.BuildDrawRecords(object, index); });
  frameFlags &= ~1u;
  DrawBatchRecord* record = object.Record(index++);
  const ParticleCells* particles = Particles();
  const ParticleCells& list = particles != nullptr ? *particles : NoParticles();
  if (record != nullptr) FillOwnRecord(*record, list);
  if (options.radialGlow.IsOn()) options.radialGlow.Build(object.Record(index++), list, static_cast<float>(size.value));
  ChildrenInOrder(1, [&](SVI_PtclSys_Node& child) { child.BuildDrawRecords(object, index); });
}

void SVI_PtclSysNode_Picture::FillOwnRecord(DrawBatchRecord& record, const ParticleCells& particles) {
  // Without a first image there is nothing to size the quads by: the record is taken and left as it is.
  if (!texture.textures.empty()) FillQuads(record, particles);
}

D3DCOLOR SVI_PtclSysNode_Picture::QuadColourOf(const ParticleRecord& p, float worldAlpha) const {
  QuadFrame f;
  f.colour = colour.colour.value;
  f.alphaByte = static_cast<float>(colour.alpha.scaled);
  return QuadColour(f, p, worldAlpha);
}

void SVI_PtclSysNode_Picture::FillQuads(DrawBatchRecord& record, const ParticleCells& particles) {
  const std::size_t n = std::min(particles.size(), kMaxPictureQuads);
  if (!SizeQuadRecord(record, n) || n == 0) return;
  void* data = nullptr;
  if (FAILED(record.vertices.buffer->Lock(0, 0, &data, 0)) || data == nullptr) return;
  const ImageTexture& first = texture.textures.front();
  const SVI_TextureSRC* source = texture.source();
  const auto& o = source != nullptr ? source->vector.value : std::array<float, 3>{0.0f, 0.0f, 0.0f};
  const float cols = static_cast<float>(AtlasColumns()), rows = static_cast<float>(AtlasRows());
  QuadFrame f;
  f.size = static_cast<float>(size.value);
  const float k = first.imageWidth != 0 ? f.size / static_cast<float>(first.imageWidth) : 0.0f;
  f.anchor = D3DXVECTOR3(cols * o[0] * k, rows * o[1] * k, o[2] * k);
  f.birthAnchor = D3DXVECTOR3(o[0] * k, o[1] * k, o[2] * k);
  f.right = rightAxis;
  f.up = upAxis;
  f.cellWidth = first.uScale / cols;
  f.cellHeight = first.vScale / rows;
  f.flipH = flipH.value != 0;
  f.flipV = flipV.value != 0;
  f.colour = colour.colour.value;
  f.alphaByte = static_cast<float>(colour.alpha.scaled);
  const RenderContext* context = RenderContext::Current();
  f.invTargetWidth = context->imageWidth != 0.0f ? 1.0f / context->imageWidth : 0.0f;
  f.invTargetHeight = context->imageHeight != 0.0f ? 1.0f / context->imageHeight : 0.0f;
  auto* out = static_cast<Vertex*>(data);
  ParentView view;
  for (std::size_t i = 0; i < n; ++i, out += 4) {
    PrefetchAhead(particles, i, false);
    const ParticleRecord& p = *particles[i];
    FillQuad(f, p, view, out, frameFlags);
  }
  record.vertices.buffer->Unlock();
}

// ---- Drawing ------------------------------------------------------------------------------------------------

std::int32_t SVI_PtclSysNode_Picture::Count() {
  return SVI_PtclSys_Node::Count() + (options.glow.CountsPrePass() ? 1 : 0);
}

const char* SVI_PtclSysNode_Picture::Technique() const {
  const bool scene = (frameFlags & 1) != 0;
  if (additive.value != 0) return scene ? "BlendSum" : "BlendSum_PMTexture";
  return scene ? "BlendNormal" : "BlendNormal_PMTexture";
}

bool SVI_PtclSysNode_Picture::WantsWrap() const {
  for (const auto& cell : effects.value)
    if (const SVI_ParticlSystem_Effect* e = cell.get(); e != nullptr && e->WantsWrappedTexture()) return true;
  return false;
}

void SVI_PtclSysNode_Picture::Render(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer,
                                     std::int32_t* pass) {
  ChildrenInOrder(0, [&](SVI_PtclSys_Node& child) { child.Render(object, index, renderer, pass); });
  DrawOwn(object, index, renderer, pass);
  ChildrenInOrder(1, [&](SVI_PtclSys_Node& child) { child.Render(object, index, renderer, pass); });
}

void SVI_PtclSysNode_Picture::DrawOwn(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer,
                                      std::int32_t* pass) {
  DrawBatchRecord* record = object.Record(index++);
  DrawBatchRecord* radial = options.radialGlow.IsOn() ? object.Record(index++) : nullptr;
  IDirect3DTexture9* frame = FrameTexture();
  // Only the node's own glow steps the pre-pass, and it does so even when nothing can be drawn.
  if (options.glow.CountsPrePass() && renderer != nullptr) renderer->AdvancePrePass(pass, false);
  if (record == nullptr || frame == nullptr || effect == nullptr || renderer == nullptr) return;
  const bool wrap = WantsWrap();
  const bool scene = (frameFlags & 1) != 0;
  effect->SetTexture("Texture0", frame);
  effect->SetTexture("Texture1", scene ? *renderer->GetSourceTextureSlot() : frame);
  options.shadow.Draw(renderer, *record, effect);
  if (options.glow.IsOn() && options.glow.BeginCapture(renderer)) {
    record->DrawWithEffect(effect, "BlendNormal_AlphaPM", 0, wrap);
    options.glow.Compose(renderer);
  }
  record->DrawWithEffect(effect, Technique(), 0, wrap);
  // The effect keeps no reference to a render target: a device reset needs them all released.
  if (scene) effect->SetTexture("Texture1", nullptr);
  if (radial != nullptr) options.radialGlow.Draw(*radial);
}

// ---- Blank and texture-dynamic nodes ------------------------------------------------------------------------

void SVI_PtclSysNode_Blank::BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index) {
  SVI_PtclSys_Node::BuildDrawRecords(object, index);
}

void SVI_PtclSysNode_Blank::Render(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer,
                                   std::int32_t* pass) {
  SVI_PtclSys_Node::Render(object, index, renderer, pass);
}

void SVI_PtclSysNode_Blank::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadEmitterBlock(ar); }

SVI_PtclSysNodePic_TexDynamic::SVI_PtclSysNodePic_TexDynamic() {
  textureControls.Bind(this);
  textureControls.AddCallback(&SVI_PtclSysNodePic_TexDynamic::PrepareTextures, texture);
}

SVI_PtclSysNodePic_TexDynamic::~SVI_PtclSysNodePic_TexDynamic() { textureControls.Clear(); }

void SVI_PtclSysNodePic_TexDynamic::ReadTexDynamicBlock(DS_IOF_Archive& ar) {
  ar.ReadClassName();
  ar.ReadVersion();
  ar.ReadClassName();
  ReadPictureFields(ar, ar.ReadVersion());
}

// ---- Readers ------------------------------------------------------------------------------------------------

void RegisterPictureNodeReaders() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNode_Picture>(u"SVI_PtclSysNode_Picture");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNode_Blank>(u"SVI_PtclSysNode_Blank");
}
