// Rain on glass: drops land on a pane, rest, flow into the drops they touch and, grown heavy, run down the
// pane in starts and stops until they leave it. The drop routines, the region conditions and the actions
// that end or merge drops live here beside the system.
#pragma once

#include <cstdint>
#include <list>

#include "object_model/params/geometric_params.h"
#include "object_model/params/safe_ptr.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"

// `stateFlags` bits of a drop.
enum RainDropState : std::uint32_t {
  kDropMerging = 1,  // flowing into another drop
  kDropLanding = 2,  // still dropping onto the glass
  kDropRunning = 4,  // heavy: runs down the pane
};

// ---- Conditions and actions ---------------------------------------------------------------------------------

class RoutineCondition {
 public:
  virtual ~RoutineCondition() = default;
  virtual bool Test(float dt, RoutineParticle& particle) = 0;
};

class RoutineAction {
 public:
  virtual ~RoutineAction() = default;
  // True: the calling routine keeps the particle.
  virtual bool Do(RoutineParticle& particle, const DS_SafePtr<RoutineParticle>& other) = 0;
};

using ConditionHolder = DS_SafePtr<RoutineCondition>;
using ActionHolder = DS_SafePtr<RoutineAction>;

// True when any condition answers true, asked in list order; false for an empty list.
class PRC_OR : public RoutineCondition {
 public:
  bool Test(float dt, RoutineParticle& particle) override;
  void Add(const ConditionHolder& condition) { conditions.push_back(condition); }

  std::list<ConditionHolder> conditions;
};

// True when a X + b Y + d < 0 for the particle's drawn centre (X, Y).
class PRC_CrossLine : public RoutineCondition {
 public:
  PRC_CrossLine(float a, float b, float d) : a(a), b(b), d(d) {}
  // The line from p to q, negative on its left as the canvas shows it (y down).
  static PRC_CrossLine Through(const D3DXVECTOR3& p, const D3DXVECTOR3& q);
  bool Test(float dt, RoutineParticle& particle) override;

  float a, b, d;
};

// True when the drawn centre lies outside the quadrilateral the corners had when it was built.
class PRC_CrossQuad : public PRC_OR {
 public:
  explicit PRC_CrossQuad(const MediaQuad& quad);
};

// Ends the particle.
class PRA_Die : public RoutineAction {
 public:
  bool Do(RoutineParticle&, const DS_SafePtr<RoutineParticle>&) override { return false; }
};

// Starts a drop flowing into the other drop.
class PRA_RainMerge : public RoutineAction {
 public:
  bool Do(RoutineParticle& particle, const DS_SafePtr<RoutineParticle>& other) override;
  // The one instance every rain system shares.
  static PRA_RainMerge& Shared();
};

// ---- Drop routines ------------------------------------------------------------------------------------------

// Slides the drop to its landing point and fades it in.
class IPR_RainFall : public InnerParticleRoutine {
 public:
  IPR_RainFall(const D3DXVECTOR3& landing, float remaining) : landing(landing), remaining(remaining) {}
  bool Step(float dt, RoutineParticle& particle) override;

  D3DXVECTOR3 landing;
  float remaining;
};

// Moves a running drop: pulled down, braked by a drag that changes at random, losing water as it runs.
class IPR_RainDynamic : public InnerParticleRoutine {
 public:
  IPR_RainDynamic(const D3DXVECTOR3& pull, float drag, float hold) : pull(pull), drag(drag), hold(hold) {}
  bool Step(float dt, RoutineParticle& particle) override;

  D3DXVECTOR3 pull;
  D3DXVECTOR3 restPoint{0.0f, 0.0f, 0.0f};
  float drag;
  float hold;
  float timer = 0.0f;
};

// Glides the drop into its target and fades it out; then the target grows by its volume and the drop ends.
class IPR_RainMerge : public InnerParticleRoutine {
 public:
  IPR_RainMerge(const DS_SafePtr<RoutineParticle>& target, float remaining) : target(target), remaining(remaining) {}
  bool Step(float dt, RoutineParticle& particle) override;

  DS_SafePtr<RoutineParticle> target;
  float remaining;
};

// When the condition holds, the action decides the particle's fate.
class IPR_InteractionRoutine : public InnerParticleRoutine {
 public:
  bool Step(float dt, RoutineParticle& particle) override;
  void SetCondition(RoutineCondition* c) { condition = ConditionHolder(c); }

  ConditionHolder condition;
  ActionHolder action;
};

// The same, never for a landing drop.
class IPR_RainInteractionRoutine : public IPR_InteractionRoutine {
 public:
  bool Step(float dt, RoutineParticle& particle) override;
};

// The volume-adding growth of a drop that another flows into, capped at 1.3.
float MergedDropSize(float target, float source);

// ---- The system ---------------------------------------------------------------------------------------------

class DS_RainOnGlass : public SVI_ParticleSystemCtrl {
 public:
  DS_RainOnGlass();
  // Shares the edge routine.
  DS_RainOnGlass(const DS_RainOnGlass& other);
  ~DS_RainOnGlass() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Fixed scale and opacity, one layer, the glass on the canvas when unplaced, a new edge routine.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // Updates the drops a second time, merges them, lands new ones; none is handed back.
  std::size_t EmitParticles(float dt) override;
  float PrewarmTime() override { return 15.0f; }

  // Sorts the drops by their top edges and starts a merge for each pair that touches.
  void MergePass();
  // The routines and look of a new drop.
  void SetUpDrop(RoutineParticle& p);
  // A new shared edge routine that ends drops leaving the glass as its corners are now.
  void MakeEdgeRoutine();

  SVI_RectImitter glass;
  SVI_EvenImitter counter;
  UINTSclaleTo<float> dropGravity{1.0f, 0.0f};
  MediaDirection fallDirection;
  RoutineHolder edgeRoutine;

 private:
  D3DXVECTOR3 Down() const;
};

void RegisterRainOnGlassReader();
