// Source physics: the emission schedule by its worked values, its guards against floods and schedules that
// take no time, the source figure with and without a law, the lattice sweep and the stored blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "geometry/figures_2d.h"
#include "geometry/geometry.h"
#include "particles/graph/particle_graph.h"
#include "particles/graph/source_physics.h"
#include "tests/particles_graph/graph_blocks.h"

namespace {

using namespace graph_blocks;

struct Schedule {
  float delay = 0.0f, window = 1.0f, pause = 0.0f;
  unsigned emission = 10;
};

void SetSchedule(SVI_PtclSysPhys_Source& source, const Schedule& s) {
  source.schedule.fourth.value = s.delay;
  source.schedule.second.value = s.window;
  source.schedule.third.value = s.pause;
  source.emission.Set(s.emission, nullptr);
  source.emission.SetChronoFactor(1.0f);
}

// Births in each of `frames` steps of dt for one source particle.
std::vector<std::size_t> BirthsPerFrame(SVI_PtclSysPhys_Source& source, const ParticleCells& parents, float dt,
                                        int frames) {
  ParticleCells newborn;
  source.Emit(newborn, &parents);
  std::vector<std::size_t> births;
  for (int i = 0; i < frames; ++i) {
    source.Update(newborn, nullptr, dt);
    births.push_back(newborn.size());
  }
  return births;
}

std::size_t Sum(const std::vector<std::size_t>& v) {
  std::size_t total = 0;
  for (std::size_t n : v) total += n;
  return total;
}

// A 100 x 100 rectangle with its top left corner at the origin.
SVI_VGeom2D_Rect* Square() {
  auto* rect = new SVI_VGeom2D_Rect;
  rect->centre.value = D3DXVECTOR3(50.0f, 50.0f, 0.0f);
  rect->width.value = 100;
  rect->height.value = 100;
  return rect;
}

class SourcePhysics : public testing::Test {
 protected:
  void SetUp() override { RegisterParticleGraphReaders(); }
  ParticleCells parents{ParticleCell(new ParticleRecord())};
};

}  // namespace

TEST_F(SourcePhysics, ScheduleWorkedValues) {
  std::vector<std::size_t> delayed(28, 0);
  for (int f : {9, 10, 11, 12, 25, 26, 27, 28}) delayed[f - 1] = 1;
  struct Case {
    const char* name;
    Schedule schedule;
    float dt;
    int frames;
    std::vector<std::size_t> births;
  };
  const Case cases[] = {
      {"defaults: one every second frame", {}, 0.05f, 6, {0, 1, 0, 1, 0, 1}},
      {"E 0 never emits", {0.5f, 0.0f, 0.5f, 10}, 0.25f, 12, std::vector<std::size_t>(12, 0)},
      {"D 2, E 1, P 1: first at 2 s, then every 4 s", {2.0f, 1.0f, 1.0f, 4}, 0.25f, 28, delayed},
      {"a step longer than D + E emits the whole window", {2.0f, 1.0f, 1.0f, 10}, 3.5f, 1, {10}},
      {"D = E = P = 0 waits", {0.0f, 0.0f, 0.0f, 10}, 0.1f, 3, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SVI_PtclSysPhys_SourceFig source;
    SetSchedule(source, c.schedule);
    EXPECT_EQ(BirthsPerFrame(source, parents, c.dt, c.frames), c.births) << c.name;
    EXPECT_EQ(source.sources.size(), 1u) << c.name << ": the source is kept";
  }
}

TEST_F(SourcePhysics, BadSchedulesNeitherFloodNorHang) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf}) {
    for (int field = 0; field < 3; ++field) {
      SVI_PtclSysPhys_SourceFig source;
      Schedule s;
      (field == 0 ? s.delay : field == 1 ? s.window : s.pause) = bad;
      SetSchedule(source, s);
      EXPECT_EQ(Sum(BirthsPerFrame(source, parents, 0.1f, 3)), 0u) << field;
      EXPECT_EQ(source.sources.size(), 1u);
    }
  }
  // N / E with a tiny window: the births of a frame stop at the physics' cap, and so does the debt.
  SVI_PtclSysPhys_SourceFig flood;
  SetSchedule(flood, {0.0f, 1e-30f, 1e-30f, 10});
  EXPECT_EQ(BirthsPerFrame(flood, parents, 0.1f, 2), (std::vector<std::size_t>{kMaxPhysicsParticles, 0}));
  EXPECT_LE(flood.sources[0]->accumulator, static_cast<float>(kMaxPhysicsParticles));
}

TEST_F(SourcePhysics, SourceGoesWithItsParentAndParticlesWithTheirLife) {
  SVI_PtclSysPhys_SourceFig source;
  SetSchedule(source, {0.0f, 0.1f, 10.0f, 1});  // one particle in the first 0.1 s
  EXPECT_EQ(BirthsPerFrame(source, parents, 0.1f, 1), std::vector<std::size_t>{1});
  ParticleCells newborn;
  for (int i = 0; i < 9; ++i) source.Update(newborn, nullptr, 0.1f);
  EXPECT_EQ(source.particles.size(), 1u) << "a life of 1 s";
  source.Update(newborn, nullptr, 0.1f);
  EXPECT_TRUE(source.particles.empty());
  parents[0]->flags |= kPtclDead;
  source.Update(newborn, nullptr, 0.1f);
  EXPECT_TRUE(source.sources.empty());
}

