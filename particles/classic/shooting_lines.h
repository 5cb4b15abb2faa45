// Shooting lines: shots fired at random intervals run along a path of control points, wobbling sideways,
// each followed by a trail ribbon of fixed length that the line engine draws and that shrinks into the
// path's end after its shot is gone. Tears are the same system stored under their own class name.
//
// Layer 0 holds the shot particles (base engine), layer 1 the trail ribbons (line engine).
#pragma once

#include <cstdint>
#include <list>

#include "geometry/curve_samples.h"
#include "geometry/paths.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"
#include "particles/classic/line_system.h"

class SVI_ShootingLine;

// The ribbon behind one shot: its front end runs like the shot, its back end follows trailLength behind.
struct ShotTrail {
  ShotTrail(const RoutineParticle& shot, SVI_ShootingLine& system, float phase);

  ParticleHolder head;
  ParticleHolder tail;
  float phase;
};

class SVI_ShootingLine : public SVI_ParticleSystemCtrl {
 public:
  SVI_ShootingLine();
  // The stored values; the copy has no samples, cursor or trails until it is bound.
  SVI_ShootingLine(const SVI_ShootingLine& other);
  ~SVI_ShootingLine() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  // (line blend mode) + (line glow mode 2) + (shots drawn with glow mode 2).
  std::uint32_t PrePassCount() const override;
  // Two layers, the line engine's textures, effects and surface, the samples and the shared cursor.
  void BindMech(SVI_ParticleSystemMech* runtime) override;
  // Clocks, the shots' step and quads (layer 0), the trails' step and ribbons (layer 1).
  void Advance(float t) override;
  // The trails, then the shots when they are drawn.
  void Render(DS_2D_Light* renderer, std::int32_t* pendingPrePass) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // Fires the shots the counter grants for dt weighted by the presence; hands none back for pre-advance.
  std::size_t EmitParticles(float dt) override;
  // The path's length over the speed.
  float PrewarmTime() override;

  // A pre-run step moves the shots and the trail heads.
  void PrewarmStep(float dt) override;
  // A new shared cursor over freshly built samples (100 a segment, not reversed).
  void RebuildCursor();
  // Life, wobble and path routines of a new shot, and its trail.
  void InitShot(const ParticleHolder& shot, float phase);
  // The ribbon node of a trail particle: position, direction, colour and opacity by its place in the trail.
  RibbonNode MakeTrailNode(const RoutineParticle& q, const ShotTrail& trail) const;
  // The ribbon width at a trail particle.
  float TrailNodeWidth(const RoutineParticle& q, const ShotTrail& trail) const;
  // The trails' step: heads advance, tails follow, trails past the path's end leave. Answers the quads the
  // living trails need.
  std::uint32_t StepTrails(float dt);
  // The trails' ribbons into layer 1.
  void BuildTrailQuads(std::uint32_t quads);

  SplinePath path;
  LineEngineBlock line;
  SVI_RndImitter counter;
  // Speed of shots and trails in pixels per second.
  UINTSclaleTo<float> shotSpeed{1.0f, 0.0f};
  MediaParamT<unsigned int> wobbleWidth{0u};
  MediaParamT<unsigned int> trailLength{0u};
  PercentParams4 trailWidthEnvelope;
  UINTSclaleTo<float> trailWidth{1.0f, 0.0f};
  UINTSclaleTo<float> wobbleFrequency{0.0002f, 0.0f};
  MediaParamT<int> withParticles{0};
  // Stored and copied only.
  SVI_MediaFloat storedFloats[2];

  CurveSamples samples;
  DS_SafePtr<CurveCursor> cursor;
  std::list<ShotTrail> trails;

 private:
  // Walks one trail's ribbon from its tail to its head; answers the quads written, at most `room`.
  std::uint32_t WriteTrail(const ShotTrail& trail, QuadMeshLayer::Vertex* v, std::uint32_t room) const;
};

// The shooting line stored under its own class name, before the shooting line's block.
class SVI_Tears : public SVI_ShootingLine {
 public:
  SVI_Tears() = default;
  SVI_Tears(const SVI_Tears& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override;
};

void RegisterShootingLineReaders();
