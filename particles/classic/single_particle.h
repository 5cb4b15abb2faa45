// Classic systems that draw exactly one textured quad: the quad given by four corners (the base of the static
// object and of the text objects), the static object that turns about its centre and fades with its time
// line, and the object that travels back and forth along a path of control points, turned or mirrored by
// its direction of travel. They keep the engine block and the runtime object of every classic system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/paths.h"
#include "object_model/params/geometric_params.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"

// One quad from four corners. Vertices 0 to 3 are corners 2, 1, 4, 3 (corners[1], [0], [3], [2]), so the
// diagonal from corner 1 to corner 4 is the edge both triangles share.
class SVI_SingleParticle : public SVI_ParticleSystemCtrl {
 public:
  SVI_SingleParticle() = default;
  SVI_SingleParticle(const SVI_SingleParticle& other) = default;

  // One layer of one quad, its texture coordinates, and the quad at the corners.
  void BindMech(SVI_ParticleSystemMech* runtime) override;
  // Rewrites the quad's positions from the corners and its texture coordinates; colours stay.
  virtual void RefreshQuad();

  MediaQuad corners;

 protected:
  // The corner level after its class name and version (read, not compared), then the system level.
  bool ReadSingleLevel(DS_IOF_Archive& ar);
  // The quad set-up every binding does: one layer holding one quad.
  void BindOneQuad(SVI_ParticleSystemMech* runtime);
  void WriteCornerQuad();
};

// A single quad turning about the midpoint of corners 1 and 4 at value x 0.4 degrees a second (the 0.2 s cap
// of every clock), coloured by the engine's first colour with alpha faded by the time line's presence.
class SVI_StaticObject : public SVI_SingleParticle {
 public:
  static constexpr float kDegreesPerUnit = 0.4f;

  SVI_StaticObject();
  SVI_StaticObject(const SVI_StaticObject& other);
  ~SVI_StaticObject() override;

  // The block after its class name and version: rotation speed (set when it differs), reverse, then the
  // corner level and the system level. The text objects read their static-object level through it.
  bool Read(DS_IOF_Archive& ar);
  bool Read(DS_IOF_Archive& ar, std::uint32_t) { return Read(ar); }
  // Engine clocks, the presence colour, the turn, and the layer's world matrix about the centre.
  void Advance(float t) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // The object never has routine particles.
  std::size_t EmitParticles(float) override { return 0; }

  MediaSpeedParam rotationSpeed;
  // Nonzero turns the other way; set by the stored block (0 for an object built without one).
  MediaParamT<int> reverse{0};
  float angle = 0.0f;
};

// A description owning a path of control points, with a back-and-forth walker on its polyline. An unplaced
// description gets a default path across the middle third of the design canvas.
class SVI_ParticlePathCtrl : public SVI_ParticleSystemCtrl {
 public:
  SVI_ParticlePathCtrl() = default;
  SVI_ParticlePathCtrl(const SVI_ParticlePathCtrl& other) = default;

  // The default path when unplaced, the polyline rebuilt, the walker reset.
  void BindMech(SVI_ParticleSystemMech* runtime) override;
  // Walker at the first point, heading forward.
  void ResetWalker();

  SmartPath<DX_SmartPnt> path;

 protected:
  // The path level after its class name and version, then the system level.
  bool ReadPathLevel(DS_IOF_Archive& ar);
};

// One quad travelling along the path and back, value x 0.1 canvas units a frame (per frame, not per second),
// sized by the engine's size as a percentage of the image's pixel size.
class SVI_SigleObjectPath : public SVI_ParticlePathCtrl {
 public:
  static constexpr float kUnitsPerValue = 0.1f;

  SVI_SigleObjectPath();
  SVI_SigleObjectPath(const SVI_SigleObjectPath& other);
  ~SVI_SigleObjectPath() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The walker reset; there is no pre-run.
  void Reset() override { ResetWalker(); }
  // The path's binding, then one quad.
  void BindMech(SVI_ParticleSystemMech* runtime) override;
  // Clocks, one walker step, the quad placed and oriented at the walker.
  void Advance(float t) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  std::size_t EmitParticles(float) override { return 0; }

  MediaSpeedParam travelSpeed;
  // 1: along the direction of travel; 2: mirrored left-right going left; 3: mirrored top-bottom going down
  // the canvas; else upright. Set by the stored block (0 for an object built without one).
  MediaParamT<int> orientation{0};
};

// Registers the readers of "SVI_StaticObject" and "SVI_SigleObjectPath".
void RegisterSingleParticleReaders();
