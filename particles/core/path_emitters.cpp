// The path emitters: the line emitter sends every particle along its path from start to end; the path
// emitter starts them at random points of the path and throws them off relative to the tangent.
#include <algorithm>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "particles/core/emitters.h"
#include "particles/core/path_transforms.h"
#include "particles/core/transforms.h"

namespace {

constexpr int kPathSamplesPerSegment = 30;
// Enough control points for kMaxPathSamples samples at 30 a segment.
constexpr std::size_t kMaxPathPoints = kMaxPathSamples / kPathSamplesPerSegment + 1;
// The seven standard transforms, the life and the motion.
constexpr std::size_t kPathTransforms = 9;

}  // namespace

// ---- Path holder --------------------------------------------------------------------------------------------

SVI_PSGeometry_Line::SVI_PSGeometry_Line() { path.samplesPerSegment = kPathSamplesPerSegment; }

void SVI_PSGeometry_Line::ReadPathPoints(DS_IOF_Archive& ar) {
  ReadBSplinePntVector(ar, path.points);
  if (path.points.size() > kMaxPathPoints) path.points.resize(kMaxPathPoints);
  path.Rebuild();
}

void SVI_PSGeometry_Line::ReadLine(DS_IOF_Archive& ar) {
  {
    const DS_IOF_Archive::BlockNesting nesting(ar);
    (void)ar.ReadBaseHeader();
    ReadPathPoints(ar);
  }
  ReadEmitter(ar);
}

// ---- Line emitter -------------------------------------------------------------------------------------------

void SVI_PSGeomEmit_Line::Emit(ParticleCells& out, float dt, const ParticleCell& parent) {
  // A path of fewer than two samples has nowhere to send a particle.
  if (path.samples.size() < 2) return;
  const ParticleRecord* up = parent.get();
  const int due = EmitCount(dt, up != nullptr ? up->prm[kPtclAge] : 0.0f);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(due), Room());
  for (std::size_t i = 0; i < n; ++i) {
    ParticleCell cell(new ParticleRecord(parent));
    ParticleRecord& p = *cell;
    p.transforms.reserve(kPathTransforms);
    if (attached.value != 0) p.flags |= kPtclParentRelative | kPtclDiesWithParent;
    InitParticle(p);
    AddTransform<PtclTr_PathTracker>(p, &path.samples, JitterRef(speed), RandomUnit());
    p.Update(0.0f);
    particles.push_back(cell);
    out.push_back(std::move(cell));
  }
}

void SVI_PSGeomEmit_Line::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version == 1) {
    ReadPathPoints(ar);
    ReadEmitter(ar);
  } else {
    ReadLine(ar);
  }
}

// ---- Path emitter -------------------------------------------------------------------------------------------

void SVI_PSGeomEmit_Path::Emit(ParticleCells& out, float dt, const ParticleCell& parent) {
  if (path.samples.size() < 2) return;
  const ParticleRecord* up = parent.get();
  const int due = EmitCount(dt, up != nullptr ? up->prm[kPtclAge] : 0.0f);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(due), Room());
  const float total = PathLength();
  const float lo = static_cast<float>(sector.value) - static_cast<float>(sector.spread.value) / 2.0f;
  const float hi = static_cast<float>(sector.value) + static_cast<float>(sector.spread.value) / 2.0f;
  const D3DXVECTOR3 xAxis(1.0f, 0.0f, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    ParticleCell cell(new ParticleRecord(parent));
    ParticleRecord& p = *cell;
    p.transforms.reserve(kPathTransforms);
    if (attached.value != 0) p.flags |= kPtclParentRelative;
    AddTransform<PtclTr_MaxAge>(p, life.value);
    InitParticle(p);
    CurveCursor cursor(&path.samples);
    D3DXVECTOR3 tangent;
    cursor.Seek(&p.position(), &tangent, RandomUnit() * total, 0.0f);
    D3DXVECTOR3 direction;
    RandomDirectionZ(&direction, 1.0f, lo, hi);
    if (absoluteMode.value == 0) {
      D3DXVECTOR3 unit;
      D3DXVec3Normalize(&unit, &tangent);
      D3DXMATRIX turn;
      MatrixRotationFromTo(&turn, &direction, &xAxis);
      D3DXVec3TransformCoord(&direction, &unit, &turn);
    }
    p.velocity() = direction * RandomSpeed();
    AddTransform<PtclTr_Kinematic>(p);
    p.Update(0.0f);
    particles.push_back(cell);
    out.push_back(std::move(cell));
  }
}

void SVI_PSGeomEmit_Path::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadInt32(absoluteMode.value);
  ar.ReadUInt32(sector.value);
  sector.Recompute();
  ar.ReadUInt32(sector.spread.value);
  ReadLine(ar);
}
