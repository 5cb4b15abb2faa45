#include "particles/graph/curve_physics.h"

#include <algorithm>
#include <cmath>

#include "geometry/value_graphs.h"
#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "platform/base/random.h"

namespace {

// Installs a default graph of a line-based class through the given points.
void InstallLineGraph(SVI_CustomGraph& graph, const char* className, const std::vector<SVI_VGraph_Line::Point>& points) {
  std::unique_ptr<SVI_VGraph> made = CreateGraphByName(className);
  auto* line = dynamic_cast<SVI_VGraph_Line*>(made.get());
  if (line == nullptr) return;
  line->SetPoints(points);
  graph.Set(DS_SafePtr<SVI_VGraph>(made.release()), nullptr);
}


// The trail-point transforms in the order MakeTrailPoint adds them.
enum TrailTransform : std::size_t { kTrailMaxAge = 0, kTrailScale = 3, kTrailAlpha = 4 };

float HeadScale(const ParticleRecord& head) {
  const ParticleRecord* up = head.Parent();
  return head.prm[kPtclScale] * (up != nullptr ? up->GetWorldScale() : 1.0f);
}

float HeadAlpha(const ParticleRecord& head) {
  const ParticleRecord* up = head.Parent();
  return std::min(1.0f, head.prm[kPtclAlpha] * (up != nullptr ? up->GetWorldAlpha() : 1.0f));
}

}  // namespace

// ---- Stripes ---------------------------------------------------------------------------------------------

void SVI_PtclSysPhys_PntStripes::KillAll() {
  stripes.clear();
  ReleaseRetiredGeometry();
}

void SVI_PtclSysPhys_PntStripes::AddStripe(const ParticleCell& head) {
  if (stripes.size() >= kMaxStripes) return;
  PushStripe(StripeEntry{head, StripeCell(new SVI_PtclSysPhys_Points())});
}

void SVI_PtclSysPhys_PntStripes::PushStripe(StripeEntry entry) { stripes.push_back(std::move(entry)); }

void SVI_PtclSysPhys_PntStripes::EraseStripe(std::size_t position) {
  if (position < stripes.size()) stripes.erase(stripes.begin() + static_cast<std::ptrdiff_t>(position));
  if (stripes.empty()) ReleaseRetiredGeometry();
}

std::size_t SVI_PtclSysPhys_PntStripes::HeldPoints() const {
  std::size_t held = 0;
  for (const StripeEntry& entry : stripes)
    if (entry.stripe) held += entry.stripe->particles.size();
  return held;
}

void SVI_PtclSysPhys_PntStripes::ReadStripesBase(DS_IOF_Archive& ar) {
  ar.ReadBaseHeader();
  ReadPhysicsBase(ar);
}

// ---- Trace line ------------------------------------------------------------------------------------------

SVI_PtclSysPhys_TraceLine::SVI_PtclSysPhys_TraceLine() {
  Rescale(life.pair.value, 0.1f, 0.0f);
  life.pair.value.Set(10, nullptr);
  size.pair.value.Set(20, nullptr);
  Rescale(alpha.pair.value, 0.01f, 0.0f);
  alpha.pair.value.Set(100, nullptr);
  InstallLineGraph(alpha.graph, "SVI_VGraph_QBezier", {{0.0f, 1.0f}, {0.05f, 0.0f}, {1.0f, 0.0f}});
}

void SVI_PtclSysPhys_TraceLine::Read(DS_IOF_Archive& ar, std::uint32_t) {
  life.Read(ar);
  size.Read(ar);
  alpha.Read(ar);
  ReadStripesBase(ar);
}