TEST_F(SourcePhysics, SourceFigureWithAndWithoutALaw) {
  SVI_PtclSysPhys_SourceFig bare;
  SetSchedule(bare, {0.0f, 0.1f, 10.0f, 1});
  bare.SetGeometry(Square());
  BirthsPerFrame(bare, parents, 0.1f, 1);
  ASSERT_EQ(bare.particles.size(), 1u);
  const ParticleRecord& atSource = *bare.particles[0];
  EXPECT_EQ(atSource.Parent(), parents[0].get());
  EXPECT_EQ(atSource.position(), D3DXVECTOR3(0.0f, 0.0f, 0.0f)) << "no law: at the source";
  EXPECT_FALSE(bare.QueryOption());

  SVI_PtclSysPhys_SourceFig placed;
  SetSchedule(placed, {0.0f, 0.1f, 10.0f, 1});
  placed.SetGeometry(Square());
  auto* law = new SVI_PtclSysMLaw_Vector;
  law->direction.Set(90, nullptr);
  placed.law = DS_SafePtr<SVI_PtclSys_MotionLaw>(law);
  BirthsPerFrame(placed, parents, 0.1f, 1);
  ASSERT_EQ(placed.particles.size(), 1u);
  ParticleRecord& p = *placed.particles[0];
  EXPECT_GE(p.position().x, 0.0f);
  EXPECT_LE(p.position().x, 100.0f);
  EXPECT_NEAR(p.velocity().y, -100.0f, 1e-3f);

  placed.law = DS_SafePtr<SVI_PtclSys_MotionLaw>(new SVI_PtclSysMLCentred_Tunel);
  EXPECT_TRUE(placed.QueryOption()) << "a law that moves in depth asks for sorting";
}

TEST_F(SourcePhysics, LatticeSweepsColumnByColumnEachPointOnce) {
  for (int flip : {0, 1}) {
    SVI_PtclSysPhys_Lattice lattice;
    lattice.SetGeometry(Square());
    lattice.vCount.value = 3;
    lattice.uCount.value = 2;
    lattice.vStep.Set(10, nullptr);   // 0.1 s
    lattice.uStep.Set(100, nullptr);  // 1.0 s
    lattice.flipU.value = flip;
    lattice.life.pair.value.Set(1000, nullptr);  // 100 s: every particle outlives the sweep
    SetSchedule(lattice, {0.0f, 0.05f, 100.0f, 1});  // one sweep, started in the first frame
    const std::vector<std::size_t> births = BirthsPerFrame(lattice, parents, 0.1f, 16);
    // The first column within the first 0.3 s, nothing until 1.0 s, then the second column.
    EXPECT_EQ(Sum(std::vector<std::size_t>(births.begin(), births.begin() + 3)), 3u);
    EXPECT_EQ(Sum(std::vector<std::size_t>(births.begin() + 3, births.begin() + 9)), 0u);
    ASSERT_EQ(lattice.particles.size(), 6u) << "each point once";
    EXPECT_TRUE(lattice.walkers.empty()) << "the walker ends after 1.2 s";
    const float first = flip != 0 ? 0.75f : 0.25f;
    for (std::size_t k = 0; k < 6; ++k) {
      const ParticleRecord& p = *lattice.particles[k];
      const float u = k < 3 ? first : 1.0f - first, v = (2.0f * (k % 3) + 1.0f) / 6.0f;
      EXPECT_FLOAT_EQ(p.vec[kPtclFigureCoords].x, u) << k;
      EXPECT_FLOAT_EQ(p.vec[kPtclFigureCoords].y, v) << k;
      EXPECT_NEAR(p.position().x, 100.0f * u, 1e-3f) << k;
    }
  }
}

TEST_F(SourcePhysics, LatticeGridTimesOnFrameBoundariesAndStillFrames) {
  SVI_PtclSysPhys_Lattice lattice;
  lattice.SetGeometry(Square());
  lattice.vCount.value = 3;
  lattice.uCount.value = 1;
  lattice.vStep.Set(25, nullptr);  // points at 0, 0.25 and 0.5 s: each a frame boundary
  SetSchedule(lattice, {0.0f, 0.25f, 100.0f, 1});
  // Half-open frames [t0, t0 + dt), the last one closed at the sweep's end (0.5 s).
  EXPECT_EQ(BirthsPerFrame(lattice, parents, 0.25f, 4), (std::vector<std::size_t>{1, 2, 0, 0}));

  SVI_PtclSysPhys_Lattice still;
  still.SetGeometry(Square());
  still.vStep.Set(10, nullptr);
  still.uStep.Set(10, nullptr);
  SetSchedule(still, {0.0f, 0.05f, 100.0f, 1});
  ParticleCells newborn;
  still.Emit(newborn, &parents);
  still.Update(newborn, nullptr, 0.1f);
  const std::size_t started = still.particles.size();
  for (int i = 0; i < 5; ++i) still.Update(newborn, nullptr, 0.0f);
  EXPECT_EQ(still.particles.size(), started) << "a stopped clock re-emits nothing";
}

