// Emitters: the emission cadence, the area kinds and the path kinds, with their stored blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <typeinfo>

#include "player/document/family.h"
#include "particles/core/emitters.h"
#include "particles/core/path_transforms.h"
#include "tests/particles/particle_fixture.h"

namespace {

using particle_fixture::WriteGeometryBase;

constexpr float kPi = std::numbers::pi_v<float>;

struct EmitterBlock {
  float life = 2.0f;
  std::uint32_t count = 5;
  float period = 1.0f, pause = 0.0f, delay = 0.0f;
  std::uint32_t speed = 0, speedJitter = 0;
  std::int32_t attached = 0;
  std::int32_t version = 2;
  const char16_t* figureClass = u"SVI_VFigure_Rect";
};

// The "SVI_PSGeometry_Emitter" block with a 40 x 20 rectangle figure (or a figure block of the named class
// with the same fields), then the base block.
ArchiveWriter& WriteEmitter(ArchiveWriter& w, const EmitterBlock& e = {}) {
  w.Class(u"SVI_PSGeometry_Emitter", e.version).Float(e.life).U32(e.count).Float(e.period).Float(e.pause).Float(e.delay);
  w.U32(e.speed).U32(e.speedJitter).I32(e.attached);
  if (e.version >= 2) w.Class(e.figureClass, 1).U32(40).U32(20).Class(u"SVI_VFigure", 1).Float(0).Float(0).Float(0);
  return WriteGeometryBase(w);
}

ArchiveWriter& WriteForces(ArchiveWriter& w) { return w.I32(2).I32(0).I32(0).U32(0).U32(0); }

// Control points as stored: count, then version 1, position and two zero handles each.
ArchiveWriter& WritePoints(ArchiveWriter& w, std::initializer_list<D3DXVECTOR3> points) {
  w.I32(static_cast<std::int32_t>(points.size()));
  for (const D3DXVECTOR3& p : points) w.I32(1).Float(p.x).Float(p.y).Float(p.z).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0);
  return w;
}

template <class T>
std::unique_ptr<T> Read(const ArchiveWriter& w, std::size_t* remaining = nullptr) {
  RegisterSceneFamilies();
  MemoryArchive in(w);
  auto geometry = ReadPolymorphic<SVI_PtclSys_Geometry>(in.ar());
  if (remaining) *remaining = in.Remaining();
  return std::unique_ptr<T>(dynamic_cast<T*>(geometry.release()));
}

ParticleCell ParentAged(float age, const D3DXVECTOR3& at = D3DXVECTOR3(0, 0, 0)) {
  ParticleCell cell(new ParticleRecord(at));
  cell->age() = age;
  return cell;
}

// Emits one frame of 0.25 s for a parent of age 0 with count 4 a second: one particle.
ParticleCells EmitOne(SVI_PtclSys_Geometry& g, const ParticleCell& parent = ParentAged(0.0f)) {
  ParticleCells out;
  g.Emit(out, 0.25f, parent);
  return out;
}

template <class T>
void FourASecond(T& g, float speed = 10.0f) {
  g.count.Set(4u);
  g.speed.value.Set(static_cast<unsigned int>(speed));
}

// Gives the emitter's default rectangle figure a size.
void SizeRect(SVI_PSGeometry_Emitter& g, unsigned w, unsigned h) {
  auto* rect = dynamic_cast<SVI_VFigure_Rect*>(g.figure.object());
  ASSERT_NE(rect, nullptr);
  rect->width.Set(w);
  rect->height.Set(h);
}

}  // namespace

