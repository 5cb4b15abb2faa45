// Rays of light and the through-space field on a headless device: the rays' three quads each, their fades
// and life, the field's perspective about its centre, its drawing order and its stored block.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/particle_classic.h"
#include "particles/classic/ray_of_light.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/through_space.h"
#include "tests/particles_classic/engine_blocks.h"
#include "tests/player/render_fixture.h"
#include "tests/support/archive_writer.h"

namespace {

// A system of class S on a runtime object with one layer and an image record of texture scales (0.5, 0.25).
template <class S>
class OnDevice : public render_test::RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    system_ = new S();
    mech_ = std::make_unique<SVI_ParticleSystemMech>(system_);
    system_->mech = mech_.get();
    mech_->ResizeLayers(1);
    ImageTexture record;
    record.imageWidth = record.imageHeight = 16;
    record.uScale = 0.5f;
    record.vScale = 0.25f;
    system_->engine.textures.push_back(record);
  }
  void TearDown() override {
    mech_.reset();
    RenderDeviceTest::TearDown();
  }

  std::vector<QuadMeshLayer::Vertex> Vertices() {
    std::vector<QuadMeshLayer::Vertex> out;
    if (QuadMeshLayer::Vertex* v = mech_->LockLayer(0)) {
      out.assign(v, v + mech_->layers[0].vertexCount);
      mech_->UnlockLayer(0);
    }
    return out;
  }

  RoutineParticle& Add(float x, float y, float z) {
    auto* p = new RoutineParticle(D3DXVECTOR3(x, y, z));
    system_->particles.push_back(ParticleHolder(p));
    return *p;
  }

  S* system_ = nullptr;
  std::unique_ptr<SVI_ParticleSystemMech> mech_;
};

// ---- Rays -------------------------------------------------------------------------------------------------

class RayOfLight : public OnDevice<DS_RayOfLight> {
 protected:
  void SetUp() override {
    OnDevice::SetUp();
    if (HasFatalFailure()) return;
    // A 100 x 200 rectangle beam from (0, 0); rays 10 wide, living 4 s, without jitter.
    system_->beam.SetCentredRect(D3DXVECTOR3(50.0f, 100.0f, 0.0f), 100.0f, 200.0f);
    system_->rayLife.Set(40, nullptr);
    system_->rayWidth.Set(10, nullptr);
  }

  RoutineParticle& AddRay(float u, float opacity) {
    RoutineParticle& p = Add(u, 0.0f, 0.0f);
    p.random0 = 10.0f;
    p.random1 = opacity;
    system_->rayCount.value = static_cast<unsigned int>(system_->particles.size());
    return p;
  }
};

TEST_F(RayOfLight, FiveRaysDrawFifteenQuadsAndTheLayerKeepsItsSize) {
  system_->rayCount.value = 5;
  system_->Advance(0.0f);
  EXPECT_EQ(system_->particles.size(), 5u);
  EXPECT_EQ(mech_->quadCounts[0], 15u);
  EXPECT_EQ(mech_->layers[0].TriangleCapacity(), 30u);
  const IDirect3DVertexBuffer9* buffer = mech_->layers[0].vertexBuffer;
  for (float t = 0.1f; t < 1.0f; t += 0.1f) system_->Advance(t);
  EXPECT_EQ(mech_->quadCounts[0], 15u);
  EXPECT_EQ(mech_->layers[0].vertexBuffer, buffer);
}

