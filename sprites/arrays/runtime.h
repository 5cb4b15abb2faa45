// The runtime of a sprite swarm: the sprite list with one textured quad per sprite (ParticleGeomArray),
// the textures of the sprite image and their frame animation, and the scene object that hands itself to the
// slide renderer's sprite-array drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sprites/arrays/settings.h"

// The sprites and their quads. The quads are built in a vertex array of our own, sized with the buffers
// (so a frame allocates nothing), and copied into the vertex buffer in one lock.
class ParticleGeomArray : public QuadMeshLayer {
 public:
  ParticleGeomArray() = default;
  ParticleGeomArray(const ParticleGeomArray&) = delete;
  ParticleGeomArray& operator=(const ParticleGeomArray&) = delete;
  ~ParticleGeomArray();

  // Follows the owner's count from now on; the array starts with `count` sprites.
  void Bind(DS_BaseSpriteProp* settings);
  // Resizes the list to n sprites (at most QuadBatch::kMaxQuads); the buffers are made again for n > 0.
  void SetCount(unsigned int n);
  // The owner's clocks at local time t, then every sprite's step in list order.
  void Step(float t);
  // The quads of the first `count` sprites; nothing while the buffers are being resized.
  void BuildGeometry();
  // Copies the vertex array into the vertex buffer.
  void Upload();
  // The sprites the buffers hold quads for.
  std::size_t QuadCapacity() const { return vertices.size() / 4; }

  DS_BaseSpriteProp* owner = nullptr;
  std::vector<std::unique_ptr<SpriteRecord>> sprites;
  OwnedControlList<ParticleGeomArray> controls;
  float stripTime = 0.0f;
  std::int32_t stripFrame = 0;
  std::vector<QuadMeshLayer::Vertex> vertices;
  // The aspect of one frame of the sprite image (height / width), set by the runtime before the sprites.
  float imageAspect = 1.0f;

 private:
  void WriteQuad(const SpriteRecord& s, QuadMeshLayer::Vertex* v, std::uint32_t colour);
};

// A sprite swarm on screen.
class SpriteArray final : public DS_SpriteArrayObj {
 public:
  // Takes ownership of the settings clone.
  explicit SpriteArray(DS_ParticleSystemCtrl* settings);
  ~SpriteArray() override;

  void Draw(DS_2D_Light* renderer) override;
  void RestartWithSlide() override;
  void Restart() override;
  void Update(float localTime) override;
  bool AppendScreenRects(ScreenRectList& list) override;

  MeshDraw GeometryMesh() override { return MeshDraw::Of(geometry); }
  IDirect3DTexture9* CurrentFrameTexture() override { return images.CurrentTexture(); }
  IDirect3DTexture9* GlowTexture() override { return overlayTexture.get(); }
  std::int32_t BlendMode() override { return settings->additive.value; }
  std::int32_t SpriteCount() override;

  DS_ParticleSystemCtrl* Settings() const { return settings; }

  ParticleGeomArray geometry;
  ImageTexture images;
  // The sprite-clock time of the last frame change.
  float frameChangeTime = 0.0f;
  ComRef<IDirect3DTexture9> overlayTexture;

 private:
  void LoadTextures();
  void MapWholeTexture();

  DS_ParticleSystemCtrl* settings;
};
