// The settings every sprite swarm shares: the view rectangle with its view clock (DS_ViewObjCtrl), the
// sprite properties with the sprite clock (DS_BaseSpriteProp), and the abstract level that adds Clone
// (DS_ParticleSystemCtrl). The runtime owns a clone of the settings and asks it, sprite by sprite, to
// start, move, colour and animate them.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/archive/registry.h"
#include "object_model/params/params.h"
#include "platform/d3dx9/d3dx9.h"
#include "player/document/document.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

// The state of one sprite.
struct SpriteRecord {
  D3DXVECTOR3 vecA{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 centre{100.0f, 100.0f, 0.0f};
  float scale = 1.0f;
  D3DXMATRIX matrix;
  float vTop = 0.0f, vBottom = 1.0f;
  float uLeft = 0.0f, uRight = 1.0f;
  float halfWidth = 0.0f, halfHeight = 0.0f;
  float aspect = 1.0f;
  D3DXVECTOR3 axisX{1.0f, 0.0f, 0.0f};
  D3DXVECTOR3 axisY{0.0f, 1.0f, 0.0f};
  float opacity = 1.0f;
  float timer = 0.0f;
  float phase = 0.0f;
  std::int32_t state = -1;
  std::int32_t counter = 0;
  float delay = 0.0f;
  float value = 0.0f;
  bool flag = false;
  std::uint32_t argb = 0;
  float opacityRate = 0.0f;

  // The runtime's restart of a sprite.
  void Restart() { timer = phase = delay = value = 0.0f; }
};

// A uniform value in [0, 1] from the process-wide generator.
float UniformRandom();
// A uniform value in [low, high].
float UniformBetween(float low, float high);
// Degrees into radians with the single-precision pi the stored projects assume.
float DegreesToRadians(float degrees);
// A float from the block; a stored value that is not finite leaves `fallback`.
void ReadFiniteFloat(DS_IOF_Archive& ar, float& target, float fallback);

// The view rectangle in canvas pixels (fractions times the canvas size).
struct ViewEdges {
  float left, right, top, bottom;
};

class DS_ViewObjCtrl : public DS_ABObj_Constructor {
 public:
  DS_ViewObjCtrl();
  // The fractions, the flag and the view speed; a fresh rectangle bound again; the view clock cleared.
  DS_ViewObjCtrl(const DS_ViewObjCtrl& other);
  ~DS_ViewObjCtrl() override;

  // The "DS_ViewObjCtrl" block after its class name and version.
  void ReadViewBlock(DS_IOF_Archive& ar, std::uint32_t version);
  void Reset() override;

  // The view rectangle as four canvas-pixel vertices.
  virtual QuadVerts GetViewQuad() const;
  virtual bool ContainsPoint(float x, float y) const {
    (void)x;
    (void)y;
    return false;
  }

  // Fractions into the pixel rectangle; negative products are taken as 0, the fractions stay as stored.
  void SyncViewRect();
  void BindViewRect();
  void SetViewLeft(int v);
  void SetViewRight(int v);
  void SetViewTop(int v);
  void SetViewBottom(int v);
  ViewEdges Edges() const;
  D3DXVECTOR3 RandomPointInView() const;
  // The view clock at local time t.
  void AdvanceViewClock(float t);

  MediaRectangle viewRect;
  MediaParamT<unsigned int> viewSpeed{50u};
  bool viewFlag = false;
  float viewLeft = 0.0f, viewRight = 1.0f, viewTop = 0.0f, viewBottom = 1.0f;
  float viewStep = 0.0f;
  float viewTime = 0.0f;
  OwnedControlList<DS_ViewObjCtrl> viewControls;
  float viewPrevTime = 0.0f;
};

class DS_BaseSpriteProp : public DS_ViewObjCtrl {
 public:
  DS_BaseSpriteProp();
  DS_BaseSpriteProp(const DS_BaseSpriteProp& other) = default;

  // The body of a "DS_BaseSpriteProp" block whose class name and version were read.
  void ReadSpriteProps(DS_IOF_Archive& ar, std::uint32_t version);
  // The whole nested block: class name (not compared), version, body.
  void ReadSpritePropsBlock(DS_IOF_Archive& ar) { ReadSpriteProps(ar, ar.ReadBaseHeader()); }

  void GetPreview(ObjectPreview& out, bool play) override;
  void CollectImages(ImageUseList& list) override { list.push_back(ImageUse{&image, static_cast<std::uint32_t>(colour.value)}); }

  virtual bool CheckCount(const std::int32_t* n) { return n && *n > 10; }
  virtual void InitParticle(SpriteRecord& sprite) { (void)sprite; }
  virtual void UpdateParticle(SpriteRecord& sprite) { (void)sprite; }
  virtual std::int32_t NextFrame(std::int32_t frame);
  virtual std::uint32_t GetParticleCount() { return count.value; }
  virtual std::uint32_t FadeColour(std::uint32_t argb);

  // Turns version-1 embedded images into links, once (run by the create operation).
  void ImportLegacyImages();
  // The presence of the current time line (1 without one).
  float Presence() const;
  // The packed colour (alpha on top, red from the low byte of `colour`) at the given opacity factor.
  std::uint32_t SpriteColour(float opacity) const;
  void Recolour(SpriteRecord& s) const { s.argb = SpriteColour(s.opacity); }
  // Half extents from size x scale x 0.5 and the sprite's aspect.
  void Shape(SpriteRecord& s) const;
  // A frame count of 0 (a damaged file) counts as 1.
  std::int32_t Frames() const { return frameCount > 0 ? frameCount : 1; }

  MediaParamT<unsigned int> count{1u};
  // No block leaves it unread; an object made and never read starts at 1 pixel rather than at 0.
  MediaParamT<unsigned int> size{1u};
  UINTSclaleTo<unsigned char> transparency{-2.55f, 255.0f, 0};
  MediaParamT<int> additive{0};
  MediaParamT<unsigned long> colour{0xFFFFFFul};
  float fadeRate = 0.0f, fadeMin = 0.0f, fadeMax = 1.0f, scaleMin = 1.0f, scaleMax = 1.0f;
  DS_ImageFileLink image;
  DS_ImageFileLink secondImage;
  std::int32_t reservedInt = 1;
  float reservedFloat = 0.0f;
  std::int32_t frameCount = 1;
  float frameRate = 0.0f;
  bool frameStrip = false;
  std::int32_t textureMode = 0;
  MediaParamT<int> flipVertical{0};
  MediaParamT<int> flipHorizontal{0};
  MediaParamT<int> staticGeometry{0};
  std::vector<std::uint32_t> legacyDurations;
  std::vector<StoredResource> legacyFrames;
  StoredResource legacySecond;
  MediaSpeedParam spriteSpeed;
  bool changed = false;
};

class DS_ParticleSystemCtrl : public DS_BaseSpriteProp {
 public:
  DS_ParticleSystemCtrl() = default;
  DS_ParticleSystemCtrl(const DS_ParticleSystemCtrl& other) = default;

  // Legacy images imported, then a runtime sprite array around a clone.
  DS_ABObj* CreateRenderObject() override;
  virtual DS_ParticleSystemCtrl* Clone() const = 0;
};
