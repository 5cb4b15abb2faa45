// The shared sprite settings: the sprite block with its base first and its version gates, the alpha of a
// transparency, the frame rules and the mended faults of bad blocks.
#include <cmath>
#include <limits>

#include "tests/sprites_arrays/swarm_fixture.h"

using swarm_test::ReadSwarm;
using swarm_test::Spec;

namespace {

class SpriteSettings : public swarm_test::SwarmTest {};

TEST_F(SpriteSettings, ASparkleBlockReadsItsSpritePropertiesAfterItsViewBlock) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kSparkle, 12);
  s.left = 0.25f, s.right = 0.75f, s.top = 0.1f, s.bottom = 0.9f, s.viewSpeed = 80;
  s.size = 24, s.transparency = 20, s.additive = 1, s.colour = 0x112233;
  s.fadeRate = 0.5f, s.fadeMin = 0.2f, s.fadeMax = 0.9f, s.scaleMin = 0.5f, s.scaleMax = 2.0f;
  s.imageName = u"dot.png", s.imageId = 42, s.frameCount = 4, s.frameRate = 8.0f, s.frameStrip = true;
  s.textureMode = 2, s.flipVertical = 1, s.flipHorizontal = 1, s.staticGeometry = 1, s.spriteSpeed = 150;
  auto read = ReadSwarm<DS_SparkleConstructor>(s);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->count.value, 12u);
  EXPECT_FLOAT_EQ(read->viewLeft, 0.25f);
  EXPECT_FLOAT_EQ(read->viewBottom, 0.9f);
  EXPECT_EQ(read->viewSpeed.value, 80u);
  EXPECT_EQ(read->size.value, 24u);
  EXPECT_EQ(read->transparency.scaled, 204);
  EXPECT_EQ(read->additive.value, 1);
  EXPECT_EQ(read->colour.value, 0x112233u);
  EXPECT_FLOAT_EQ(read->fadeMin, 0.2f);
  EXPECT_FLOAT_EQ(read->scaleMax, 2.0f);
  EXPECT_EQ(read->image.name, u"dot.png");
  EXPECT_EQ(read->image.id, 42);
  EXPECT_EQ(read->frameCount, 4);
  EXPECT_TRUE(read->frameStrip);
  EXPECT_EQ(read->textureMode, 2);
  EXPECT_EQ(read->flipVertical.value, 1);
  EXPECT_EQ(read->staticGeometry.value, 1);
  EXPECT_FLOAT_EQ(read->spriteSpeed.scaled, 1.5f);
  EXPECT_TRUE(read->viewFlag);
}

TEST_F(SpriteSettings, OlderSpriteBlocksKeepTheDefaultsOfTheFieldsTheyLack) {
  struct Case {
    std::uint32_t version;
    int textureMode, flips, staticGeometry;
    float speed;
  };
  for (const Case& c : {Case{3, 0, 0, 0, 1.0f}, Case{5, 2, 1, 0, 1.0f}, Case{6, 2, 1, 1, 1.0f},
                        Case{7, 2, 1, 1, 2.0f}, Case{9, 2, 1, 1, 2.0f}}) {
    SpriteArraySpec s = Spec(SpriteArrayKind::kGodRay);
    s.spriteVersion = std::min(c.version, 7u);
    s.textureMode = 2, s.flipVertical = s.flipHorizontal = 1, s.staticGeometry = 1, s.spriteSpeed = 200;
    ArchiveWriter w;
    WriteSpriteArray(w, s);
    std::vector<std::uint8_t> bytes = w.Bytes();
    if (c.version > 7) {
      // A newer version is read as the newest layout.
      const std::u16string name = u"DS_BaseSpriteProp";
      ArchiveWriter header;
      header.WString(name).I32(7);
      auto at = std::search(bytes.begin(), bytes.end(), header.Bytes().begin(), header.Bytes().end());
      ASSERT_NE(at, bytes.end());
      at[static_cast<std::ptrdiff_t>(header.Size()) - 4] = static_cast<std::uint8_t>(c.version);
    }
    auto read = ReadSwarm<DS_GodRayConstructor>(bytes);
    ASSERT_TRUE(read) << c.version;
    EXPECT_EQ(read->textureMode, c.textureMode) << c.version;
    EXPECT_EQ(read->flipVertical.value, c.flips) << c.version;
    EXPECT_EQ(read->flipHorizontal.value, c.flips) << c.version;
    EXPECT_EQ(read->staticGeometry.value, c.staticGeometry) << c.version;
    EXPECT_FLOAT_EQ(read->spriteSpeed.scaled, c.speed) << c.version;
  }
}