TEST(EmitterCadence, WorkedCountsTable) {
  struct Case {
    unsigned count;
    float period, pause, delay, age, dt;
    int expected;
  };
  const Case cases[] = {
      // Count 4, period 1, steps of 0.25 s: one particle a frame.
      {4, 1, 0, 0, 0.0f, 0.25f, 1}, {4, 1, 0, 0, 0.25f, 0.25f, 1}, {4, 1, 0, 0, 0.5f, 0.25f, 1}, {4, 1, 0, 0, 0.75f, 0.25f, 1},
      // Steps of 0.125 s: 0, 1, 0, 1, ...
      {4, 1, 0, 0, 0.0f, 0.125f, 0}, {4, 1, 0, 0, 0.125f, 0.125f, 1}, {4, 1, 0, 0, 0.25f, 0.125f, 0},
      {4, 1, 0, 0, 0.375f, 0.125f, 1}, {4, 1, 0, 0, 0.75f, 0.125f, 0}, {4, 1, 0, 0, 0.875f, 0.125f, 1},
      // Count 10, period 1, pause 1: none in the pause; a frame crossing the period's end stops there.
      {10, 1, 1, 0, 1.0f, 0.1f, 0}, {10, 1, 1, 0, 1.5f, 0.4f, 0}, {10, 1, 1, 0, 0.95f, 0.5f, 1}, {10, 1, 1, 0, 2.0f, 0.25f, 2},
      // Delay 0.5: nothing at age 0.4; age 0.5 starts the schedule as age 0.
      {4, 1, 0, 0.5f, 0.4f, 0.25f, 0}, {4, 1, 0, 0.5f, 0.5f, 0.25f, 1},
      // A frame step of 0, count 0 and period 0 release nothing.
      {4, 1, 0, 0, 0.3f, 0.0f, 0}, {0, 1, 0, 0, 0.3f, 0.5f, 0}, {4, 0, 0, 0, 0.3f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SVI_PSGeomEmit_Sector g;
    g.count.Set(c.count);
    g.period.value = c.period;
    g.pause.value = c.pause;
    g.delay.value = c.delay;
    EXPECT_EQ(g.EmitCount(c.dt, c.age), c.expected) << c.count << " " << c.age << " " << c.dt;
  }
}

TEST(EmitterCadence, UnusableScheduleValuesEmitNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -1.0f}) {
    for (int field = 0; field < 4; ++field) {
      SVI_PSGeomEmit_Sector g;
      g.count.Set(4u);
      MediaParamTB<float>* targets[] = {&g.life, &g.period, &g.pause, &g.delay};
      targets[field]->value = bad;
      EXPECT_EQ(g.EmitCount(0.25f, 0.0f), 0) << field << " " << bad;
      EXPECT_TRUE(EmitOne(g).empty());
    }
  }
}

TEST(EmitterCadence, AttachedAndFreeBirths) {
  for (int attached : {0, 1}) {
    SVI_PSGeomEmit_Stream g;  // ends and directions 0: the position is the birth position
    FourASecond(g);
    g.attached.Set(attached);
    g.spawnOffset.value = D3DXVECTOR3(3, 4, 0);
    ParticleCells batch = g.SpawnBatch(0.25f, ParentAged(0.0f, D3DXVECTOR3(100, 200, 0)));
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ((batch[0]->flags & kPtclParentRelative) != 0, attached != 0);
    const D3DXVECTOR3 expected = attached ? D3DXVECTOR3(3, 4, 0) : D3DXVECTOR3(103, 204, 0);
    EXPECT_EQ(batch[0]->position(), expected);
  }
}

TEST(EmitterCadence, AreaParticlesCarryTransformsInOrder) {
  SVI_PSGeomEmit_Sector g;
  FourASecond(g);
  ParticleCells out = EmitOne(g);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(g.particles.size(), 1u);
  const std::type_info* expected[] = {&typeid(PtclTr_MaxAge),         &typeid(PtclTr_JitterCtrl), &typeid(PtclTr_JitterUpdater),
                                      &typeid(PtclTr_Oscilator),      &typeid(PtclTr_Oscilator),  &typeid(PtclTr_Oscilator),
                                      &typeid(PtclTr_Oscilator),      &typeid(PtclTr_StandardSpin), &typeid(PtclTr_StandardForces),
                                      &typeid(PtclTr_Kinematic),      &typeid(PtclTr_PrmMultiplicator),
                                      &typeid(PtclTr_PrmMultiplicator)};
  const auto& t = out[0]->transforms;
  ASSERT_EQ(t.size(), std::size(expected));
  for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(typeid(*t[i]), *expected[i]) << i;
  EXPECT_EQ(static_cast<PtclTr_PrmMultiplicator&>(*t[10]).index, kPtclScale);
  EXPECT_EQ(static_cast<PtclTr_PrmMultiplicator&>(*t[11]).index, kPtclAlpha);
}

