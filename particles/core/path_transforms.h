// Transforms that move a particle by a rule of their own: along a sampled path or a curve figure, through a
// flow or a noise field, on a spiral or a figure's (u, v) space, or on a ground plane seen in perspective.
// They read the blocks of their creators every frame through plain pointers; the blocks outlive the
// particles.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/curve_samples.h"
#include "particles/core/param_blocks.h"
#include "particles/core/transforms.h"

class SVI_PSGeomEmit_Stream;
class SVI_PSGeomEmit_Field;
class SVI_VGeom2D;
class SVI_VGeom2D_Curve;

// Walks the particle along path samples; false at the path's end.
class PtclTr_PathTracker final : public SVI_PtclTransform {
 public:
  PtclTr_PathTracker(const CurveSamples* samples, JitterRef speed, float r)
      : cursor(new CurveCursor(samples)), samples(samples), speed(speed), r(r) {}
  bool Apply(float dt, ParticleRecord& p) override;
  DS_SafePtr<CurveCursor> cursor;
  const CurveSamples* samples;
  JitterRef speed;
  float r;
};

// Velocity along the particle's direction, slowed or sped up with its distance from the stream's axis.
class PtclTr_PerspectiveFlow final : public SVI_PtclTransform {
 public:
  PtclTr_PerspectiveFlow(const SVI_PSGeomEmit_Stream* stream, float r) : stream(stream), r(r) {}
  bool Apply(float dt, ParticleRecord& p) override;
  // The speed factor at a position (1 without perspective, or where the axis gives no finite factor).
  float Factor(const D3DXVECTOR3& position) const;
  const SVI_PSGeomEmit_Stream* stream;
  float r;
};

// Places the particle on the field from its field coordinates (velocity x and y) and scales it with depth.
class PtclTr_PerspectiveField final : public SVI_PtclTransform {
 public:
  explicit PtclTr_PerspectiveField(const SVI_PSGeomEmit_Field* field) : field(field) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const SVI_PSGeomEmit_Field* field;
};

// Velocity from two noise fields that evolve with the process clock, plus a flow.
class PtclTr_VelocityField final : public SVI_PtclTransform {
 public:
  PtclTr_VelocityField(const VelocityFieldParams* block, float r) : block(block), r(r) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const VelocityFieldParams* block;
  float r;
};

// The track physics' timing: waits at the start and the end of every pass.
struct TrackTiming {
  float startDelay = 0.0f;
  float endHold = 0.0f;
  std::int32_t hideDuringDelay = 0;
  std::int32_t hideDuringHold = 0;
};

// The eased curve parameter for mode 1 (cosine), 2 (square), 3 (smoothstep), 4 (smootherstep).
float EaseCurveParameter(int mode, float f);

// Travels a curve figure, waiting at the start and end by the timing block.
class PtclTr_FollowCurve : public SVI_PtclTransform {
 public:
  PtclTr_FollowCurve(const SVI_VGeom2D_Curve* const* curve, const TrackParams* track, const TrackTiming* timing)
      : curve(curve), track(track), timing(timing), timer(timing->startDelay) {}
  bool Apply(float dt, ParticleRecord& p) override;
  // Steps the state and distance; the eased parameter f (the raw one goes to the life fraction).
  float Advance(float dt, ParticleRecord& p);
  // Position and tangent at arc length s of the followed curve, and the orientation of the track's mode.
  void PlaceAt(float s, ParticleRecord& p) const { PlaceOn(*curve, s, p); }
  // The same on another curve (none: nothing).
  void PlaceOn(const SVI_VGeom2D_Curve* figure, float s, ParticleRecord& p) const;

  const SVI_VGeom2D_Curve* const* curve;
  const TrackParams* track;
  const TrackTiming* timing;
  float distance = 0.0f;
  std::uint8_t reversed = 0;
  std::int32_t state = 0;  // 0 start delay, 1 end hold, 2 moving
  float timer;
};

// A follow-curve seen in perspective: with depth D the far end of the curve is drawn at 1 / (1 + D) of the
// size, and the particle slows as it recedes. The progress comes from following `curve` (a track physics gives
// it a 100-unit segment of its own, so a pass takes 100 / speed seconds); the particle is placed on
// `trackCurve` (none: on `curve` itself).
class PtclTr_PerspectivePath final : public PtclTr_FollowCurve {
 public:
  PtclTr_PerspectivePath(const SVI_VGeom2D_Curve* const* curve, const TrackParams* track, const TrackTiming* timing,
                         const TrackParams* perspective, const SVI_VGeom2D_Curve* const* trackCurve = nullptr)
      : PtclTr_FollowCurve(curve, track, timing), perspective(perspective), trackCurve(trackCurve) {}
  bool Apply(float dt, ParticleRecord& p) override;
  // Distance along the curve and scale at parameter f for a curve of length L.
  static void Project(float f, float length, float depth, float* distance, float* scale);
  const TrackParams* perspective;  // depth, fixed position and reverse flag
  const SVI_VGeom2D_Curve* const* trackCurve;
};


// (75 + 25 r1, 0, 0) turned about Z by -360 r2 degrees.
D3DXVECTOR3 RandomFlyVelocity();

// Wandering inside a figure, steered back when it leaves.
class PtclTr_RandomFly final : public SVI_PtclTransform {
 public:
  PtclTr_RandomFly(const SVI_VGeom2D* area, const SwarmParams* swarm) : area(area), swarm(swarm) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const SVI_VGeom2D* area;
  const SwarmParams* swarm;
  D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 steering{0.0f, 0.0f, 0.0f};
  float steeringLeft = 0.0f;
  float toChange = 0.0f;
  std::uint8_t inside = 0;
};


// Flows through a figure and re-enters on its upstream side.
class PtclTr_Flow final : public SVI_PtclTransform {
 public:
  PtclTr_Flow(const SVI_VGeom2D* area, const FlowParams* flow, float r, float phase)
      : area(area), flow(flow), r(r), phase(phase) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const SVI_VGeom2D* area;
  const FlowParams* flow;
  float r;
  float phase;
};


// Orbits a figure's centre while moving radially.
class PtclTr_Spiral final : public SVI_PtclTransform {
 public:
  PtclTr_Spiral(float r, float sign, const SpiralParams* spiral, const SVI_VGeom2D* centre, const D3DXVECTOR3* offset)
      : r(r), sign(sign), spiral(spiral), centre(centre), offset(offset) {}
  bool Apply(float dt, ParticleRecord& p) override;
  float r;
  float sign;
  const SpiralParams* spiral;
  const SVI_VGeom2D* centre;
  const D3DXVECTOR3* offset;
};


// Steps through a figure's (u, v) space once per update (the frame step is not used).
class PtclTr_Loop final : public SVI_PtclTransform {
 public:
  PtclTr_Loop(const SVI_VGeom2D* figure, float u, float v, const LoopMotionParams* loop, float r)
      : figure(figure), u(u), v(v), loop(loop), r(r) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const SVI_VGeom2D* figure;
  float u, v;
  const LoopMotionParams* loop;
  float r;
};