TEST_F(SpriteSettings, AVersionTwoBlockTakesTheSecondViewSpeed) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kFog);
  s.spriteVersion = 2;
  s.viewSpeed = 75;  // written in the view block and again before the size
  ArchiveWriter w;
  w.Class(u"DS_FogConstructor", 1).Float(40.0f).Float(40.0f);
  w.Class(u"DS_BaseSpriteProp", 2).Class(u"DS_ViewObjCtrl", 2);
  for (int i = 0; i < 6; ++i) w.U32(0);
  w.Float(0.0f).Float(1.0f).Float(0.0f).Float(1.0f).U8(0).U32(30).Class(u"DS_ABObj_Constructor", 1).WString(u"fog");
  w.U32(3).U32(90).U32(16).U32(0).U32(0).U32(0xFFFFFF);
  for (float f : {0.0f, 0.0f, 1.0f, 1.0f, 1.0f}) w.Float(f);
  w.WString(u"").I64(0).WString(u"").I64(0).U32(1).Float(0.0f).U32(1).Float(0.0f).U8(0);
  auto read = ReadSwarm<DS_FogConstructor>(w.Bytes());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->viewSpeed.value, 90u);
  EXPECT_EQ(read->size.value, 16u);
}

TEST_F(SpriteSettings, AVersionOneBlockEndsAfterItsFrameDurations) {
  ArchiveWriter w;
  w.Class(u"DS_SparkleConstructor", 1).Class(u"DS_BaseSpriteProp", 1).Class(u"DS_ViewObjCtrl", 1);
  for (int i = 0; i < 6; ++i) w.U32(0);
  w.Float(0.0f).Float(1.0f).Float(0.0f).Float(1.0f).U8(0).Class(u"DS_ABObj_Constructor", 1).WString(u"s");
  w.U32(5).U32(50).U32(20).U32(0).U32(0).U32(0xFFFFFF);
  for (float f : {0.0f, 0.0f, 1.0f, 1.0f, 1.0f}) w.Float(f);
  w.I32(2).Stored(0, u"", {1, 2, 3}, u"a.png").Stored(0, u"", {4, 5}, u"b.png");
  w.Stored(0, u"", {}, u"");
  w.U32(1).Float(0.0f).U32(2).Float(0.0f).U8(0);
  w.I32(2).Float(0.1f).Float(0.2f);
  auto read = ReadSwarm<DS_SparkleConstructor>(w.Bytes());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->count.value, 5u);
  EXPECT_EQ(read->viewSpeed.value, 50u);
  EXPECT_EQ(read->legacyFrames.size(), 2u);
  EXPECT_EQ(read->legacyDurations.size(), 2u);
  EXPECT_EQ(read->textureMode, 0);
  EXPECT_EQ(read->frameCount, 2);
}

TEST_F(SpriteSettings, AHostileLegacyImageCountIsBoundedByTheBytesLeft) {
  ArchiveWriter w;
  w.Class(u"DS_SparkleConstructor", 1).Class(u"DS_BaseSpriteProp", 1).Class(u"DS_ViewObjCtrl", 1);
  for (int i = 0; i < 6; ++i) w.U32(0);
  w.Float(0.0f).Float(1.0f).Float(0.0f).Float(1.0f).U8(0).Class(u"DS_ABObj_Constructor", 1).WString(u"s");
  w.U32(5).U32(50).U32(20).U32(0).U32(0).U32(0xFFFFFF);
  for (float f : {0.0f, 0.0f, 1.0f, 1.0f, 1.0f}) w.Float(f);
  w.I32(0x7FFFFFFF);
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  auto* sparkle = dynamic_cast<DS_SparkleConstructor*>(object.get());
  ASSERT_NE(sparkle, nullptr);
  EXPECT_LT(sparkle->legacyFrames.size(), 8u);
}

