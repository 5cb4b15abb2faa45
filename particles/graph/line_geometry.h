// The strips that line, stripe-line and trace nodes draw: ribbons of varying width and colour along a chain
// of points. A line node's straight segments, a curve's stripe or a particle trail becomes a run of samples
// with normals, lengths and edge directions; a run becomes vertices and triangles written straight into the
// buffers the node has locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "object_model/params/media_param.h"
#include "particles/core/particle_core.h"
#include "platform/d3d9/d3d9types.h"

// One sample of a strip (80 bytes).
struct StripSample {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 edge0{0.0f, 0.0f, 0.0f};       // towards the second edge vertex (u = 1)
  D3DXVECTOR3 nextNormal{0.0f, 0.0f, 0.0f};  // normal of the gap that leaves this sample
  D3DXVECTOR3 edge1{0.0f, 0.0f, 0.0f};       // towards the first edge vertex (u = 0)
  float t = 0.0f;                            // 0..1 along segment and stripe runs; length from the start on trails
  std::uint8_t valid = 0;                    // 1 for a sample built from a point
  float v = 0.0f;                            // texture coordinate along the strip
  float width = 1.0f;                        // full width; the edge vertices lie at half of it
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(StripSample) == 80, "one strip sample is 80 bytes");
// The line node's name for the same record.
using LineSample = StripSample;

using StripRun = std::vector<StripSample>;

// A list of runs whose storage is kept from frame to frame: Clear forgets the runs but keeps their vectors,
// and Append hands the next one back emptied.
class StripRunList {
 public:
  void Clear() { used_ = 0; }
  StripRun& Append();
  // Drops the run Append handed out last.
  void DropLast() {
    if (used_ > 0) --used_;
  }
  std::size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }
  const StripRun& operator[](std::size_t i) const { return runs_[i]; }
  StripRun& operator[](std::size_t i) { return runs_[i]; }
  const StripRun* begin() const { return runs_.data(); }
  const StripRun* end() const { return runs_.data() + used_; }

 private:
  std::vector<StripRun> runs_;
  std::size_t used_ = 0;
};

// The vertex written for drawing (32 bytes).
struct StripVertex {
  float x, y, z;
  D3DCOLOR colour;  // A8R8G8B8
  float u, v;
  float u2, v2;  // always a copy of (u, v)
};
static_assert(sizeof(StripVertex) == 32, "one strip vertex is 32 bytes");
constexpr DWORD kStripVertexFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// Most vertices one draw record holds: its indices are 16-bit.
constexpr std::uint32_t kMaxRecordVertices = 65536;

// Vertices and indices a run of n samples writes (none below two samples).
constexpr std::uint32_t RunVertexCount(std::size_t n) { return n < 2 ? 0 : static_cast<std::uint32_t>(3 * n - 1); }
constexpr std::uint32_t RunIndexCount(std::size_t n) { return n < 2 ? 0 : static_cast<std::uint32_t>(12 * (n - 1)); }

// The moving write position in a node's locked buffers and the counters that grow with it.
struct RunMeshCursor {
  StripVertex* vertices = nullptr;
  std::uint16_t* indices = nullptr;
  std::uint32_t indexCount = 0;
  std::uint32_t vertexBase = 0;
};

// A segment of a line node: the segment is itself its length parameter.
class SVI_StraightWidehtLine : public MediaParamT<unsigned int> {
 public:
  SVI_StraightWidehtLine();

  GraphedFloatPair opacity;  // a transparency percent: derived 1 - value / 100
  GraphedFloatPair width;    // full width in the node's units
  std::int32_t storedWords[2] = {1, 1};
};

// Appends the samples of one segment to `run`, from x = `runningLength` to `runningLength` + its length, and
// adds the length. One call per segment, in order, from an empty run and a running length of 0.
void AppendSegmentRun(const SVI_StraightWidehtLine& segment, StripRun& run, float& runningLength);
// Appends the samples from `a` to `b`: both ends and every breakpoint of the width and opacity graphs.
void SampleSegment(const SVI_StraightWidehtLine& segment, StripRun& run, const StripSample& a, const StripSample& b);

// Writes the mesh of `run` at the cursor and advances it: 3n - 1 vertices and 12 (n - 1) indices. Nothing for
// fewer than two samples. A run that would take the record past kMaxRecordVertices writes nothing and answers
// false, so the 16-bit indices never wrap.
bool WriteRunMesh(const StripRun& run, RunMeshCursor& cursor, const D3DXMATRIX& matrix, const float tint[4],
                  float textureScale);
// The two edge vertices of one sample (u 0 then u 1); the cursor's vertex pointer moves by two.
void WriteEdgePair(StripVertex*& out, const StripSample& sample, const D3DXMATRIX& matrix, const float tint[4],
                   float textureScale);
// tint x sample channel x 255, truncated and kept inside 0..255, packed as A8R8G8B8.
D3DCOLOR StripColour(const float tint[4], const float colour[4]);

// Appends to `runs` the run of a stripe of points (world positions transformed by `matrix`), with mitred inner
// edges and t running 0..1 along it. Nothing for fewer than two points.
void BuildStripeRun(const ParticleCells& points, StripRunList& runs, const D3DXMATRIX& matrix);
// Fills `run` with one sample per trail point (untransformed world positions, t the length from the start, no
// mitre); the caller fills widths, colours and v. False (and `run` empty) for fewer than two points.
bool BuildTrailRun(const ParticleCells& points, StripRun& run);