TEST_F(SourcePhysics, LatticeLargerThanTheCapEmitsNothing) {
  for (unsigned side : {65536u, 200u}) {  // 2^32 points wrap to 0 in 32 bits; 40,000 are over the cap
    SVI_PtclSysPhys_Lattice lattice;
    lattice.SetGeometry(Square());
    lattice.vCount.value = side;
    lattice.uCount.value = side;
    SetSchedule(lattice, {0.0f, 0.05f, 100.0f, 1});
    EXPECT_EQ(lattice.GridPoints(), 0u);
    EXPECT_EQ(Sum(BirthsPerFrame(lattice, parents, 0.1f, 2)), 0u);
  }
}

TEST_F(SourcePhysics, StoredSourceVersions) {
  auto lattice = [](std::int32_t sourceVersion) {
    ArchiveWriter w;
    w.Class(u"SVI_PtclSysPhys_Lattice", 2).U32(4).U32(6).I32(1).I32(0).U32(20).U32(150);
    w.Class(u"SVI_PtclSysPhys_Source", sourceVersion);
    if (sourceVersion >= 4) {
      w.I32(1).U32(7);
      ConstGraph(w.Class(u"SVI_Chrono_Default", 1).U32(0).Float(1.0f).Float(1.0f)).U32(100).U32(0);
      w.Class(u"SVI_ChronoCtrl", 1);
    } else {
      Graphed(w, 7);
    }
    if (sourceVersion >= 3) w.I32(2).I32(1).Float(0.5f).Float(0.25f).Float(3.0f);
    if (sourceVersion <= 2) w.Float(0.5f);
    if (sourceVersion == 2) w.Float(0.25f).I32(1);
    Graphed(w.Class(u"SVI_PtclSysPhys_LifeLimit", 1), 30, 50);
    PointsBase(w);
    return w;
  };
  struct Case {
    std::int32_t version;
    float pause, delay;
    int mode;
  };
  for (const Case& c : {Case{1, 0.0f, 0.0f, 0}, Case{2, 0.25f, 0.0f, 1}, Case{3, 0.25f, 3.0f, 1},
                        Case{4, 0.25f, 3.0f, 1}}) {
    MemoryArchive in(lattice(c.version));
    std::unique_ptr<SVI_PtclSys_Physics> read = ReadPolymorphic<SVI_PtclSys_Physics>(in.ar());
    auto* l = dynamic_cast<SVI_PtclSysPhys_Lattice*>(read.get());
    ASSERT_NE(l, nullptr) << c.version;
    EXPECT_EQ(in.Remaining(), 0u) << c.version;
    EXPECT_EQ(l->vCount.value, 4u);
    EXPECT_EQ(l->uCount.value, 6u);
    EXPECT_EQ(l->flipV.value, 1);
    EXPECT_FLOAT_EQ(l->vStep.scaled, 0.2f);
    EXPECT_FLOAT_EQ(l->uStep.scaled, 1.5f);
    EXPECT_EQ(l->emission.value, 7u) << c.version;
    EXPECT_FLOAT_EQ(l->emission.effective, 7.0f) << c.version;
    EXPECT_FLOAT_EQ(l->schedule.second.value, 0.5f) << c.version;
    EXPECT_FLOAT_EQ(l->schedule.third.value, c.pause) << c.version;
    EXPECT_FLOAT_EQ(l->schedule.fourth.value, c.delay) << c.version;
    EXPECT_EQ(l->schedule.first.value, c.mode) << c.version;
    EXPECT_FLOAT_EQ(l->MaxAge(), 1.5f) << "3 s at 50 % jitter";
  }
}

TEST_F(SourcePhysics, StoredSourceFigureTakesItsLaw) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_SourceFig", 2);
  Graphed(w.Class(u"SVI_PtclSysMLaw_Kinematic", 1), 100).Class(u"SVI_PtclSys_MotionLaw", 2).U32(0);
  w.Class(u"SVI_PtclSysPhys_Source", 3);
  Graphed(w, 5).I32(2).I32(0).Float(1.0f).Float(0.0f).Float(0.0f);
  Graphed(w.Class(u"SVI_PtclSysPhys_LifeLimit", 1), 10);
  PointsBase(w);
  MemoryArchive in(w);
  std::unique_ptr<SVI_PtclSys_Physics> read = ReadPolymorphic<SVI_PtclSys_Physics>(in.ar());
  auto* fig = dynamic_cast<SVI_PtclSysPhys_SourceFig*>(read.get());
  ASSERT_NE(fig, nullptr);
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_TRUE(fig->law);
  EXPECT_NE(dynamic_cast<SVI_PtclSysMLaw_Kinematic*>(fig->law.get()), nullptr);
  EXPECT_EQ(fig->emission.value, 5u);
}
