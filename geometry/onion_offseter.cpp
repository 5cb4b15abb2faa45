#include <algorithm>
#include <cmath>

#include "geometry/offset_maker.h"
#include "geometry/point2f_math.h"

namespace {

Point2F RightNormal(float ux, float uy) { return {uy, -ux}; }

// Fans never need more halvings than this (each one halves an angle below 180 degrees).
constexpr int kMaxFanDepth = 8;

void Fan(Point2F na, Point2F nb, const std::function<void(Point2F)>& add, int depth) {
  if (depth >= kMaxFanDepth || Dot(na, nb) >= 0.707f) return;
  const Point2F m = Normalize(Add(na, nb));
  if (m.x == 0.0f && m.y == 0.0f) return;  // opposite directions have no bisector
  Fan(na, m, add, depth + 1);
  add(m);
  Fan(m, nb, add, depth + 1);
}

// Far end of a vertex's travel; a coordinate that is not a number falls back to the origin's.
Point2F TravelEnd(const SVI_SkeletonEdge& v) {
  const float reach = v.speed * v.endDistance;
  Point2F far{v.ox + v.dirx * reach, v.oy + v.diry * reach};
  if (std::isnan(far.x)) far.x = v.ox;
  if (std::isnan(far.y)) far.y = v.oy;
  return far;
}

bool BoxesOverlap(const SVI_SkeletonEdge& a, const SVI_SkeletonEdge& b) {
  const Point2F fa = TravelEnd(a), fb = TravelEnd(b);
  const float aMinX = std::min(a.ox, fa.x), aMaxX = std::max(a.ox, fa.x);
  const float aMinY = std::min(a.oy, fa.y), aMaxY = std::max(a.oy, fa.y);
  const float bMinX = std::min(b.ox, fb.x), bMaxX = std::max(b.ox, fb.x);
  const float bMinY = std::min(b.oy, fb.y), bMaxY = std::max(b.oy, fb.y);
  return aMaxX > bMinX && bMaxX > aMinX && aMaxY > bMinY && bMaxY > aMinY;
}

DS_SafePtr<SVI_SkeletonEdge> NewVertex(Point2F origin, Point2F direction, Point2F a, Point2F b) {
  return DS_SafePtr<SVI_SkeletonEdge>(new SVI_SkeletonEdge(origin, direction, a, b));
}

}  // namespace

SVI_SkeletonEdge::SVI_SkeletonEdge(Point2F origin, Point2F direction, Point2F a, Point2F b)
    : ox(origin.x), oy(origin.y), dirx(direction.x), diry(direction.y) {
  previous.px = next.px = origin.x;
  previous.py = next.py = origin.y;
  previous.dx = a.x;
  previous.dy = a.y;
  next.dx = b.x;
  next.dy = b.y;
}

void FanDirections(Point2F na, Point2F nb, const std::function<void(Point2F)>& add) { Fan(na, nb, add, 0); }

void SVI_PointCurveOffseter::SetSourcePoints(unsigned int count, const SourcePointFunction& point) {
  sourcePoints.resize(count);
  for (unsigned int i = 0; i < count; ++i) {
    const D3DXVECTOR3& p = point(i);
    sourcePoints[i] = {p.x, p.y};
  }
}

bool SVI_OnionOffseter::AddSegment(OnionWavefront& w, Point2F a, Point2F b, bool force) {
  const Point2F d = Sub(b, a);
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (!(len >= 1.0f)) return false;
  const Point2F u{d.x / len, d.y / len};
  if (w.segments.empty()) {
    w.segments.push_back({a.x, a.y, u.x, u.y, len, len, 0.0f});
    return true;
  }
  const OffsetSegment& prev = w.segments.back();
  const float turn = prev.ux * u.y - prev.uy * u.x;
  const float cumulative = prev.cumulative + len;
  if (!force && !(std::fabs(turn) >= 1e-6f)) return false;
  w.segments.push_back({a.x, a.y, u.x, u.y, len, cumulative, turn});
  return true;
}

