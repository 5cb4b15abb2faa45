#include "particles/graph/line_geometry.h"

#include <cmath>

#include "geometry/smart_curves.h"
#include "geometry/vector_utils.h"

// ---- Run lists -------------------------------------------------------------------------------------------

StripRun& StripRunList::Append() {
  if (used_ == runs_.size()) runs_.emplace_back();
  StripRun& run = runs_[used_++];
  run.clear();
  return run;
}

// ---- Line-node segments ----------------------------------------------------------------------------------

SVI_StraightWidehtLine::SVI_StraightWidehtLine() : MediaParamT<unsigned int>(100u) {
  Rescale(opacity.pair.value, -0.01f, 1.0f);
  width.pair.value.Set(25, nullptr);
}

namespace {

// The value at x of a graph that may be missing (0 then), the lookup starting at segment 1.
float GraphAt(const SVI_CustomGraph& graph, float x) { return graph.ValueAt(x); }

// A sample between a and b at parameter x, with a's other fields.
StripSample Between(const StripSample& a, const StripSample& b, float x) {
  StripSample s = a;
  const float span = b.t - a.t;
  const float f = span != 0.0f ? (x - a.t) / span : 0.0f;
  s.position = a.position + (b.position - a.position) * f;
  s.t = x;
  s.v = a.v + (b.v - a.v) * f;
  return s;
}

// r x (1 - J) + J with a fresh r.
float Jitter(const ScaledFloatPair& pair) {
  const float j = pair.jitter.scaled;
  return RandomUnit() * (1.0f - j) + j;
}

// Breakpoint `index` of a graph that may be missing.
bool Breakpoint(const SVI_VGraph* graph, int index, float& x, float& y) {
  return graph != nullptr && graph->GetPoint(index, x, y);
}

}  // namespace

void AppendSegmentRun(const SVI_StraightWidehtLine& segment, StripRun& run, float& runningLength) {
  const float length = static_cast<float>(segment.value);
  StripSample a;
  a.position = D3DXVECTOR3(runningLength, 0.0f, 0.0f);
  a.edge0 = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
  a.edge1 = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  a.t = 0.0f;
  a.v = runningLength;
  StripSample b = a;
  b.position.x = runningLength + length;
  b.t = 1.0f;
  b.v = runningLength + length;
  SampleSegment(segment, run, a, b);
  runningLength += length;
}

void SampleSegment(const SVI_StraightWidehtLine& segment, StripRun& run, const StripSample& a, const StripSample& b) {
  const GraphedFloatPair& w = segment.width;
  const GraphedFloatPair& o = segment.opacity;
  const SVI_VGraph* wGraph = w.graph.object();
  const SVI_VGraph* oGraph = o.graph.object();
  const float fw = w.pair.value.scaled, fo = o.pair.value.scaled;
  // The first lookups leave each graph's segment index at a.t; the breakpoints are walked from there.
  int wi = 1, oi = 1;
  StripSample first = a;
  first.width = (wGraph != nullptr ? wGraph->ValueAt(a.t, &wi) : 0.0f) * fw;
  first.colour[3] = (oGraph != nullptr ? oGraph->ValueAt(a.t, &oi) : 0.0f) * fo;
  run.push_back(first);

  auto opacityPoint = [&](float x, float y) {
    StripSample s = Between(a, b, x);
    s.colour[3] = y * fo;
    s.width = GraphAt(w.graph, x) * fw * Jitter(w.pair);
    run.push_back(s);
  };
  float wx = 0.0f, wy = 0.0f, ox = 0.0f, oy = 0.0f;
  while (Breakpoint(wGraph, wi, wx, wy) && wx < b.t) {
    while (Breakpoint(oGraph, oi, ox, oy) && ox < wx) {
      opacityPoint(ox, oy);
      ++oi;
    }
    StripSample s = Between(a, b, wx);
    s.width = wy * fw;
    s.colour[3] = GraphAt(o.graph, wx) * fo * Jitter(o.pair);
    run.push_back(s);
    ++wi;
  }
  while (Breakpoint(oGraph, oi, ox, oy) && ox < b.t) {
    opacityPoint(ox, oy);
    ++oi;
  }

  StripSample last = b;
  last.width = GraphAt(w.graph, b.t) * fw * Jitter(w.pair);
  last.colour[3] = GraphAt(o.graph, b.t) * fo * Jitter(o.pair);
  run.push_back(last);
}

// ---- Meshes ----------------------------------------------------------------------------------------------

namespace {

std::uint32_t ChannelByte(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // negative and NaN
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint32_t>(scaled);
}

StripVertex MakeVertex(const D3DXVECTOR3& at, const D3DXMATRIX& matrix, D3DCOLOR colour, float u, float v) {
  const D3DXVECTOR3 p = TransformPoint(at, matrix);
  return StripVertex{p.x, p.y, p.z, colour, u, v, u, v};
}

}  // namespace