TEST(EmitterCadence, BirthsStopAtTheGeometryCap) {
  SVI_PSGeomEmit_Sector g;
  g.count.Set(100000u);
  ParticleCells out;
  g.Emit(out, 1.0f, ParentAged(0.0f));
  EXPECT_EQ(g.particles.size(), kMaxGeometryParticles);
  EXPECT_EQ(out.size(), kMaxGeometryParticles);
}

TEST(AreaEmitters, PointInwardAndOutward) {
  for (int inward : {0, 1}) {
    SVI_PSGeomEmit_Point g;
    FourASecond(g);
    g.figure.SetSector(0, 360, 50);
    g.inward.Set(inward);
    for (int i = 0; i < 10; ++i) {
      ParticleCells out = EmitOne(g, ParentAged(0.25f * static_cast<float>(i % 4)));
      ASSERT_EQ(out.size(), 1u);
      const D3DXVECTOR3 p = out[0]->position(), v = out[0]->velocity();
      const float along = D3DXVec3Dot(&p, &v);
      if (inward)
        EXPECT_LT(along, 0.0f);
      else
        EXPECT_GT(along, 0.0f);
    }
  }
}

TEST(AreaEmitters, SectorSpreadZeroAndFull) {
  SVI_PSGeomEmit_Sector g;
  FourASecond(g);
  g.sector.Set(90u);
  for (int i = 0; i < 5; ++i) {
    ParticleCells out = EmitOne(g);
    EXPECT_NEAR(out[0]->velocity().x, 0.0f, 1e-5f);
    EXPECT_NEAR(out[0]->velocity().y, -10.0f, 1e-5f);  // 90 degrees: (cos, -sin)
  }
  g.sector.spread.Set(360u);
  bool left = false, right = false, up = false, down = false;
  for (int i = 0; i < 200; ++i) {
    const D3DXVECTOR3 v = EmitOne(g)[0]->velocity();
    left |= v.x < -5.0f, right |= v.x > 5.0f, up |= v.y < -5.0f, down |= v.y > 5.0f;
  }
  EXPECT_TRUE(left && right && up && down);
}

TEST(AreaEmitters, CircularKeepsItsDistanceWithoutRadialSpeed) {
  SVI_PSGeomEmit_Circular g;
  FourASecond(g, 90.0f);
  SizeRect(g, 100, 100);
  ParticleCells out = EmitOne(g);
  ASSERT_EQ(out.size(), 1u);
  ParticleRecord& p = *out[0];
  const D3DXVECTOR3 centre = static_cast<PtclTr_Circular&>(*p.transforms[8]).centre;
  const D3DXVECTOR3 arm = p.position() - centre;
  const float radius = D3DXVec3Length(&arm);
  ASSERT_GT(radius, 0.0f);
  EXPECT_NEAR(D3DXVec3Dot(&arm, &p.velocity()), 0.0f, 1e-3f * radius * radius);
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(p.Update(0.1f));
    const D3DXVECTOR3 now = p.position() - centre;
    EXPECT_NEAR(D3DXVec3Length(&now), radius, 1e-3f * radius);
  }
}

TEST(AreaEmitters, VersionOneBlocksMakeTheirFigures) {
  ArchiveWriter rect;
  rect.Class(u"SVI_PSGeomEmit_Rect", 1).U32(120).U32(80).U32(45).U32(10);
  WriteForces(rect);
  WriteEmitter(rect, {.version = 1});
  std::size_t remaining = 1;
  auto r = Read<SVI_PSGeomEmit_Rect>(rect, &remaining);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(remaining, 0u);
  auto* figure = dynamic_cast<SVI_VFigure_Rect*>(r->figure.object());
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->width.value, 120u);
  EXPECT_EQ(figure->height.value, 80u);
  EXPECT_EQ(r->outlineMode.value, 0);
  EXPECT_EQ(r->sector.value, 45u);

  // A version-1 sector emitter owns a sector from its legacy fields unless its emitter block brings a figure.
  for (std::int32_t emitterVersion : {1, 2}) {
    ArchiveWriter sector;
    sector.Class(u"SVI_PSGeomEmit_Sector", 1).U32(30).U32(60).U32(70).U32(90).U32(5);
    WriteForces(sector);
    WriteEmitter(sector, {.version = emitterVersion});
    auto s = Read<SVI_PSGeomEmit_Sector>(sector, &remaining);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(remaining, 0u);
    if (emitterVersion == 1) {
      auto* legacy = dynamic_cast<SVI_VFigure_Sector*>(s->figure.object());
      ASSERT_NE(legacy, nullptr);
      EXPECT_EQ(legacy->outerRadius.value, 70u);
      EXPECT_EQ(legacy->sector.value, 30u);
    } else {
      EXPECT_NE(dynamic_cast<SVI_VFigure_Rect*>(s->figure.object()), nullptr);
    }
    EXPECT_EQ(s->sector.value, 90u);
    EXPECT_EQ(s->sector.spread.value, 5u);
  }
}

