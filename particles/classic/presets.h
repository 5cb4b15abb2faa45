// Ready-made looks built on the continuous systems: fire, smoke, fog, water jet, light beams, bokeh lights
// and shimmer. Each keeps its base's behaviour and stored block; the look comes from the stored values.
// A preset adds a few stored values of its own and, at most, one small change of behaviour.
#pragma once

#include <cstdint>

#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/burst_fountain.h"
#include "particles/classic/splash_stream.h"

// Flames speed up along the axis they are thrown along.
class DS_PtclFire : public SVI_FontainPtclSys {
 public:
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;
  // The fountain's set-up, then an acceleration of the engine's gravity along the throw axis.
  void InitParticle(ParticleHolder particle) override;

  std::int32_t style = 0;
  MediaParamT<unsigned int> values[3] = {MediaParamT<unsigned int>(0u), MediaParamT<unsigned int>(0u),
                                         MediaParamT<unsigned int>(0u)};
};

class DS_PtclFireStream : public SVI_FontainPtclSys {
 public:
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;

  MediaParamT<unsigned int> value{0u};
};

// Smoke drifts sideways towards its wind and feels no gravity.
class DS_PtclSmoke : public SVI_FontainPtclSys {
 public:
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;
  // A wind routine first, motion switched off in the engine for good, then the fountain's set-up.
  void InitParticle(ParticleHolder particle) override;

  MediaParamT<unsigned int> value{0u};
  UINTSclaleTo<float> wind{10.0f, -500.0f, 0u};  // canvas units per second along x
};

class DS_WaterJet : public SVI_FontainPtclSys {
 public:
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;
};

class DS_LightBeams : public SVI_FontainPtclSys {
 public:
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;
};

// Slow fog: spin, speed and rate scaled down a hundredfold, a longer pre-run.
class DS_PtclFog : public SVI_SprayPtclSys {
 public:
  // The spray with the fog's slower scale factors.
  DS_PtclFog();
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;
  float PrewarmTime() override { return 8.0f; }

  MediaParamT<unsigned int> value{0u};
};

class DS_PtclSmoke3 : public SVI_SprayPtclSys {
 public:
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;

  MediaParamT<unsigned int> value{0u};
};

class DS_BokehLights : public SVI_SprayPtclSys {
 public:
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;

  MediaParamT<int> value{0};
};

class DS_Shimmer : public SVI_SprayPtclSys {
 public:
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;
};

// A stream whose default rectangle flows from its bottom edge to its top edge.
class DS_PtclSmoke2 : public DS_StreamPtclSys {
 public:
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;
  // The stream's binding; an unplaced description then has its start and far edges exchanged.
  void BindMech(SVI_ParticleSystemMech* mech) override;

  MediaParamT<unsigned int> first{0u};
  MediaParamT<unsigned int> second{0u};
  MediaParamT<int> third{0};
};

// Registers the readers of the ten presets.
void RegisterPresetReaders();