void SVI_OnionOffseter::MakeWavefront(OnionWavefront& w) {
  w.vertices.clear();
  if (w.segments.empty()) return;
  const OffsetSegment& first = w.segments.front();
  w.vertices.push_back(NewVertex({first.x, first.y}, RightNormal(first.ux, first.uy), {0, 0}, {first.ux, first.uy}));
  for (std::size_t i = 1; i < w.segments.size(); ++i) {
    const OffsetSegment& s0 = w.segments[i - 1];
    const OffsetSegment& s1 = w.segments[i];
    const Point2F p{s1.x, s1.y};
    const Point2F a{-s0.ux, -s0.uy};
    const Point2F b{s1.ux, s1.uy};
    if (s1.turn <= 0.0f || Dot(a, b) <= -0.99f) {
      const Point2F m = Normalize(Add(a, b));
      auto v = NewVertex(p, m, a, b);
      if (s1.turn < 0.0f) {
        v->speed = 1.0f / Cross(m, b);
      } else if (m.x == 0.0f && m.y == 0.0f) {
        // A straight joint has no bisector: it moves along the common normal like its neighbours
        // instead of standing still and denting every inner layer.
        const Point2F n = RightNormal(s1.ux, s1.uy);
        v->dirx = n.x;
        v->diry = n.y;
      } else {
        v->dirx = -m.x;
        v->diry = -m.y;
      }
      w.vertices.push_back(v);
    } else {
      const Point2F na = RightNormal(s0.ux, s0.uy);
      const Point2F nb = RightNormal(s1.ux, s1.uy);
      w.vertices.push_back(NewVertex(p, na, a, b));
      FanDirections(na, nb, [&](Point2F m) { w.vertices.push_back(NewVertex(p, m, a, b)); });
      w.vertices.push_back(NewVertex(p, nb, a, b));
    }
  }
  const OffsetSegment& last = w.segments.back();
  const Point2F end{last.x + last.ux * last.length, last.y + last.uy * last.length};
  w.vertices.push_back(NewVertex(end, RightNormal(last.ux, last.uy), {0, 0}, {last.ux, last.uy}));
}

void SVI_OnionOffseter::FirstCollision(const OnionWavefront& w, float& time, int& index) {
  time = w.remaining;
  index = -1;
  for (std::size_t j = 0; j + 1 < w.vertices.size(); ++j) {
    const SVI_SkeletonEdge& A = *w.vertices[j];
    const SVI_SkeletonEdge& B = *w.vertices[j + 1];
    if (std::fabs(A.ox - B.ox) < 1e-6f && std::fabs(A.oy - B.oy) < 1e-6f) continue;
    if (!BoxesOverlap(A, B)) continue;
    const Point2F da{A.dirx, A.diry}, db{B.dirx, B.diry};
    const Point2F pab{B.ox - A.ox, B.oy - A.oy};
    const float det = Cross(da, db);
    float candidate = FLT_MAX;
    if (det != 0.0f) {
      const float tA = Cross(pab, db) / det;
      const float tB = Cross(pab, da) / det;
      if (tA >= 0.0f && tB >= 0.0f) candidate = tA / A.speed;
    }
    if (candidate < time) {
      time = candidate;
      index = static_cast<int>(j);
    }
  }
}

bool SVI_OnionOffseter::Step(OnionWavefront& w) {
  if (!(w.remaining > 0.0f) || w.segments.empty()) return false;
  MakeWavefront(w);
  float t = 0.0f;
  int k = -1;
  FirstCollision(w, t, k);
  w.segments.clear();
  const SVI_SkeletonEdge& v0 = *w.vertices.front();
  Point2F prev = v0.PositionAt(t);
  for (std::size_t j = 1; j < w.vertices.size(); ++j) {
    const Point2F cur = w.vertices[j]->PositionAt(t);
    if (static_cast<int>(j) - 1 != k && AddSegment(w, prev, cur, false)) prev = cur;
  }
  w.remaining -= t;
  return true;
}

void SVI_OnionOffseter::BuildSide(float distance, bool reversed, std::vector<OnionLayer>& layers) const {
  layers.clear();
  OnionWavefront w;
  w.remaining = distance;
  const std::size_t n = sourcePoints.size();
  if (n >= 2) {
    if (!reversed) {
      std::size_t start = 0;
      for (std::size_t i = 1; i < n; ++i)
        if (AddSegment(w, sourcePoints[start], sourcePoints[i], i == n - 1)) start = i;
    } else {
      std::size_t start = n - 1;
      for (std::size_t i = n - 1; i-- > 0;)
        if (AddSegment(w, sourcePoints[start], sourcePoints[i], i == 0)) start = i;
    }
  }
  // Every step removes a collapsing pair or reaches the full distance. The bounds only guard against
  // degenerate input whose collisions keep happening at no distance, and keep the copies of the layers
  // within a fixed memory budget.
  constexpr std::size_t kMaxStoredSegments = std::size_t{1} << 20;
  const std::size_t maxLayers = 4 * (w.segments.size() * 8 + 2) + 16;
  std::size_t stored = 0;
  do {
    stored += w.segments.size();
    layers.push_back({w.segments, w.remaining});
  } while (layers.size() < maxLayers && stored < kMaxStoredSegments && Step(w));
}

