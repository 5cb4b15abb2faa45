#include "geometry/straight_skeleton.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "geometry/point2f_math.h"
#include "geometry/stripe_mesh.h"

namespace {

// Room for the indices of one source point's joint: its first vertex, a fan of at most three (corners turn
// by less than a half turn, and fan steps stop at 45 degrees) and its last, with some to spare.
constexpr std::size_t kJointIndices = 8;

// Room for at least `n` entries, doubled when it must grow, so that a count that varies a little from one
// rebuild to the next stops growing the storage soon.
void GrowRoom(SkeletonVertices& list, std::size_t n) {
  if (list.capacity() < n) list.reserve(std::max(n, 2 * list.capacity()));
}

bool IsZero(Point2F a) { return a.x == 0.0f && a.y == 0.0f; }
bool Coincide(float ax, float ay, float bx, float by) {
  return std::fabs(static_cast<double>(ax) - bx) < 1e-6 && std::fabs(static_cast<double>(ay) - by) < 1e-6;
}
// 1 / cross, or 1 where the cross is 0 and the speed would be infinite.
float SpeedFactor(Point2F m, Point2F b) {
  const float speed = 1.0f / Cross(m, b);
  return std::isfinite(speed) ? speed : 1.0f;
}

// An empty holder sharing one cell: dropping a link by sharing it allocates nothing.
const DS_SafePtr<SVI_SkeletonEdge>& NoEdge() {
  static const DS_SafePtr<SVI_SkeletonEdge> none;
  return none;
}

std::int32_t LastIndex(const SkeletonVertices& side) { return static_cast<std::int32_t>(side.size()) - 1; }

}  // namespace

DS_SafePtr<SVI_SkeletonEdge> SVI_StraightSkeletonOffset::TakeVertex(Point2F p) {
  return DS_SafePtr<SVI_SkeletonEdge>(new SVI_SkeletonEdge(p));
}

DS_SafePtr<SVI_SkeletonEdge> SVI_StraightSkeletonOffset::NewVertex(Point2F p, Point2F direction, Point2F a,
                                                                    Point2F b) {
  DS_SafePtr<SVI_SkeletonEdge> v = TakeVertex(p);
  SVI_SkeletonEdge& e = *v;
  e.previous = SVI_SkeletonEdge::Line{p.x, p.y, a.x, a.y, FLT_MAX};
  e.next = SVI_SkeletonEdge::Line{p.x, p.y, b.x, b.y, FLT_MAX};
  e.dirx = direction.x;
  e.diry = direction.y;
  return v;
}

void SVI_StraightSkeletonOffset::Recycle(SkeletonVertices& side) {
  // The vertices go back to the shared pool as their last holders drop them; the list keeps its storage.
  side.clear();
}

void SVI_StraightSkeletonOffset::Build(float max) {
  // The successor links of all three lists go before any vertex is counted as free.
  for (SkeletonVertices* list : {&left, &right, &merged_})
    for (DS_SafePtr<SVI_SkeletonEdge>& v : *list)
      if (v) v->successor = NoEdge();
  Recycle(left);
  Recycle(right);
  Recycle(merged_);
  // The index lists keep their storage from one build to the next (stripes are rebuilt every frame).
  for (auto& list : leftIndex) list.clear();
  for (auto& list : rightIndex) list.clear();
  const std::size_t n = sourcePoints.size();
  if (n < 2) {
    leftIndex.clear();
    rightIndex.clear();
    return;
  }
  // A new index list has room for a whole joint (its first vertex, its fan and its last), so that no rebuild
  // grows it.
  for (auto* lists : {&leftIndex, &rightIndex}) {
    const std::size_t had = lists->size();
    lists->resize(n);
    for (std::size_t i = had; i < n; ++i) (*lists)[i].reserve(kJointIndices);
  }
  Point2F previous{0.0f, 0.0f};
  for (std::size_t i = 0; i < n; ++i) {
    Point2F u{0.0f, 0.0f};
    if (i + 1 < n) u = Normalize({sourcePoints[i + 1].x - sourcePoints[i].x, sourcePoints[i + 1].y - sourcePoints[i].y});
    const Point2F a = i == 0 ? Point2F{0.0f, 0.0f} : Point2F{-previous.x, -previous.y};
    const Point2F b = i + 1 < n ? u : Point2F{0.0f, 0.0f};
    AddSourceVertex(static_cast<unsigned int>(i), a, b);
    previous = u;
  }
  Propagate(left, max);
  Propagate(right, max);
}

