// A flight through a particle field: particles born in a rectangle travel in depth and are drawn enlarged
// about a centre point by the reciprocal of their depth, so they stream out of the centre and grow as
// they come near. The whole field turns about the centre at a steady rate.
#pragma once

#include <cstdint>

#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"

class SVI_ThroughSpaceCtrl : public SVI_ParticleSystemCtrl {
 public:
  SVI_ThroughSpaceCtrl();
  SVI_ThroughSpaceCtrl(const SVI_ThroughSpaceCtrl& other);
  ~SVI_ThroughSpaceCtrl() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // One layer; an unplaced field fills the design canvas, centred on it.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  // Particle speed and turn clocks, engine clocks, two updates of every particle, the births, the turn of
  // the layer and the particles' quads.
  void Advance(float t) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // The births of dt scaled by the presence, at the front of the list (coming in) or its back (going out);
  // they are advanced over the step here, so none is handed back.
  std::size_t EmitParticles(float dt) override;

  // One quad per living particle into layer 0, drawn in perspective about the centre.
  void BuildDepthQuads();

  SVI_RectImitter area;
  SVI_EvenImitter counter;
  MediaSpeedParam rotationSpeed;
  MediaParamT<int> reverse{0};
  MediaParamT<D3DXVECTOR3> centre{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  std::uint8_t outward = 0;
  MediaSpeedParam particleSpeed;
  float angle = 0.0f;

 private:
  void SetUpParticle(const ParticleHolder& particle);
};

void RegisterThroughSpaceReader();