float SVI_PtclSysPhys_TraceLine::TrailLife() const {
  const float value = life.graph.ValueAt(0.0f) * life.pair.value.scaled * life.pair.jitter.scaled;
  return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

ParticleCell SVI_PtclSysPhys_TraceLine::MakeTrailPoint(const D3DXVECTOR3& at, const ParticleRecord& head) const {
  ParticleCell cell(new ParticleRecord(at));
  ParticleRecord& p = *cell;
  AddTransform<PtclTr_MaxAge>(p, TrailLife());
  AddTransform<PtclTr_TimePrm>(p, kPtclScale, &size);
  AddTransform<PtclTr_TimePrm>(p, kPtclAlpha, &alpha);
  AddTransform<PtclTr_PrmMultiplicator>(p, kPtclScale, HeadScale(head));
  AddTransform<PtclTr_PrmMultiplicator>(p, kPtclAlpha, HeadAlpha(head));
  p.Update(0.0f);
  return cell;
}

void SVI_PtclSysPhys_TraceLine::RenewTrailPoint(ParticleRecord& p, const D3DXVECTOR3& at,
                                                const ParticleRecord& head) const {
  p.flags = 0;
  p.Reset();
  p.position() = at;
  static_cast<PtclTr_MaxAge*>(p.transforms[kTrailMaxAge])->lifetime = TrailLife();
  static_cast<PtclTr_PrmMultiplicator*>(p.transforms[kTrailScale])->factor = HeadScale(head);
  static_cast<PtclTr_PrmMultiplicator*>(p.transforms[kTrailAlpha])->factor = HeadAlpha(head);
  p.Update(0.0f);
}

void SVI_PtclSysPhys_TraceLine::AddTrailPoint(StripeEntry& entry, std::size_t& held) {
  const ParticleRecord& head = *entry.head;
  ParticleCells& points = entry.stripe->particles;
  const D3DXVECTOR3 origin = head.GetWorldOrigin();
  const std::size_t n = points.size();
  if (n > 1) {
    // The last point follows the head; it stays behind once the head is 3 units from the point before it.
    RenewTrailPoint(*points[n - 1], origin, head);
    const D3DXVECTOR3 gap = points[n - 2]->GetWorldPosition() - origin;
    if (D3DXVec3LengthSq(&gap) < 9.0f) return;
  }
  // Past the cap the trail keeps dragging its last point.
  if (held >= kMaxStripePoints) return;
  points.push_back(MakeTrailPoint(origin, head));
  ++held;
}

void SVI_PtclSysPhys_TraceLine::Update(ParticleCells& newborn, const ParticleCells*, float dt) {
  newborn.clear();
  ParticleCells unused;
  std::size_t held = HeldPoints();
  // Entries added during the walk are visited in the same walk.
  for (std::size_t i = 0; i < stripes.size();) {
    stripes[i].stripe->Update(unused, nullptr, dt);
    const ParticleRecord* head = stripes[i].head.get();
    if (head == nullptr || head->IsDead()) {
      // A trail without its head fades on its own and goes with its last point.
      if (stripes[i].stripe->particles.empty()) {
        EraseStripe(i);
        continue;
      }
      ++i;
      continue;
    }
    const ParticleRecord* up = head->Parent();
    const bool jumped = (head->flags & kPtclJumped) != 0 || (up != nullptr && up->HasJumpedInChain());
    if (jumped && !stripes[i].stripe->particles.empty()) {
      const ParticleCell cell = stripes[i].head;
      AddStripe(cell);
      stripes[i].head = ParticleCell();
    } else {
      AddTrailPoint(stripes[i], held);
    }
    ++i;
  }
}

float JitteredAt(const GraphedFloatPair& g, float t) {
  const float j = g.pair.jitter.scaled;
  return g.graph.ValueAt(t) * g.pair.value.scaled * (RandomUnit() * (1.0f - j) + j);
}

// ---- Curves ----------------------------------------------------------------------------------------------

SVI_PtclSysPhys_Curves::SVI_PtclSysPhys_Curves() {
  shape0.pair.value.Set(1, nullptr);
  shape2.pair.value.Set(1, nullptr);
  InstallLineGraph(shape2.graph, "SVI_VGraph_Line", {{0.0f, 0.0f}, {0.25f, 0.0f}, {0.75f, 0.0f}, {1.0f, 0.0f}});
  shape3.pair.value.Set(1, nullptr);
}

void SVI_PtclSysPhys_Curves::AttachCurveTransforms(ParticleCell& cell) {
  ParticleRecord& head = *cell;
  AddTransform<PtclTr_InheritAge>(head);
  AddTransform<PtclTr_LineGeom>(head, this);
  AddTransform<PtclTr_TimePrm>(head, kPtclAlpha, &alpha);
  const float factor = 2.0f * RandomUnit() - 1.0f;
  const float phase = RandomUnit();
  const float sign = (svi_rand() & 1) != 0 ? 1.0f : -1.0f;
  AddTransform<PtclTr_StandardSpin>(head, &spin, factor, phase, sign);
}

void SVI_PtclSysPhys_Curves::Emit(ParticleCells& newborn, const ParticleCells* parents) {
  newborn.clear();
  if (parents == nullptr) return;
  std::size_t held = HeldPoints();
  const std::size_t perCurve = StripePointCount();
  for (const ParticleCell& parent : *parents) {
    // Past the caps a parent gets no curve.
    if (stripes.size() >= kMaxStripes || held + perCurve > kMaxStripePoints) return;
    ParticleCell head(new ParticleRecord(parent));
    AttachCurveTransforms(head);
    head->flags |= kPtclParentRelative | kPtclDiesWithParent;
    StripeCell stripe;
    BuildStripe(stripe, head);
    held += stripe ? stripe->particles.size() : 0;
    PushStripe(StripeEntry{head, std::move(stripe)});
    newborn.push_back(std::move(head));
  }
}

void SVI_PtclSysPhys_Curves::Update(ParticleCells& newborn, const ParticleCells*, float dt) {
  newborn.clear();
  BeginStep(dt);
  ParentView view;
  for (std::size_t i = 0; i < stripes.size();) {
    ParticleRecord* head = stripes[i].head.get();
    if (head == nullptr || !head->Update(dt, view)) {
      EraseStripe(i);
      continue;
    }
    MoveStripe(stripes[i]);
    ++i;
  }
}

void SVI_PtclSysPhys_Curves::StraightPoints(ParticleCells& points, std::size_t n) {
  points.clear();
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float x = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    points.emplace_back(new ParticleRecord(D3DXVECTOR3(x, 0.0f, 0.0f)));
  }
}

