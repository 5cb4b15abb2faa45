// The fractal, random and Perlin curves and the transforms that move their points.
#include <algorithm>
#include <cmath>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "particles/graph/curve_physics.h"

namespace {

// phase - 1 when it passed 1 (whole turns dropped, so a huge step cannot run the phase away).
bool WrapPhase(float& phase) {
  if (!(phase > 1.0f)) return false;
  phase -= std::floor(phase);
  return true;
}

void InitSpeed(MediaSpeedParam& speed, float factor, unsigned int value) {
  Rescale(speed, factor, 0.0f);
  speed.Set(value, nullptr);
}

}  // namespace

// ---- Fractal curve ---------------------------------------------------------------------------------------

SVI_PtclSysPhys_FractalCurv::SVI_PtclSysPhys_FractalCurv() {
  InitSpeed(speed, 0.1f, 50);
  shape1.pair.value.Set(1, nullptr);
  alpha.pair.value.Set(1, nullptr);
}

std::uint32_t SVI_PtclSysPhys_FractalCurv::Depth() const { return std::min(count.value, kMaxFractalDepth); }

std::size_t SVI_PtclSysPhys_FractalCurv::StripePointCount() const { return (std::size_t{1} << Depth()) + 1; }

void SVI_PtclSysPhys_FractalCurv::BuildStripe(StripeCell& stripe, ParticleCell&) {
  stripe = StripeCell(new SVI_PtclSysPhys_Points());
  ParticleCells& points = stripe->particles;
  StraightPoints(points, 2);
  ParticleCells next;
  for (std::uint32_t pass = 0; pass < Depth(); ++pass) {
    next.clear();
    next.reserve(points.size() * 2 - 1);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      next.push_back(points[i]);
      ParticleCell mid(new ParticleRecord());
      const float r = RandomUnit(), s = RandomUnit(), u = RandomUnit();
      AddTransform<PtclTr_FractalPnt>(*mid, this, points[i], points[i + 1], r, 2.0f * s - 1.0f, 2.0f * u - 1.0f);
      mid->Update(0.0f);
      next.push_back(std::move(mid));
    }
    next.push_back(points.back());
    points.swap(next);
  }
}

void SVI_PtclSysPhys_FractalCurv::MoveStripe(StripeEntry& entry) {
  // Every inserted point moves after both neighbours it was built between; the ends never move.
  ParticleCells& points = entry.stripe->particles;
  if (points.size() < 2) return;
  const std::size_t n = points.size() - 1, m = n / 2;
  if (m == 0) return;
  points[m]->Update(0.0f);
  UpdateMidpoints(points, 0, m);
  UpdateMidpoints(points, m, n);
}

void SVI_PtclSysPhys_FractalCurv::UpdateMidpoints(ParticleCells& points, std::size_t lo, std::size_t hi) {
  std::size_t mid = lo + (hi - lo) / 2;
  while (mid > lo) {
    points[mid]->Update(0.0f);
    UpdateMidpoints(points, lo, mid);
    lo = mid;
    mid = mid + (hi - mid) / 2;
  }
}

void SVI_PtclSysPhys_FractalCurv::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadUInt32(count.value);
  ReadSet(ar, amplitude);
  if (version >= 2) ReadSet(ar, speed);
  ReadCurvesLevel(ar);
}

bool PtclTr_FractalPnt::Apply(float, ParticleRecord& p) {
  phase += owner->speed.lastStep;
  if (WrapPhase(phase)) {
    from = to;
    to = 2.0f * RandomUnit() - 1.0f;
  }
  const float s = phase * phase * phase * (phase * (6.0f * phase - 15.0f) + 10.0f);
  const float d = from + s * (to - from);
  const float a = owner->amplitude.scaled;
  const D3DXVECTOR3& l = left->position();
  const D3DXVECTOR3& r = right->position();
  p.position() = D3DXVECTOR3((l.x + r.x) / 2.0f - (r.y - l.y) * d * a, (l.y + r.y) / 2.0f + (r.x - l.x) * d * a,
                             (l.z + r.z) / 2.0f);
  return true;
}

// ---- Random curve ----------------------------------------------------------------------------------------

SVI_PtclSysPhys_RandomCurv::SVI_PtclSysPhys_RandomCurv() {
  InitSpeed(speed, 0.1f, 50);
  shape1.pair.value.Set(1, nullptr);
  alpha.pair.value.Set(1, nullptr);
}

std::uint32_t SVI_PtclSysPhys_RandomCurv::Segments() const {
  return std::clamp<std::uint32_t>(count.value, 1, static_cast<std::uint32_t>(kMaxCurvePoints - 1));
}

