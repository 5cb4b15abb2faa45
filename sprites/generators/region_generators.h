// Generators that place their sprites in a rectangle (corner 1 to corner 4 of a stored quad): shooting stars
// with trails and glows composed over the scene, and copies of a picture wandering at random in the region.
#pragma once

#include "object_model/params/params.h"
#include "sprites/generators/tex_generator.h"

class DS_ParticleRctRgnGenerator : public DS_TexParticleGenerator {
 public:
  DS_ParticleRctRgnGenerator() = default;
  DS_ParticleRctRgnGenerator(const DS_ParticleRctRgnGenerator& other) = default;

  // The region, then the next class name and version and the textured block.
  bool Read(DS_IOF_Archive& ar);
  // The textured resources; a description not placed yet takes the whole design canvas as its region.
  void AcquireResources(DS_ParticlesObj* object) override;

  float Left() const { return region.corners[0].value.x; }
  float Top() const { return region.corners[0].value.y; }
  float Right() const { return region.corners[3].value.x; }
  float Bottom() const { return region.corners[3].value.y; }

  MediaQuad region;
};

class DS_FallingStars final : public DS_ParticleRctRgnGenerator {
 public:
  DS_FallingStars();
  DS_FallingStars(const DS_FallingStars& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;
  // The stars compose over the scene drawn so far in every blend mode.
  bool NeedsPrePass() override { return true; }
  DS_ParticleGenerator* Clone() const override { return new DS_FallingStars(*this); }

  // New stars for the clock time: 0 to 2 x trunc(rate x the time since the last stars), uniformly.
  void EmitStars(float time);
  // Stars into layers 0 (stars) and 2 (their glows), trail sprites into 1 and 3.
  void WriteQuads(DS_ParticlesObj* object);

  UINTSclaleTo<float> starSpeed{8.0f};
  PerSecondCounterRnd starRate;
  MediaDirection direction;
  MediaParamT<unsigned int> starSize{0};
  UINTSclaleTo<float> glowFactor{0.04f, 1.0f};
  TimeParam showTime;
  TimeParam fadeInTime;
  TimeParam fadeOutTime;
};

class DS_BrownAnimation final : public DS_ParticleRctRgnGenerator {
 public:
  DS_BrownAnimation();
  // The copy's wandering sprites point to the copy's own motion settings.
  DS_BrownAnimation(const DS_BrownAnimation& other);
  DS_BrownAnimation& operator=(const DS_BrownAnimation&) = delete;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;
  DS_ParticleGenerator* Clone() const override { return new DS_BrownAnimation(*this); }

  // The settings the wandering sprites read: the region and the cached speed scale, interval and turning time.
  void RefreshMotion();
  // Removes copies from the end, or adds copies at random places in the region, up to the count (at most a
  // layer's worth).
  void AdjustCount();

  MediaParamT<unsigned int> count{0};
  UINTSclaleTo<float> size{0.01f};
  UINTSclaleTo<float> speedScale{0.04f};
  MediaSpeedParam frameSpeed;
  UINTSclaleTo<float> changeInterval{0.08f, 0.25f};
  UINTSclaleTo<float> turningTime{0.02f, 0.02f};
  BrownianSettings motion;
};
