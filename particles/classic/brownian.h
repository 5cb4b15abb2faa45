// Wandering particles: a fixed number that never die and drift about a rectangle, turning now and then
// towards a new random velocity and steered back towards its middle when they leave it. Fireflies are such
// wanderers shedding short-lived trail particles of a second engine around themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"

// The wandering of one particle. The parameters belong to the description, which outlives its particles.
class IPR_Brownian : public InnerParticleRoutine {
 public:
  // A random velocity of 75 to 100 in the plane and the time to its first change.
  IPR_Brownian(const MediaQuad* area, const UINTSclaleTo<float>* motionScale, const UINTSclaleTo<float>* changeRate,
               const UINTSclaleTo<float>* steeringTime);
  // Steers back into the area or towards a new random velocity, then moves; never ends the particle.
  bool Step(float dt, RoutineParticle& particle) override;

  const MediaQuad* area;
  const UINTSclaleTo<float>* motionScale;
  const UINTSclaleTo<float>* changeRate;
  const UINTSclaleTo<float>* steeringTime;
  D3DXVECTOR3 velocity;
  D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
  float steeringLeft = 0.0f;  // seconds of acceleration still to apply
  float changeLeft = 0.0f;    // seconds to the next random change
  std::uint8_t inside = 1;    // inside the area at the last step

 private:
  float NextChange() const;
};

class SVI_BrownAnimation : public SVI_ParticleSystemCtrl {
 public:
  SVI_BrownAnimation();
  SVI_BrownAnimation(const SVI_BrownAnimation& other);
  ~SVI_BrownAnimation() override;

  // The "SVI_BrownAnimation" block, then the description's level.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The pre-run, then the count restored: a time line that is not continuous clears the particles, and
  // wanderers are never born again.
  void Reset() override;
  // The base binding, one quad layer, the canvas as the area when unplaced, the particle count.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  // Own clock, the wanderers' step, plain quads into layer 0.
  void Advance(float t) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // Wanderers are never born: the count is kept by SetParticleCount.
  std::size_t EmitParticles(float) override { return 0; }
  // Removes the newest particles above the count, or places the missing ones in the area.
  void SetParticleCount();

  MediaParamT<unsigned int> count{0u};
  UINTSclaleTo<float> motionScale{0.04f, 0.0f, 0u};
  UINTSclaleTo<float> changeRate{0.02f, 0.1f, 0u};    // changes a second
  UINTSclaleTo<float> steeringTime{0.02f, 0.02f, 0u};  // seconds
  SVI_RectImitter area;
  // The object's own clock, always at rate 1; not stored.
  MediaSpeedParam localSpeed;

 protected:
  // Engine clocks, own clock, the wanderers stepped; answers the step.
  float StepWanderers(float t);
  // Binds the area to the canvas when the object was never placed.
  void PlaceDefaultArea();
};

// The trail emitter of the fireflies: a disc about each firefly and an engine of its own.
class SVI_ParticleTracer {
 public:
  SVI_ParticleTracer();
  SVI_ParticleTracer(const SVI_ParticleTracer& other);
  virtual ~SVI_ParticleTracer();

  // The tracer block of its stored version (the version read first).
  void Read(DS_IOF_Archive& ar);
  // New trail particles about each firefly, then every trail particle stepped by dt.
  void Step(RoutineParticleList& fireflies, float dt, float size);
  // Life, motion and engine set-up of a trail particle born about centre c.
  virtual void InitParticle(const ParticleHolder& particle, const D3DXVECTOR3& centre, float size);

  SVI_CircleImitter emitter;
  SVI_EvenImitter counter;
  ClassicParticleEngine engine;
  UINTSclaleTo<float> lifetime{0.01f, 0.0f, 0u};       // seconds
  UINTSclaleTo<float> diameterShare{0.01f, 0.0f, 0u};  // of the firefly's size
  UINTSclaleTo<float> spread{0.02f, -1.0f, 0u};        // -1 gather in, 0 stay, 1 spread out
  RoutineParticleList particles;
};

class SVI_Firefly : public SVI_BrownAnimation {
 public:
  SVI_Firefly();
  SVI_Firefly(const SVI_Firefly& other);
  ~SVI_Firefly() override;

  // The tracer block, then the "SVI_BrownAnimation" level; blocks below version 2 move the trail's image,
  // colours and effect from the firefly engine to the tracer's.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The base binding, the tracer engine's textures and effects, two layers (trail, fireflies).
  void BindMech(SVI_ParticleSystemMech* mech) override;
  // The fireflies into layer 1, the trail step, the trail into layer 0.
  void Advance(float t) override;
  // The trail, then the fireflies, each with its glow pass.
  void Render(DS_2D_Light* renderer, std::int32_t* pendingPrePass) override;
  std::uint32_t PrePassCount() const override;
  SVI_ParticleSystemCtrl* Clone() const override;

  SVI_ParticleTracer tracer;

 private:
  void MoveTrailLook();
};

// Registers the readers of "SVI_BrownAnimation" and "SVI_Firefly".
void RegisterBrownianReaders();
