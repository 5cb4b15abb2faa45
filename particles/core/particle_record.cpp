#include "particles/core/particle_record.h"

#include <algorithm>
#include <cmath>
#include "platform/base/random.h"

namespace {

void SetRect(float* r, float a, float b, float c, float d) {
  r[0] = a;
  r[1] = b;
  r[2] = c;
  r[3] = d;
}

// Scaling(s) x shape x rotation x Translation(t), written out: scaling and translation need no full product,
// and an identity shape (as every frame starts) none at all.
D3DXMATRIX LocalMatrix(float s, const D3DXMATRIX& shape, const D3DXMATRIX& rotation, const D3DXVECTOR3& t) {
  D3DXMATRIX m = rotation;
  if (!IsIdentityMatrix(shape)) D3DXMatrixMultiply(&m, &shape, &rotation);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] *= s;
  for (int r = 0; r < 4; ++r) {
    m.m[r][0] += m.m[r][3] * t.x;
    m.m[r][1] += m.m[r][3] * t.y;
    m.m[r][2] += m.m[r][3] * t.z;
  }
  return m;
}

}  // namespace

D3DXMATRIX ScalingAbout(const D3DXVECTOR3& q, float s) {
  D3DXMATRIX m;
  MatrixScalingAboutPoint(&m, &q, s, s, s);
  return m;
}

ParticleRecord::ParticleRecord(const D3DXVECTOR3& at) {
  Reset();
  position() = at;
}

ParticleRecord::ParticleRecord(const ParticleCell& parentCell) : parent(parentCell) { Reset(); }

void ParticleRecord::Reset() {
  life() = 0.0f;
  scale() = 1.0f;
  alpha() = 1.0f;
  age() = 0.0f;
  prm[kPtclJitter + kPtclAlpha] = RandomUnit();
  prm[kPtclJitter + kPtclScale] = RandomUnit();
  BeginFrame();
  position() = velocity() = acceleration() = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  direction() = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  colour() = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
  vec[kPtclSizeFactors] = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
  render = rootMatrix = IdentityMatrix();
  SetRect(cellRect, 0.0f, 1.0f, 0.0f, 1.0f);
  SetRect(atlasCell, 0.0f, 1.0f, 0.0f, 1.0f);
  SetRect(secondRect, 0.0f, 1.0f, 0.0f, 1.0f);
  SetRect(texTransform, 1.0f, 1.0f, 0.0f, 0.0f);
  SetRect(secondTexTransform, 1.0f, 1.0f, 0.0f, 1.0f);
}

void ParticleRecord::BeginFrame() {
  ParentView view;
  BeginFrame(view, true);
}

void ParticleRecord::BeginFrame(ParentView& view, bool keepPreviousWorld) {
  view.Use(Parent());
  if (keepPreviousWorld) previousWorld = WorldMatrixUnder(Parent() != nullptr ? &view.WorldMatrix() : nullptr);
  rotation = shape = IdentityMatrix();
  acceleration() = vec[kPtclPositionOffset] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  scale() = alpha() = 1.0f;
  prm[kPtclAlong] = prm[kPtclAcross] = 0.0f;
  if ((flags & kPtclKeepSizeFactors) == 0) vec[kPtclSizeFactors] = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
}

bool ParticleRecord::Update(float dt) {
  ParentView view;
  return Update(dt, view);
}

bool ParticleRecord::Update(float dt, ParentView& view) {
  view.Use(Parent());
  flags &= ~kPtclJumped;
  if (const ParticleRecord* up = Parent(); up != nullptr && up->IsDead() && (flags & kPtclDiesWithParent) != 0) {
    flags |= kPtclDead;
    return false;
  }
  BeginFrame(view, (flags & kPtclKeepsPreviousWorld) != 0);
  flags &= ~kPtclBackgroundTexture;
  age() += dt;
  // Every transform runs, even after one has returned false.
  transforms.ApplyAll(dt, *this);
  const D3DXVECTOR3& v = velocity();
  const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  direction() = speed > 0.0f ? velocity() / speed : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  const D3DXVECTOR3 at = WorldPositionIn(view);
  // A particle that moves with its parent takes the parent's render matrix as it is: the common case, written
  // out.
  if (const ParticleRecord* up = Parent(); up != nullptr && (flags & kPtclParentRelative) != 0) {
    render = ScalingAboutThen(at, scale(), up->render);
  } else {
    render = ScalingAbout(at, scale());
    ComposeParentMatrix(render);
  }
  return !IsDead();
}

