#include "particles/classic/routine_particle.h"

#include <cmath>

#include "particles/classic/routines.h"

RoutineParticle::RoutineParticle(const D3DXVECTOR3& position) : position(position) {
  D3DXMatrixIdentity(&orientation);
  // The usual set of a new particle (colour, motion, an oscillation or two) in one allocation.
  routines.reserve(4);
}

// The routine list goes first, then the life routine; here the life routine's type is complete.
RoutineParticle::~RoutineParticle() { routines.clear(); }

void RoutineParticle::AddRoutine(const RoutineHolder& routine, bool runNow) {
  routines.push_back(routine);
  if (runNow && routine) routine->Step(0.0f, *this);
}

void RoutineParticle::SetLifeRoutine(const LifeRoutineHolder& routine) { lifeRoutine = routine; }

bool RoutineParticle::Update(float dt) {
  if (lifeRoutine && !lifeRoutine->Step(dt, *this)) return false;
  ResetFrameValues();
  bool alive = true;
  // Indexed: a routine may attach another while it runs.
  for (std::size_t i = 0; i < routines.size(); ++i) {
    InnerParticleRoutine* routine = routines[i].get();
    if (routine && !routine->Step(dt, *this)) {
      alive = false;
      break;
    }
  }
  UpdateDirection();
  return alive;
}

float* RoutineParticle::Value(int index) {
  switch (index) {
    case 0: return &age;
    case 1: return &random0;
    case 2: return &random1;
    case 3: return &spin;
    case 4: return &aux0;
    case 5: return &aux1;
    case 6: return &side;
    default: return nullptr;
  }
}

float RoutineParticle::LifeSpan() const { return lifeRoutine ? lifeRoutine->LifeSpan() : 1.0f; }

void RoutineParticle::ResetFrameValues() {
  for (float& f : factors) f = 1.0f;
  force = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void RoutineParticle::UpdateDirection() {
  const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  if (length > 0.0f)
    direction = velocity * (1.0f / length);
  else
    direction = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  normal = D3DXVECTOR3(-direction.y, direction.x, 0.0f);
}

void UpdateRoutineParticles(RoutineParticleList& list, float dt) {
  for (auto it = list.begin(); it != list.end();) {
    if (*it && (*it)->Update(dt))
      ++it;
    else
      it = list.erase(it);
  }
}

void ClearRoutineParticleList(RoutineParticleList& list) { list.clear(); }

void DestroyRoutineParticleList(RoutineParticleList& list) { list.clear(); }
