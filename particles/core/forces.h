// Transforms the particle geometries attach for forces, oscillation and wandering: gravity and drag, harmonic
// and smooth-noise oscillation of one float parameter, Brownian wandering inside a rectangle, orbiting a
// centre and moving radially.
#pragma once

#include <cstdint>

#include "object_model/params/safe_ptr.h"
#include "object_model/params/scaled_params.h"
#include "platform/base/slot_pool.h"
#include "particles/core/transforms.h"

class SVI_PSGeometry_Swarm;

// The force group of the point, sector and rectangle emitters.
struct ForceParams {
  ForceParams();
  // i32 version; from version 2 the drag mode (direct), older versions set drag mode 3; gravity mode
  // (direct); u32 gravity (set); u32 drag (set).
  void Read(DS_IOF_Archive& ar);

  MediaParamT<int> gravityMode{0};
  UINTSclaleTo<float> gravity{5.0f, 0.0f, 0};
  MediaParamT<int> dragMode{0};
  UINTSclaleTo<float> drag{-0.01f, 0.0f, 50};
};

class PtclTr_StandardForces final : public SVI_PtclTransform {
 public:
  PtclTr_StandardForces(const ForceParams* forces, const ScaledFloatPair* size) : forces(forces), size(size) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const ForceParams* forces;
  const ScaledFloatPair* size;
};

// The oscillation block is an IntScaledParams: mode (0 none, 1 harmonic, 2 noise), speed, depth.
class PtclTr_Harmonic final : public PtclTr_FloatPrm {
 public:
  PtclTr_Harmonic(int index, const IntScaledParams* block, float base, float phase = 0.0f)
      : PtclTr_FloatPrm(index), block(block), base(base), phase(phase) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const IntScaledParams* block;
  float base;  // 1: multiplies the parameter; 0: adds to it
  float phase;
};

struct PerlinSettings {
  double persistence = 0.5;
  double frequency = 1.0;
  double amplitude = 2.0;
  std::int32_t octaves = 1;
  std::int32_t seed = 0;
  // Every oscillating particle holds four: born and dropped with particles.
  SCENE_POOLED_ALLOCATION(PerlinSettings)
};

class PtclTr_Perlin final : public PtclTr_FloatPrm {
 public:
  // Noise settings in a cell of their own, seeded with s x s + 2 for s = rand() mod 32767.
  PtclTr_Perlin(int index, const IntScaledParams* block, float base);
  bool Apply(float dt, ParticleRecord& p) override;
  const IntScaledParams* block;
  float base;
  float phase = 0.0f;
  DS_SafePtr<PerlinSettings> noise;
};

// Harmonic or noise oscillation as the block's mode chooses every frame. The block comes first: most
// oscillators are off, and the frame step then reads only the object's first bytes.
class PtclTr_Oscilator final : public SVI_PtclTransform {
 public:
  PtclTr_Oscilator(int index, const IntScaledParams* block, float base, float phase)
      : block(block), harmonic(index, block, base, phase), perlin(index, block, base) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const IntScaledParams* block;
  PtclTr_Harmonic harmonic;
  PtclTr_Perlin perlin;
};

// Wandering inside the swarm's rectangle about its spawn offset.
class PtclTr_Brownian final : public SVI_PtclTransform {
 public:
  PtclTr_Brownian(const SVI_PSGeometry_Swarm* swarm, const D3DXVECTOR3& velocity, float timer)
      : swarm(swarm), velocity(velocity), timer(timer) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const SVI_PSGeometry_Swarm* swarm;
  D3DXVECTOR3 velocity;
  D3DXVECTOR3 steering{0.0f, 0.0f, 0.0f};
  float steeringLeft = 0.0f;
  float timer;
  std::uint8_t inside = 1;
};

class PtclTr_Circular final : public SVI_PtclTransform {
 public:
  PtclTr_Circular(float r, float sign, const D3DXVECTOR3& centre, const ScaledFloatPair* speed,
                  const MediaParamT<int>* turningMode)
      : r(r), sign(sign), centre(centre), speed(speed), turningMode(turningMode) {}
  bool Apply(float dt, ParticleRecord& p) override;
  float r;
  float sign;
  D3DXVECTOR3 centre;
  const ScaledFloatPair* speed;  // degrees per second
  const MediaParamT<int>* turningMode;
};

class PtclTr_Radial final : public SVI_PtclTransform {
 public:
  PtclTr_Radial(float r, const D3DXVECTOR3& centre, const ScaledFloatPair* speed, const MediaParamT<int>* direction)
      : r(r), centre(centre), speed(speed), direction(direction) {}
  bool Apply(float dt, ParticleRecord& p) override;
  float r;
  D3DXVECTOR3 centre;
  const ScaledFloatPair* speed;
  const MediaParamT<int>* direction;  // 0 outward, 1 inward
};
