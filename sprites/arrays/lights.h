// Swarms that light or fill a scene: slanted god rays, glints that swell as they brighten, drifting and
// turning fog patches, lightning bolts that flash and wait, and grass blades swaying on the view's bottom.
#pragma once

#include "sprites/arrays/settings.h"

class DS_GodRayConstructor : public DS_ParticleSystemCtrl {
 public:
  DS_GodRayConstructor() = default;
  DS_GodRayConstructor(const DS_GodRayConstructor& other) = default;
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void InitParticle(SpriteRecord& s) override;
  void UpdateParticle(SpriteRecord& s) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_GodRayConstructor(*this); }

  MediaParamT<unsigned int> rayAngle{80u};
};

class DS_SparkleConstructor : public DS_ParticleSystemCtrl {
 public:
  DS_SparkleConstructor() = default;
  DS_SparkleConstructor(const DS_SparkleConstructor& other) = default;
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void InitParticle(SpriteRecord& s) override;
  void UpdateParticle(SpriteRecord& s) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_SparkleConstructor(*this); }
};

class DS_FogConstructor : public DS_ParticleSystemCtrl {
 public:
  DS_FogConstructor();
  DS_FogConstructor(const DS_FogConstructor& other) = default;
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void InitParticle(SpriteRecord& s) override;
  void UpdateParticle(SpriteRecord& s) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_FogConstructor(*this); }

  float driftX = 40.0f;
  float driftY = 40.0f;
};

class DS_LightingConstructor : public DS_ParticleSystemCtrl {
 public:
  DS_LightingConstructor();
  DS_LightingConstructor(const DS_LightingConstructor& other) = default;
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void InitParticle(SpriteRecord& s) override;
  void UpdateParticle(SpriteRecord& s) override;
  // The presence never dims a bolt.
  std::uint32_t FadeColour(std::uint32_t argb) override { return argb; }
  DS_ParticleSystemCtrl* Clone() const override { return new DS_LightingConstructor(*this); }

  MediaParamT<unsigned int> minPause{100u};
  MediaParamT<unsigned int> maxPause{500u};

 private:
  void PlaceBolt(SpriteRecord& s);
};

class DS_GrassConstructor : public DS_ParticleSystemCtrl {
 public:
  DS_GrassConstructor() = default;
  DS_GrassConstructor(const DS_GrassConstructor& other) = default;
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void InitParticle(SpriteRecord& s) override;
  void UpdateParticle(SpriteRecord& s) override;
  std::uint32_t FadeColour(std::uint32_t argb) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_GrassConstructor(*this); }

  float sway = 3.0f;
};

// The pulse rule of rays and sparkles: the opacity moves by its rate; below fadeMin the sprite starts anew
// and rises again from fadeMin, above fadeMax it turns.
void PulseOpacity(DS_BaseSpriteProp& owner, SpriteRecord& s);

void RegisterLightReaders();
