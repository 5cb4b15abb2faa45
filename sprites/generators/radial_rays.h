// A fan of textured rays about the origin: evenly spread, or with lengths and gaps drawn from a stored seed so
// the pattern holds from frame to frame; it turns forward, backward or swings, grows or fades with the
// presence, and is drawn through the mask pass in the generator's blend mode.
#pragma once

#include "sprites/generators/static_generator.h"

class DS_RadialRays final : public DS_StaticGenerator {
 public:
  enum RotationMode { kForward = 0, kBackward = 1, kSwing = 2 };

  DS_RadialRays();
  DS_RadialRays(const DS_RadialRays& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;
  DS_ParticleGenerator* Clone() const override { return new DS_RadialRays(*this); }

  // Writes the rays into layer 0. A random fan seeds the process-wide sequence with its seed and then with a
  // value drawn before, so the sequence goes on from there.
  void BuildRays(DS_ParticlesObj* object);
  // The fan's current turn (radians).
  float Angle() const;

  MediaParamT<unsigned int> rayLength{0};
  MediaParamT<unsigned int> rayWidth{0};
  MediaParamT<unsigned int> rayCount{0};
  MediaParamT<int> imageIndex{0};
  MediaParamT<int> random{0};
  MediaParamT<unsigned int> seed{0};
  UINTSclaleTo<float> shortestRay{-0.01f, 1.0f};
  MediaSpeedParam rotationSpeed;
  MediaParamT<int> rotationMode{0};
  UINTSclaleTo<float> presenceFloor{-0.01f, 1.0f};
  UINTSclaleTo<float> swingAmplitude{0.02f};
  D3DXMATRIX rotation;
};
