// Emitters: geometries that release particles continuously while their parent lives. The base keeps the
// emission schedule (count per period, period, pause, start delay), the life and speed of the emitted
// particles and a placement figure; each kind decides where its particles start and how they move.
#pragma once

#include <cstdint>

#include "geometry/paths.h"
#include "geometry/placement_figures.h"
#include "particles/core/forces.h"
#include "particles/core/geometry_base.h"

class SVI_PSGeometry_Emitter : public SVI_PtclSys_Geometry {
 public:

  // How many particles fall due in the frame (t, t + dt] of a parent of age t; no fraction is carried.
  int EmitCount(float dt, float parentAge) const;
  // The due particles for the parent, each with its life and the standard set-up, not yet in the list. The
  // batch is a vector the emitter reuses; Commit empties it.
  ParticleCells& SpawnBatch(float dt, const ParticleCell& parent);
  // The scale (channel 1) or alpha (channel 2) envelope at the parent's life fraction.
  float ParentEnvelopeFactor(int channel, const ParticleRecord& parent) const;
  // Appends the two constant parent-envelope multipliers.
  void AddEnvelopeMultipliers(ParticleRecord& p, const ParticleRecord* parent) const;
  // The speed of a new particle: value x (k + (1 - k) x r).
  float RandomSpeed() const;
  // Appends a set-up batch to the particle list and to `out`.
  void Commit(ParticleCells& out, ParticleCells& batch);

  // The "SVI_PSGeometry_Emitter" block, then the base block.
  void ReadEmitter(DS_IOF_Archive& ar);

  MediaParamTB<float> life{2.0f};
  MediaParamT<unsigned int> count{5u};
  MediaParamTB<float> period{1.0f};
  MediaParamTB<float> pause{0.0f};
  MediaParamTB<float> delay{0.0f};
  ScaledFloatPair speed;  // units per second (degrees per second for the circular kind)
  MediaParamT<int> attached{0};
  SVI_CustomFigure figure;

 protected:
  SVI_PSGeometry_Emitter();
  // Births left before the list is full; 0 also when the figure is missing.
  std::size_t Room() const;

 private:
  ParticleCells batch_;  // kept between frames so steady emission allocates only the particles
};

// From the figure's points outward (or inward), with forces and kinematics.
class SVI_PSGeomEmit_Point final : public SVI_PSGeometry_Emitter {
 public:
  void Emit(ParticleCells& out, float dt, const ParticleCell& parent) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<int> spinMode{0};
  ForceParams forces;
  MediaParamT<int> inward{0};
};

// Orbiting the birth point with a radial drift.
class SVI_PSGeomEmit_Circular final : public SVI_PSGeometry_Emitter {
 public:
  void Emit(ParticleCells& out, float dt, const ParticleCell& parent) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<int> rotationMode{0};
  ScaledFloatPair radialSpeed;
  MediaParamT<int> radialDirection{0};
};

// Thrown at a random angle within a sector.
class SVI_PSGeomEmit_Sector final : public SVI_PSGeometry_Emitter {
 public:
  void Emit(ParticleCells& out, float dt, const ParticleCell& parent) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaSector sector;
  ForceParams forces;
};

// As the sector, or from the figure's outline turned from its outward direction.
class SVI_PSGeomEmit_Rect final : public SVI_PSGeometry_Emitter {
 public:
  void Emit(ParticleCells& out, float dt, const ParticleCell& parent) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaSector sector;
  ForceParams forces;
  MediaParamT<int> outlineMode{0};
};

// On a ground field seen in perspective; the list is kept in ascending depth.
class SVI_PSGeomEmit_Field final : public SVI_PSGeometry_Emitter {
 public:
  void Emit(ParticleCells& out, float dt, const ParticleCell& parent) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<unsigned int> width{0u};
  MediaParamT<unsigned int> height{0u};
  UINTSclaleTo<float> perspective{-0.01f, 1.0f, 0};
};

// Between two end points, in a direction between two directions.
class SVI_PSGeomEmit_Stream final : public SVI_PSGeometry_Emitter {
 public:
  void Emit(ParticleCells& out, float dt, const ParticleCell& parent) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<D3DXVECTOR3> firstEnd{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  MediaParamT<D3DXVECTOR3> secondEnd{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  MediaDirection firstDirection;
  MediaDirection secondDirection;
  MediaParamT<int> perspectiveFlag{0};
};

// Most samples an emission path keeps, whatever its stored point count.
constexpr std::size_t kMaxPathSamples = 65536;

// The level that holds the emission path (30 samples a segment).
class SVI_PSGeometry_Line : public SVI_PSGeometry_Emitter {
 public:
  // The control points (bounded so the samples stay within kMaxPathSamples) and the rebuilt samples.
  void ReadPathPoints(DS_IOF_Archive& ar);
  // The "SVI_PSGeometry_Line" block, then the emitter block.
  void ReadLine(DS_IOF_Archive& ar);
  float PathLength() const { return SamplesLength(path.samples); }

  SplinePath path;

 protected:
  SVI_PSGeometry_Line();
};

// Every particle travels the path from its start to its end.
class SVI_PSGeomEmit_Line : public SVI_PSGeometry_Line {
 public:
  void Emit(ParticleCells& out, float dt, const ParticleCell& parent) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// Every particle starts at a random point of the path, thrown relative to its tangent or absolutely.
class SVI_PSGeomEmit_Path final : public SVI_PSGeomEmit_Line {
 public:
  void Emit(ParticleCells& out, float dt, const ParticleCell& parent) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<int> absoluteMode{0};
  MediaSector sector;
};

// Registers the readers of the emitters, the trace leaf and the presets under their stored class names.
// Calling it again changes nothing.
void RegisterParticleEmitterReaders();
