// A picture walking back and forth along the control points of a path, upright, turned along its travel or
// mirrored as it turns, playing the frames of its image.
#pragma once

#include "geometry/geometry.h"
#include "sprites/generators/tex_generator.h"

class DS_PathGenerator : public DS_TexParticleGenerator {
 public:
  DS_PathGenerator() = default;
  DS_PathGenerator(const DS_PathGenerator& other) = default;

  // The control points, then the next class name and version and the textured block.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  SmartPath<DX_SmartPnt> path;
};

class DS_PathAnimtion final : public DS_PathGenerator {
 public:
  enum Orientation { kUpright = 0, kAlongTravel = 1, kMirrorLeft = 2, kMirrorDown = 3 };

  DS_PathAnimtion();
  DS_PathAnimtion(const DS_PathAnimtion& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;
  DS_ParticleGenerator* Clone() const override { return new DS_PathAnimtion(*this); }

  // Walks the travel step d along the control points, back and forth; a path of one point, or of points that
  // all coincide, keeps the picture where it is.
  void StepAlongPath(float d);

  MediaSpeedParam travelSpeed;
  MediaSpeedParam frameSpeed;
  UINTSclaleTo<float> size{0.01f};
  MediaParamT<int> orientation{0};
  MediaParamT<int> pathMirrorV{0};
  MediaParamT<int> pathMirrorH{0};

  // The walker (runtime only).
  D3DXVECTOR3 previous{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 current{0.0f, 0.0f, 0.0f};
  // The last direction of travel, kept while the picture stands still.
  D3DXVECTOR3 heading{1.0f, 0.0f, 0.0f};
};