void SVI_OnionOffseter::Build(float distance) {
  BuildSide(distance, false, side1);
  BuildSide(distance, true, side2);
}

float SVI_OnionOffseter::Length() const { return side1.empty() ? 0.0f : side1.front().Length(); }

DS_SafePtr<SVI_StripeTracer> SVI_OnionOffseter::MakeTracer() const {
  return DS_SafePtr<SVI_StripeTracer>(new SVI_OnionTracer(*this));
}

bool OnionLayer::PointAtLength(float s, D3DXVECTOR3* position, D3DXVECTOR3* normal) const {
  if (segments.empty()) return false;
  auto it = std::lower_bound(segments.begin(), segments.end(), s,
                             [](const OffsetSegment& seg, float v) { return seg.cumulative < v; });
  const OffsetSegment& seg = it == segments.end() ? segments.back() : *it;
  const float d = s - (seg.cumulative - seg.length);
  if (position) *position = D3DXVECTOR3(seg.x + seg.ux * d, seg.y + seg.uy * d, 0.0f);
  if (normal) *normal = D3DXVECTOR3(-seg.uy, seg.ux, 0.0f);
  return true;
}

bool OnionLayer::NextPoint(unsigned int& state, D3DXVECTOR3* point) const {
  const std::size_t n = segments.size();
  if (n == 0 || state >= n) return false;
  const OffsetSegment& seg = segments[state];
  if (state < n - 1) {
    if (point) *point = D3DXVECTOR3(seg.x, seg.y, 0.0f);
  } else if (point) {
    *point = D3DXVECTOR3(seg.x + seg.ux * seg.length, seg.y + seg.uy * seg.length, 0.0f);
  }
  ++state;
  return true;
}

bool SVI_OnionTracer::Next(unsigned int& state, D3DXVECTOR3* point) const {
  return !side1_.empty() && side1_.front().NextPoint(state, point);
}

bool SVI_OnionTracer::NextInner1(unsigned int& state, D3DXVECTOR3* point) const {
  return !side1_.empty() && side1_.back().NextPoint(state, point);
}

bool SVI_OnionTracer::NextInner2(unsigned int& state, D3DXVECTOR3* point) const {
  return !side2_.empty() && side2_.back().NextPoint(state, point);
}

bool SVI_OnionTracer::PointAtOffset(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* normal) const {
  if (side1_.empty() || side1_.front().segments.empty()) return false;
  const float baseLen = side1_.front().Length();
  if (!(baseLen > 0.0f)) return false;
  float sign = 1.0f;
  const std::vector<OnionLayer>* list = &side1_;
  if (offset < 0.0f) {
    offset = -offset;
    sign = -1.0f;
    list = &side2_;
    s = baseLen - s;
  }
  if (list->empty()) return false;
  const float target = list->front().remaining - offset;
  if (!(target >= 0.0f)) return false;
  // The remaining distances decrease along the list.
  auto it = std::partition_point(list->begin(), list->end(), [target](const OnionLayer& l) { return l.remaining > target; });
  if (it == list->end()) return false;
  const OnionLayer& L = *it;
  D3DXVECTOR3 posL, nL;
  if (!L.PointAtLength(s * L.Length() / baseLen, &posL, &nL)) return false;
  if (it == list->begin()) {
    if (position) *position = posL;
    if (normal) *normal = nL;
    return true;
  }
  const OnionLayer& Q = *(it - 1);
  D3DXVECTOR3 posQ, nQ;
  if (!Q.PointAtLength(s * Q.Length() / baseLen, &posQ, &nQ)) return false;
  const float f = (Q.remaining - target) / (Q.remaining - L.remaining);
  if (position) *position = posQ + (posL - posQ) * f;
  if (normal) *normal = (nQ + (nL - nQ) * f) * sign;
  return true;
}
