// The straight-skeleton offsetter of stripe lines: per source point and side, wavefront vertices (mitred
// inner corners, round outer corners) that travel and merge up to a maximum distance, so that the offset
// points of any source point at any distance are found by walking the vertex chains.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "geometry/offset_maker.h"

using SkeletonEvent = SVI_SkeletonEdge::Event;
using SkeletonVertices = std::vector<DS_SafePtr<SVI_SkeletonEdge>>;

class SVI_StraightSkeletonOffset : public SVI_PointCurveOffseter {
 public:
  void Build(float distance) override;
  DS_SafePtr<SVI_StripeMeshBuilder> MakeMeshBuilder(StripeIndexHolder& indices, StripeVertexHolder& vertices) override;
  // The offset points of source point i at `distance` on side 0 (right) or any other (left): one for a
  // straight or mitred joint, one per fan vertex for a round one.
  void OffsetPoints(int side, unsigned int i, float distance, std::vector<D3DXVECTOR3>& out) const override;

  SkeletonVertices left;
  SkeletonVertices right;
  std::vector<std::vector<std::int32_t>> leftIndex;
  std::vector<std::vector<std::int32_t>> rightIndex;

  static SkeletonEvent ComputeEvent(const SVI_SkeletonEdge& a, const SVI_SkeletonEdge& b);
  // The vertex where A and B meet (at A's pending event), from the shared pool.
  DS_SafePtr<SVI_SkeletonEdge> Merge(SVI_SkeletonEdge& a, SVI_SkeletonEdge& b);

 private:
  void AddSourceVertex(unsigned int i, Point2F a, Point2F b);
  void AddRoundJoint(SkeletonVertices& side, std::vector<std::int32_t>& index, Point2F p, Point2F a, Point2F b,
                     Point2F from, Point2F to);
  void AddMitreVertex(SkeletonVertices& side, Point2F p, Point2F a, Point2F b);
  // A wavefront vertex as SVI_SkeletonEdge (p, direction, a, b) makes it, from the shared pool.
  DS_SafePtr<SVI_SkeletonEdge> NewVertex(Point2F p, Point2F direction, Point2F a, Point2F b);
  // A vertex as SVI_SkeletonEdge(p) makes it, from the shared pool.
  DS_SafePtr<SVI_SkeletonEdge> TakeVertex(Point2F p);
  // Empties `side`, keeping its storage; its vertices go back to their pool once nothing else holds them.
  void Recycle(SkeletonVertices& side);
  void Propagate(const SkeletonVertices& side, float max);

  // The vertices made by merges in this build (each also held as a successor).
  SkeletonVertices merged_;
  // The wavefront of the side being propagated.
  SkeletonVertices front_;
};
