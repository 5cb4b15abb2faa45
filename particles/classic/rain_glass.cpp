#include "particles/classic/rain_glass.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "platform/base/random.h"
#include "player/render/render.h"

namespace {

// The drop is read in the atlas as the 2 x 2 grid of drop pictures: running, then three resting ones.
constexpr AtlasCell kDropCells[4] = {
    {0.5f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
constexpr float kLandingTime = 0.15f;
constexpr float kMergeTime = 0.1f;
constexpr float kLargestDrop = 1.3f;

float Rand01() { return static_cast<float>(svi_rand()) / 32767.0f; }

float RandomDrag() { return 1.0f + 19.0f * Rand01(); }
float RandomHold() { return 0.1f + 0.9f * Rand01(); }

// The centre at which the particle is drawn.
D3DXVECTOR3 DrawnCentre(const RoutineParticle& p) {
  return p.position + p.direction * p.factors[RoutineParticle::kAlongFactor] +
         p.normal * p.factors[RoutineParticle::kAcrossFactor];
}

}  // namespace

// ---- Conditions and actions -------------------------------------------------------------------------------

bool PRC_OR::Test(float dt, RoutineParticle& particle) {
  for (const ConditionHolder& c : conditions)
    if (c && c->Test(dt, particle)) return true;
  return false;
}

PRC_CrossLine PRC_CrossLine::Through(const D3DXVECTOR3& p, const D3DXVECTOR3& q) {
  return PRC_CrossLine(p.y - q.y, q.x - p.x, p.x * q.y - q.x * p.y);
}

bool PRC_CrossLine::Test(float, RoutineParticle& particle) {
  const D3DXVECTOR3 c = DrawnCentre(particle);
  return a * c.x + b * c.y + d < 0.0f;
}

PRC_CrossQuad::PRC_CrossQuad(const MediaQuad& quad) {
  // Corners 0 (left top), 2 (right top), 3 (right bottom), 1 (left bottom): clockwise on the canvas.
  static constexpr int kEdges[4][2] = {{0, 2}, {2, 3}, {3, 1}, {1, 0}};
  for (const auto& edge : kEdges)
    Add(ConditionHolder(
        new PRC_CrossLine(PRC_CrossLine::Through(quad.corners[edge[0]].value, quad.corners[edge[1]].value))));
}

bool PRA_RainMerge::Do(RoutineParticle& a, const DS_SafePtr<RoutineParticle>& other) {
  if ((a.stateFlags & (kDropMerging | kDropLanding)) != 0) return false;
  RoutineParticle* b = other.get();
  if (b == nullptr || b == &a || (b->stateFlags & (kDropMerging | kDropLanding)) != 0) return true;
  a.AddRoutine(RoutineHolder(new IPR_RainMerge(other, kMergeTime)), false);
  a.stateFlags |= kDropMerging;
  a.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  a.acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return false;
}

PRA_RainMerge& PRA_RainMerge::Shared() {
  static PRA_RainMerge action;
  return action;
}

// ---- Drop routines ----------------------------------------------------------------------------------------

bool IPR_RainFall::Step(float dt, RoutineParticle& p) {
  if (dt >= remaining) {
    // The slide ends at the landing point, however much of it the last step had left.
    if (remaining > 0.0f) p.position = landing;
    remaining = 0.0f;
    p.stateFlags &= ~static_cast<std::uint32_t>(kDropLanding);
    if ((p.stateFlags & kDropMerging) == 0) p.random1 = 1.0f;
    return true;
  }
  const float k = 1.0f - dt / remaining;
  remaining -= dt;
  p.position = landing - (landing - p.position) * k;
  p.random1 = 1.0f - (1.0f - p.random1) * k;
  return true;
}

bool IPR_RainDynamic::Step(float dt, RoutineParticle& p) {
  if ((p.stateFlags & (kDropMerging | kDropLanding)) != 0 || (p.stateFlags & kDropRunning) == 0) return true;
  const float s = p.random0;
  if (s > 1.0f) {
    p.acceleration = pull;
  } else if (D3DXVec3Dot(&pull, &p.velocity) >= 0.0f) {
    p.acceleration = pull - p.velocity * (drag / (s * s * s));
  } else {
    p.acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    p.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  }
  if (s > 0.7f) p.random0 = s - D3DXVec3Length(&p.velocity) * dt * 0.001f;
  if (timer > hold) {
    restPoint = p.position;
    drag = RandomDrag();
    hold = RandomHold();
    timer = 0.0f;
  } else {
    timer += dt;
  }
  return true;
}

float MergedDropSize(float target, float source) {
  const double volume = static_cast<double>(target * target * target + source * source * source);
  return std::min(kLargestDrop, static_cast<float>(std::pow(volume, static_cast<double>(0.3333333432674408))));
}

bool IPR_RainMerge::Step(float dt, RoutineParticle& a) {
  RoutineParticle* t = target.get();
  if (t == nullptr) return false;
  if (dt <= remaining) {
    // A still frame after the glide has used up its time leaves the drop on its target, not at 0 / 0.
    const float k = remaining > 0.0f ? 1.0f - dt / remaining : 0.0f;
    remaining -= dt;
    a.random1 *= k;
    a.position = t->position - (t->position - a.position) * k;
    return true;
  }
  t->random0 = MergedDropSize(t->random0, a.random0);
  if ((t->stateFlags & kDropRunning) == 0) {
    t->stateFlags |= kDropRunning;
    t->atlasCell = kDropCells[0];
    D3DXMatrixIdentity(&t->orientation);
  }
  return false;
}

bool IPR_InteractionRoutine::Step(float dt, RoutineParticle& p) {
  if (!condition || !condition->Test(dt, p)) return true;
  return action ? action->Do(p, DS_SafePtr<RoutineParticle>()) : true;
}

bool IPR_RainInteractionRoutine::Step(float dt, RoutineParticle& p) {
  if ((p.stateFlags & kDropLanding) != 0) return true;
  return IPR_InteractionRoutine::Step(dt, p);
}

// ---- The system -------------------------------------------------------------------------------------------

DS_RainOnGlass::DS_RainOnGlass() = default;

DS_RainOnGlass::DS_RainOnGlass(const DS_RainOnGlass& other)
    : SVI_ParticleSystemCtrl(other),
      glass(other.glass),
      counter(other.counter),
      dropGravity(other.dropGravity),
      fallDirection(other.fallDirection),
      edgeRoutine(other.edgeRoutine) {}

DS_RainOnGlass::~DS_RainOnGlass() = default;

SVI_ParticleSystemCtrl* DS_RainOnGlass::Clone() const { return new DS_RainOnGlass(*this); }

bool DS_RainOnGlass::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, counter.rate);
  ReadMediaQuad(ar, glass.area);
  ReadSet(ar, dropGravity);
  ar.ReadUInt32(fallDirection.value);
  fallDirection.Recompute();
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  return SVI_ParticleSystemCtrl::Read(ar, version);
}