TEST_F(SpriteSettings, TransparencyGivesTheAlphaByte) {
  for (const auto& [transparency, alpha] : {std::pair{100u, 0}, {0u, 255}, {50u, 127}}) {
    SpriteArraySpec s = Spec(SpriteArrayKind::kSparkle);
    s.transparency = transparency;
    auto read = ReadSwarm<DS_SparkleConstructor>(s);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->transparency.scaled, alpha) << transparency;
    EXPECT_EQ(read->SpriteColour(1.0f) >> 24, static_cast<std::uint32_t>(alpha));
  }
}

TEST_F(SpriteSettings, ColoursArePackedWithRedFromTheLowByte) {
  DS_SparkleConstructor s;
  s.colour.value = 0x00332211;  // red 0x11, green 0x22, blue 0x33
  EXPECT_EQ(s.SpriteColour(0.5f), 0x7F112233u);
}

TEST_F(SpriteSettings, OneFrameAndNoFramesBothStayOnFrameZero) {
  DS_SparkleConstructor s;
  for (int frames : {1, 0, -3}) {
    s.frameCount = frames;
    EXPECT_EQ(s.NextFrame(0), 0) << frames;
  }
  s.frameCount = 3;
  EXPECT_EQ(s.NextFrame(2), 0);
  EXPECT_EQ(s.NextFrame(0), 1);
}

TEST_F(SpriteSettings, NonFiniteStoredFloatsTakeTheirDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  SpriteArraySpec s = Spec(SpriteArrayKind::kFish);
  s.left = nan, s.right = inf, s.fadeMax = nan, s.scaleMin = -inf, s.frameRate = nan;
  s.maxSpeedX = inf, s.maxSpeedY = nan;
  auto read = ReadSwarm<DS_FishConstructor>(s);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->viewLeft, 0.0f);
  EXPECT_EQ(read->viewRight, 1.0f);
  EXPECT_EQ(read->fadeMax, 1.0f);
  EXPECT_EQ(read->scaleMin, 1.0f);
  EXPECT_EQ(read->frameRate, 0.0f);
  EXPECT_EQ(read->maxSpeedX, 80.0f);
  EXPECT_EQ(read->maxSpeedY, 50.0f);
}

TEST_F(SpriteSettings, TheViewRectangleFollowsTheFractionsAndNegativeOnesStopAtZero) {
  DS_SparkleConstructor s;
  s.viewLeft = -0.5f, s.viewRight = 1.5f, s.viewTop = 0.25f, s.viewBottom = 0.5f;
  s.SyncViewRect();
  EXPECT_EQ(s.viewRect.xMin.value, 0);
  EXPECT_EQ(s.viewRect.xMax.value, 1200);
  EXPECT_EQ(s.viewRect.yMin.value, 150);
  EXPECT_EQ(s.viewRect.yMax.value, 300);
  // An edit of the pixel rectangle moves the fractions.
  s.viewRect.xMax.Set(400);
  EXPECT_FLOAT_EQ(s.viewRight, 0.5f);
  // Fractions outside 0..1 are used as stored by the edges.
  EXPECT_FLOAT_EQ(s.Edges().left, -400.0f);
}

TEST_F(SpriteSettings, AnUnreadObjectHasASizeOfOnePixel) {
  DS_SparkleConstructor s;
  EXPECT_EQ(s.size.value, 1u);
  EXPECT_EQ(s.count.value, 1u);
}

TEST_F(SpriteSettings, TheViewClockTakesTheCappedAbsoluteTimeDifference) {
  DS_SparkleConstructor s;
  s.viewSpeed.value = 100;  // twice the normal speed
  s.AdvanceViewClock(0.1f);
  EXPECT_FLOAT_EQ(s.viewStep, 0.2f);
  s.AdvanceViewClock(1.0f);  // 0.9 s capped at 0.2
  EXPECT_FLOAT_EQ(s.viewStep, 0.4f);
  s.AdvanceViewClock(0.9f);  // backwards: the absolute difference
  EXPECT_FLOAT_EQ(s.viewStep, 0.2f);
  EXPECT_FLOAT_EQ(s.viewTime, 0.8f);
  s.Reset();
  EXPECT_EQ(s.viewTime, 0.0f);
  EXPECT_EQ(s.viewPrevTime, 0.0f);
}

}  // namespace
