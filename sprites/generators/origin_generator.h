// Generators whose sprites start at one point: the origin generator with its free-standing emitter records
// (flown into a direction sector at a rate, changed by their steps every update; the smoke is built on them),
// the firework, which fires a burst of sparks each time it comes into view, or a spark after another on a
// continuous time line, each spark dropping a trail, all composed over the scene with a glow, and the smoke, a
// plume of turning, growing and fading puffs drawn straight into the scene.
#pragma once

#include <list>
#include <vector>

#include "sprites/generators/static_generator.h"

struct EmitterRecord;

// A change applied to a record every update, with the parameters its family gave it.
struct RecordStep {
  using Function = void (*)(EmitterRecord& record, float dt, const std::vector<float>& parameters);
  std::vector<float> parameters;
  Function function = nullptr;
};

struct EmitterRecord {
  float life = 0.0f;  // seconds left; the record ends below 0
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 axisA{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 axisB{0.0f, 0.0f, 0.0f};
  float size = 100.0f;
  float opacity = 1.0f;
  std::vector<RecordStep> steps;
};

class DS_ParticleOriginGenerator : public DS_StaticGenerator {
 public:
  DS_ParticleOriginGenerator();
  // A copy starts without records; its accumulator is the original's.
  DS_ParticleOriginGenerator(const DS_ParticleOriginGenerator& other);

  // Reads its own class name and version, its fields, then the static generator block.
  bool ReadOriginLevel(DS_IOF_Archive& ar);
  void Update(float t, DS_ParticlesObj* object) override;

  // The origin clock to local time t; returns the step.
  float StepOriginClock(float t) { return clockSpeed.Advance(t); }
  // Ages and steps every record, removes the ended ones, then emits rate x presence records a second.
  void StepRecords(float dt);
  // Fills a new record (reused from the pool, its steps emptied): life, the origin, 100 units a second into
  // the sector.
  virtual void EmitRecord(EmitterRecord& record);

  UINTSclaleTo<float> recordLife{0.04f};
  MediaParamT<unsigned int> recordRate{0};
  MediaParamT<unsigned int> recordSize{0};
  MediaSector sector;
  MediaSpeedParam clockSpeed;

  // Runtime: the living records, the ended ones kept for reuse, and the emission accumulator (seconds).
  std::list<EmitterRecord> records;
  std::list<EmitterRecord> spareRecords;
  float accumulator = 0.0f;
};

class DS_Firework : public DS_ParticleOriginGenerator {
 public:
  DS_Firework();
  DS_Firework(const DS_Firework& other) = default;

  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  void AcquireResources(DS_ParticlesObj* object) override;

  // Gives a new spark its attributes and its processes for a flight of `duration` seconds.
  virtual void InitSpark(SpriteParticle& spark, float duration) = 0;
  // A burst each time the time line comes into view, or on a continuous line a spark every 0.5 / count s.
  void LaunchSparks(float time);
  void WriteQuads(DS_ParticlesObj* object);

  MediaParamT<unsigned int> sparkCount{0};
  MediaParamT<unsigned int> spriteSize{0};
  UINTSclaleTo<float> launchSpeed{4.0f};
  UINTSclaleTo<float> glowFactor{0.04f, 1.0f};
  UINTSclaleTo<float> gravity{4.0f};
  bool armed = true;
  float nextLaunch = 0.0f;
};

class DS_FireworkSimple final : public DS_Firework {
 public:
  DS_FireworkSimple() = default;
  DS_FireworkSimple(const DS_FireworkSimple& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // A trail sprite: the presence as opacity, fading out and growing over its life, drifting at random.
  void AddDefaultProcesses(SpriteParticle& p, const SpriteParticle& spark) override;
  void InitSpark(SpriteParticle& spark, float duration) override;
  DS_ParticleGenerator* Clone() const override { return new DS_FireworkSimple(*this); }
};

class DS_Smoke final : public DS_ParticleOriginGenerator {
 public:
  DS_Smoke();
  DS_Smoke(const DS_Smoke& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Render(DS_2D_Light* renderer, DS_ParticlesObj* object) override;
  void Update(float t, DS_ParticlesObj* object) override;
  // Resources, one layer, then five seconds of plume at the presence of the moment.
  void AcquireResources(DS_ParticlesObj* object) override;
  // A puff: 100 units a second into the sector, pushed sideways by the wind, growing from half to one and a
  // half times the record size, fading in over the first fifth of its life and out over all of it, turning.
  void EmitRecord(EmitterRecord& record) override;
  DS_ParticleGenerator* Clone() const override { return new DS_Smoke(*this); }

  // Sideways acceleration: 2 x value - 100 units a second squared.
  UINTSclaleTo<float> wind{2.0f, -100.0f};
};