std::size_t SVI_PtclSysPhys_RandomCurv::StripePointCount() const { return Segments() + std::size_t{1}; }

void SVI_PtclSysPhys_RandomCurv::MakeRandomPolyline(std::uint32_t segments, float amplitude,
                                                   std::vector<D3DXVECTOR3>& out) {
  out.clear();
  D3DXVECTOR3 s(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 e(1.0f, 0.0f, 0.0f);
  out.push_back(s);
  for (std::uint32_t i = 0; i + 1 < segments; ++i) {
    const D3DXVECTOR3 d = e - s;
    const float step = D3DXVec3Length(&d) / static_cast<float>(segments - i);
    const float u1 = RandomUnit() * 2.0f * amplitude - amplitude;
    const float u2 = RandomUnit() * 2.0f * amplitude - amplitude;
    D3DXVECTOR3 v(d.x + u1 * d.y, d.y + u2 * d.x, d.z);
    const float len = D3DXVec3Length(&v);
    if (len > 0.0f) v /= len;
    s += v * step;
    out.push_back(s);
  }
  out.push_back(e);
}

void SVI_PtclSysPhys_RandomCurv::BuildStripe(StripeCell& stripe, ParticleCell&) {
  stripe = StripeCell(new SVI_PtclSysPhys_Points());
  const std::uint32_t segments = Segments();
  MakeRandomPolyline(segments, amplitude.scaled, from_);
  MakeRandomPolyline(segments, amplitude.scaled, to_);
  ParticleCells& points = stripe->particles;
  points.reserve(from_.size());
  for (std::size_t i = 0; i < from_.size(); ++i) {
    ParticleCell point(new ParticleRecord(from_[i]));
    point->velocity() = to_[i] - from_[i];
    AddTransform<PtclTr_Kinematic>(*point);
    points.push_back(std::move(point));
  }
  points.front()->prm[kPtclLife] = speed.time + 1.0f;
}

void SVI_PtclSysPhys_RandomCurv::MoveStripe(StripeEntry& entry) {
  ParticleCells& points = entry.stripe->particles;
  if (points.empty()) return;
  ParticleRecord& first = *points.front();
  if (speed.time > first.prm[kPtclLife]) {
    // New targets, reached in one unit of speed-scaled time.
    MakeRandomPolyline(static_cast<std::uint32_t>(points.size() - 1), amplitude.scaled, to_);
    for (std::size_t i = 0; i < points.size(); ++i) points[i]->velocity() = to_[i] - points[i]->position();
    first.prm[kPtclLife] = speed.time + 1.0f;
  }
  ParticleCells unused;
  entry.stripe->Update(unused, nullptr, speed.lastStep);
}

void SVI_PtclSysPhys_RandomCurv::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(count.value);
  ReadSet(ar, amplitude);
  ReadSet(ar, speed);
  ReadCurvesLevel(ar);
}

// ---- Perlin curve ----------------------------------------------------------------------------------------

namespace {

// Knots across the curve for `octaves` octaves: 2 for one octave, else 2^(octaves - 1) + 1.
std::size_t KnotSpan(std::uint32_t octaves) { return octaves == 1 ? 2 : (std::size_t{1} << (octaves - 1)) + 1; }

// The largest octave count whose knot span stays within a curve: 2^12 + 1 = 4097 knots.
constexpr std::uint32_t kMaxOctaves = 13;

}  // namespace

SVI_PtclSysPhys_PerlinCurv::SVI_PtclSysPhys_PerlinCurv() {
  Rescale(amplitude.pair.value, 0.002f, 0.0f);
  amplitude.pair.value.Set(50, nullptr);
  InitSpeed(speed, 0.05f, 50);
  InitSpeed(scrollSpeed, 0.01f, 0);
  shape1.pair.value.Set(1, nullptr);
  alpha.pair.value.Set(1, nullptr);
}

SVI_PtclSysPhys_PerlinCurv::Layout SVI_PtclSysPhys_PerlinCurv::EffectiveLayout() const {
  Layout layout;
  if (octaves.value == 0 || knotBase.value == 0) return layout;
  layout.octaves = std::min(octaves.value, kMaxOctaves);
  const std::size_t span = KnotSpan(layout.octaves);
  layout.base = static_cast<std::uint32_t>(std::min<std::size_t>(knotBase.value, kMaxCurvePoints / span));
  const std::size_t k = layout.base * span;  // at least 2
  layout.count = static_cast<std::uint32_t>(std::min<std::size_t>(count.value, (kMaxCurvePoints - k) / (k - 1)));
  layout.points = (k - 1) * layout.count + k;
  return layout;
}

