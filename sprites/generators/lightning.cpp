#include "sprites/generators/lightning.h"

#include <algorithm>
#include <cmath>

#include "geometry/geometry.h"
#include "object_model/archive/archive.h"
#include "object_model/timing/timing.h"
#include "platform/base/random.h"
#include "player/render/render.h"

namespace {

// Quads of layer 0 a polyline of n subdivision passes takes: 2^(n+1) points once its corners are cut, so
// 2^(n+1) - 1 segments, and two caps.
std::size_t PolylineQuads(int n) { return (std::size_t{1} << (n + 1)) + 1; }

void CountQuads(const BoltLine& line, std::size_t& segments, std::size_t& caps) {
  if (line.size() < 2) return;
  caps += 2;
  segments += line.size() - 1;
  for (const BoltPoint& p : line) CountQuads(p.branch, segments, caps);
}

void SetTexture(QuadMeshLayer::Vertex v[4], float u0, float v0, float u1, float v1, float u2, float v2, float u3,
                float v3) {
  v[0].u = u0, v[0].v = v0, v[1].u = u1, v[1].v = v1, v[2].u = u2, v[2].v = v2, v[3].u = u3, v[3].v = v3;
}

void SetColour(QuadMeshLayer::Vertex v[4], D3DCOLOR colour) {
  for (int i = 0; i < 4; ++i) v[i].color = colour;
}

D3DXVECTOR3 Midpoint(const QuadMeshLayer::Vertex& a, const QuadMeshLayer::Vertex& b) {
  return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f};
}

void MoveTo(QuadMeshLayer::Vertex& v, const D3DXVECTOR3& at) { v.x = at.x, v.y = at.y, v.z = at.z; }

// Joins two strip pieces: the far corners of the first and the near corners of the second meet halfway.
void MergeJoint(QuadMeshLayer::Vertex current[4], QuadMeshLayer::Vertex next[4]) {
  const D3DXVECTOR3 a = Midpoint(current[2], next[0]), b = Midpoint(current[3], next[1]);
  MoveTo(current[2], a), MoveTo(next[0], a), MoveTo(current[3], b), MoveTo(next[1], b);
}

// A segment's core and glow strips.
struct SegmentQuads {
  QuadMeshLayer::Vertex core[4]{};
  QuadMeshLayer::Vertex glow[4]{};
  float span = 0.0f;   // texture length per unit of image aspect
  bool valid = false;  // false for a segment of no length, drawn transparent
};

}  // namespace

// ---- The two points -----------------------------------------------------------------------------------------

bool DS_StringGenerator::Read(DS_IOF_Archive& ar, std::uint32_t) {
  for (MediaParamT<D3DXVECTOR3>* point : {&start, &end}) {
    D3DXVECTOR3 at = point->value;
    ar.ReadFloat(at.x);
    ar.ReadFloat(at.y);
    ar.ReadFloat(at.z);
    StoreValue(*point, at);
  }
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_TexParticleGenerator::Read(ar, ar.ReadVersion());
}

// ---- Lightning ----------------------------------------------------------------------------------------------

DS_LightningGN::DS_LightningGN() = default;

bool DS_LightningGN::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadStored(ar, coreWidth);
  ReadStored(ar, iterations);
  ReadSet(ar, jaggedness);
  ReadStored(ar, seed);
  ReadSet(ar, branchLength);
  ReadSet(ar, branchAngle);
  ReadSet(ar, taper);
  ReadStored(ar, branches1);
  ReadStored(ar, branches2);
  ReadStored(ar, branches3);
  std::uint32_t old[7] = {};
  if (version < 2)
    for (std::uint32_t& o : old) ar.ReadUInt32(o);
  ReadSet(ar, flicker);
  ReadStored(ar, glowWidth);
  ReadStored(ar, randomShape);
  bool read = false;
  {
    const DS_IOF_Archive::BlockNesting nesting(ar);
    ar.ReadClassName();
    read = DS_StringGenerator::Read(ar, ar.ReadVersion());
  }
  if (version < 2) {
    // The object's times were stored here (milliseconds): they make its random time line.
    auto* line = dynamic_cast<SVI_RandomTimeLine*>(CreateTimingByName(u"SVI_RandomTimeLine"));
    if (line != nullptr) {
      line->params.hiddenMin.value = old[3] / 10;
      line->params.hiddenMax.value = old[4] / 10;
      line->params.shownMin.value = line->params.shownMax.value = old[2] / 10;
      line->params.fadeIn.Set(old[0] / 10);
      line->params.fadeOut.Set(old[1] / 10);
      timing.value = kKindRandom;
      timing.SetTimeLine(line);
    }
  }
  return read;
}