TEST_F(RayOfLight, HeadAndTailFadesSplitTheRayAlongItsLength) {
  // Head 20 and tail 30: opaque from 20 % to 70 % of the length; v runs 0, 0.2 V, 0.7 V, V (V = 0.25).
  system_->headFade.Set(20, nullptr);
  system_->tailFade.Set(30, nullptr);
  AddRay(0.5f, 1.0f);
  system_->BuildRayQuads();
  ASSERT_EQ(mech_->quadCounts[0], 3u);
  const std::vector<QuadMeshLayer::Vertex> v = Vertices();
  ASSERT_GE(v.size(), 12u);
  const struct {
    int vertex;
    float y, tv;
    bool clear;
  } cases[] = {{5, 0.0f, 0.0f, true},     {7, 0.0f, 0.0f, true},     {4, 40.0f, 0.05f, false},
               {1, 40.0f, 0.05f, false},  {0, 140.0f, 0.175f, false}, {9, 140.0f, 0.175f, false},
               {8, 200.0f, 0.25f, true},  {10, 200.0f, 0.25f, true}};
  for (const auto& c : cases) {
    EXPECT_NEAR(v[c.vertex].y, c.y, 1e-3f) << c.vertex;
    EXPECT_NEAR(v[c.vertex].v, c.tv, 1e-6f) << c.vertex;
    EXPECT_EQ(v[c.vertex].color >> 24, c.clear ? 0u : 255u) << c.vertex;
  }
  // u runs across the ray: 0 on the minus side, U = 0.5 on the plus side, centred at the beam's middle.
  EXPECT_FLOAT_EQ(v[5].u, 0.0f);
  EXPECT_FLOAT_EQ(v[7].u, 0.5f);
  EXPECT_NEAR(v[5].x, 45.0f, 1e-3f);
  EXPECT_NEAR(v[7].x, 55.0f, 1e-3f);
}

TEST_F(RayOfLight, WideningMakesTheBottomTwiceAsWide) {
  system_->widening.Set(20, nullptr);
  AddRay(0.5f, 1.0f);
  system_->BuildRayQuads();
  const std::vector<QuadMeshLayer::Vertex> v = Vertices();
  ASSERT_GE(v.size(), 12u);
  EXPECT_NEAR(v[7].x - v[5].x, 10.0f, 1e-3f);
  EXPECT_NEAR(v[10].x - v[8].x, 20.0f, 1e-3f);
}

TEST_F(RayOfLight, RaysFadeNearTheBeamsSides) {
  // Side fade 20 (a margin of 0.1): half opacity at u 0.05, full at 0.5, none beyond the side.
  system_->sideFade.Set(20, nullptr);
  const struct {
    float u, opacity;
  } cases[] = {{0.05f, 0.5f}, {0.5f, 1.0f}, {0.97f, 0.3f}, {-0.1f, 0.0f}};
  for (const auto& c : cases) AddRay(c.u, 0.8f);
  system_->BuildRayQuads();
  const std::vector<QuadMeshLayer::Vertex> v = Vertices();
  ASSERT_GE(v.size(), 48u);
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_EQ(v[12 * k].color, QuadVertexColor(0xFFFFFF, 0.8f * cases[k].opacity * 255.0f)) << cases[k].u;
}

TEST_F(RayOfLight, ARayOfFourSecondsIsFullAfterOneSecondAndGoneAfterTwo) {
  // Every frame updates a ray twice.
  system_->rayCount.value = 1;
  system_->Advance(0.0f);
  ASSERT_EQ(system_->particles.size(), 1u);
  // Held here, so a new ray cannot take the old one's memory and look like it.
  const ParticleHolder first = system_->particles.front();
  const RoutineParticle* ray = first.get();
  EXPECT_FLOAT_EQ(ray->random1, 0.0f);
  float t = 0.0f;
  for (int frame = 1; frame <= 10; ++frame) system_->Advance(t = 0.1f * frame);
  EXPECT_EQ(system_->particles.front().get(), ray);
  EXPECT_NEAR(ray->random1, 1.0f, 1e-3f);
  for (int frame = 11; frame <= 19; ++frame) system_->Advance(t = 0.1f * frame);
  EXPECT_EQ(system_->particles.front().get(), ray);
  EXPECT_NEAR(ray->random1, 0.1f, 1e-3f);
  system_->Advance(2.05f);
  system_->Advance(2.1f);
  ASSERT_EQ(system_->particles.size(), 1u);
  // A new ray (its record may take the freed one's place in memory): young again.
  EXPECT_LT(system_->particles.front()->age, 1.0f);
}

