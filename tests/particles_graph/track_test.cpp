// Track physics: runs along a curve, back and forth or again from the start with pauses, hidden while waiting,
// the perspective variant's shrinking, the stored blocks and a track without a curve.
#include <gtest/gtest.h>

#include <memory>

#include "geometry/figures_2d.h"
#include "particles/graph/particle_graph.h"
#include "particles/graph/track.h"
#include "tests/particles_graph/graph_blocks.h"

namespace {

using namespace graph_blocks;

SVI_VGeom2D_Curve* StraightCurve(float length) {
  auto* line = new SVI_VGeom2D_Polyline;
  line->InitFromCorners(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(length, 0, 0));
  return line;
}

struct Sample {
  float time;  // seconds since the particle was born
  float x;
  float alpha;
};

// One particle on the track, stepped by dt and compared at each sample time.
void ExpectRun(SVI_PtclSysPhys_Track& track, const std::vector<Sample>& samples, float dt = 0.25f) {
  ParticleCells parents{ParticleCell(new ParticleRecord())};
  ParticleCells newborn;
  track.Emit(newborn, &parents);
  ASSERT_EQ(track.particles.size(), 1u);
  float t = 0.0f;
  for (const Sample& s : samples) {
    while (t < s.time - dt / 2) {
      track.Update(newborn, nullptr, dt);
      t += dt;
    }
    const ParticleRecord& p = *track.particles[0];
    EXPECT_NEAR(p.position().x, s.x, 1e-2f) << "at " << s.time << " s";
    EXPECT_FLOAT_EQ(p.prm[kPtclAlpha], s.alpha) << "at " << s.time << " s";
  }
}

std::unique_ptr<SVI_PtclSysPhys_Track> ReadTrack(const ArchiveWriter& w, std::size_t* remaining) {
  MemoryArchive in(w);
  std::unique_ptr<SVI_PtclSys_Physics> read = ReadPolymorphic<SVI_PtclSys_Physics>(in.ar());
  *remaining = in.Remaining();
  return std::unique_ptr<SVI_PtclSysPhys_Track>(dynamic_cast<SVI_PtclSysPhys_Track*>(read.release()));
}

class TrackPhysics : public testing::Test {
 protected:
  void SetUp() override { RegisterParticleGraphReaders(); }
};

}  // namespace

TEST_F(TrackPhysics, DefaultsRunTwoHundredUnitsInFourSecondsAndBack) {
  SVI_PtclSysPhys_Track track;
  track.SetCurve(StraightCurve(200.0f));
  ExpectRun(track, {{1.0f, 50.0f, 1.0f}, {2.0f, 100.0f, 1.0f}, {4.0f, 200.0f, 1.0f}, {6.0f, 100.0f, 1.0f},
                    {8.0f, 0.0f, 1.0f}});
}

TEST_F(TrackPhysics, EndPauseInLoopModeZeroHiddenOnlyWhileWaiting) {
  SVI_PtclSysPhys_Track track;
  track.SetCurve(StraightCurve(200.0f));
  track.motion.pingPong.value = 0;
  track.endPause.Set(100, nullptr);  // 1 s
  track.hideDuringEndPause.value = 1;
  ExpectRun(track, {{3.5f, 175.0f, 1.0f}, {4.5f, 200.0f, 0.0f}, {5.5f, 25.0f, 1.0f}});
}

TEST_F(TrackPhysics, PerspectiveFarEndAtASixthOfTheScale) {
  SVI_PtclSysPhys_TrackPerspective track;
  track.SetCurve(StraightCurve(200.0f));
  ParticleCells parents{ParticleCell(new ParticleRecord())};
  ParticleCells newborn;
  track.Emit(newborn, &parents);
  ASSERT_EQ(track.particles.size(), 1u);
  // Depth 5: the 100-unit pass takes 2 s at 50 a second whatever the track's length.
  struct Case {
    float time, x, scale;
  };
  float t = 0.0f;
  for (const Case& c : {Case{1.0f, 0.5f * 240.0f / 0.7f, 0.2f / 0.7f}, Case{2.0f, 200.0f, 1.0f / 6.0f}}) {
    for (; t < c.time - 0.125f; t += 0.25f) track.Update(newborn, nullptr, 0.25f);
    const ParticleRecord& p = *track.particles[0];
    EXPECT_NEAR(p.position().x, c.x, 1e-2f) << c.time;
    EXPECT_NEAR(p.prm[kPtclScale], c.scale, 1e-5f) << c.time;
  }
}