void DS_LightningGN::AcquireResources(DS_ParticlesObj* object) {
  DS_TexParticleGenerator::AcquireResources(object);
  Regenerate();
  CreateTargetSet();
  if (object != nullptr) object->SetLayerCount(3);
}

void DS_LightningGN::Regenerate() {
  // The same seed makes the same bolt; the process-wide sequence goes on from there.
  if (randomShape.value == 0) svi_srand(seed.value);
  bolt.clear();
  reserved = 0;
  // No more branches than the layers could ever hold are planned.
  const auto cap = [](unsigned int n) { return std::min<unsigned int>(n, QuadBatch::kMaxQuads); };
  const unsigned int l1 = cap(branches1.value), l2 = cap(branches2.value), l3 = cap(branches3.value);
  std::vector<BranchPlan> top;
  if (l1 != 0) {
    std::vector<BranchPlan> groups(l2);
    if (l2 != 0)
      for (unsigned int i = 0; i < l3; ++i)
        groups[static_cast<std::size_t>(svi_rand()) % l2].branches.emplace_back();
    top.resize(l1);
    if (l2 != 0)
      for (const BranchPlan& group : groups) top[static_cast<std::size_t>(svi_rand()) % l1].branches.push_back(group);
  }
  const int n = static_cast<int>(std::min(iterations.value, kMaxIterations));
  BuildPolyline(start.value, end.value, bolt, n, 1.0f, top, 1.0f);
}

void DS_LightningGN::BuildPolyline(const D3DXVECTOR3& a, const D3DXVECTOR3& b, BoltLine& out, int n, float w,
                                   const std::vector<BranchPlan>& plan, float s) {
  n = std::clamp(n, 0, static_cast<int>(kMaxIterations));
  const D3DXVECTOR3 along = a - b;
  const float length = D3DXVec3Length(&along);
  // A polyline of no length has no direction to take its sides from; one that would overflow the layers
  // stops the branching there.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  if (reserved + PolylineQuads(n) > QuadBatch::kMaxQuads) return;
  reserved += PolylineQuads(n);

  std::vector<D3DXVECTOR3> points{a, b}, next;
  for (int pass = 0; pass < n; ++pass) {
    next.clear();
    next.reserve(2 * points.size());
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const D3DXVECTOR3& p = points[i];
      const D3DXVECTOR3& q = points[i + 1];
      const float r = RandomUnit() * jaggedness.scaled;
      const float k = (svi_rand() & 1) != 0 ? -1.0f : 1.0f;
      const D3DXVECTOR3 d = q - p;
      next.push_back(p);
      next.push_back((p + q) / 2.0f + D3DXVECTOR3(d.y, -d.x, 0.0f) * (k * r));
    }
    next.push_back(points.back());
    points.swap(next);
  }
  // Corners cut at 67 % into and 33 % out of every segment; the tip is pulled back a third of the last one.
  next.clear();
  next.push_back(points.front());
  const std::size_t m = points.size() - 1;
  for (std::size_t i = 1; i <= m; ++i) {
    next.push_back(points[i - 1] + (points[i] - points[i - 1]) * 0.67f);
    if (i < m) next.push_back(points[i + 1] + (points[i] - points[i + 1]) * 0.67f);
  }
  const std::size_t count = next.size();

  // The first plan entry that picks a point forks there; later ones picking the same point are left out.
  std::vector<int> forkAt(count, -1);
  for (std::size_t j = 0; j < plan.size(); ++j) {
    int& entry = forkAt[static_cast<std::size_t>(svi_rand()) % count];
    if (entry < 0) entry = static_cast<int>(j);
  }

  const D3DXVECTOR3 u = along / length;
  const D3DXVECTOR3 side(u.y, -u.x, 0.0f);
  const float tipWidth = taper.scaled;
  float running = w * tipWidth;
  out.resize(count);
  std::size_t i = count;
  for (auto it = out.rbegin(); it != out.rend(); ++it) {
    --i;
    BoltPoint& point = *it;
    point.position = next[i];
    point.width = running;
    point.t = s * static_cast<float>(count - 1 - i) / static_cast<float>(count - 1);
    if (forkAt[i] >= 0) {
      const BranchPlan& branch = plan[static_cast<std::size_t>(forkAt[i])];
      const D3DXVECTOR3 g = b - point.position;
      const float l = D3DXVec3Length(&g);
      const float k = (svi_rand() & 1) != 0 ? -1.0f : 1.0f;
      const float angle = branchAngle.scaled;
      const float q = 0.5f + 0.5f * RandomUnit();
      const D3DXVECTOR3 e =
          point.position + (g * std::cos(angle) + side * (k * l * std::sin(angle))) * (branchLength.scaled * q);
      BuildPolyline(point.position, e, point.branch, n - 1, point.width, branch.branches, point.t);
    }
    running = std::min(1.0f, running + w * (1.0f - tipWidth) / static_cast<float>(count));
  }
}

