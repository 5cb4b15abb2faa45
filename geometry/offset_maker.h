// Curve offsetting: the offset-maker interface of the stripe curves, the onion offsetter of open
// polylines, the closed-loop maker and the tracers that walk their results.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <vector>

#include "object_model/params/safe_ptr.h"
#include "platform/d3dx9/d3dx9math.h"

class SVI_StripeTracer;
struct StripeIndexHolder;
struct StripeVertexHolder;

using SourcePointFunction = std::function<const D3DXVECTOR3&(unsigned int)>;
// Gives the offset distance and the colour of a source point.
using WidthColorFunction = std::function<void(unsigned int index, float& distance, std::uint32_t& colour)>;

// Writes the triangles of a stripe into buffers the caller owns; the counts are the caller's running
// totals, in and out.
class SVI_StripeMeshBuilder {
 public:
  virtual ~SVI_StripeMeshBuilder() = default;
  virtual void Build(std::uint16_t& triangles, std::uint16_t& vertices, const WidthColorFunction& widthColor) = 0;
};

class SVI_CurveOffsetMaker {
 public:
  virtual ~SVI_CurveOffsetMaker() = default;
  virtual void SetSourcePoints(unsigned int count, const SourcePointFunction& point) = 0;
  virtual void Build(float distance) = 0;
  virtual bool Query(float) { return false; }
  virtual float Length() const { return 0.0f; }
  virtual DS_SafePtr<SVI_StripeMeshBuilder> MakeMeshBuilder(StripeIndexHolder&, StripeVertexHolder&) { return {}; }
  virtual DS_SafePtr<SVI_StripeTracer> MakeTracer() const { return {}; }
};

struct Point2F {
  float x = 0.0f;
  float y = 0.0f;
};

class SVI_PointCurveOffseter : public SVI_CurveOffsetMaker {
 public:
  void SetSourcePoints(unsigned int count, const SourcePointFunction& point) override;
  virtual void OffsetPoints(int side, unsigned int index, float distance, std::vector<D3DXVECTOR3>& out) const = 0;

  std::vector<Point2F> sourcePoints;
};

// A wavefront vertex: the position at distance t is origin + direction * (speedFactor * t).
class SVI_SkeletonEdge {
 public:
  struct Line {
    float px = 0, py = 0;  // a point of the line
    float dx = 0, dy = 0;  // its direction
    float limit = FLT_MAX;
  };
  struct Event {
    float x = 0, y = 0;
    float time = FLT_MAX;
  };

  SVI_SkeletonEdge() = default;
  explicit SVI_SkeletonEdge(Point2F origin) : ox(origin.x), oy(origin.y) {}
  SVI_SkeletonEdge(Point2F origin, Point2F direction, Point2F a, Point2F b);
  virtual ~SVI_SkeletonEdge() = default;
  // Stripes rebuild their vertices every frame: they come from a pool that every offsetter shares, so a steady
  // rebuild allocates nothing however the vertices spread over the stripes.
  SCENE_POOLED_ALLOCATION(SVI_SkeletonEdge)

  Point2F PositionAt(float t) const { return {ox + dirx * (speed * t), oy + diry * (speed * t)}; }

  float ox = 0, oy = 0;
  Line previous;
  Line next;
  std::uint8_t mitre = 0;
  float dirx = 0, diry = 0;
  float speed = 1.0f;
  float endDistance = FLT_MAX;
  DS_SafePtr<SVI_SkeletonEdge> successor;
  // The meeting with the next wavefront vertex, while `hasPending` says it is worked out.
  Event pending;
  bool hasPending = false;
};

// One segment of an onion layer.
struct OffsetSegment {
  float x = 0, y = 0;    // start
  float ux = 0, uy = 0;  // unit direction
  float length = 0;
  float cumulative = 0;  // at the segment's end
  float turn = 0;        // cross product of the previous direction with this one
};
static_assert(sizeof(OffsetSegment) == 28, "segments are 28-byte records");

struct OnionLayer {
  std::vector<OffsetSegment> segments;
  float remaining = 0.0f;  // the layer lies at depth = build distance - remaining

  float Length() const { return segments.empty() ? 0.0f : segments.back().cumulative; }
  bool PointAtLength(float s, D3DXVECTOR3* position, D3DXVECTOR3* normal) const;
  // The start of each segment but the last, then the end of the last one.
  bool NextPoint(unsigned int& state, D3DXVECTOR3* point) const;
};

struct OnionWavefront {
  std::vector<OffsetSegment> segments;
  float remaining = 0.0f;
  std::vector<DS_SafePtr<SVI_SkeletonEdge>> vertices;
};

class SVI_OnionOffseter : public SVI_PointCurveOffseter {
 public:
  void Build(float distance) override;
  float Length() const override;
  DS_SafePtr<SVI_StripeTracer> MakeTracer() const override;
  void OffsetPoints(int, unsigned int, float, std::vector<D3DXVECTOR3>&) const override {}

  static bool AddSegment(OnionWavefront& w, Point2F a, Point2F b, bool force);
  static void MakeWavefront(OnionWavefront& w);
  static void FirstCollision(const OnionWavefront& w, float& time, int& index);
  static bool Step(OnionWavefront& w);

  std::vector<OnionLayer> side1;
  std::vector<OnionLayer> side2;

 private:
  void BuildSide(float distance, bool reversed, std::vector<OnionLayer>& layers) const;
};

// The closed polygon through the source points.
class SVI_LoopZerroLine : public SVI_CurveOffsetMaker {
 public:
  void SetSourcePoints(unsigned int count, const SourcePointFunction& point) override;
  void Build(float) override {}
  float Length() const override { return cumulative.empty() ? 0.0f : cumulative.back(); }
  DS_SafePtr<SVI_StripeTracer> MakeTracer() const override;

  std::vector<Point2F> points;
  std::vector<Point2F> edges;  // unit directions
  std::vector<float> lengths;
  std::vector<float> cumulative;  // n + 1 values from 0
};

class SVI_StripeTracer {
 public:
  virtual ~SVI_StripeTracer() = default;
  // The state is a counter the caller sets to 0 before the first call.
  virtual bool Next(unsigned int& state, D3DXVECTOR3* point) const = 0;
  virtual bool NextInner1(unsigned int&, D3DXVECTOR3*) const { return false; }
  virtual bool NextInner2(unsigned int&, D3DXVECTOR3*) const { return false; }
  virtual bool PointAtOffset(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* second) const = 0;
};

class SVI_OnionTracer : public SVI_StripeTracer {
 public:
  explicit SVI_OnionTracer(const SVI_OnionOffseter& maker) : side1_(maker.side1), side2_(maker.side2) {}
  bool Next(unsigned int& state, D3DXVECTOR3* point) const override;
  bool NextInner1(unsigned int& state, D3DXVECTOR3* point) const override;
  bool NextInner2(unsigned int& state, D3DXVECTOR3* point) const override;
  bool PointAtOffset(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* normal) const override;

 private:
  const std::vector<OnionLayer>& side1_;
  const std::vector<OnionLayer>& side2_;
};

class SVI_LoopTracer : public SVI_StripeTracer {
 public:
  explicit SVI_LoopTracer(const SVI_LoopZerroLine& maker) : maker_(maker) {}
  bool Next(unsigned int& state, D3DXVECTOR3* point) const override;
  bool PointAtOffset(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* second) const override;

 private:
  const SVI_LoopZerroLine& maker_;
};

// Splits the turn from na to nb into steps of at most about 45 degrees; calls `add` with every inserted
// direction in angular order.
void FanDirections(Point2F na, Point2F nb, const std::function<void(Point2F)>& add);
