// Particles on a drawn spline path: a stream running along it in a band that can wave and narrow at both
// ends, and a pen that drops evenly spaced particles along it while the object is shown, which then drift
// away from the trace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/curve_samples.h"
#include "geometry/paths.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"

// Particles born at the path's first control point run along it at the path speed and die past its end.
class SVI_ParticlePath : public SVI_ParticleSystemCtrl {
 public:
  SVI_ParticlePath();
  SVI_ParticlePath(const SVI_ParticlePath& other);
  ~SVI_ParticlePath() override;

  // The "SVI_ParticlePath" block, then the description's block.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The base binding, one quad layer, the path's samples rebuilt.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // The counter's births of dt x presence at the first control point.
  std::size_t EmitParticles(float dt) override;
  // The time a particle needs for the whole path; 0 (no pre-run) when the path speed is 0.
  float PrewarmTime() override;
  // The sideways wave, the width ramps and the path tracker, attached without running.
  void InitParticle(const ParticleHolder& particle);

  SplinePath path;
  SVI_EvenImitter counter;
  MediaSpeedParam pathSpeed;                             // canvas units a second along the path
  UINTSclaleTo<float> speedVariation{-0.01f, 1.0f, 0u};  // q = 1 - value / 100
  MediaParamT<unsigned int> width{0u};                   // the band across the path
  MediaParamT<int> waveMode{0};                          // 0 harmonic, else noise
  UINTSclaleTo<float> waveFrequency{0.0004f, 0.0f, 0u};
  UINTSclaleTo<float> startWidth{0.01f, 0.0f, 0u};
  UINTSclaleTo<float> endWidth{0.01f, 0.0f, 0u};
  UINTSclaleTo<float> startRamp{0.01f, 0.0f, 0u};  // share of the path length
  UINTSclaleTo<float> endRamp{0.01f, 0.0f, 0u};
};

// A cursor runs the path once per shown period and drops `count` evenly spaced particles behind it.
class SVI_ParticleTrace : public SVI_ParticleSystemCtrl {
 public:
  SVI_ParticleTrace();
  // Shares the cursor and copies the pending distance.
  SVI_ParticleTrace(const SVI_ParticleTrace& other);
  ~SVI_ParticleTrace() override;

  // The "SVI_ParticleTrace" block, then the description's block; no cursor until bound.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The base binding, one quad layer, the path's samples rebuilt and a new cursor at the path's start.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // Drops the particles the cursor passes during dt; outside the shown state it rewinds the cursor.
  std::size_t EmitParticles(float dt) override;
  float PrewarmTime() override { return 0.0f; }
  // A particle on the circle of radius `scatter` about `at`, leaving the trace across the tangent.
  void InitParticle(const D3DXVECTOR3& at, const D3DXVECTOR3& tangent);
  // The cursor back at the path's start, nothing pending.
  void Rewind();

  SplinePath path;
  MediaParamT<unsigned int> count{0u};    // particles along the whole path
  TimeParam lifetime;                     // seconds
  MediaParamT<unsigned int> scatter{0u};  // distance from the trace
  UINTSclaleTo<float> driftSpeed{1.0f, 0.0f, 0u};
  float pending = 0.0f;  // cursor travel since the last drop
  DS_SafePtr<CurveCursor> cursor;

 private:
  // Advances the cursor by `step` and drops a particle there; false once the cursor has left the path.
  bool DropAfter(float step);
};

// Registers the readers of "SVI_ParticlePath" and "SVI_ParticleTrace", and with them those of the
// wanderers ("SVI_BrownAnimation", "SVI_Firefly").
void RegisterPathAndWandererReaders();
