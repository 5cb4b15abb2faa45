// The particle of the particle trees and the node graph: a plain record that carries its life, motion,
// appearance and its place under a parent particle, and the per-particle transform interface that decides
// what it does each frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "object_model/params/safe_ptr.h"
#include "geometry/vector_utils.h"
#include "particles/core/transform_list.h"
#include "platform/base/slot_pool.h"
#include "platform/d3dx9/d3dx9math.h"

struct ParticleRecord;
class ParentView;

// A per-particle transform: changes its particle once a frame and tells whether it lives on.
class SVI_PtclTransform {
 public:
  virtual ~SVI_PtclTransform() = default;
  // False makes the particle dead.
  virtual bool Apply(float dt, ParticleRecord& p) = 0;
  // Called once when a node sets the particle up.
  virtual void Init(ParticleRecord&) {}
};

using ParticleCell = DS_SafePtr<ParticleRecord>;
using ParticleCells = std::vector<ParticleCell>;

// Indices of the float parameter array: i is a parameter, i + 6 its jitter value.
enum ParticleFloat : int {
  kPtclLife = 0,
  kPtclScale = 1,
  kPtclAlpha = 2,
  kPtclAlong = 3,
  kPtclAcross = 4,
  kPtclAge = 5,
  kPtclJitter = 6,
};

// Indices of the vector parameter array.
enum ParticleVector : int {
  kPtclPosition = 0,
  kPtclVelocity = 1,
  kPtclAcceleration = 2,
  kPtclDirection = 3,
  kPtclColour = 4,
  kPtclPositionOffset = 5,
  kPtclSizeFactors = 6,
  kPtclFigureCoords = 7,
};

// Flag bits.
enum ParticleFlag : std::uint32_t {
  kPtclDead = 0x1,
  kPtclParentRelative = 0x2,
  kPtclDiesWithParent = 0x4,
  kPtclBackgroundTexture = 0x8,
  kPtclNoKinematic = 0x10,
  kPtclJumped = 0x20,
  kPtclKeepSizeFactors = 0x40,
  kPtclTextPhase = 0x80,
  // Set by a transform or effect that reads `previousWorld`: only such particles work it out every frame.
  kPtclKeepsPreviousWorld = 0x100,
};