TEST(AreaEmitters, FigureWithoutReaderEmitsNothing) {
  ArchiveWriter w;
  w.Class(u"SVI_PSGeomEmit_Sector", 2).U32(0).U32(0);
  WriteForces(w);
  WriteEmitter(w, {.count = 4, .figureClass = u"SVI_VFigure_Unknown"});
  auto g = Read<SVI_PSGeomEmit_Sector>(w);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->figure.object(), nullptr);
  EXPECT_TRUE(EmitOne(*g).empty());
}

TEST(AreaEmitters, FieldListInAscendingDepth) {
  SVI_PSGeomEmit_Field g;
  g.count.Set(40u);
  g.width.Set(100u);
  g.height.Set(50u);
  for (int frame = 0; frame < 4; ++frame) {
    EmitOne(g, ParentAged(0.25f * static_cast<float>(frame)));
    ASSERT_FALSE(g.particles.empty());
    for (std::size_t i = 1; i < g.particles.size(); ++i)
      EXPECT_LE(g.particles[i - 1]->velocity().y, g.particles[i]->velocity().y);
  }
  EXPECT_EQ(g.particles.size(), 40u);
}

TEST(AreaEmitters, StreamWithEqualEndsAndDirections) {
  SVI_PSGeomEmit_Stream g;
  FourASecond(g);
  g.firstEnd.value = g.secondEnd.value = D3DXVECTOR3(5, 6, 0);
  g.firstDirection.Set(0u);
  g.secondDirection.Set(0u);
  for (int i = 0; i < 5; ++i) {
    ParticleCells out = EmitOne(g);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->position(), D3DXVECTOR3(5, 6, 0));
    EXPECT_NEAR(out[0]->direction().x, 1.0f, 1e-6f);
    EXPECT_NEAR(out[0]->direction().y, 0.0f, 1e-6f);
  }
}

namespace {

// A path emitter over a straight path from (0, 0) to (100, 0), or one turned to run along y.
template <class T>
void StraightPath(T& g, const D3DXVECTOR3& end = D3DXVECTOR3(100, 0, 0)) {
  for (const D3DXVECTOR3& at : {D3DXVECTOR3(0, 0, 0), end}) {
    DX_SmartPnt point;
    point.value = at;
    g.path.AddControlPoint(point, nullptr);
  }
  g.path.Rebuild();
}

}  // namespace

TEST(PathEmitters, LineParticleTravelsThePathByLifeFraction) {
  SVI_PSGeomEmit_Line g;
  EXPECT_EQ(g.path.samplesPerSegment, 30);
  FourASecond(g, 50);
  StraightPath(g);
  ParticleCells out = EmitOne(g);
  ASSERT_EQ(out.size(), 1u);
  ParticleRecord& p = *out[0];
  EXPECT_FLOAT_EQ(p.life(), 0.0f);
  EXPECT_NEAR(p.position().x, 0.0f, 1e-4f);
  EXPECT_GT(p.direction().x, 0.99f);
  ASSERT_TRUE(p.Update(1.0f));
  EXPECT_NEAR(p.life(), 0.5f, 0.01f);
  EXPECT_NEAR(p.position().x, 50.0f, 0.5f);
  EXPECT_FALSE(p.Update(1.5f));  // the tracker ends the particle at the path's end
  EXPECT_NEAR(p.life(), 1.0f, 1e-4f);
}

