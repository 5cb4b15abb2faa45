// Generators that draw one textured quad placed by four corners, written once into a single layer: a plant
// swaying in the wind through its effect, and a picture whose frames play forwards or backwards.
#pragma once

#include "sprites/generators/static_generator.h"

class DS_SingleRectGN : public DS_StaticGenerator {
 public:
  DS_SingleRectGN() = default;
  DS_SingleRectGN(const DS_SingleRectGN& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void AcquireResources(DS_ParticlesObj* object) override;
  // The quad from the corners (1 top-left, 2 bottom-left, 3 top-right, 4 bottom-right), mirrored as the
  // switches say, in colour 1.
  void WriteRectQuad();

  MediaQuad rectangle;
};

class DS_Plant final : public DS_SingleRectGN {
 public:
  DS_Plant();
  DS_Plant(const DS_Plant& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  DS_ParticleGenerator* Clone() const override { return new DS_Plant(*this); }

  MediaSpeedParam windSpeed;
  UINTSclaleTo<float> frequency{0.1f};
  UINTSclaleTo<float> wMagnitude{0.002f};
  UINTSclaleTo<float> bMagnitude{0.002f};
};

class DS_StaticAnimation final : public DS_SingleRectGN {
 public:
  // The effect a static animation draws with unless its block names another.
  static constexpr std::int64_t kDefaultEffectId = 116;

  DS_StaticAnimation();
  DS_StaticAnimation(const DS_StaticAnimation& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  DS_ParticleGenerator* Clone() const override { return new DS_StaticAnimation(*this); }

  MediaSpeedParam frameSpeed;
  MediaParamT<int> reverse{0};
};

// One frame backwards (from the first to the last) once the current frame has shown its time; the next frame
// starts at t.
void StepRestartBackwards(FrameSequence& frames, float t);
