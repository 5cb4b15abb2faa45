#include "sprites/generators/static_generator.h"

#include <algorithm>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "platform/d3d9/d3d9.h"

// ---- Static generator ---------------------------------------------------------------------------------------

bool DS_StaticGenerator::Read(DS_IOF_Archive& ar, std::uint32_t) {
  D3DXVECTOR3 at = origin.value;
  ar.ReadFloat(at.x);
  ar.ReadFloat(at.y);
  ar.ReadFloat(at.z);
  StoreValue(origin, at);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_TexParticleGenerator::Read(ar, ar.ReadVersion());
}

void DS_StaticGenerator::AcquireResources(DS_ParticlesObj* object) {
  DS_TexParticleGenerator::AcquireResources(object);
  if (idValid != 0) return;
  // A description not yet placed starts at the centre of the design canvas, once.
  if (const RenderContext* context = RenderContext::Current())
    origin.Set(D3DXVECTOR3(context->imageWidth / 2.0f, context->imageHeight / 2.0f, 0.0f));
  idValid = 1;
}

// ---- Glyph picture ------------------------------------------------------------------------------------------

DS_AnimatedFont::DS_AnimatedFont() { SetScale(frameSpeed, 0.01f, 0.0f, frameSpeed.value); }

bool DS_AnimatedFont::Read(DS_IOF_Archive& ar, std::uint32_t) {
  svi_string words;
  ar.ReadWString(words);
  StoreValue(text, words);
  ReadSet(ar, frameSpeed);
  ReadSet(ar, scale);
  for (MediaParamT<unsigned int>* value : {&layout1, &layout2, &layout3}) ReadStored(ar, *value);
  ReadStored(ar, layout4);
  // An entry holds at least its character, its name's length and its 8-byte resource id.
  const std::uint32_t count = ar.ReadCount(2 + 1 + 8);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint16_t character = 0;
    GlyphImageRef ref;
    std::uint64_t idAndExtra = 0;
    ar.ReadUInt16(character);
    ar.ReadWString(ref.name);
    ar.ReadHalves(idAndExtra);
    ref.id = static_cast<std::uint32_t>(idAndExtra);
    ref.extra = static_cast<std::uint32_t>(idAndExtra >> 32);
    // A repeated character keeps the entry read first.
    glyphTable.emplace(static_cast<char16_t>(character), std::move(ref));
  }
  ReadImageLinks(ar, glyphImages);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_StaticGenerator::Read(ar, ar.ReadVersion());
}

void DS_AnimatedFont::AcquireResources(DS_ParticlesObj* object) {
  DS_StaticGenerator::AcquireResources(object);
  if (object == nullptr) return;
  object->SetLayerCount(1);
  glyphTextures.clear();
  glyphTextures.reserve(glyphImages.size());
  for (const DS_ImageFileLink& link : glyphImages) glyphTextures.push_back(TextureRecordOf(link, true));
  // A glyph position without an image record has no quad.
  const std::size_t quads = std::min({glyphTextures.size(), emitters.size(), std::size_t{QuadBatch::kMaxQuads}});
  object->SetQuadCount(0, static_cast<unsigned int>(quads));
  if (quads > 0 && object->LockLayer(0)) {
    auto it = emitters.begin();
    for (unsigned int i = 0; i < quads; ++i, ++it) {
      const D3DXVECTOR3& p = it->position;
      const auto w = static_cast<float>(glyphTextures[i].imageWidth), h = static_cast<float>(glyphTextures[i].imageHeight);
      const QuadMeshLayer::Vertex v[4] = {{p.x, p.y + h, p.z, 0xFFFFFFFFu, 0.0f, 1.0f},
                                          {p.x, p.y, p.z, 0xFFFFFFFFu, 0.0f, 0.0f},
                                          {p.x + w, p.y + h, p.z, 0xFFFFFFFFu, 1.0f, 1.0f},
                                          {p.x + w, p.y, p.z, 0xFFFFFFFFu, 1.0f, 0.0f}};
      object->SetQuad(0, i, v);
    }
    object->UnlockLayer(0);
  }
  // The picture is drawn scaled about the origin.
  const D3DXVECTOR3 o = origin.value;
  const float s = scale.scaled;
  D3DXMATRIX m;
  MatrixScalingAboutPoint(&m, &o, s, s, s);
  object->layers[0].world = m;
  object->layers[0].local = m;
  for (int i = 0; i < 4; ++i) {
    D3DXVECTOR3 corner;
    D3DXVec3TransformCoord(&corner, &unscaledQuad.corners[i].value, &m);
    frameQuad.corners[i].value = corner;
  }
}

void DS_AnimatedFont::Update(float t, DS_ParticlesObj*) {
  frameSpeed.Advance(t);
  for (TextureFrames& record : glyphTextures) record.StepRestart(frameSpeed.time);
}

void DS_AnimatedFont::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (renderer == nullptr || object == nullptr || object->LayerCount() == 0 || device == nullptr) return;
  ID3DXEffect* e = effect.get();
  const MeshDraw layer = MeshDraw::Of(object->layers[0]);
  const unsigned int quads = std::min<std::size_t>(object->QuadCount(0), glyphTextures.size());
  for (unsigned int i = 0; i < quads; ++i) {
    device->SetTexture(0, glyphTextures[i].CurrentTexture());
    renderer->DrawQuadRange(layer, &e, static_cast<int>(i), 1);
  }
}