std::size_t SVI_PtclSysPhys_PerlinCurv::StripePointCount() const { return EffectiveLayout().points; }

void SVI_PtclSysPhys_PerlinCurv::BuildStripe(StripeCell& stripe, ParticleCell& head) {
  stripe = StripeCell(new SVI_PtclSysPhys_Points());
  const Layout layout = EffectiveLayout();
  if (layout.points == 0) return;
  auto* curve = AddTransform<PtclTr_PerlinCurve>(*head, this);
  curve->octaves.reserve(layout.octaves);
  for (std::uint32_t k = 1; k <= layout.octaves; ++k) {
    const std::size_t knots = layout.base * (k == 1 ? std::size_t{2} : (std::size_t{1} << (k - 1)) + 1);
    curve->octaves.emplace_back(new PtclTr_PerlinOctave(this, 1.0f / static_cast<float>(k), knots));
  }
  ParticleCells& points = stripe->particles;
  StraightPoints(points, layout.points);
  for (ParticleCell& point : points)
    for (const TransformCell& octave : curve->octaves) point->transforms.push_back(octave);
}

void SVI_PtclSysPhys_PerlinCurv::MoveStripe(StripeEntry& entry) {
  // Each point's offset along is cleared as its step begins; the octaves add into it.
  ParticleCells unused;
  entry.stripe->Update(unused, nullptr, 0.0f);
}

void SVI_PtclSysPhys_PerlinCurv::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadUInt32(count.value);
  if (version == 1) amplitude.pair.value.Set(0, nullptr);
  if (version == 2) ReadSet(ar, amplitude.pair.value);
  if (version >= 3) {
    amplitude.Read(ar);
    ar.ReadUInt32(octaves.value);
    ar.ReadUInt32(knotBase.value);
    ReadSet(ar, speed);
  }
  if (version >= 4) ReadSet(ar, scrollSpeed);
  ReadCurvesLevel(ar);
}

PtclTr_PerlinOctave::PtclTr_PerlinOctave(const SVI_PtclSysPhys_PerlinCurv* owner, float weight, std::size_t knotCount)
    : PtclTr_FloatPrm(kPtclAlong),
      owner(owner),
      segments(static_cast<std::uint32_t>(knotCount - 1)),
      weight(weight),
      knots(knotCount) {
  for (PerlinKnot& knot : knots) {
    knot.phase = RandomUnit();
    knot.from = 2.0f * RandomUnit() - 1.0f;
    knot.to = 2.0f * RandomUnit() - 1.0f;
    knot.value = knot.from;
  }
}

void PtclTr_PerlinOctave::AdvanceKnots() {
  const float step = owner->speed.lastStep;
  for (PerlinKnot& knot : knots) {
    knot.phase += step;
    if (WrapPhase(knot.phase)) {
      knot.from = knot.to;
      knot.to = 2.0f * RandomUnit() - 1.0f;
    }
    const float f = knot.phase;
    knot.value = knot.from + (3.0f * f * f - 2.0f * f * f * f) * (knot.to - knot.from);
  }
}

bool PtclTr_PerlinOctave::Apply(float, ParticleRecord& p) {
  const float u = p.position().x;
  const GraphedFloatPair& amp = owner->amplitude;
  const float w = weight * amp.graph.ValueAt(u) * amp.pair.value.scaled * amp.pair.jitter.scaled;
  // The knot list wraps, so scrolling repeats; a position that is not finite or negative reads from knot 0.
  double x = (static_cast<double>(owner->scrollSpeed.time) + u) * segments;
  if (!(x >= 0.0) || !std::isfinite(x)) x = 0.0;
  const double whole = std::floor(x);
  const float f = static_cast<float>(x - whole);
  const std::size_t n = knots.size();
  const auto i = static_cast<std::size_t>(std::fmod(whole, static_cast<double>(n)));
  const float a = knots[i].value;
  const float contribution = f == 0.0f ? a : a + (3.0f * f * f - 2.0f * f * f * f) * (knots[(i + 1) % n].value - a);
  p.prm[index] += contribution * w;
  return true;
}

bool PtclTr_PerlinCurve::Apply(float, ParticleRecord&) {
  for (const TransformCell& octave : octaves)
    if (SVI_PtclTransform* t = octave.get()) static_cast<PtclTr_PerlinOctave*>(t)->AdvanceKnots();
  return true;
}
