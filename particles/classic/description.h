// The stored description every classic particle system shares: the engine block, the living particles, the
// system's own speed clock, the frame step with its emission and pre-run, and the stored block. Concrete
// systems supply the births (EmitParticles) and their own copy (Clone). The description read from a project
// never runs: its create operation clones it, wraps the clone in a runtime object, binds and pre-runs it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "object_model/params/listeners.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/engine.h"
#include "particles/classic/routine_particle.h"
#include "player/document/document.h"

class DS_2D_Light;
class SVI_ParticleSystemMech;

// The longest pre-run: 600 steps of 0.1 s.
inline constexpr int kMaxPrewarmSteps = 600;

// Library image names chosen by the shape index of the oldest blocks, in index order.
inline constexpr const char16_t* kLegacyShapeNames[] = {
    u"Particle shape 1", u"Particle shape 2", u"Particle shape 3", u"Sphere", u"Bubble", u"Rain dreop",
};

class SVI_ParticleSystemCtrl : public DS_ABObj_Constructor {
 public:
  SVI_ParticleSystemCtrl();
  // The stored values, the speed clock and the particles (shared); a copy is never bound, so it starts
  // without a runtime object and without controls.
  SVI_ParticleSystemCtrl(const SVI_ParticleSystemCtrl& other);
  SVI_ParticleSystemCtrl& operator=(const SVI_ParticleSystemCtrl&) = delete;
  ~SVI_ParticleSystemCtrl() override;

  // The block body of the given version, then the base block; the concrete readers call it after their
  // own fields.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  // The reset of the runtime object: the pre-run.
  void Reset() override { Prewarm(); }
  std::int32_t GetKind() const override { return 8; }
  // Clone, runtime object around the clone, bind, pre-run (defined with the runtime object).
  DS_ABObj* CreateRenderObject() override;

  // Pre-pass captures needed before drawing: 1 with glow mode 2, else 0.
  virtual std::uint32_t PrePassCount() const;
  // Binds to the runtime object, loads textures and effects and follows the image link. Concrete classes
  // call it first, then size the runtime object's layers.
  virtual void BindMech(SVI_ParticleSystemMech* runtime);
  // The frame at local time t: speed clock, engine clocks, emission step, quads into layer 0.
  virtual void Advance(float t);
  // Draws the particles (defined with the runtime object).
  virtual void Render(DS_2D_Light* renderer, std::int32_t* pendingPrePass);
  virtual bool QueryFlag(std::uint32_t a, std::uint32_t b) {
    (void)a;
    (void)b;
    return false;
  }
  // A new heap copy of the concrete system.
  virtual SVI_ParticleSystemCtrl* Clone() const = 0;
  // Creates the particles born during dt, set up with the system's routines, appends them in birth order at
  // the end of `particles` and answers how many were appended (0 is allowed). BirthRoom says how many more
  // the system may hold.
  virtual std::size_t EmitParticles(float dt) = 0;
  // Seconds the pre-run simulates.
  virtual float PrewarmTime() { return 5.0f; }

  // Living particles advance by dt (the ended ones leave), then the births of dt, spread over the step.
  void EmitStep(float dt);
  // With the continuous time line: emission steps of 0.1 s until PrewarmTime is reached (at most 600);
  // with any other time line the particles are cleared.
  void Prewarm();
  // One 0.1 s step of the pre-run: the emission step; systems with more moving parts step those too.
  virtual void PrewarmStep(float dt) { EmitStep(dt); }
  // The image link changed: textures reloaded, every living particle draws a new atlas cell.
  void OnImageChanged();
  // How many more particles the system may hold (one layer's quads in all).
  std::size_t BirthRoom() const;
  // Unrotated quads of the image's pixel size x sizeFactor x each particle's first random share, coloured
  // by the first colour of the list at its second random share, into layer 0 (defined with the runtime
  // object).
  void BuildPlainQuads(RoutineParticleList& list, float sizeFactor);

  ClassicParticleEngine engine;
  MediaSpeedParam speed;
  RoutineParticleList particles;
  SVI_ParticleSystemMech* mech = nullptr;
  OwnedControlList<SVI_ParticleSystemCtrl> controls;

 private:
  void ReadCurrentForm(DS_IOF_Archive& ar);
  void ReadLegacyForm(DS_IOF_Archive& ar, std::uint32_t version);
};