TEST_F(RayOfLight, NoImageOrNoColourDrawsNothingAndTheCountIsBounded) {
  AddRay(0.5f, 1.0f);
  system_->BuildRayQuads();
  EXPECT_EQ(mech_->quadCounts[0], 3u);
  system_->engine.colors.colours.value.clear();
  system_->BuildRayQuads();
  EXPECT_EQ(mech_->quadCounts[0], 0u);
  system_->engine.colors.colours.value = {0xFFFFFF};
  system_->engine.textures.clear();
  system_->BuildRayQuads();
  EXPECT_EQ(mech_->quadCounts[0], 0u);
  // A huge stored count keeps three quads per ray within one layer.
  system_->rayCount.value = 100000;
  EXPECT_EQ(system_->RayCount(), 5461u);
  EXPECT_LE(3u * system_->RayCount(), kMaxLayerQuads);
}

TEST_F(RayOfLight, DefaultBeamIsATrapezoidOnTheCanvas) {
  context_.imageWidth = 1000.0f;
  context_.imageHeight = 500.0f;
  system_->idValid = 0;
  system_->BindMech(mech_.get());
  const MediaQuad& b = system_->beam;
  EXPECT_NEAR(b.corners[2].value.x - b.corners[0].value.x, 480.0f, 1e-3f);
  EXPECT_NEAR(b.corners[3].value.x - b.corners[1].value.x, 800.0f, 1e-3f);
  EXPECT_NEAR(b.corners[0].value.x + b.corners[2].value.x, 1000.0f, 1e-3f);
  EXPECT_NEAR(b.corners[1].value.y - b.corners[0].value.y, 400.0f, 1e-3f);
}

// ---- Through-space ----------------------------------------------------------------------------------------

class ThroughSpace : public OnDevice<SVI_ThroughSpaceCtrl> {
 protected:
  void SetUp() override {
    OnDevice::SetUp();
    if (HasFatalFailure()) return;
    system_->centre.value = D3DXVECTOR3(100.0f, 50.0f, 0.0f);
    system_->engine.size.value = 4;
  }

  D3DXVECTOR3 QuadCentre(const std::vector<QuadMeshLayer::Vertex>& v, std::size_t quad) {
    D3DXVECTOR3 c(0.0f, 0.0f, 0.0f);
    for (std::size_t i = 4 * quad; i < 4 * quad + 4; ++i) c += D3DXVECTOR3(v[i].x, v[i].y, 0.0f) * 0.25f;
    return c;
  }
};

TEST_F(ThroughSpace, QuadsAreDrawnInPerspectiveAboutTheCentre) {
  // At depth 1 a particle at (cx + 10, cy) is drawn there, 4 wide; at depth 0.5 at (cx + 20, cy), 8 wide.
  Add(110.0f, 50.0f, 1.0f);
  Add(110.0f, 50.0f, 0.5f);
  system_->BuildDepthQuads();
  ASSERT_EQ(mech_->quadCounts[0], 2u);
  const std::vector<QuadMeshLayer::Vertex> v = Vertices();
  ASSERT_GE(v.size(), 8u);
  const struct {
    float x, width;
  } cases[] = {{110.0f, 4.0f}, {120.0f, 8.0f}};
  for (std::size_t k = 0; k < 2; ++k) {
    const D3DXVECTOR3 c = QuadCentre(v, k);
    EXPECT_NEAR(c.x, cases[k].x, 1e-3f) << k;
    EXPECT_NEAR(c.y, 50.0f, 1e-3f) << k;
    EXPECT_NEAR(v[4 * k + 2].x - v[4 * k].x, cases[k].width, 1e-3f) << k;
  }
}