void SVI_StraightSkeletonOffset::AddMitreVertex(SkeletonVertices& side, Point2F p, Point2F a, Point2F b) {
  const Point2F m = Normalize({a.x + b.x, a.y + b.y});
  auto v = NewVertex(p, m, a, b);
  v->speed = SpeedFactor(m, b);
  v->mitre = 1;
  side.push_back(v);
}

void SVI_StraightSkeletonOffset::AddRoundJoint(SkeletonVertices& side, std::vector<std::int32_t>& index, Point2F p,
                                               Point2F a, Point2F b, Point2F from, Point2F to) {
  side.push_back(NewVertex(p, from, a, b));
  index.push_back(LastIndex(side));
  // The fan's callback captures one pointer, small enough that it is kept without an allocation.
  struct Joint {
    SVI_StraightSkeletonOffset* self;
    SkeletonVertices* side;
    std::vector<std::int32_t>* index;
    Point2F p, a, b;
  } joint{this, &side, &index, p, a, b};
  const Joint* j = &joint;
  FanDirections(from, to, [j](Point2F m) {
    j->side->push_back(j->self->NewVertex(j->p, m, j->a, j->b));
    j->index->push_back(LastIndex(*j->side));
  });
  side.push_back(NewVertex(p, to, a, b));
}

void SVI_StraightSkeletonOffset::AddSourceVertex(unsigned int i, Point2F a, Point2F b) {
  const Point2F p = sourcePoints[i];
  const float turn = a.y * b.x - a.x * b.y;
  if (std::fabs(turn) <= 1e-6f) {
    Point2F r, l;
    if (IsZero(a)) {
      r = {b.y, -b.x};
      l = {-b.y, b.x};
    } else {
      r = {-a.y, a.x};
      l = {a.y, -a.x};
    }
    right.push_back(NewVertex(p, r, a, b));
    left.push_back(NewVertex(p, l, a, b));
  } else if (turn > 0.0f) {
    AddMitreVertex(left, p, a, b);
    AddRoundJoint(right, rightIndex[i], p, a, b, {-a.y, a.x}, {b.y, -b.x});
  } else {
    AddMitreVertex(right, p, a, b);
    AddRoundJoint(left, leftIndex[i], p, a, b, {a.y, -a.x}, {-b.y, b.x});
  }
  leftIndex[i].push_back(LastIndex(left));
  rightIndex[i].push_back(LastIndex(right));
}

SkeletonEvent SVI_StraightSkeletonOffset::ComputeEvent(const SVI_SkeletonEdge& a, const SVI_SkeletonEdge& b) {
  SkeletonEvent event;
  if (Coincide(a.ox, a.oy, b.ox, b.oy)) return event;
  const Point2F da{a.dirx, a.diry}, db{b.dirx, b.diry};
  const float det = Cross(da, db);
  if (det == 0.0f) return event;
  const Point2F pab{b.ox - a.ox, b.oy - a.oy};
  const float tA = Cross(pab, db) / det;
  const float tB = Cross(pab, da) / det;
  if (tA < 0.0f || tB < 0.0f) return event;
  event.x = a.ox + da.x * tA;
  event.y = a.oy + da.y * tA;
  // The signed distance of the meeting point from A's next edge line, positive on its right.
  const SVI_SkeletonEdge::Line& line = a.next;
  event.time = (event.x - line.px) * line.dy - (event.y - line.py) * line.dx;
  return event;
}

