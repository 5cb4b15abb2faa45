// Placed generators: the glyph picture's block (a repeated character, the scale), the single-rectangle block
// by version, and the frame clocks of glyph images and static animations.
#include <gtest/gtest.h>

#include "tests/sprites_generators/read_generator.h"

using sprites_test::ReadGenerator;

TEST(GlyphPictureBlock, RepeatedCharacterKeepsTheFirstEntry) {
  SpriteGeneratorSpec s;
  s.kind = SpriteGeneratorKind::kAnimatedFont;
  s.text = u"AA";
  s.scale = 200;
  s.frameSpeed = 50;
  s.glyphs = {{u'A', {u"first.png", 3}}, {u'B', {u"b.png", 4}}, {u'A', {u"second.png", 5}}};
  s.glyphImages = {{u"first.png", 3}, {u"first.png", 3}};
  s.emitters = {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}};
  s.origin = {7.0f, 8.0f, 0.0f};
  auto font = ReadGenerator<DS_AnimatedFont>(s);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->glyphTable.size(), 2u);
  EXPECT_EQ(font->glyphTable.at(u'A').name, u"first.png");
  EXPECT_EQ(font->glyphTable.at(u'A').id, 3u);
  EXPECT_EQ(font->glyphImages.size(), 2u);
  EXPECT_EQ(font->text.value, u"AA");
  EXPECT_FLOAT_EQ(font->scale.scaled, 2.0f);
  EXPECT_FLOAT_EQ(font->frameSpeed.scaled, 0.5f);
  EXPECT_EQ(font->origin.value, D3DXVECTOR3(7.0f, 8.0f, 0.0f));
  // Read descriptions are placed: their origin stays as stored.
  EXPECT_EQ(font->idValid, 1);
}

TEST(SingleRectBlock, VersionOneSkipsEightBytesAfterTheCorners) {
  for (std::int32_t version : {1, 2}) {
    SpriteGeneratorSpec s;
    s.kind = SpriteGeneratorKind::kStaticAnimation;
    s.rectVersion = version;
    s.corners = {{{1, 2, 0}, {1, 9, 0}, {8, 2, 0}, {8, 9, 0}}};
    s.reverse = 1;
    s.frameSpeed = 50;
    auto animation = ReadGenerator<DS_StaticAnimation>(s);
    ASSERT_NE(animation, nullptr) << version;
    EXPECT_EQ(animation->rectangle.corners[3].value, D3DXVECTOR3(8.0f, 9.0f, 0.0f));
    EXPECT_EQ(animation->reverse.value, 1);
    EXPECT_EQ(animation->effectFile.name, u"assetpack.dll");
    EXPECT_EQ(animation->effectFile.id, 117);  // the stored link replaces the default
  }
  // Without a block the default effect is "assetpack.dll" 116.
  EXPECT_EQ(DS_StaticAnimation().effectFile.id, 116);

  SpriteGeneratorSpec plant;
  plant.kind = SpriteGeneratorKind::kPlant;
  plant.windSpeed = 100;
  plant.frequency = 30;
  plant.wMagnitude = 50;
  auto p = ReadGenerator<DS_Plant>(plant);
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->windSpeed.scaled, 2.0f);
  EXPECT_FLOAT_EQ(p->frequency.scaled, 3.0f);
  EXPECT_FLOAT_EQ(p->wMagnitude.scaled, 0.1f);
}

TEST(FrameClocks, GlyphFramesFollowTheFrameSpeed) {
  // Frames of 0.1 and 0.3 s: at speed 100 the frame changes after 0.1 s and then 0.3 s; at 50 after 0.2 and 0.6.
  struct Case {
    unsigned int speed;
    float firstChange, secondChange;
  };
  for (const Case c : {Case{100, 0.1f, 0.4f}, Case{50, 0.2f, 0.8f}}) {
    DS_AnimatedFont font;
    font.frameSpeed.Set(c.speed);
    TextureFrames& record = font.glyphTextures.emplace_back();
    record.durations = {0.1f, 0.3f};
    std::vector<std::pair<float, UINT>> seen;
    UINT last = 0;
    for (int i = 0; i <= 100; ++i) {
      const float t = 0.01f * static_cast<float>(i);
      font.Update(t, nullptr);
      if (record.frameIndex != last) seen.emplace_back(t, record.frameIndex);
      last = record.frameIndex;
    }
    ASSERT_GE(seen.size(), 2u) << c.speed;
    EXPECT_NEAR(seen[0].first, c.firstChange, 0.015f) << c.speed;
    EXPECT_EQ(seen[0].second, 1u);
    EXPECT_NEAR(seen[1].first, c.secondChange, 0.025f) << c.speed;
    EXPECT_EQ(seen[1].second, 0u);
  }
}

TEST(FrameClocks, ReversedAnimationWrapsBackwardsAndRestartsEachFrame) {
  DS_StaticAnimation animation;
  animation.reverse.value = 1;
  animation.frameSpeed.Set(100);
  TextureFrames& record = animation.textures.emplace_back();
  record.durations = {0.5f, 1.0f};
  std::vector<std::pair<float, UINT>> seen;
  UINT last = 0;
  for (int i = 0; i <= 200; ++i) {
    const float t = 0.01f * static_cast<float>(i);
    animation.Update(t, nullptr);
    if (record.frameIndex != last) seen.emplace_back(t, record.frameIndex);
    last = record.frameIndex;
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[0].first, 0.5f, 0.015f);  // backwards from 0 wraps to the last frame
  EXPECT_EQ(seen[0].second, 1u);
  EXPECT_NEAR(seen[1].first, 1.5f, 0.025f);  // then back to 0 after 1.0 s
  EXPECT_EQ(seen[1].second, 0u);
}