TEST_F(ThroughSpace, AParticleAtDepthZeroIsSkippedThatFrame) {
  Add(110.0f, 50.0f, 0.0f);
  Add(130.0f, 50.0f, 1.0f);
  system_->BuildDepthQuads();
  ASSERT_EQ(mech_->quadCounts[0], 1u);
  const std::vector<QuadMeshLayer::Vertex> v = Vertices();
  EXPECT_NEAR(QuadCentre(v, 0).x, 130.0f, 1e-3f);
}

TEST_F(ThroughSpace, OutwardBirthsGoBehindTheOthersInTheListAndInwardOnesBeforeThem) {
  system_->area.area.SetCentredRect(D3DXVECTOR3(100.0f, 50.0f, 0.0f), 50.0f, 50.0f);
  system_->counter.rate.Set(50, nullptr);  // 10 a second
  for (std::uint8_t outward : {0, 1}) {
    system_->particles.clear();
    system_->outward = outward;
    RoutineParticle& old = Add(0.0f, 0.0f, 0.5f);
    ASSERT_EQ(system_->EmitParticles(0.1f), 0u);
    ASSERT_EQ(system_->particles.size(), 2u);
    const RoutineParticle& born = outward != 0 ? *system_->particles.back() : *system_->particles.front();
    EXPECT_NE(&born, &old);
    EXPECT_FLOAT_EQ(born.position.z, outward != 0 ? 0.0f : 1.0f);
    EXPECT_FLOAT_EQ(born.velocity.z, outward != 0 ? 0.2f : -0.2f);
    EXPECT_FLOAT_EQ(born.LifeSpan(), 5.0f);
  }
}

TEST_F(ThroughSpace, AHiddenFieldKeepsAdvancingAndDrawingItsParticles) {
  system_->particleSpeed.Set(100, nullptr);
  system_->counter.rate.Set(500, nullptr);
  SVI_Timing* line = system_->CurrentTimeLine();
  ASSERT_NE(line, nullptr);
  line->presence = 0.0f;
  RoutineParticle& p = Add(110.0f, 50.0f, 1.0f);
  p.velocity.z = -0.2f;
  p.AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
  system_->Advance(0.0f);
  system_->Advance(0.1f);
  // No births; the one particle moved twice by 0.1 s in depth and is drawn.
  EXPECT_EQ(system_->particles.size(), 1u);
  EXPECT_NEAR(p.position.z, 0.96f, 1e-5f);
  EXPECT_EQ(mech_->quadCounts[0], 1u);
}

TEST_F(ThroughSpace, TheFieldTurnsAboutTheCentre) {
  // Rotation value 100: 40 degrees a second; after 0.1 s the layer turns 4 degrees about (100, 50).
  system_->rotationSpeed.Set(100, nullptr);
  system_->Advance(0.0f);
  system_->Advance(0.1f);
  EXPECT_NEAR(system_->angle, 4.0f, 1e-4f);
  D3DXVECTOR3 centre(100.0f, 50.0f, 0.0f), out;
  D3DXVec3TransformCoord(&out, &centre, &mech_->layers[0].world);
  EXPECT_NEAR(out.x, 100.0f, 1e-3f);
  EXPECT_NEAR(out.y, 50.0f, 1e-3f);
  system_->reverse.value = 1;
  system_->Advance(0.2f);
  EXPECT_NEAR(system_->angle, 0.0f, 1e-4f);
}

// The oldest description level: the engine inline without envelopes.
void WriteLegacySystemLevel(ArchiveWriter& w) {
  w.Class(u"SVI_ParticleSystemCtrl", 1).U32(1).WString(u"dot.bmp").I64(3).I32(-1);
  w.WString(u"assetpack.dll").I64(185).U32(100).U32(8).U32(0xFFFFFF).U32(0);
  w.Class(u"DS_ABObj_Constructor", 1).WString(u"system");
}

