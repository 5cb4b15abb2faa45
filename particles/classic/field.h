// The field: particles born only at a fixed set of slots, one living particle per slot, keeping a share of
// the slots occupied. Each leaves its slot in a random direction of a sector at one speed and lives a fixed
// time; births make up for deaths.
#pragma once

#include <cstdint>

#include "object_model/params/geometric_params.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"

class SVI_FieldPtclSys : public SVI_ParticleSystemCtrl {
 public:
  SVI_FieldPtclSys();
  // Every field, both slot vectors and the free-slot list included.
  SVI_FieldPtclSys(const SVI_FieldPtclSys& other);
  ~SVI_FieldPtclSys() override;

  // The "SVI_FieldPtclSys" block, then the description's level; every slot read is free.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // With the continuous time line the share of slots is filled at once with particles of random ages;
  // otherwise the particles are cleared.
  void Reset() override;
  // The base binding and one quad layer.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // As many births as bring the living particles back to the share; dt plays no part in the count.
  std::size_t EmitParticles(float dt) override;

  // The particles the fill share asks for: slots x fill percent / 100, truncated.
  std::size_t TargetCount() const;

  TimeParam lifetime;
  UINTSclaleTo<float> fill{0.01f, 0.0f, 0u};
  SVI_PosArrImitter slots;
  MediaSector direction;
  UINTSclaleTo<float> speed{1.0f, 0.0f, 0u};

 private:
  // Up to n particles at random free slots, each set up with the age `ageOf` gives, appended to the list.
  template <class AgeOf>
  std::size_t BirthAtSlots(std::size_t n, AgeOf ageOf);
  void SetUpParticle(const ParticleHolder& particle, float age);
};

// Registers the reader of "SVI_FieldPtclSys".
void RegisterFieldReader();