void DS_RainOnGlass::BindMech(SVI_ParticleSystemMech* bound) {
  engine.flags.value |= kEngineFixedScale | kEngineFixedOpacity;
  SVI_ParticleSystemCtrl::BindMech(bound);
  if (bound != nullptr) bound->ResizeLayers(1);
  if (idValid == 0) {
    const RenderContext* context = RenderContext::Current();
    const float w = context->imageWidth, h = context->imageHeight;
    glass.area.SetCentredRect(D3DXVECTOR3(w / 2.0f, h / 2.0f, 0.0f), w, h);
  }
  MakeEdgeRoutine();
}

void DS_RainOnGlass::MakeEdgeRoutine() {
  auto* routine = new IPR_RainInteractionRoutine();
  routine->SetCondition(new PRC_CrossQuad(glass.area));
  routine->action = ActionHolder(new PRA_Die());
  edgeRoutine = RoutineHolder(routine);
}

D3DXVECTOR3 DS_RainOnGlass::Down() const {
  const D3DXVECTOR4& d = fallDirection.direction;
  return D3DXVECTOR3(d.x, -d.y, d.z);
}

std::size_t DS_RainOnGlass::EmitParticles(float dt) {
  UpdateRoutineParticles(particles, dt);
  MergePass();
  const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(counter.Count(dt), 0)),
                                                       BirthRoom()));
  RoutineParticleList born = glass.Emit(n);
  for (const ParticleHolder& drop : born)
    if (drop) SetUpDrop(*drop);
  particles.splice(particles.end(), born);
  return 0;
}

void DS_RainOnGlass::MergePass() {
  const float r = static_cast<float>(engine.size.value) * 0.9f * 0.5f;
  // A stable merge sort of the list itself: nodes are relinked, nothing is allocated.
  particles.sort([r](const ParticleHolder& a, const ParticleHolder& b) {
    return a->position.y - a->random0 * r < b->position.y - b->random0 * r;
  });
  PRA_RainMerge& merge = PRA_RainMerge::Shared();
  for (auto ia = particles.begin(); ia != particles.end(); ++ia) {
    RoutineParticle& a = **ia;
    const float ea = a.random0 * r;
    for (auto ib = std::next(ia); ib != particles.end(); ++ib) {
      const RoutineParticle& b = **ib;
      const float eb = b.random0 * r;
      if (b.position.y - eb > a.position.y + ea) break;
      if (b.position.x - eb > a.position.x + ea || a.position.x - ea > b.position.x + eb) continue;
      if (!merge.Do(a, *ib)) break;
    }
  }
}

void DS_RainOnGlass::SetUpDrop(RoutineParticle& p) {
  const D3DXVECTOR3 down = Down();
  const float size = static_cast<float>(engine.size.value);
  const int kind = svi_rand() % 4;
  p.AddRoutine(RoutineHolder(new IPR_RainFall(p.position, kLandingTime)), false);
  p.stateFlags |= kDropLanding;
  p.random1 = 0.0f;
  p.position -= down * (size * 10.0f * p.random0);
  const float drag = RandomDrag();
  const float hold = RandomHold();
  p.AddRoutine(RoutineHolder(new IPR_RainDynamic(down * dropGravity.scaled, drag, hold)), false);
  p.AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
  p.AddRoutine(RoutineHolder(new IPR_Color(&engine.colors, Rand01())), true);
  if (edgeRoutine) p.AddRoutine(edgeRoutine, false);
  float angle = static_cast<float>(engine.angle.value);
  if (kind == 0) {
    p.stateFlags |= kDropRunning;
  } else {
    p.random0 = 0.5f + 0.3f * Rand01();
    const auto jitter = static_cast<std::int64_t>(engine.angleJitter.value);
    angle += static_cast<float>(static_cast<std::int64_t>(svi_rand()) % (2 * jitter + 1) - jitter);
  }
  p.atlasCell = kDropCells[kind];
  D3DXMatrixRotationZ(&p.orientation, angle * 3.14159265f / 180.0f);
}

void RegisterRainOnGlassReader() { RegisterStandardReader<DS_ABObj_Constructor, DS_RainOnGlass>(u"DS_RainOnGlass"); }
