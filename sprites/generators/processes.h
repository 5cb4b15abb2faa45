// The sprite particle and its processes: a sprite carries a position, the point it was made at, ten float
// attributes and an ordered list of owned processes that change it once per update.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <list>
#include <memory>
#include <utility>

#include "platform/d3dx9/d3dx9math.h"

class SpriteParticle;

// Changes one sprite by one step. Apply answers false to end the sprite.
class PProcess {
 public:
  virtual ~PProcess() = default;
  virtual bool Apply(float dt, SpriteParticle& p) = 0;
  virtual PProcess* Clone() const = 0;
};

class SpriteParticle {
 public:
  // Attribute places the processes share; a5 to a9 are the families' own.
  enum Attribute { kLife = 0, kSize = 1, kOpacity = 2, kAge = 3, kRotation = 4, kSparkleSize = 6, kPhase = 9 };
  static constexpr int kAttributeCount = 10;

  SpriteParticle() = default;
  explicit SpriteParticle(const D3DXVECTOR3& at) : position(at), origin(at) {}
  // Copies position, origin and attributes; every process is cloned, in order.
  SpriteParticle(const SpriteParticle& other);
  SpriteParticle& operator=(const SpriteParticle& other);
  SpriteParticle(SpriteParticle&&) noexcept = default;
  SpriteParticle& operator=(SpriteParticle&&) noexcept = default;
  ~SpriteParticle() = default;

  void ClearProcesses() { processes.clear(); }
  // Back to a new sprite at `at` with default attributes; the processes stay for SetProcess to reuse.
  void Restart(const D3DXVECTOR3& at) {
    position = origin = at;
    a = SpriteParticle().a;
  }
  // Puts a P made of `args` at place `slot` of the process list (or at its end), reusing the process there when
  // it is a P: a sprite taken back from a pool keeps its processes' memory.
  template <class P, class... Args>
  void SetProcess(std::size_t slot, Args&&... args) {
    auto it = processes.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(std::min(slot, processes.size())));
    if (it == processes.end()) {
      processes.emplace_back(new P(std::forward<Args>(args)...));
    } else if (auto* same = dynamic_cast<P*>(it->get())) {
      *same = P(std::forward<Args>(args)...);
    } else {
      it->reset(new P(std::forward<Args>(args)...));
    }
  }
  // Drops the processes from place n on.
  void KeepProcesses(std::size_t n) {
    while (processes.size() > n) processes.pop_back();
  }
  void ResetOrigin() { origin = position; }
  void AddProcess(PProcess* process) { processes.emplace_back(process); }
  // Runs every process with dt, all of them whatever they answer; true when every one answered true.
  bool RunProcesses(float dt);

  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 origin{0.0f, 0.0f, 0.0f};
  std::array<float, kAttributeCount> a{0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  std::list<std::unique_ptr<PProcess>> processes;
};

using SpriteParticleList = std::list<SpriteParticle>;

// Runs every process of every sprite of the list; a sprite whose processes did not all answer true is removed,
// into `spare` when given, for ReuseSprite.
void UpdateSpriteParticles(SpriteParticleList& list, float dt, SpriteParticleList* spare = nullptr);
// A sprite at the end of `list`, restarted at `at`: one of `spare` when there is one, else a new one.
SpriteParticle& ReuseSprite(SpriteParticleList& list, SpriteParticleList& spare, const D3DXVECTOR3& at);

// ---- The processes ----------------------------------------------------------------------------------------

// The life fraction a0 grows at `rate` a second; the sprite ends when it reaches 1.
class PLifeConst final : public PProcess {
 public:
  explicit PLifeConst(float rate) : rate(rate) {}
  bool Apply(float dt, SpriteParticle& p) override;
  PProcess* Clone() const override { return new PLifeConst(*this); }
  float rate;
};

// The age a3 grows by the step; the sprite ends when it reaches the lifetime.
class PAgeConst final : public PProcess {
 public:
  explicit PAgeConst(float lifetime) : lifetime(lifetime) {}
  bool Apply(float dt, SpriteParticle& p) override;
  PProcess* Clone() const override { return new PAgeConst(*this); }
  float lifetime;
};

// Attribute k follows a straight line over the age from `from` to `to`, changing by `amount` in all: the
// amount still to apply is spread over what is left of the interval, whatever the steps.
class PFade final : public PProcess {
 public:
  PFade(int attribute, float from, float to, float amount) : attribute(attribute), from(from), to(to), amount(amount) {}
  bool Apply(float dt, SpriteParticle& p) override;
  PProcess* Clone() const override { return new PFade(*this); }
  int attribute;
  float from, to, amount;
};

// Attribute k changes at `rate` a second while the life fraction lies strictly between `from` and `to`.
class PSteady final : public PProcess {
 public:
  PSteady(int attribute, float from, float to, float rate) : attribute(attribute), from(from), to(to), rate(rate) {}
  bool Apply(float dt, SpriteParticle& p) override;
  PProcess* Clone() const override { return new PSteady(*this); }
  int attribute;
  float from, to, rate;
};

// Attribute k rests at `base` for a random 0.2 to 2.5 s; one time in three it flashes up to 1.5 x base for 0.2 s.
class PTwinkle final : public PProcess {
 public:
  PTwinkle(int attribute, float timer, float base, float period)
      : attribute(attribute), timer(timer), base(base), period(period) {}
  bool Apply(float dt, SpriteParticle& p) override;
  PProcess* Clone() const override { return new PTwinkle(*this); }
  int attribute;
  float timer, base, period;
};

// Uniform acceleration.
class PKinetic final : public PProcess {
 public:
  PKinetic(const D3DXVECTOR3& velocity, const D3DXVECTOR3& acceleration) : velocity(velocity), acceleration(acceleration) {}
  bool Apply(float dt, SpriteParticle& p) override;
  PProcess* Clone() const override { return new PKinetic(*this); }
  D3DXVECTOR3 velocity, acceleration;
};

// The rotation a4 grows at `rate` radians a second.
class PSpin final : public PProcess {
 public:
  explicit PSpin(float rate) : rate(rate) {}
  bool Apply(float dt, SpriteParticle& p) override;
  PProcess* Clone() const override { return new PSpin(*this); }
  float rate;
};

// The region and the cached motion values a generator shares with its wandering sprites.
struct BrownianSettings {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  float speedScale = 1.0f;    // S
  float changeInterval = 1.0f;  // I, seconds
  float turningTime = 1.0f;     // T, seconds
};

// Wanders inside the settings' rectangle, steering towards a new random velocity now and then, and home to
// the rectangle's centre once it leaves it.
class PBrownian final : public PProcess {
 public:
  // Draws the starting velocity (y first, then x) and the first change timer.
  explicit PBrownian(const BrownianSettings* settings);
  bool Apply(float dt, SpriteParticle& p) override;
  PProcess* Clone() const override { return new PBrownian(*this); }

  const BrownianSettings* settings;
  D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
  float steeringLeft = 0.0f;
  float changeTimer = 0.0f;
  bool inside = true;

 private:
  void SteerTowards(const D3DXVECTOR3& target, float turningTime);
};