D3DCOLOR StripColour(const float tint[4], const float colour[4]) {
  const std::uint32_t a = ChannelByte(tint[3] * colour[3]);
  const std::uint32_t r = ChannelByte(tint[0] * colour[0]);
  const std::uint32_t g = ChannelByte(tint[1] * colour[1]);
  const std::uint32_t b = ChannelByte(tint[2] * colour[2]);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

void WriteEdgePair(StripVertex*& out, const StripSample& sample, const D3DXMATRIX& matrix, const float tint[4],
                   float textureScale) {
  const float h = sample.width * 0.5f;
  const D3DCOLOR colour = StripColour(tint, sample.colour);
  const float v = sample.v * textureScale;
  *out++ = MakeVertex(sample.position + sample.edge1 * h, matrix, colour, 0.0f, v);
  *out++ = MakeVertex(sample.position + sample.edge0 * h, matrix, colour, 1.0f, v);
}

bool WriteRunMesh(const StripRun& run, RunMeshCursor& cursor, const D3DXMATRIX& matrix, const float tint[4],
                  float textureScale) {
  const std::size_t n = run.size();
  if (n < 2) return true;
  if (n > kMaxRecordVertices || cursor.vertexBase + RunVertexCount(n) > kMaxRecordVertices) return false;
  StripVertex* out = cursor.vertices;
  WriteEdgePair(out, run[0], matrix, tint, textureScale);
  for (std::size_t i = 1; i < n; ++i) {
    const StripSample& a = run[i - 1];
    const StripSample& b = run[i];
    float mean[4];
    for (int c = 0; c < 4; ++c) mean[c] = (a.colour[c] + b.colour[c]) * 0.5f;
    *out++ = MakeVertex((a.position + b.position) * 0.5f, matrix, StripColour(tint, mean), 0.5f,
                        (a.v + b.v) * 0.5f * textureScale);
    WriteEdgePair(out, b, matrix, tint, textureScale);
  }
  std::uint16_t* idx = cursor.indices;
  for (std::size_t s = 0; s + 1 < n; ++s) {
    const auto k = static_cast<std::uint16_t>(cursor.vertexBase + 3 * s);
    const std::uint16_t tri[12] = {k,
                                   static_cast<std::uint16_t>(k + 3),
                                   static_cast<std::uint16_t>(k + 2),
                                   k,
                                   static_cast<std::uint16_t>(k + 2),
                                   static_cast<std::uint16_t>(k + 1),
                                   static_cast<std::uint16_t>(k + 1),
                                   static_cast<std::uint16_t>(k + 2),
                                   static_cast<std::uint16_t>(k + 4),
                                   static_cast<std::uint16_t>(k + 2),
                                   static_cast<std::uint16_t>(k + 3),
                                   static_cast<std::uint16_t>(k + 4)};
    for (std::uint16_t i : tri) *idx++ = i;
  }
  cursor.vertices = out;
  cursor.indices = idx;
  cursor.indexCount += RunIndexCount(n);
  cursor.vertexBase += RunVertexCount(n);
  return true;
}

// ---- Stripes and trails ----------------------------------------------------------------------------------

namespace {

// Positions from the points' world positions (optionally transformed), edge direction 0 and the next normal
// of every gap, the running length in t, and the two end samples. Answers the total length.
float LayRun(const ParticleCells& points, StripRun& run, const D3DXMATRIX* matrix) {
  const std::size_t n = points.size();
  run.assign(n, StripSample());
  ParentView view;
  for (std::size_t i = 0; i < n; ++i) {
    const ParticleRecord* p = points[i].get();
    D3DXVECTOR3 at = p != nullptr ? p->WorldPositionIn(view) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    run[i].position = matrix != nullptr ? TransformPoint(at, *matrix) : at;
    run[i].valid = 1;
  }
  float length = 0.0f;
  for (std::size_t i = 1; i < n; ++i) {
    const D3DXVECTOR3 d = run[i - 1].position - run[i].position;
    const float len = D3DXVec3Length(&d);
    // A gap of no length repeats the direction before it (none before the first gap: zero).
    run[i].edge0 = len > 0.0f ? D3DXVECTOR3(-d.y / len, d.x / len, 0.0f) : run[i - 1].edge0;
    run[i - 1].nextNormal = run[i].edge0;
    length += len;
    run[i].t = length;
  }
  StripSample& first = run.front();
  first.edge0 = first.nextNormal;
  first.edge1 = -first.nextNormal;
  StripSample& last = run.back();
  last.nextNormal = last.edge0;
  last.edge1 = -last.nextNormal;
  return length;
}

// Edge direction 1 of inner sample i: the mitre where the offset lines of its two gaps meet.
D3DXVECTOR3 Mitre(const StripRun& run, std::size_t i) {
  const StripSample& s = run[i];
  const D3DXVECTOR3& in = s.edge0;
  const D3DXVECTOR3& out = s.nextNormal;
  if (in == out) return -in;
  D3DXVECTOR3 x;
  if (!LineIntersect2D(s.position + in, run[i - 1].position + in, s.position + out, run[i + 1].position + out, &x))
    return -in;
  // The intersection lies in the plane of the strip: the mitre has no depth of its own.
  D3DXVECTOR3 mitre = s.position - x;
  mitre.z = 0.0f;
  return mitre;
}

}  // namespace

void BuildStripeRun(const ParticleCells& points, StripRunList& runs, const D3DXMATRIX& matrix) {
  const std::size_t n = points.size();
  if (n < 2) return;
  StripRun& run = runs.Append();
  LayRun(points, run, &matrix);
  const float total = run.back().t;
  for (StripSample& s : run) {
    s.v = s.t;
    // A stripe of coinciding points has no length to divide by: t stays 0.
    s.t = total > 0.0f ? s.t / total : 0.0f;
  }
  for (std::size_t i = 1; i + 1 < n; ++i) run[i].edge1 = Mitre(run, i);
}

bool BuildTrailRun(const ParticleCells& points, StripRun& run) {
  const std::size_t n = points.size();
  if (n < 2) {
    run.clear();
    return false;
  }
  LayRun(points, run, nullptr);
  for (std::size_t i = 1; i + 1 < n; ++i) run[i].edge1 = -run[i].edge0;
  return true;
}
