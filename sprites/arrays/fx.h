// Sprite systems drawn through a compiled effect: the effect-linked sprite settings, the centred system
// whose subclass sets its effect's parameters each frame (explosions), the glow system drawn twice, once
// blurred into a glow target composited in a glow colour and once sharp (discharges), and their runtimes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/com_ref.h"
#include "platform/base/random.h"
#include "sprites/arrays/runtime.h"
#include "sprites/arrays/settings.h"

struct ID3DXEffect;
struct IDirect3DTexture9;

// Replaces `held` by `next` when they differ (the new one shared, the old one released).
void HoldTexture(ComRef<IDirect3DTexture9>& held, IDirect3DTexture9* next);
// The current texture of an image link in the current store; null without a store or a name.
IDirect3DTexture9* CurrentLinkTexture(const DS_ImageFileLink& link);

class DS_FXParticleSystemCtrl : public DS_ParticleSystemCtrl {
 public:
  DS_FXParticleSystemCtrl() = default;
  DS_FXParticleSystemCtrl(const DS_FXParticleSystemCtrl& other) = default;

  // The "DS_FXParticleSystemCtrl" header, the effect link and the sprite-property block.
  void ReadFXLevel(DS_IOF_Archive& ar);
  // The effect of the link from the current store, kept when it differs from the held one.
  virtual void AcquireEffect();

  DS_HLSLEffectFile effectLink;
  ComRef<ID3DXEffect> effect;
};

class DS_FXObj;

// A system placed at a centre point; its subclass sets the effect's parameters every frame.
class DS_StatBaseFXCtrl : public DS_FXParticleSystemCtrl {
 public:
  DS_StatBaseFXCtrl();
  DS_StatBaseFXCtrl(const DS_StatBaseFXCtrl& other) = default;

  // The "DS_StatBaseFXCtrl" block and everything under it; a subclass reader calls it after its own fields.
  void ReadStatLevel(DS_IOF_Archive& ar);
  DS_ABObj* CreateRenderObject() override;
  // Sets the effect's technique and parameters for this frame; true when the sprites are to be drawn.
  virtual bool RenderFX(DS_2D_Light* renderer, ParticleGeomArray& geometry) = 0;

  MediaParamT<D3DXVECTOR3> centre;
  // The cursor area around the centre; a block of version 1 leaves it at 0 x 0.
  MediaParamT<unsigned int> areaHeight{0u};
  MediaParamT<unsigned int> areaWidth{0u};
};

// A system drawn blurred into a glow target of its own, composited over the scene in the glow colour, then
// drawn sharp on top.
class DS_GlowEffectCtrl : public DS_FXParticleSystemCtrl {
 public:
  DS_GlowEffectCtrl() = default;
  DS_GlowEffectCtrl(const DS_GlowEffectCtrl& other) = default;

  // The "DS_GlowEffectCtrl" level: header, glow colour, glow opacity, then the effect level.
  void ReadGlowLevel(DS_IOF_Archive& ar);
  DS_ABObj* CreateRenderObject() override;
  void AcquireEffect() override;
  // Once per frame before the sprites move; nothing at this level.
  virtual void PreUpdate() {}
  // The glow texture from `secondImage` and the sprite texture from `image`.
  void AcquireGlowTextures();

  // The blend colour of the composite: the glow colour's bytes (red lowest) and opacity x presence.
  D3DXVECTOR4 BlendColour() const;

  MediaParamT<unsigned long> glowColour{0ul};
  UINTSclaleTo<float> glowOpacity{0.01f, 0.0f, 100u};
  ComRef<IDirect3DTexture9> glowTexture;
  ComRef<IDirect3DTexture9> spriteTexture;
};

// The runtime of a centred system: the sprites drawn with the owner's effect after RenderFX.
class DS_FXObj : public DS_ABObj {
 public:
  // Takes ownership of the clone.
  explicit DS_FXObj(DS_FXParticleSystemCtrl* clone);
  ~DS_FXObj() override;

  void Draw(DS_2D_Light* renderer) override;
  void Update(float localTime) override;

  DS_FXParticleSystemCtrl* Settings() const { return settings; }