std::unique_ptr<SVI_ThroughSpaceCtrl> ReadField(std::uint32_t version, std::uint8_t outward) {
  ArchiveWriter w;
  w.Class(u"SVI_ThroughSpaceCtrl", version).U32(250);
  for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 80.0f, 0.0f, 120.0f, 0.0f, 0.0f, 120.0f, 80.0f, 0.0f}) w.Float(f);
  w.U32(25).I32(1).Float(60.0f).Float(40.0f).Float(0.0f).U8(outward);
  if (version >= 2) w.U32(100);
  if (version >= 3)
    classic_test::WriteSystemBlock(w, classic_test::EngineBlock{});
  else
    WriteLegacySystemLevel(w);
  RegisterClassicParticleReaders();
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* field = dynamic_cast<SVI_ThroughSpaceCtrl*>(object.get());
  if (field != nullptr) object.release();
  return std::unique_ptr<SVI_ThroughSpaceCtrl>(field);
}

TEST(ThroughSpaceBlocks, CurrentAndOlderForms) {
  const struct {
    std::uint32_t version;
    std::uint8_t outward;
    float particleSpeed;
    unsigned int fadeIn, fadeOut;
  } cases[] = {{3, 0, 1.0f, 0, 100}, {2, 1, 1.0f, 0, 90}, {1, 0, 0.01f, 10, 100}};
  for (const auto& c : cases) {
    std::unique_ptr<SVI_ThroughSpaceCtrl> field = ReadField(c.version, c.outward);
    ASSERT_NE(field, nullptr) << c.version;
    EXPECT_FLOAT_EQ(field->counter.rate.scaled, 50.0f);
    EXPECT_EQ(field->area.area.corners[3].value, D3DXVECTOR3(120.0f, 80.0f, 0.0f));
    EXPECT_FLOAT_EQ(field->rotationSpeed.scaled, 10.0f);
    EXPECT_EQ(field->reverse.value, 1);
    EXPECT_EQ(field->centre.value, D3DXVECTOR3(60.0f, 40.0f, 0.0f));
    EXPECT_EQ(field->outward, c.outward);
    EXPECT_FLOAT_EQ(field->particleSpeed.scaled, c.particleSpeed) << c.version;
    EXPECT_EQ(field->engine.opacityEnvelope.p[0].value, c.fadeIn) << c.version;
    EXPECT_EQ(field->engine.opacityEnvelope.p[1].value, c.fadeOut) << c.version;
  }
}

TEST(RayOfLightBlocks, ReadsItsFields) {
  ArchiveWriter w;
  w.Class(u"DS_RayOfLight", 1);
  for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 80.0f, 0.0f, 120.0f, 0.0f, 0.0f, 120.0f, 80.0f, 0.0f}) w.Float(f);
  w.U32(7).U32(40).U32(25).U32(12).U32(0).U32(500).U32(10).U32(20).U32(20).U32(30).U32(20).I32(1);
  classic_test::WriteSystemBlock(w, classic_test::EngineBlock{});
  RegisterClassicParticleReaders();
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* rays = dynamic_cast<DS_RayOfLight*>(object.get());
  ASSERT_NE(rays, nullptr);
  EXPECT_EQ(rays->rayCount.value, 7u);
  EXPECT_FLOAT_EQ(rays->rayLife.scaled, 4.0f);
  EXPECT_FLOAT_EQ(rays->rayLife.jitter.scaled, 0.75f);
  EXPECT_FLOAT_EQ(rays->rayWidth.scaled, 12.0f);
  EXPECT_FLOAT_EQ(rays->rayDrift.scaled, 0.1f);
  EXPECT_FLOAT_EQ(rays->widening.scaled, 2.0f);
  EXPECT_FLOAT_EQ(rays->headFade.scaled, 0.2f);
  EXPECT_FLOAT_EQ(rays->tailFade.scaled, 0.3f);
  EXPECT_FLOAT_EQ(rays->sideFade.scaled, 0.1f);
  EXPECT_EQ(rays->extraFlag.value, 1);
  EXPECT_EQ(rays->beam.corners[2].value, D3DXVECTOR3(120.0f, 0.0f, 0.0f));
}

}  // namespace
