// The vortex: particles born at a centre fly out along a pattern of arms and turn about the centre at one
// angular speed, whatever their distance; the arm pattern itself may rotate.
#pragma once

#include <cstdint>

#include "object_model/params/geometric_params.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"

// Recomputes a vortex particle's velocity from its place: outward at the radial speed plus the turn about
// the centre. Reads the description's current values each step (the description outlives its particles).
class IPR_VortexVel : public InnerParticleRoutine {
 public:
  IPR_VortexVel(const MediaParamT<D3DXVECTOR3>* centre, const UINTSclaleTo<float>* radialSpeed,
                const UINTSclaleTo<float>* angularSpeed, const MediaParamT<int>* reverse)
      : centre(centre), radialSpeed(radialSpeed), angularSpeed(angularSpeed), reverse(reverse) {}
  bool Step(float dt, RoutineParticle& particle) override;

  const MediaParamT<D3DXVECTOR3>* centre;
  const UINTSclaleTo<float>* radialSpeed;
  const UINTSclaleTo<float>* angularSpeed;
  const MediaParamT<int>* reverse;
};

class SVI_VortexPtclSys : public SVI_ParticleSystemCtrl {
 public:
  SVI_VortexPtclSys();
  SVI_VortexPtclSys(const SVI_VortexPtclSys& other);
  ~SVI_VortexPtclSys() override;

  // The "SVI_VortexPtclSys" block, then the description's level.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The base binding, one quad layer, the canvas centre when unplaced.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // Turns the arm pattern by the step, then the counter's births at the centre, set up along an arm.
  std::size_t EmitParticles(float dt) override;

  SVI_PointImitter emitter;
  SVI_EvenImitter counter;
  UINTSclaleTo<float> radialSpeed{2.0f, 0.0f, 0u};
  UINTSclaleTo<float> angularSpeed{0.01f, 0.0f, 0u};
  MediaParamT<int> reverseTurn{0};
  MediaSector sector;
  MediaParamT<unsigned int> arms{0u};
  MediaSpeedParam patternSpeed;
  MediaParamT<int> patternSense{0};
  MediaParamT<unsigned int> range{0u};

 private:
  void SetUpParticle(const ParticleHolder& particle);
};

// Registers the reader of "SVI_VortexPtclSys".
void RegisterVortexReader();
