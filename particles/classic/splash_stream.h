// Splashes, sprays and streams: particles start over an area or in a sector about a point and fly off in a
// sector of directions. A splash throws its count each time its object is shown, a spray throws at a rate,
// a stream flows at a rate from one edge of a quadrilateral towards the opposite edge.
#pragma once

#include <cstdint>

#include "object_model/params/geometric_params.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"

class SVI_SplashPtclSys : public SVI_ParticleSystemCtrl {
 public:
  SVI_SplashPtclSys();
  SVI_SplashPtclSys(const SVI_SplashPtclSys& other);
  ~SVI_SplashPtclSys() override;

  // The "SVI_SplashPtclSys" block after its class name and version, then the description's level.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Clears the particles and the thrown count.
  void Reset() override;
  // Along and across oscillations on, the base binding, one quad layer, the whole canvas when unplaced.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // Throws what the presence asks for beyond what was thrown since the object was last hidden.
  std::size_t EmitParticles(float dt) override;

  // n particles from the spot or the area, each set up and appended to the list; answers how many.
  std::size_t SpawnParticles(int n);

  SVI_RectImitter area;
  SVI_SectorImitter spot;
  MediaParamT<int> useSpot{0};
  MediaParamT<unsigned int> count{0u};
  TimeParam life;
  MediaSector heading;
  UINTSclaleTo<float> particleSpeed{1.0f, 0.0f, 0u};
  std::int32_t emittedCount = 0;

 protected:
  // The old fields after the area or the count: size jitter, an unused word, the three times and the
  // flag that picks the envelope they shape; the heading opens to every direction and the speed goes to 0.
  void ReadLegacyTiming(DS_IOF_Archive& ar);

 private:
  // Life, straight motion, a heading within direction +- spread at the speed.
  void SetUpParticle(const ParticleHolder& particle);
};

class SVI_SprayPtclSys : public SVI_SplashPtclSys {
 public:
  SVI_SprayPtclSys();
  SVI_SprayPtclSys(const SVI_SprayPtclSys& other);
  ~SVI_SprayPtclSys() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The description's pre-run.
  void Reset() override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // The counter's share of presence x dt.
  std::size_t EmitParticles(float dt) override;

  SVI_EvenImitter counter;
};

class DS_StreamPtclSys : public SVI_ParticleSystemCtrl {
 public:
  DS_StreamPtclSys();
  DS_StreamPtclSys(const DS_StreamPtclSys& other);
  ~DS_StreamPtclSys() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The base binding, one quad layer, a rectangle of 0.8 of the canvas when unplaced.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // Appends and advances its births itself, spread over the step; answers 0 so nothing is advanced again.
  std::size_t EmitParticles(float dt) override;

  SVI_EvenImitter counter;
  MediaQuad quad;
  TimeParam life;
  SVI_JitterParam streamSpeed;
  UINTSclaleTo<float> aimJitter{0.002f, 0.0f, 0u};
};

// Registers the readers of "SVI_SplashPtclSys", "SVI_SprayPtclSys" and "DS_StreamPtclSys".
void RegisterSplashStreamReaders();
