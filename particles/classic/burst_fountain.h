// Bursts and fountains: particles thrown out of one point into a sector, flying straight at one speed and
// ending once they have covered the range. A burst throws its count each time its object is shown, a
// fountain throws continuously at a rate.
#pragma once

#include <cstdint>

#include "object_model/params/geometric_params.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"

class SVI_BurstPtclSys : public SVI_ParticleSystemCtrl {
 public:
  SVI_BurstPtclSys();
  SVI_BurstPtclSys(const SVI_BurstPtclSys& other);
  ~SVI_BurstPtclSys() override;

  // The "SVI_BurstPtclSys" block after its class name and version, then the description's level.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Clears the particles and the thrown count: a burst does not pre-run.
  void Reset() override;
  // Along and across oscillations on, the base binding, one quad layer, a default position when unplaced.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // Throws what the presence asks for beyond what was thrown since the object was last hidden.
  std::size_t EmitParticles(float dt) override;
  // The set-up of one new particle: life range / speed, straight motion, direction from the sector.
  virtual void InitParticle(ParticleHolder particle);

  // The emitter's n particles, each set up and appended to the system's list; answers how many. Births
  // that would take the system past one layer's quads are dropped.
  std::size_t SpawnParticles(int n);

  SVI_PointImitter emitter;
  MediaParamT<unsigned int> count{0u};
  UINTSclaleTo<float> particleSpeed{4.0f, 0.0f, 0u};
  MediaParamT<unsigned int> range{0u};
  MediaParamT<int> spreadInDepth{0};
  MediaSector sector;
  MediaParamT<int> focusMode{0};
  MediaParamT<unsigned int> radius{0u};
  std::int32_t emittedCount = 0;

 protected:
  // Fields 1 to 7 of the block, shared with the fountain's version 1.
  void ReadThrow(DS_IOF_Archive& ar, bool withCount);
  // Fields 8 and 9 of the older blocks: gravity and its direction, motion switched on.
  void ReadGravity(DS_IOF_Archive& ar);
  // The envelopes older files implied.
  void SetLegacyEnvelopes();
  // The class name and version of the description's level, then its block.
  bool ReadBaseLevel(DS_IOF_Archive& ar);
};

class SVI_FontainPtclSys : public SVI_BurstPtclSys {
 public:
  SVI_FontainPtclSys();
  SVI_FontainPtclSys(const SVI_FontainPtclSys& other);
  ~SVI_FontainPtclSys() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The description's pre-run (5 s with a continuous time line).
  void Reset() override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // The counter's share of presence x dt.
  std::size_t EmitParticles(float dt) override;

  SVI_EvenImitter counter;
};

// Registers the readers of "SVI_BurstPtclSys" and "SVI_FontainPtclSys".
void RegisterBurstFountainReaders();
