#include "particles/graph/track.h"

#include <memory>

#include "geometry/curve.h"
#include "geometry/figures_2d.h"
#include "geometry/offset_maker.h"
#include "object_model/archive/archive.h"

namespace {


// A new shape of the named class, kept only when it is a curve.
SVI_VGeom2D_Curve* MakeCurve(const char* className) {
  std::unique_ptr<SVI_VGeom2D> made = CreateVGeom2DByName(className);
  auto* curve = dynamic_cast<SVI_VGeom2D_Curve*>(made.get());
  if (curve != nullptr) made.release();
  return curve;
}

void BuildOffsets(SVI_VGeom2D_Curve* shape) {
  if (shape == nullptr || shape->curve == nullptr) return;
  if (SVI_CurveOffsetMaker* maker = shape->curve->GetOffsetMaker()) maker->Build(0.0f);
}

// A pause as stored: set with notification, then told once more whether it changed or not.
void ReadPause(DS_IOF_Archive& ar, TimeParam& pause) {
  ReadSet(ar, pause);
  pause.NotifyControls(nullptr);
}

}  // namespace

SVI_PtclSysPhys_Track::SVI_PtclSysPhys_Track() { SetCurve(MakeCurve("SVI_VGeom2D_BSpline")); }

void SVI_PtclSysPhys_Track::SetCurve(SVI_VGeom2D_Curve* shape) {
  if (shape != curve.object()) curve.SetObject(shape);
  BuildOffsets(curve.object());
}

void SVI_PtclSysPhys_Track::SyncMotionBlocks() {
  followed_ = curve.object();
  timing_.startDelay = startPause.scaled;
  timing_.endHold = endPause.scaled;
  timing_.hideDuringDelay = hideDuringStartPause.value;
  timing_.hideDuringHold = hideDuringEndPause.value;
}

void SVI_PtclSysPhys_Track::Emit(ParticleCells& newborn, const ParticleCells* parents) {
  SyncMotionBlocks();
  SVI_PtclSysPhys_ConstPntGroup::Emit(newborn, parents);
}

void SVI_PtclSysPhys_Track::Update(ParticleCells& newborn, const ParticleCells* roots, float dt) {
  SyncMotionBlocks();
  SVI_PtclSysPhys_ConstPntGroup::Update(newborn, roots, dt);
}

void SVI_PtclSysPhys_Track::Refresh(ParticleCells& out) {
  SyncMotionBlocks();
  SVI_PtclSysPhys_ConstPntGroup::Refresh(out);
}

void SVI_PtclSysPhys_Track::AttachMotion(ParticleCell& cell) {
  AddTransform<PtclTr_FollowCurve>(*cell, &followed_, &motion, &timing_);
}

void SVI_PtclSysPhys_Track::ReadTrackLevel(DS_IOF_Archive& ar, std::uint32_t version) {
  // A shape of another kind counts as none.
  std::unique_ptr<SVI_VGeom2D> shape = ReadPolymorphic<SVI_VGeom2D>(ar);
  auto* read = dynamic_cast<SVI_VGeom2D_Curve*>(shape.get());
  if (read != nullptr) shape.release();
  SetCurve(read);
  if (version >= 2) {
    const std::uint32_t sub = ar.ReadVersion();
    ReadSet(ar, motion.perspectiveDepth);
    if (sub > 1) ar.ReadInt32(motion.reverse.value);
  }
  motion.Read(ar);
  if (version >= 2) {
    (void)ar.ReadVersion();
    ReadPause(ar, startPause);
    ReadPause(ar, endPause);
    ar.ReadInt32(hideDuringStartPause.value);
    ar.ReadInt32(hideDuringEndPause.value);
  }
  (void)ar.ReadBaseHeader();
  ReadGroupLevel(ar);
}

void SVI_PtclSysPhys_Track::Read(DS_IOF_Archive& ar, std::uint32_t version) { ReadTrackLevel(ar, version); }

// ---- Perspective --------------------------------------------------------------------------------------------

SVI_PtclSysPhys_TrackPerspective::SVI_PtclSysPhys_TrackPerspective()
    : segment_(MakeCurve("SVI_VGeom2D_LineSegment")) {
  if (SVI_VGeom2D_Curve* segment = segment_.get()) {
    segment->InitFromCorners(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(100.0f, 0.0f, 0.0f));
    BuildOffsets(segment);
  }
  segmentFollowed_ = segment_.get();
}

void SVI_PtclSysPhys_TrackPerspective::AttachMotion(ParticleCell& cell) {
  AddTransform<PtclTr_PerspectivePath>(*cell, &segmentFollowed_, &motion, &timing_, &motion, &followed_);
}

void SVI_PtclSysPhys_TrackPerspective::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadTrackLevel(ar, ar.ReadBaseHeader());
}

void RegisterTrackPhysicsReaders() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_Track>(u"SVI_PtclSysPhys_Track");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_TrackPerspective>(u"SVI_PtclSysPhys_TrackPerspective");
}
