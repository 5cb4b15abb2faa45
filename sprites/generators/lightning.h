// The lightning bolt between two points: a jagged polyline of random midpoint displacement with its corners
// cut, tapered toward its tip, with up to three levels of smaller bolts branching off; built each time the
// object comes into view (the same shape every time unless asked otherwise), flickering while shown, lighting
// up from its start while fading in, composed over the scene with a glow.
#pragma once

#include <list>
#include <vector>

#include "sprites/generators/tex_generator.h"

// A point of a bolt's polyline: its relative width, its place along the bolt (the polyline's start value
// falling to 0 at its tip) and the branch forking here (empty when none).
struct BoltPoint {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  float width = 1.0f;
  float t = 0.0f;
  std::list<BoltPoint> branch;
};
using BoltLine = std::list<BoltPoint>;

// Where a branch forks (a point index, -1 until drawn) and the branches it carries.
struct BranchPlan {
  int index = -1;
  std::vector<BranchPlan> branches;
};

class DS_StringGenerator : public DS_TexParticleGenerator {
 public:
  DS_StringGenerator() = default;
  DS_StringGenerator(const DS_StringGenerator& other) = default;

  // The start and end points, then the next class name and version and the textured block.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<D3DXVECTOR3> start{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  MediaParamT<D3DXVECTOR3> end{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};

class DS_LightningGN final : public DS_StringGenerator {
 public:
  // Subdivision passes of the main bolt at most (2^12 + 1 points before the corners are cut).
  static constexpr unsigned int kMaxIterations = 12;

  DS_LightningGN();
  DS_LightningGN(const DS_LightningGN& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Reset() override { lastTime = 0.0f; }
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;
  DS_ParticleGenerator* Clone() const override { return new DS_LightningGN(*this); }

  // A new bolt: seeded with the stored seed unless the shape is random, branches planned, then built.
  void Regenerate();
  // The polyline from a to b with n subdivision passes, start width w and start place s, and its branches
  // after `plan`. A polyline of no length is left empty; a branch that would not fit the layers is left out.
  void BuildPolyline(const D3DXVECTOR3& a, const D3DXVECTOR3& b, BoltLine& out, int n, float w,
                     const std::vector<BranchPlan>& plan, float s);
  // The brightness of a point at place t in the time line's state.
  float PointIntensity(float t) const;
  // Writes a polyline and its branches into the layers: caps and core strips into 0, glow strips into 1, glow
  // squares at the ends into 2.
  void FillPolyline(const BoltLine& line, DS_ParticlesObj* object, unsigned int& c0, unsigned int& c1,
                    unsigned int& c2, float v);

  MediaParamT<unsigned int> coreWidth{0};
  MediaParamT<unsigned int> iterations{0};
  UINTSclaleTo<float> jaggedness{0.004f};
  MediaParamT<unsigned int> seed{0};
  UINTSclaleTo<float> branchLength{0.01f};
  UINTSclaleTo<float> branchAngle{0.015707964f};
  UINTSclaleTo<float> taper{-0.01f, 1.0f};
  MediaParamT<unsigned int> branches1{0};
  MediaParamT<unsigned int> branches2{0};
  MediaParamT<unsigned int> branches3{0};
  UINTSclaleTo<float> flicker{0.01f};
  MediaParamT<unsigned int> glowWidth{0};
  MediaParamT<int> randomShape{0};

  // Runtime.
  BoltLine bolt;
  float lastTime = 0.0f;
  bool built = false;
  // Quads of layer 0 the bolt built so far takes (segments and two caps a polyline).
  std::size_t reserved = 0;
  // The intensity of the frame's time line, read once a frame.
  float flickerNoise = 0.0f;
};
