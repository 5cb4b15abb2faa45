// Geometries that make their particles when a parent particle is born (a point on the parent, a wandering
// swarm, a rows x columns group on a placement figure) or that follow the parents as a trail.
#pragma once

#include <cstdint>

#include "geometry/placement_figures.h"
#include "particles/core/geometry_base.h"

// One child per parent, on the parent, sharing its age and direction.
class SVI_PSGeometry_Point final : public SVI_PtclSys_Geometry {
 public:
  void SpawnFromParent(ParticleCells& out, ParticleCell parent) override;
  // No fields of its own; then the base block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// `count` children per parent wandering inside a width x height rectangle about the spawn offset.
class SVI_PSGeometry_Swarm final : public SVI_PtclSys_Geometry {
 public:
  void SpawnFromParent(ParticleCells& out, ParticleCell parent) override;
  // u32 count (direct), u32 speed scale, change rate, steering time (set), u32 width, height (direct).
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<unsigned int> count{0u};
  UINTSclaleTo<float> speedScale{0.04f, 0.0f, 0};
  UINTSclaleTo<float> changeRate{0.02f, 0.1f, 0};
  UINTSclaleTo<float> steeringTime{0.02f, 0.02f, 0};
  MediaParamT<unsigned int> width{0u};
  MediaParamT<unsigned int> height{0u};
};

// A geometry placed on a figure.
class SVI_PtclSys_Source : public SVI_PtclSys_Geometry {
 public:
  // The "SVI_PtclSys_Source" block (header, the figure block), then the base block.
  void ReadSource(DS_IOF_Archive& ar);

  SVI_CustomFigure figure;
};

// A rows x columns group per parent on the figure's grid (or at random points of it), oscillating with
// phases stepped across the grid.
class SVI_PSSource_Group final : public SVI_PtclSys_Source {
 public:
  void SpawnFromParent(ParticleCells& out, ParticleCell parent) override;
  // The base's set-up with the harmonic parts starting at the current phase.
  void InitParticle(ParticleRecord& p) override;
  // u32 rows, columns (direct), i32 random mode (direct), u32 row and column phase in degrees (set).
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<unsigned int> rows{0u};
  MediaParamT<unsigned int> columns{0u};
  MediaParamT<int> randomMode{0};
  SVI_Angle rowPhase;
  SVI_Angle columnPhase;
  float currentPhase = 0.0f;
};

// One trail for all parents: its last point moves with the parent until the parent is 10 units from the
// point before it. Every point lives 2 seconds.
class SVI_PSGeometry_Trace final : public SVI_PtclSys_Geometry {
 public:
  void Emit(ParticleCells& out, float dt, const ParticleCell& parent) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};