// Line-aligned (its pool slots too), so that the hot part below takes as few cache lines as it can.
struct alignas(64) ParticleRecord {
  // No parent (an empty cell of its own); reset; then at `position`.
  explicit ParticleRecord(const D3DXVECTOR3& position = D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  // Bound to the parent held in `parentCell` (one more reference); reset.
  explicit ParticleRecord(const ParticleCell& parentCell);
  ParticleRecord(const ParticleRecord&) = delete;
  ParticleRecord& operator=(const ParticleRecord&) = delete;
  // Particles are born and die every frame: their records come from a pool.
  SCENE_POOLED_ALLOCATION(ParticleRecord)

  void Reset();
  // The start of a frame, `previousWorld` always worked out.
  void BeginFrame();
  // The frame step; false once the particle is dead.
  bool Update(float dt);
  // The same step, reading the parent's world values through `view` (pointed at this particle's parent here).
  bool Update(float dt, ParentView& view);

  D3DXVECTOR3 GetWorldPosition() const;
  D3DXMATRIX GetWorldMatrix() const;
  // The world position and alpha with the parent's taken from `view` (pointed at this particle's parent here).
  D3DXVECTOR3 WorldPositionIn(ParentView& view) const;
  float WorldAlphaIn(ParentView& view) const;
  // The world matrix with the parent's taken from `view` (pointed at this particle's parent here).
  D3DXMATRIX WorldMatrixIn(ParentView& view) const;
  D3DXVECTOR3 GetWorldOrigin() const;
  D3DXVECTOR3 GetWorldVelocity() const;
  float GetWorldScale() const;
  // The product along the chain, clamped to at most 1 (no lower clamp).
  float GetWorldAlpha() const;
  bool HasJumpedInChain() const;
  // Keeps the world frame in the root matrix and drops the parent.
  void DetachFromParent();
  // Composes `m` with the parent chain.
  void ComposeParentMatrix(D3DXMATRIX& m) const;

  ParticleRecord* Parent() const { return parent.get(); }
  bool IsDead() const { return (flags & kPtclDead) != 0; }
  // The position with the local offsets turned by the direction in the XY plane.
  D3DXVECTOR3 OffsetPosition(const D3DXVECTOR3& base) const {
    const float along = prm[kPtclAlong], across = prm[kPtclAcross];
    const D3DXVECTOR3& d = direction();
    return D3DXVECTOR3(base.x + along * d.x - across * d.y, base.y + along * d.y + across * d.x, base.z);
  }

  float& life() { return prm[kPtclLife]; }
  float& scale() { return prm[kPtclScale]; }
  float& alpha() { return prm[kPtclAlpha]; }
  float& age() { return prm[kPtclAge]; }
  D3DXVECTOR3& position() { return vec[kPtclPosition]; }
  D3DXVECTOR3& velocity() { return vec[kPtclVelocity]; }
  D3DXVECTOR3& acceleration() { return vec[kPtclAcceleration]; }
  D3DXVECTOR3& direction() { return vec[kPtclDirection]; }
  D3DXVECTOR3& colour() { return vec[kPtclColour]; }
  const D3DXVECTOR3& position() const { return vec[kPtclPosition]; }
  const D3DXVECTOR3& direction() const { return vec[kPtclDirection]; }

  // The fields every frame step and fill reads or writes come first, those a fill reads before the others, so a
  // record's hot part spans as few cache lines as it can; those a step rarely touches follow.
  // Life fraction, scale, alpha, offset along, offset across, age, then their six jitter values.
  float prm[12] = {};
  // Position, velocity, acceleration, direction, colour, position offset, size factors, figure coordinates.
  D3DXVECTOR3 vec[8] = {};
  std::uint32_t flags = 0;
  // Scale u, scale v, offset u, offset v applied to every texture coordinate the leaf draws.
  float texTransform[4] = {};
  ParticleCell parent;
  D3DXMATRIX render;
  D3DXMATRIX rotation;
  // The fill's part ends here; the step's goes on to the root matrix.
  TransformList transforms;
  D3DXMATRIX shape;
  D3DXMATRIX rootMatrix;
  // The world matrix at the start of the frame; the frame step keeps it only with kPtclKeepsPreviousWorld, so it
  // lies outside the hot part.
  D3DXMATRIX previousWorld;
  D3DXMATRIX birth;
  float cellRect[4] = {};
  float atlasCell[4] = {};
  float secondRect[4] = {};
  float secondTexTransform[4] = {};

 private:
  void BeginFrame(ParentView& view, bool keepPreviousWorld);
  // The local matrix composed with the parent's world matrix, or with the root matrix without a parent.
  D3DXMATRIX WorldMatrixUnder(const D3DXMATRIX* parentWorld) const;
  D3DXVECTOR3 WorldPositionUnder(const D3DXVECTOR3* parentPosition) const {
    return OffsetPosition(parentPosition != nullptr ? *parentPosition + position() : position());
  }
};

// The world matrix, position and alpha of one parent, each worked out on first use. The children of a parent
// step and fill one after another while the parent stays as it is, so a run of siblings walks the chain above
// them once instead of once each. Pointing the view at another parent (or none) drops the kept values.
class ParentView {
 public:
  void Use(const ParticleRecord* parent) {
    if (parent == parent_) return;
    parent_ = parent;
    kept_ = 0;
  }
  const ParticleRecord* parent() const { return parent_; }
  const D3DXMATRIX& WorldMatrix();
  // Inline: every particle of a fill asks for them.
  const D3DXVECTOR3& WorldPosition() {
    if ((kept_ & kPosition) == 0) KeepPosition();
    return position_;
  }
  float WorldAlpha() {
    if ((kept_ & kAlpha) == 0) KeepAlpha();
    return alpha_;
  }