TEST(PathEmitters, TooShortPathEmitsNothing) {
  SVI_PSGeomEmit_Line line;
  SVI_PSGeomEmit_Path path;
  FourASecond(line);
  FourASecond(path);
  EXPECT_TRUE(EmitOne(line).empty());
  EXPECT_TRUE(EmitOne(path).empty());
  DX_SmartPnt point;
  line.path.AddControlPoint(point, nullptr);
  line.path.Rebuild();
  EXPECT_TRUE(EmitOne(line).empty());
}

TEST(PathEmitters, PathDirectionsTable) {
  struct Case {
    int absolute;
    unsigned direction;
    D3DXVECTOR3 end;
    D3DXVECTOR3 expected;  // unit direction of the velocity
  };
  const Case cases[] = {
      {0, 0, {100, 0, 0}, {1, 0, 0}},     // along the tangent
      {0, 0, {0, 100, 0}, {0, 1, 0}},     // along a tangent that runs along y
      {0, 180, {100, 0, 0}, {-1, 0, 0}},  // direction 180: against the tangent
      {0, 180, {0, 100, 0}, {0, -1, 0}},
      {0, 90, {100, 0, 0}, {0, -1, 0}},   // a quarter turn of the tangent
      {1, 90, {0, 100, 0}, {0, -1, 0}},   // absolute: the sector's direction wherever it is born
      {1, 0, {0, 100, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SVI_PSGeomEmit_Path g;
    FourASecond(g);
    g.absoluteMode.Set(c.absolute);
    g.sector.Set(c.direction);
    StraightPath(g, c.end);
    for (int i = 0; i < 3; ++i) {
      ParticleCells out = EmitOne(g);
      ASSERT_EQ(out.size(), 1u);
      const D3DXVECTOR3 v = out[0]->velocity() / 10.0f;
      EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << c.absolute << " " << c.direction;
      EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << c.absolute << " " << c.direction;
    }
  }
}

TEST(PathEmitters, LineBlocksOfVersionOneAndTwoAlike) {
  ArchiveWriter v1, v2;
  v1.Class(u"SVI_PSGeomEmit_Line", 1);
  WritePoints(v1, {{0, 0, 0}, {40, 30, 0}, {80, 0, 0}});
  WriteEmitter(v1, {.count = 7});
  v2.Class(u"SVI_PSGeomEmit_Line", 2).Class(u"SVI_PSGeometry_Line", 1);
  WritePoints(v2, {{0, 0, 0}, {40, 30, 0}, {80, 0, 0}});
  WriteEmitter(v2, {.count = 7});
  std::size_t r1 = 1, r2 = 1;
  auto a = Read<SVI_PSGeomEmit_Line>(v1, &r1);
  auto b = Read<SVI_PSGeomEmit_Line>(v2, &r2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(r1, 0u);
  EXPECT_EQ(r2, 0u);
  ASSERT_EQ(a->path.samples.size(), b->path.samples.size());
  EXPECT_EQ(a->path.samples.size(), 61u);
  EXPECT_FLOAT_EQ(a->PathLength(), b->PathLength());
  EXPECT_EQ(a->count.value, 7u);
  EXPECT_EQ(b->count.value, 7u);

  // Written back, the version-2 form reads the same.
  ArchiveWriter path;
  path.Class(u"SVI_PSGeomEmit_Path", 1).I32(1).U32(45).U32(20).Class(u"SVI_PSGeometry_Line", 1);
  WritePoints(path, {{0, 0, 0}, {10, 0, 0}});
  WriteEmitter(path);
  auto p = Read<SVI_PSGeomEmit_Path>(path, &r1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(r1, 0u);
  EXPECT_EQ(p->absoluteMode.value, 1);
  EXPECT_EQ(p->sector.value, 45u);
  EXPECT_EQ(p->sector.spread.value, 20u);
  EXPECT_EQ(p->path.samples.size(), 31u);
}

TEST(PathEmitters, StoredPointCountIsBoundedBySamples) {
  ArchiveWriter w;
  w.Class(u"SVI_PSGeomEmit_Line", 1).I32(3000);
  for (int i = 0; i < 3000; ++i)
    w.I32(1).Float(static_cast<float>(i)).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0);
  WriteEmitter(w);
  std::size_t remaining = 1;
  auto g = Read<SVI_PSGeomEmit_Line>(w, &remaining);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_LE(g->path.samples.size(), kMaxPathSamples);
  EXPECT_GT(g->path.samples.size(), kMaxPathSamples - 31);
}