float DS_LightningGN::PointIntensity(float t) const {
  SVI_Timing* line = CurrentTimeLine();
  const std::int32_t state = line != nullptr ? line->GetState() : kStateShown;
  const float p = line != nullptr ? line->GetPresence() : 1.0f;
  switch (state) {
    case kStateFadingOut:
      return p * p;
    case kStateShown:
      return 1.0f - (flickerNoise + 1.0f) * flicker.scaled / 2.0f;
    case kStateFadingIn:
      // The bolt lights up from its start toward its tip.
      return p > 1.0f - t ? 1.0f : (p + t - 0.666f) * 3.0f;
    default:
      return p;
  }
}

void DS_LightningGN::Update(float t, DS_ParticlesObj* object) {
  lastTime = t;
  SVI_Timing* line = CurrentTimeLine();
  if (line != nullptr && line->GetState() == kStateHidden) {
    built = false;
  } else if (!built) {
    Regenerate();
    built = true;
  }
  flickerNoise = static_cast<float>(OctaveValueNoise1D(4, static_cast<double>(lastTime) * 1000.0, 75.0, 0.5));
  if (object == nullptr) return;
  std::size_t segments = 0, caps = 0;
  CountQuads(bolt, segments, caps);
  object->SetQuadCount(0, static_cast<unsigned int>(segments + caps));
  object->SetQuadCount(1, static_cast<unsigned int>(segments));
  object->SetQuadCount(2, static_cast<unsigned int>(caps));
  const bool locked0 = object->LockLayer(0), locked1 = object->LockLayer(1), locked2 = object->LockLayer(2);
  if (locked0 && locked1 && locked2 && bolt.size() >= 2) {
    unsigned int c0 = 0, c1 = 0, c2 = 0;
    FillPolyline(bolt, object, c0, c1, c2, 0.0f);
  }
  // Whatever was locked is unlocked, also when another layer failed.
  object->UnlockLayer(0);
  object->UnlockLayer(1);
  object->UnlockLayer(2);
}

