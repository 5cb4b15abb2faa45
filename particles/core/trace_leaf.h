// The trace leaf: a ribbon behind every particle of its parent. Each trail is a chain of points dropped
// about every 5 units of travel plus a head that follows the parent; the points fade and shrink over the
// trail lifetime and each segment is drawn as one textured quad.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "particles/core/leaf.h"
#include "platform/base/slot_pool.h"

class SVI_PSTree_Trace final : public SVI_PSTree_Leaf {
 public:
  // The points a leaf keeps over all its trails, as the classic systems cap their particles; a stored trail life
  // however long never holds more.
  static constexpr std::size_t kMaxTrailPoints = 16384;

  struct Trail {
    ParticleCell parent;  // holds the parent's record until the trail has faded
    ParticleCells points;  // oldest first; the last one is the head
  };
  // Keyed by the parent's record; its entries come from a pool, as trails start and end all the time.
  using TrailMap = std::map<const ParticleRecord*, Trail, std::less<const ParticleRecord*>,
                            SlotPoolAllocator<std::pair<const ParticleRecord* const, Trail>, 1>>;

  void SpawnFromParent(const ParticleCell& parent) override;
  // Grows and ages the trails; always one draw record.
  std::int32_t Update(float dt, const ParticleCells& parentParticles) override;
  void BuildDrawRecords(SVI_PtclSys_Mesh& owner, std::size_t& index) override;
  void ClearAll() override;
  // f32 lifetime, the width and opacity envelopes, then the leaf block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // Appends a point, or moves the head while the parent is under 5 units from the point before it.
  void AddTrailPoint(const ParticleCell& parent, Trail& trail);
  ParticleCell MakeTrailPoint(const ParticleRecord& parent, float segmentLength) const;
  // The number of segments over all trails.
  std::size_t SegmentCount() const;
  // The number of points over all trails; never above kMaxTrailPoints after an update.
  std::size_t PointCount() const;
  // Four vertices for every segment of the trail, written from `out` on; returns the end.
  QuadMeshLayer::Vertex* WriteTrailQuads(QuadMeshLayer::Vertex* out, const Trail& trail) const;

  MediaParamTB<float> lifetime{0.0f};
  PercentParams7 widthEnvelope;
  PercentParams7 opacityEnvelope;
  TrailMap trails;

 private:
  // Drops the oldest points of the leaf beyond kMaxTrailPoints.
  void CapPoints();

  // The trail of `parent`, started when it has none (with the storage of an ended trail when there is one).
  Trail& TrailOf(const ParticleCell& parent);

  // Point lists of ended trails, empty, kept for the trails that start next.
  std::vector<ParticleCells> spareLists_;
};