DS_SafePtr<SVI_SkeletonEdge> SVI_StraightSkeletonOffset::Merge(SVI_SkeletonEdge& a, SVI_SkeletonEdge& b) {
  const SkeletonEvent& event = a.pending;
  DS_SafePtr<SVI_SkeletonEdge> v = TakeVertex(Point2F{event.x, event.y});
  v->previous = a.previous;
  v->next = b.next;
  v->mitre = 1;
  a.endDistance = event.time;
  b.endDistance = event.time;
  const Point2F pd{v->previous.dx, v->previous.dy}, nd{v->next.dx, v->next.dy};
  const bool zeroLine = IsZero(pd) || IsZero(nd);
  auto bisect = [&] {
    const Point2F m = Normalize({pd.x + nd.x, pd.y + nd.y});
    v->dirx = m.x;
    v->diry = m.y;
    v->speed = SpeedFactor(m, nd);
  };
  if (a.mitre && b.mitre) {
    if (zeroLine) {
      v->dirx = a.dirx;
      v->diry = a.diry;
      v->speed = a.speed;
    } else {
      bisect();
    }
    return v;
  }
  if (zeroLine) {
    const SVI_SkeletonEdge& from = a.mitre ? a : b;
    v->dirx = from.dirx;
    v->diry = from.diry;
    v->speed = 1.0f;
    return v;
  }
  const bool side = (v->oy - v->previous.py) * pd.x - (v->ox - v->previous.px) * pd.y >= 0.0f;
  float k = pd.y * nd.x - pd.x * nd.y;
  if (!side) k = -k;
  if (k < -1e-6f) {
    bisect();
    return v;
  }
  v->speed = 1.0f;
  Point2F d;
  if (!b.mitre)
    d = side ? Point2F{-pd.y, pd.x} : Point2F{pd.y, -pd.x};
  else
    d = side ? Point2F{nd.y, -nd.x} : Point2F{-nd.y, nd.x};
  v->dirx = d.x;
  v->diry = d.y;
  return v;
}

void SVI_StraightSkeletonOffset::Propagate(const SkeletonVertices& side, float max) {
  // The wavefront in order; the list keeps its storage between builds. Both lists grow by doubling (an exact
  // copy would make room for just this side), and a round merges at most one vertex per wavefront vertex.
  SkeletonVertices& front = front_;
  GrowRoom(front, side.size());
  front.assign(side.begin(), side.end());
  GrowRoom(merged_, merged_.size() + side.size());
  for (std::size_t round = 0; round < side.size(); ++round) {
    std::size_t best = front.size();
    float bestTime = FLT_MAX;
    for (std::size_t i = 0; i + 1 < front.size(); ++i) {
      SVI_SkeletonEdge& a = *front[i];
      if (!a.hasPending) {
        a.pending = ComputeEvent(a, *front[i + 1]);
        a.hasPending = true;
      }
      const float t = a.pending.time;
      if (t > 0.0f && t < FLT_MAX && t < bestTime) {
        bestTime = t;
        best = i;
      }
    }
    if (best == front.size() || bestTime >= max) break;
    SVI_SkeletonEdge& a = *front[best];
    SVI_SkeletonEdge& b = *front[best + 1];
    DS_SafePtr<SVI_SkeletonEdge> v = Merge(a, b);
    merged_.push_back(v);
    a.successor = v;
    b.successor = v;
    // Vertices that start where A starts (the fan of one source point) now meet V's previous line.
    for (std::size_t k = best;; --k) {
      SVI_SkeletonEdge& w = *front[k];
      if (k == 0 || !Coincide(w.ox, w.oy, a.ox, a.oy)) break;
      w.next = v->previous;
      w.next.dx = -w.next.dx;
      w.next.dy = -w.next.dy;
    }
    front[best] = v;
    front.erase(front.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    if (best > 0) front[best - 1]->hasPending = false;
    if (best + 1 < front.size()) front[best + 1]->hasPending = false;
  }
  front.clear();
}

void SVI_StraightSkeletonOffset::OffsetPoints(int side, unsigned int i, float distance,
                                              std::vector<D3DXVECTOR3>& out) const {
  const SkeletonVertices& vertices = side == 0 ? right : left;
  const auto& lists = side == 0 ? rightIndex : leftIndex;
  if (i >= lists.size()) return;
  for (std::int32_t index : lists[i]) {
    if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) continue;
    const SVI_SkeletonEdge* v = vertices[index].get();
    float previousEnd = 0.0f;
    while (distance > v->endDistance && v->successor) {
      previousEnd = v->endDistance;
      v = v->successor.get();
    }
    const float travel = (distance - previousEnd) * v->speed;
    out.emplace_back(v->ox + v->dirx * travel, v->oy + v->diry * travel, 0.0f);
  }
}

DS_SafePtr<SVI_StripeMeshBuilder> SVI_StraightSkeletonOffset::MakeMeshBuilder(StripeIndexHolder& indices,
                                                                              StripeVertexHolder& vertices) {
  return DS_SafePtr<SVI_StripeMeshBuilder>(new SVI_PointStripeMeshBuilder(*this, indices, vertices));
}