 private:
  void KeepPosition();
  void KeepAlpha();
  enum : unsigned { kMatrix = 1, kPosition = 2, kAlpha = 4 };
  const ParticleRecord* parent_ = nullptr;
  unsigned kept_ = 0;
  D3DXMATRIX matrix_;
  D3DXVECTOR3 position_;
  float alpha_ = 1.0f;
};

// The frame step and the fills ask these of every particle, so they are inline.
inline D3DXVECTOR3 ParticleRecord::WorldPositionIn(ParentView& view) const {
  view.Use(Parent());
  const bool relative = (flags & kPtclParentRelative) != 0 && Parent() != nullptr;
  return WorldPositionUnder(relative ? &view.WorldPosition() : nullptr);
}

inline float ParticleRecord::WorldAlphaIn(ParentView& view) const {
  view.Use(Parent());
  const float a = Parent() != nullptr ? prm[kPtclAlpha] * view.WorldAlpha() : prm[kPtclAlpha];
  return std::min(a, 1.0f);
}

// Asks the cache for the hot part of a record ahead of a loop that will reach it: up to its root matrix for a
// step, up to its transforms for a fill.
inline void PrefetchRecord(const ParticleRecord* p, bool forStep) {
  if (p == nullptr) return;
  const auto* bytes = reinterpret_cast<const char*>(p);
  const auto* end = forStep ? reinterpret_cast<const char*>(&p->rootMatrix) : reinterpret_cast<const char*>(&p->transforms);
  for (const char* at = bytes; at < end; at += 64) __builtin_prefetch(at);
}

// A walk over a list of particles is bound by memory latency, so it asks for what it will reach a few places
// ahead of particle i: the cell, then the record (through the cell fetched earlier), then, for a step, the
// transform list (through the record fetched earlier).
inline void PrefetchAhead(const ParticleCells& cells, std::size_t i, bool withTransforms) {
  constexpr std::size_t kCells = 12, kRecords = 8, kTransforms = 4;
  const std::size_t n = cells.size();
  if (i + kCells < n) __builtin_prefetch(cells[i + kCells].cell());
  if (i + kRecords < n) PrefetchRecord(cells[i + kRecords].get(), withTransforms);
  if (withTransforms && i + kTransforms < n)
    if (const ParticleRecord* ahead = cells[i + kTransforms].get()) ahead->transforms.Prefetch();
}

// Updates every particle of the list once; the dead (and empty cells) leave the list, the others keep their
// order. Nothing is allocated.
void AdvanceParticleCells(ParticleCells& cells, float dt);

// Appends a new transform to the particle's list.
template <class T, class... Args>
T* AddTransform(ParticleRecord& p, Args&&... args) {
  return p.transforms.Emplace<T>(static_cast<Args&&>(args)...);
}

// The identity matrix, and the test for it, kept inline: the frame step of every particle uses both.
// A colour or alpha channel as a byte: truncated toward zero and kept in 0..255 (NaN gives 0), so that a stored
// value out of range saturates instead of overflowing the integer conversion.
inline std::uint32_t ClampedByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint32_t>(v);
}

inline const D3DXMATRIX& IdentityMatrix() {
  static const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return identity;
}
inline bool IsIdentityMatrix(const D3DXMATRIX& m) {
  const float* a = &m._11;
  const float* b = &IdentityMatrix()._11;
#if defined(__SSE2__)
  // Four rows compared at once, with the same float comparison (-0 equals 0, NaN equals nothing).
  __m128 same = _mm_cmpeq_ps(_mm_loadu_ps(a), _mm_loadu_ps(b));
  for (int r = 4; r < 16; r += 4) same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(a + r), _mm_loadu_ps(b + r)));
  return _mm_movemask_ps(same) == 0xF;
#else
  for (int i = 0; i < 16; ++i)
    if (a[i] != b[i]) return false;
  return true;
#endif
}

// v x M with the divide by w of a coordinate transform (w = 0 keeps the undivided coordinates), inline.
inline D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  const float x = v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41;
  const float y = v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42;
  const float z = v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43;
  const float w = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
  if (w == 1.0f || w == 0.0f) return D3DXVECTOR3(x, y, z);
  const float inv = 1.0f / w;
  return D3DXVECTOR3(x * inv, y * inv, z * inv);
}

// Scaling by s about the point q: Translation(-q) x Scaling(s) x Translation(q).
D3DXMATRIX ScalingAbout(const D3DXVECTOR3& q, float s);
// ScalingAbout(q, s) x `after`, written out inline (every particle that moves with its parent takes one a
// frame): rows 1 to 3 of the scaling are s times a unit row, row 4 is its translation q - q s and 1.
inline D3DXMATRIX ScalingAboutThen(const D3DXVECTOR3& q, float s, const D3DXMATRIX& after) {
  const float tx = -q.x * s + q.x, ty = -q.y * s + q.y, tz = -q.z * s + q.z;
  D3DXMATRIX m;
  for (int c = 0; c < 4; ++c) {
    m.m[0][c] = s * after.m[0][c];
    m.m[1][c] = s * after.m[1][c];
    m.m[2][c] = s * after.m[2][c];
    m.m[3][c] = tx * after.m[0][c] + ty * after.m[1][c] + tz * after.m[2][c] + after.m[3][c];
  }
  return m;
}

// True when the matrix keeps w (its last column is 0, 0, 0, 1), so points need no divide.
inline bool IsAffineMatrix(const D3DXMATRIX& m) {
  return m._14 == 0.0f && m._24 == 0.0f && m._34 == 0.0f && m._44 == 1.0f;
}