void SVI_PtclSysPhys_Curves::ReadCurvesLevel(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadBaseHeader();
  spin.Read(ar);
  shape1.Read(ar);
  shape0.Read(ar);
  alpha.Read(ar);
  if (version >= 2) {
    shape2.Read(ar);
    shape3.Read(ar);
  }
  ReadStripesBase(ar);
}

bool PtclTr_LineGeom::Apply(float, ParticleRecord& p) {
  const float t = p.prm[kPtclLife];
  const GraphedFloatPair* shapes[4] = {&owner->shape0, &owner->shape1, &owner->shape2, &owner->shape3};
  for (int i = 0; i < 4; ++i) p.secondTexTransform[i] = JitteredAt(*shapes[i], t);
  return true;
}

// ---- Straight curve --------------------------------------------------------------------------------------

std::size_t SVI_PtclSysPhys_LineCurv::StripePointCount() const {
  return std::clamp<std::size_t>(count.value, 1, kMaxCurvePoints - 1) + 1;
}

void SVI_PtclSysPhys_LineCurv::BuildStripe(StripeCell& stripe, ParticleCell&) {
  stripe = StripeCell(new SVI_PtclSysPhys_Points());
  StraightPoints(stripe->particles, StripePointCount());
}

void SVI_PtclSysPhys_LineCurv::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(count.value);
  ReadCurvesLevel(ar);
}

// ---- Readers ---------------------------------------------------------------------------------------------

void RegisterCurvePhysicsReaders() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_TraceLine>(u"SVI_PtclSysPhys_TraceLine");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_LineCurv>(u"SVI_PtclSysPhys_LineCurv");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_FractalCurv>(u"SVI_PtclSysPhys_FractalCurv");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_RandomCurv>(u"SVI_PtclSysPhys_RandomCurv");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_PerlinCurv>(u"SVI_PtclSysPhys_PerlinCurv");
}
