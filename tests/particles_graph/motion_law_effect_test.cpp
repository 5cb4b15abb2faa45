// The motion-law effect: its stored block with the law inside, and the one transform its law attaches at a
// particle's birth.
#include <gtest/gtest.h>

#include "geometry/geometry.h"
#include "particles/graph/particle_graph.h"
#include "tests/particles/effect_fixture.h"
#include "tests/particles_graph/graph_blocks.h"

using namespace effect_fixture;

namespace {

class MotionLawEffect : public testing::Test {
 protected:
  void SetUp() override {
    RegisterGeometryReaders();
    RegisterMotionLawReaders();
    RegisterParticleGraphReaders();
  }
};

// A vector law: direction 90, spread 0, speed 100.
ArchiveWriter& VectorLaw(ArchiveWriter& w) {
  w.Class(u"SVI_PtclSysMLaw_Vector", 2).U32(90).U32(0);
  graph_blocks::Graphed(w.Class(u"SVI_PtclSysMLaw_Kinematic", 1), 100);
  return w.Class(u"SVI_PtclSys_MotionLaw", 2).U32(0);
}

// A version-1 velocity-field law (no field block), which attaches its own transform.
ArchiveWriter& FieldLaw(ArchiveWriter& w) {
  w.Class(u"SVI_PtclSysMLaw_VelocityField", 1);
  graph_blocks::Graphed(w.Class(u"SVI_PtclSysMLaw_Kinematic", 1), 100);
  return w.Class(u"SVI_PtclSys_MotionLaw", 2).U32(0);
}

}  // namespace

TEST_F(MotionLawEffect, HandsEachParticleToItsLawOnceAtBirth) {
  const struct {
    ArchiveWriter& (*law)(ArchiveWriter&);
    std::size_t transforms;
    float velocityY;
  } cases[] = {{VectorLaw, 0, -100.0f}, {FieldLaw, 1, 0.0f}};
  for (const auto& c : cases) {
    ArchiveWriter w;
    c.law(w.Class(u"SVI_PtclSysEffect_MotionLaw", 1));
    WriteEffectBase(w);
    EffectList node{ReadEffectCell(w)};
    ASSERT_TRUE(node[0]);
    const auto& description = dynamic_cast<SVI_PtclSysEffect_MotionLaw&>(*node[0]);
    ASSERT_TRUE(description.law);
    for (int particle = 0; particle < 2; ++particle) {
      ParticleRecord p;
      PtclTr_EffectsVector effects(&node, nullptr);
      effects.Init(p);
      EXPECT_EQ(p.transforms.size(), c.transforms);
      EXPECT_NEAR(p.velocity().y, c.velocityY, 1e-3f);
      for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(effects.Apply(0.04f, p));
      EXPECT_EQ(p.transforms.size(), c.transforms);
    }
    EXPECT_EQ(description.law.use_count(), 1);  // the instances died with their particles
  }
}

TEST_F(MotionLawEffect, AnUnknownLawLeavesTheEffectWithoutOne) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysEffect_MotionLaw", 1).Class(u"SVI_PtclSysMLaw_Unknown", 1);
  MemoryArchive in(w);
  std::unique_ptr<SVI_ParticlSystem_Effect> effect = ReadEffect(in);
  ASSERT_NE(effect, nullptr);
  EXPECT_FALSE(dynamic_cast<SVI_PtclSysEffect_MotionLaw&>(*effect).law);
  ParticleRecord p;
  EXPECT_TRUE(effect->Init(&p));
  EXPECT_EQ(p.transforms.size(), 0u);
  // The default effect holds a vector law.
  SVI_PtclSysEffect<SVI_PtclSysEffect_MotionLaw> made;
  EXPECT_NE(dynamic_cast<SVI_PtclSysMLaw_Vector*>(made.law.get()), nullptr);
}