TEST_F(TrackPhysics, StoredBlocksAtVersionsOneAndTwo) {
  ArchiveWriter v1;
  Polyline(v1.Class(u"SVI_PtclSysPhys_Track", 1), 0, 0, 100, 0);
  v1.I32(1).U32(80).I32(0).I32(2).I32(3);
  ConstGroupLevel(v1, 2);
  std::size_t remaining = 1;
  auto one = ReadTrack(v1, &remaining);
  ASSERT_TRUE(one);
  EXPECT_EQ(remaining, 0u);
  EXPECT_FLOAT_EQ(one->motion.speed.scaled, 80.0f);
  EXPECT_EQ(one->motion.pingPong.value, 0);
  EXPECT_EQ(one->motion.easing.value, 2);
  EXPECT_EQ(one->motion.orientation.value, 3);
  EXPECT_FLOAT_EQ(one->motion.perspectiveDepth.scaled, 5.0f) << "version 1 keeps the defaults";
  EXPECT_EQ(one->motion.reverse.value, 0);
  EXPECT_EQ(one->startPause.value, 0u);
  EXPECT_EQ(one->endPause.value, 0u);
  EXPECT_EQ(one->countPerParent.value, 2u);
  ASSERT_NE(one->curve.object(), nullptr);
  EXPECT_NEAR(one->curve.object()->Length(), 100.0f, 1e-3f);

  ArchiveWriter v2;
  Polyline(v2.Class(u"SVI_PtclSysPhys_TrackPerspective", 1).Class(u"SVI_PtclSysPhys_Track", 2), 0, 0, 100, 0);
  v2.I32(2).U32(30).I32(1);
  v2.I32(1).U32(60).I32(1).I32(0).I32(0);
  v2.I32(1).U32(150).U32(50).I32(1).I32(0);
  ConstGroupLevel(v2);
  auto two = ReadTrack(v2, &remaining);
  ASSERT_TRUE(two);
  EXPECT_NE(dynamic_cast<SVI_PtclSysPhys_TrackPerspective*>(two.get()), nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_FLOAT_EQ(two->motion.perspectiveDepth.scaled, 3.0f);
  EXPECT_EQ(two->motion.reverse.value, 1);
  EXPECT_FLOAT_EQ(two->motion.speed.scaled, 60.0f);
  EXPECT_FLOAT_EQ(two->startPause.scaled, 1.5f);
  EXPECT_FLOAT_EQ(two->endPause.scaled, 0.5f);
  EXPECT_EQ(two->hideDuringStartPause.value, 1);
  EXPECT_EQ(two->hideDuringEndPause.value, 0);
}

TEST_F(TrackPhysics, WithoutACurveNothingIsEmitted) {
  ArchiveWriter w;
  Rect(w.Class(u"SVI_PtclSysPhys_Track", 1), 40, 30);  // a shape that is not a curve
  w.I32(1).U32(50).I32(1).I32(0).I32(0);
  ConstGroupLevel(w);
  std::size_t remaining = 1;
  auto track = ReadTrack(w, &remaining);
  ASSERT_TRUE(track);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(track->curve.object(), nullptr);
  ParticleCells parents{ParticleCell(new ParticleRecord())};
  ParticleCells newborn;
  track->Emit(newborn, &parents);
  track->Update(newborn, nullptr, 0.1f);
  EXPECT_TRUE(newborn.empty());
  EXPECT_TRUE(track->particles.empty());
}