D3DXVECTOR3 ParticleRecord::GetWorldPosition() const {
  const ParticleRecord* up = Parent();
  if ((flags & kPtclParentRelative) == 0 || up == nullptr) return WorldPositionUnder(nullptr);
  const D3DXVECTOR3 above = up->GetWorldPosition();
  return WorldPositionUnder(&above);
}

D3DXMATRIX ParticleRecord::GetWorldMatrix() const {
  const ParticleRecord* up = Parent();
  if (up == nullptr) return WorldMatrixUnder(nullptr);
  const D3DXMATRIX above = up->GetWorldMatrix();
  return WorldMatrixUnder(&above);
}

D3DXMATRIX ParticleRecord::WorldMatrixUnder(const D3DXMATRIX* parentWorld) const {
  const D3DXMATRIX local = LocalMatrix(prm[kPtclScale], shape, rotation, position() + vec[kPtclPositionOffset]);
  if (parentWorld == nullptr && IsIdentityMatrix(rootMatrix)) return local;
  D3DXMATRIX m;
  D3DXMatrixMultiply(&m, &local, parentWorld != nullptr ? parentWorld : &rootMatrix);
  return m;
}

D3DXVECTOR3 ParticleRecord::GetWorldOrigin() const {
  const D3DXMATRIX m = GetWorldMatrix();
  return TransformPoint(D3DXVECTOR3(0.0f, 0.0f, 0.0f), m);
}

D3DXVECTOR3 ParticleRecord::GetWorldVelocity() const {
  const ParticleRecord* up = Parent();
  return up != nullptr ? vec[kPtclVelocity] + up->GetWorldVelocity() : vec[kPtclVelocity];
}

float ParticleRecord::GetWorldScale() const {
  const ParticleRecord* up = Parent();
  return up != nullptr ? prm[kPtclScale] * up->GetWorldScale() : prm[kPtclScale];
}

float ParticleRecord::GetWorldAlpha() const {
  const ParticleRecord* up = Parent();
  const float a = up != nullptr ? prm[kPtclAlpha] * up->GetWorldAlpha() : prm[kPtclAlpha];
  return std::min(a, 1.0f);
}

D3DXMATRIX ParticleRecord::WorldMatrixIn(ParentView& view) const {
  view.Use(Parent());
  return WorldMatrixUnder(Parent() != nullptr ? &view.WorldMatrix() : nullptr);
}

const D3DXMATRIX& ParentView::WorldMatrix() {
  if ((kept_ & kMatrix) == 0) {
    matrix_ = parent_->GetWorldMatrix();
    kept_ |= kMatrix;
  }
  return matrix_;
}

void ParentView::KeepPosition() {
  position_ = parent_->GetWorldPosition();
  kept_ |= kPosition;
}

void ParentView::KeepAlpha() {
  alpha_ = parent_->GetWorldAlpha();
  kept_ |= kAlpha;
}

bool ParticleRecord::HasJumpedInChain() const {
  for (const ParticleRecord* p = this; p != nullptr; p = p->Parent())
    if ((p->flags & kPtclJumped) != 0) return true;
  return false;
}

void ParticleRecord::DetachFromParent() {
  const ParticleRecord* up = Parent();
  if (up == nullptr) return;
  rootMatrix = up->GetWorldMatrix();
  parent = ParticleCell();
}

void ParticleRecord::ComposeParentMatrix(D3DXMATRIX& m) const {
  const ParticleRecord* up = Parent();
  if (up == nullptr) {
    // Applied to the own render matrix this scales a parentless particle twice (scale squared).
    const D3DXMATRIX own = render;
    D3DXMatrixMultiply(&m, &m, &own);
    return;
  }
  if ((flags & kPtclParentRelative) != 0) {
    D3DXMatrixMultiply(&m, &m, &up->render);
    return;
  }
  D3DXMATRIX p = ScalingAbout(OffsetPosition(position()), up->prm[kPtclScale]);
  up->ComposeParentMatrix(p);
  D3DXMatrixMultiply(&m, &m, &p);
}

void AdvanceParticleCells(ParticleCells& cells, float dt) {
  // Survivors are moved down over the dead in one pass, so each particle is updated exactly once.
  // Siblings usually follow one another, so their parent's world values are worked out once per run.
  std::size_t kept = 0;
  ParentView view;
  const std::size_t n = cells.size();
  for (std::size_t i = 0; i < n; ++i) {
    PrefetchAhead(cells, i, true);
    ParticleRecord* p = cells[i].get();
    if (p == nullptr || !p->Update(dt, view)) continue;
    if (kept != i) cells[kept].swap(cells[i]);
    ++kept;
  }
  cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(kept), cells.end());
}
