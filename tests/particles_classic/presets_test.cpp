// The ready-made presets: their stored blocks over their bases, and the few ways they behave differently.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

#include "particles/classic/field.h"
#include "particles/classic/presets.h"
#include "particles/classic/vortex.h"
#include "particles/classic/routines.h"
#include "player/render/render_context.h"
#include "tests/particles_classic/engine_blocks.h"
#include "tests/particles_classic/read_system.h"
#include "tools/project_writer.h"

namespace {

using classic_test::LineOf;
using classic_test::ReadClassic;

enum class Base { kFountain, kSpray, kStream };

// The base level of each kind: a fountain (rate 150, range 300), a spray (rate 300, speed 500) or a stream
// (rate 100, life 2 s).
void WriteBaseLevel(ArchiveWriter& w, Base base) {
  if (base == Base::kFountain) {
    ClassicSystemSpec settings;
    settings.rate = 150;
    settings.range = 300;
    WriteClassicSystem(w, settings);
    return;
  }
  if (base == Base::kSpray) {
    w.Class(u"SVI_SprayPtclSys", 2).U32(300).Class(u"SVI_SplashPtclSys", 2);
    for (int i = 0; i < 4; ++i) w.Float(100.0f * i).Float(50.0f * i).Float(0.0f);
    w.Float(0.0f).Float(0.0f).Float(0.0f).U32(0).U32(0).U32(0).I32(0).U32(0);
    w.U32(200).U32(90).U32(0).U32(500);
  } else {
    w.Class(u"DS_StreamPtclSys", 1).U32(100);
    for (int i = 0; i < 4; ++i) w.Float(10.0f * i).Float(10.0f * i).Float(0.0f);
    w.U32(200).U32(10).U32(0).U32(10).U32(0).U32(0);
  }
  classic_test::WriteSystemBlock(w, classic_test::EngineBlock{});
}

TEST(PresetBlocks, EveryPresetReadsItsOwnValuesThenItsBase) {
  const struct {
    const char16_t* name;
    std::int32_t version;
    Base base;
    std::function<void(ArchiveWriter&)> own;
    std::function<void(SVI_ParticleSystemCtrl&)> check;
  } cases[] = {
      {u"DS_PtclFire", 1, Base::kFountain, [](ArchiveWriter& w) { w.I32(-3).U32(4).U32(5).U32(6); },
       [](SVI_ParticleSystemCtrl& s) {
         auto& fire = dynamic_cast<DS_PtclFire&>(s);
         EXPECT_EQ(fire.style, -3);
         EXPECT_EQ(fire.values[2].value, 6u);
       }},
      {u"DS_PtclFireStream", 1, Base::kFountain, [](ArchiveWriter& w) { w.U32(7); },
       [](SVI_ParticleSystemCtrl& s) { EXPECT_EQ(dynamic_cast<DS_PtclFireStream&>(s).value.value, 7u); }},
      {u"DS_PtclSmoke", 1, Base::kFountain, [](ArchiveWriter& w) { w.U32(8).U32(60); },
       [](SVI_ParticleSystemCtrl& s) {
         auto& smoke = dynamic_cast<DS_PtclSmoke&>(s);
         EXPECT_EQ(smoke.value.value, 8u);
         EXPECT_FLOAT_EQ(smoke.wind.scaled, 100.0f);
       }},
      {u"DS_WaterJet", 0, Base::kFountain, [](ArchiveWriter&) {},
       [](SVI_ParticleSystemCtrl& s) { EXPECT_NE(dynamic_cast<DS_WaterJet*>(&s), nullptr); }},
      {u"DS_LightBeams", 1, Base::kFountain, [](ArchiveWriter&) {},
       [](SVI_ParticleSystemCtrl& s) { EXPECT_NE(dynamic_cast<DS_LightBeams*>(&s), nullptr); }},
      {u"DS_PtclFog", 1, Base::kSpray, [](ArchiveWriter& w) { w.U32(9); },
       [](SVI_ParticleSystemCtrl& s) {
         // The fog's factors were in place before the block was read: 3 a second at 5 units a second.
         auto& fog = dynamic_cast<DS_PtclFog&>(s);
         EXPECT_EQ(fog.value.value, 9u);
         EXPECT_FLOAT_EQ(fog.counter.rate.scaled, 3.0f);
         EXPECT_FLOAT_EQ(fog.particleSpeed.scaled, 5.0f);
         EXPECT_FLOAT_EQ(fog.engine.spinSpeed.factor, 0.0005f);
         EXPECT_FLOAT_EQ(fog.PrewarmTime(), 8.0f);
       }},
      {u"DS_PtclSmoke3", 1, Base::kSpray, [](ArchiveWriter& w) { w.U32(10); },
       [](SVI_ParticleSystemCtrl& s) { EXPECT_EQ(dynamic_cast<DS_PtclSmoke3&>(s).value.value, 10u); }},
      {u"DS_BokehLights", 1, Base::kSpray, [](ArchiveWriter& w) { w.I32(-11); },
       [](SVI_ParticleSystemCtrl& s) { EXPECT_EQ(dynamic_cast<DS_BokehLights&>(s).value.value, -11); }},
      {u"DS_Shimmer", 1, Base::kSpray, [](ArchiveWriter&) {},
       [](SVI_ParticleSystemCtrl& s) { EXPECT_NE(dynamic_cast<DS_Shimmer*>(&s), nullptr); }},
      {u"DS_PtclSmoke2", 1, Base::kStream, [](ArchiveWriter& w) { w.U32(12).U32(13).I32(-14); },
       [](SVI_ParticleSystemCtrl& s) {
         auto& smoke = dynamic_cast<DS_PtclSmoke2&>(s);
         EXPECT_EQ(smoke.first.value, 12u);
         EXPECT_EQ(smoke.second.value, 13u);
         EXPECT_EQ(smoke.third.value, -14);
       }},
  };
  for (const auto& c : cases) {
    ArchiveWriter w;
    w.Class(c.name, c.version);
    c.own(w);
    WriteBaseLevel(w, c.base);
    std::unique_ptr<SVI_ParticleSystemCtrl> read = ReadClassic<SVI_ParticleSystemCtrl>(w);
    ASSERT_NE(read, nullptr);
    // Checked on a copy: the copy keeps the preset's own values and factors.
    std::unique_ptr<SVI_ParticleSystemCtrl> copy(read->Clone());
    c.check(*copy);
    if (c.base == Base::kFountain) {
      auto& fountain = dynamic_cast<SVI_FontainPtclSys&>(*copy);
      EXPECT_FLOAT_EQ(fountain.counter.rate.scaled, 30.0f);
      EXPECT_EQ(fountain.range.value, 300u);
    } else if (c.base == Base::kStream) {
      EXPECT_FLOAT_EQ(dynamic_cast<DS_StreamPtclSys&>(*copy).life.scaled, 2.0f);
    } else {
      EXPECT_FLOAT_EQ(dynamic_cast<SVI_SprayPtclSys&>(*copy).life.scaled, 2.0f);
    }
  }
}

TEST(SmokePreset, DriftsTowardsItsWindWithoutGravity) {
  // Wind value 60 (+100 units a second) and air resistance value 100 (k = 1); the stored block asked for
  // motion with gravity, which the smoke switches off for good.
  DS_PtclSmoke smoke;
  smoke.wind.Set(60, nullptr);
  smoke.engine.airResistance.Set(100, nullptr);
  smoke.engine.flags.value |= kEngineMotion;
  smoke.engine.gravity.Set(20, nullptr);
  smoke.engine.gravityDirection.value = 1;
  smoke.range.value = 100;  // speed 0: an endless life, starting at rest
  ASSERT_EQ(smoke.SpawnParticles(1), 1u);
  EXPECT_EQ(smoke.engine.flags.value & kEngineMotion, 0u);
  RoutineParticle& p = *smoke.particles.front();
  EXPECT_NE(dynamic_cast<IPR_Wind*>(p.routines.front().get()), nullptr);
  EXPECT_EQ(p.acceleration, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  ASSERT_TRUE(p.Update(0.001f));
  EXPECT_NEAR(p.force.x, 100.0f, 1e-3f);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(p.Update(0.01f));
  EXPECT_NEAR(p.velocity.x, 100.0f, 0.01f);
  EXPECT_NEAR(p.force.x, 0.0f, 0.01f);
  EXPECT_FLOAT_EQ(p.velocity.y, 0.0f);
}

TEST(FirePreset, SpeedsUpAlongItsThrowWhateverTheGravityDirection) {
  // Thrown up (direction 90) with gravity value 20 (100 units a second squared) set to pull down.
  DS_PtclFire fire;
  fire.sector.Set(90, nullptr);
  fire.particleSpeed.Set(10, nullptr);
  fire.range.value = 400;
  fire.engine.flags.value |= kEngineMotion;
  fire.engine.gravity.Set(20, nullptr);
  fire.engine.gravityDirection.value = 1;
  ASSERT_EQ(fire.SpawnParticles(3), 3u);
  for (const ParticleHolder& p : fire.particles) {
    EXPECT_NEAR(p->acceleration.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p->acceleration.y, -100.0f, 1e-4f);
  }
}

TEST(FogPreset, EmitsSlowlyAtItsScaledRateAndSpeed) {
  DS_PtclFog fog;
  fog.counter.rate.Set(300, nullptr);
  fog.particleSpeed.Set(500, nullptr);
  fog.life.Set(1000, nullptr);
  LineOf(fog).presence = 1.0f;
  std::size_t total = 0;
  EXPECT_NEAR(fog.counter.rate.scaled, 3.0f, 1e-5f);
  for (int i = 0; i < 40; ++i) total += fog.EmitParticles(0.25f);
  // 3 a second for 10 s; the single-precision rate may leave the last one for the next step.
  EXPECT_GE(total, 29u);
  EXPECT_LE(total, 30u);
  for (const ParticleHolder& p : fog.particles) EXPECT_NEAR(std::hypot(p->velocity.x, p->velocity.y), 5.0f, 1e-4f);
}

TEST(RisingSmokePreset, AnUnplacedOneStreamsFromTheBottomEdgeUp) {
  RenderContext context;
  context.imageWidth = 800;
  context.imageHeight = 600;
  RenderContext::SetCurrent(&context);
  DS_PtclSmoke2 smoke;
  smoke.idValid = 0;
  smoke.BindMech(nullptr);
  RenderContext::SetCurrent(nullptr);
  EXPECT_EQ(smoke.quad.corners[0].value, D3DXVECTOR3(80.0f, 540.0f, 0.0f));
  EXPECT_EQ(smoke.quad.corners[2].value, D3DXVECTOR3(720.0f, 540.0f, 0.0f));
  smoke.life.Set(500, nullptr);
  smoke.streamSpeed.Set(50, nullptr);
  smoke.counter.rate.Set(500, nullptr);
  LineOf(smoke).presence = 1.0f;
  smoke.EmitParticles(0.1f);
  ASSERT_EQ(smoke.particles.size(), 10u);
  for (const ParticleHolder& p : smoke.particles) {
    EXPECT_NEAR(p->velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p->velocity.y, -100.0f, 1e-3f);
    EXPECT_LE(p->position.y, 540.0f);
  }
}

}  // namespace

namespace {

// Every class the project writer writes reads back whole, as the class it names.
TEST(ClassicVariantWriter, EveryClassReadsBackWhole) {
  const struct {
    std::u16string name;
    const std::type_info& type;
  } cases[] = {{u"SVI_SplashPtclSys", typeid(SVI_SplashPtclSys)}, {u"SVI_SprayPtclSys", typeid(SVI_SprayPtclSys)},
               {u"DS_StreamPtclSys", typeid(DS_StreamPtclSys)},   {u"DS_PtclSmoke2", typeid(DS_PtclSmoke2)},
               {u"SVI_VortexPtclSys", typeid(SVI_VortexPtclSys)}, {u"SVI_FieldPtclSys", typeid(SVI_FieldPtclSys)},
               {u"DS_PtclFire", typeid(DS_PtclFire)},             {u"DS_PtclFireStream", typeid(DS_PtclFireStream)},
               {u"DS_PtclSmoke", typeid(DS_PtclSmoke)},           {u"DS_WaterJet", typeid(DS_WaterJet)},
               {u"DS_LightBeams", typeid(DS_LightBeams)},         {u"DS_PtclFog", typeid(DS_PtclFog)},
               {u"DS_PtclSmoke3", typeid(DS_PtclSmoke3)},         {u"DS_BokehLights", typeid(DS_BokehLights)},
               {u"DS_Shimmer", typeid(DS_Shimmer)}};
  for (const auto& c : cases) {
    ASSERT_TRUE(IsClassicVariantClass(c.name));
    ClassicVariantSpec variant;
    variant.className = c.name;
    variant.base.x = 100.0f;
    variant.base.y = 50.0f;
    variant.points = {{0.0f, 0.0f}, {10.0f, 5.0f}};
    ArchiveWriter w;
    WriteClassicVariant(w, variant);
    std::unique_ptr<SVI_ParticleSystemCtrl> read = classic_test::ReadClassic<SVI_ParticleSystemCtrl>(w);
    ASSERT_NE(read, nullptr);
    const SVI_ParticleSystemCtrl& object = *read;
    EXPECT_TRUE(typeid(object) == c.type) << c.type.name();
  }
  EXPECT_FALSE(IsClassicVariantClass(u"SVI_BurstPtclSys"));
}

}  // namespace
