// The air brushes: sprites at stroke points an author painted, animated in place and drawn through the mask
// passes: sparkling highlights (DS_Bling), custom sprites playing their frames (DS_CustomAirBrush), twinkling
// stars (DS_TwinklingStars) and a waving band of light (DS_Aurora).
#pragma once

#include "sprites/generators/tex_generator.h"

class DS_AirBrush : public DS_TexParticleGenerator {
 public:
  DS_AirBrush() = default;
  DS_AirBrush(const DS_AirBrush& other) = default;

  // The "DS_AirBrush" block after its class name and version, then the base blocks.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  // The stroke is still.
  void Update(float, DS_ParticlesObj*) override {}
  void AcquireResources(DS_ParticlesObj* object) override;
  // The editor's painting entry point (the player never calls it): a point with default attributes.
  virtual void AddStrokePoint(const D3DXVECTOR3& at, float f1, float f2, float f3, float f4);

  // One quad per stroke point into layer 0, brush size wide and brush size x aspect high, faded by presence.
  void RebuildStrokeQuads();

  MediaParamT<unsigned int> brushSize{0};
  float aspect = 1.0f;
  SpriteParticleList stroke;
};

class DS_Bling final : public DS_AirBrush {
 public:
  DS_Bling();
  DS_Bling(const DS_Bling& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;
  void AddStrokePoint(const D3DXVECTOR3& at, float f1, float f2, float f3, float f4) override;
  DS_ParticleGenerator* Clone() const override { return new DS_Bling(*this); }

  // Gives a point its sparkle: growing over the rise time, shrinking over the fall time, then ending. Returns
  // the sparkle's period. A rise or fall of 0 skips that phase.
  float AddSparkleProcesses(SpriteParticle& p) const;
  // Starts a point's sparkle again, re-arming the processes it has in place.
  void RestartSparkle(SpriteParticle& p) const;

  MediaSpeedParam sparkleSpeed;
  TimeParam riseTime;
  TimeParam fallTime;
  MediaSpeedParam rotationSpeed;
  UINTSclaleTo<float> minimumSize{0.01f};
};

class DS_CustomAirBrush final : public DS_AirBrush {
 public:
  DS_CustomAirBrush();
  DS_CustomAirBrush(const DS_CustomAirBrush& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;
  DS_ParticleGenerator* Clone() const override { return new DS_CustomAirBrush(*this); }

  DS_ImageFileLink spriteImage;
  MediaSpeedParam frameSpeed;
  TextureFrames sprite;
};

class DS_TwinklingStars final : public DS_AirBrush {
 public:
  DS_TwinklingStars();
  DS_TwinklingStars(const DS_TwinklingStars& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;
  void AddStrokePoint(const D3DXVECTOR3& at, float f1, float f2, float f3, float f4) override;
  DS_ParticleGenerator* Clone() const override { return new DS_TwinklingStars(*this); }

  MediaSpeedParam twinkleSpeed;
};

class DS_Aurora final : public DS_AirBrush {
 public:
  // One travelling sine wave: its clock, amplitude and wavelength (at least 1).
  struct Wave {
    MediaSpeedParam speed;
    UINTSclaleTo<float> amplitude{0.01f};
    UINTSclaleTo<float> wavelength{1.0f, 1.0f};
  };

  DS_Aurora();
  DS_Aurora(const DS_Aurora& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;
  void AddStrokePoint(const D3DXVECTOR3& at, float f1, float f2, float f3, float f4) override;
  DS_ParticleGenerator* Clone() const override { return new DS_Aurora(*this); }

  MediaParamT<unsigned int> bandHeight{0};
  Wave height, brightness, sway;  // waves 1 to 3
  MediaParamT<unsigned int> swayDirection{0};
};