  ParticleGeomArray geometry;

 protected:
  DS_FXParticleSystemCtrl* settings;
};

// The runtime of a glow system, with its own glow target in the store.
class DS_GlowingObj : public DS_FXObj {
 public:
  explicit DS_GlowingObj(DS_GlowEffectCtrl* clone);
  // The glow target kept in the store under this object's own GUID, made at 512 x 512.
  void AcquireTarget();

  void Draw(DS_2D_Light* renderer) override;
  void Update(float localTime) override;
  // One pre-pass step while enabled: the composite reads the scene drawn so far and draws it back. Without
  // an effect nothing could draw it back, so no step is asked for.
  std::int32_t NeedsPrePass() override { return enabled && Glow()->effect ? 1 : 0; }

  DS_GlowEffectCtrl* Glow() const { return static_cast<DS_GlowEffectCtrl*>(settings); }

  RenderTargetSet* glowTarget = nullptr;
  GUID ownId{};
};

// An explosion at the centre point: a noise texture coloured through a gradient, jumping once a second.
class DS_ExplosionConstructor : public DS_StatBaseFXCtrl {
 public:
  DS_ExplosionConstructor();
  DS_ExplosionConstructor(const DS_ExplosionConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Reset() override;
  void UpdateParticle(SpriteRecord& s) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_ExplosionConstructor(*this); }
  void AcquireEffect() override;
  bool RenderFX(DS_2D_Light* renderer, ParticleGeomArray& geometry) override;

  // The next pair of noise shifts: from the process-wide generator with a nonzero random mode, else the
  // counter-th pair of the sequence seeded with `seed`, drawn from a generator of our own.
  void NewShift();

  UINTSclaleTo<float> noiseFirst{-0.01f, 1.0f, 21u};
  UINTSclaleTo<float> noiseSecond{0.01f, 0.0f, 15u};
  UINTSclaleTo<float> noiseThird{0.01f, 0.0f, 42u};
  MediaDirection drift;
  MediaSpeedParam explosionSpeed;
  MediaParamT<unsigned int> seed{0u};
  MediaParamT<int> randomMode{0};
  MediaParamT<unsigned long> secondColour{0ul};
  ComRef<IDirect3DTexture9> gradientTexture;
  ComRef<IDirect3DTexture9> noiseTexture;
  float previousShift[2] = {0.0f, 0.0f};
  float currentShift[2] = {0.0f, 0.0f};
  float lastWholeSecond = 0.0f;
  std::int32_t shiftCounter = 1;
  // The seeded sequence and how many of its pairs were drawn since it was seeded.
  SviRandom shiftRandom;
  std::int32_t pairsDrawn = -1;
};

// One segment of a discharge's bolt.
struct DischargeSegment {
  D3DXVECTOR3 midpoint{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};
  float length = 0.0f;
};

// An electric discharge from a start to an end point: a jagged bolt of `count` segments morphing between
// random paths, drawn with the glow pipeline.
class DS_DischargeFXConstructor : public DS_GlowEffectCtrl {
 public:
  DS_DischargeFXConstructor();
  DS_DischargeFXConstructor(const DS_DischargeFXConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Reset() override;
  void InitParticle(SpriteRecord& s) override;
  void UpdateParticle(SpriteRecord& s) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_DischargeFXConstructor(*this); }
  void AcquireEffect() override;
  void PreUpdate() override;

  // A new random path of path.size() segments from the start to the end point.
  void BuildPath(std::vector<DischargeSegment>& path) const;

  // Unread points are 0.
  MediaParamT<D3DXVECTOR3> start{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  MediaParamT<D3DXVECTOR3> end{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  UINTSclaleTo<float> amplitude{0.01f, 0.0f, 50u};
  MediaParamT<int> textureChoice{1};
  UINTSclaleTo<float> flickerInterval{-0.001f, 0.1f, 100u};
  UINTSclaleTo<float> morphRate{0.1f, 0.0f, 50u};
  std::vector<DischargeSegment> previousPath;
  std::vector<DischargeSegment> newPath;
  std::uint32_t segmentIndex = 0;
  float lastRegeneration = 0.0f;
};

void RegisterFXReaders();