void DS_LightningGN::FillPolyline(const BoltLine& line, DS_ParticlesObj* object, unsigned int& c0, unsigned int& c1,
                                  unsigned int& c2, float v) {
  if (line.size() < 2) return;
  const TextureFrames* image = textures.empty() ? nullptr : &textures.front();
  const float r = image != nullptr && image->imageWidth > 0
                      ? static_cast<float>(image->imageHeight) / static_cast<float>(image->imageWidth)
                      : 1.0f;
  const float core = static_cast<float>(coreWidth.value), glowSide = static_cast<float>(glowWidth.value);
  const auto colourOf = [&](const ColorAlphaParams& colour, float t, bool valid) {
    return SpriteColour(colour, valid ? PointIntensity(t) : 0.0f);
  };
  const auto segment = [&](const BoltPoint& p, const BoltPoint& q) {
    SegmentQuads s;
    const D3DXVECTOR3 d = q.position - p.position;
    const float len = D3DXVec3Length(&d);
    s.valid = BuildSegmentQuad(s.core, p.position, d, p.width * core, q.width * core, len);
    BuildSegmentQuad(s.glow, p.position, d, p.width * glowSide, q.width * glowSide, len);
    s.span = s.valid && core > 0.0f ? len / core * q.width : 0.0f;
    return s;
  };
  const BoltPoint& first = line.front();
  const BoltPoint& last = line.back();

  // Glow squares at both ends.
  for (const BoltPoint* end : {&first, &last}) {
    QuadMeshLayer::Vertex square[4];
    BuildSpriteQuad(square, end->position, end->width * glowSide, end->width * glowSide);
    SetColour(square, colourOf(colour2, end->t, true));
    object->SetQuad(2, c2++, square);
  }
  if (!first.branch.empty()) FillPolyline(first.branch, object, c0, c1, c2, 0.0f);

  auto second = std::next(line.begin());
  SegmentQuads current = segment(first, *second);

  // The end cap beyond the tip Z, after the last segment from p, whose texture starts at u.
  const auto endCap = [&](const BoltPoint& p, float u) {
    const float h = core * last.width;
    D3DXVECTOR3 d = last.position - p.position;
    const float len = D3DXVec3Length(&d);
    QuadMeshLayer::Vertex cap[4]{};
    bool valid = len > 0.0f && std::isfinite(len);
    if (valid) d = d / len * (0.7f * h);
    valid = BuildSegmentQuad(cap, last.position, valid ? d : D3DXVECTOR3(0, 0, 0), h, 0.7f * h, 0.7f * h) && valid;
    SetTexture(cap, u, 1.0f, u, 0.0f, u + 0.7f * r, 1.0f, u + 0.7f * r, 0.0f);
    SetColour(cap, colourOf(colour1, p.t, valid));
    object->SetQuad(0, c0++, cap);
  };

  {
    // The start cap: half the core's width long, behind the start.
    const float h = core * first.width;
    D3DXVECTOR3 d = first.position - second->position;
    const float len = D3DXVec3Length(&d);
    QuadMeshLayer::Vertex cap[4]{};
    bool valid = len > 0.0f && std::isfinite(len);
    if (valid) d = d / len * (h / 2.0f);
    valid = BuildSegmentQuad(cap, first.position, valid ? d : D3DXVECTOR3(0, 0, 0), h, h, h / 2.0f) && valid;
    SetTexture(cap, v, 0.0f, v, 1.0f, v + 0.5f * r, 0.0f, v + 0.5f * r, 1.0f);
    SetColour(cap, colourOf(colour1, first.t, valid));
    object->SetQuad(0, c0++, cap);
  }
  if (std::next(second) == line.end()) endCap(first, v + r * current.span);

  auto previous = line.begin();
  for (auto q = second; q != line.end(); previous = q, ++q) {
    const BoltPoint& p = *previous;
    const float span = r * current.span;
    if (!q->branch.empty()) FillPolyline(q->branch, object, c0, c1, c2, 0.0f);
    SetTexture(current.core, v, 1.0f, v, 0.0f, v + span, 1.0f, v + span, 0.0f);
    SetTexture(current.glow, v, 1.0f, v, 0.0f, v + span, 1.0f, v + span, 0.0f);
    SetColour(current.core, colourOf(colour1, p.t, current.valid));
    SetColour(current.glow, colourOf(colour2, p.t, current.valid));
    v += span;
    SegmentQuads following;
    const auto after = std::next(q);
    if (after != line.end()) {
      following = segment(*q, *after);
      MergeJoint(current.core, following.core);
      MergeJoint(current.glow, following.glow);
      if (std::next(after) == line.end()) endCap(*q, v + r * following.span);
    }
    object->SetQuad(0, c0++, current.core);
    object->SetQuad(1, c1++, current.glow);
    current = following;
  }
}

void DS_LightningGN::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  // Layer 2's glow squares are kept but not drawn.
  RenderGlowComposite(renderer, object, {{0, 0}}, {{1, 0}});
}
