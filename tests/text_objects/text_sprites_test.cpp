// Text sprites: their readers fed writer bytes (version gates, the legacy timing, the image GUID), cut
// blocks read without harm, the embedded project's slide of them, and the sprite update (place, size, colour, the scrolling text's texture range and
// scroll positions) stepped without a device.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <typeinfo>

#include "object_model/timing/svi_timing.h"
#include "tests/support/cut_blocks.h"
#include "tests/text_objects/text_fixture.h"
#include "tools/text_sprite_writer.h"

namespace text_test {
namespace {

constexpr GUID kImage{0x11223344u, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

TextSpriteSpec Sprite(TextSpriteKind kind = TextSpriteKind::kStatic) {
  TextSpriteSpec s;
  s.kind = kind;
  s.firstInteger = 7, s.secondInteger = -3;
  s.text = u"Hello";
  s.fontHeight = 40, s.fontWeight = 400, s.fontThird = 5, s.face = u"Serif";
  s.image = kImage, s.imageName = u"hello.png", s.imageFlag = 0;
  s.sprite.centre[0] = 120, s.sprite.centre[1] = 80, s.sprite.centre[2] = 0;
  s.sprite.areaWidth = 200, s.sprite.areaHeight = 50;
  s.sprite.colour = 0x203040;
  return s;
}

TEST(TextSpriteReader, ReadsEveryLevelWhole) {
  for (TextSpriteKind kind : {TextSpriteKind::kStatic, TextSpriteKind::kScrolling, TextSpriteKind::kLink}) {
    TextSpriteSpec desc = Sprite(kind);
    desc.divisor = 25, desc.direction = 3, desc.imageHeight = 40, desc.imageWidth = 150;
    desc.targetSlide = 4;
    std::unique_ptr<DS_StaticTextConstructor> text = ReadText<DS_StaticTextConstructor>(TextSpriteBytes(desc));
    ASSERT_NE(text, nullptr) << static_cast<int>(kind);
    EXPECT_EQ(text->firstInteger.value, 7);
    EXPECT_EQ(text->secondInteger.value, -3);
    EXPECT_EQ(text->text.value, u"Hello");
    EXPECT_EQ(text->font.value, (FontData{40, 400, 5, u"Serif"}));
    EXPECT_TRUE(SameGuid(text->imageGuid, kImage));
    EXPECT_EQ(text->imageName, u"hello.png");
    EXPECT_EQ(text->imageFlag, 0);
    EXPECT_EQ(text->centre.value, D3DXVECTOR3(120, 80, 0));
    EXPECT_EQ(text->areaWidth.value, 200u);
    EXPECT_EQ(text->areaHeight.value, 50u);
    EXPECT_EQ(text->colour.value, 0x203040u);  // the sprite block's colour, not the constructor's red
    EXPECT_EQ(text->effectLink.id, kTextSpriteEffectId);
    if (auto* scrolling = dynamic_cast<DS_ScrollingTextConstructor*>(text.get())) {
      EXPECT_EQ(kind, TextSpriteKind::kScrolling);
      EXPECT_EQ(scrolling->divisor.value, 25u);
      EXPECT_EQ(scrolling->direction.value, 3);
      EXPECT_EQ(scrolling->imageHeight, 40.0f);
      EXPECT_EQ(scrolling->imageWidth, 150.0f);
      EXPECT_EQ(scrolling->scrollX, 0.0f);
      EXPECT_FLOAT_EQ(scrolling->scrollY, 1.0f / 3.0f);
    }
    if (auto* link = dynamic_cast<DS_TextLinkConstructor*>(text.get())) {
      EXPECT_EQ(kind, TextSpriteKind::kLink);
      EXPECT_EQ(link->targetSlide.value, 4u);
    }
  }
}

TEST(TextSpriteReader, ConstructorPresets) {
  DS_StaticTextConstructor a, b;
  EXPECT_EQ(a.colour.value, 0x0000FFu);
  EXPECT_EQ(a.extra, 2);
  EXPECT_EQ(a.timing.timeMode.value, 1);
  EXPECT_EQ(a.timing.flags & 1, 1);
  EXPECT_EQ(a.imageFlag, 1);
  EXPECT_FALSE(SameGuid(a.imageGuid, b.imageGuid));
  EXPECT_FALSE(SameGuid(a.imageGuid, GUID{}));
}

TEST(TextSpriteReader, VersionTwoKeepsTheConstructorsGuid) {
  TextSpriteSpec desc = Sprite();
  desc.staticVersion = 2;
  std::unique_ptr<DS_StaticTextConstructor> a = ReadText<DS_StaticTextConstructor>(TextSpriteBytes(desc));
  std::unique_ptr<DS_StaticTextConstructor> b = ReadText<DS_StaticTextConstructor>(TextSpriteBytes(desc));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(SameGuid(a->imageGuid, kImage));
  EXPECT_FALSE(SameGuid(a->imageGuid, b->imageGuid));
  EXPECT_TRUE(a->imageName.empty());
  EXPECT_EQ(a->imageFlag, 1);
  EXPECT_EQ(a->areaWidth.value, 200u);  // the levels after it read in step
}

TEST(TextSpriteReader, VersionOneTimingBecomesARandomTimeLine) {
  struct Case {
    std::uint32_t fadeIn, fadeOut, show, pause;
  };
  for (const Case& c : {Case{500, 300, 0, 1000}, Case{500, 300, 2500, 1000}, Case{9, 19, 2509, 5}}) {
    TextSpriteSpec desc = Sprite();
    desc.staticVersion = 1;
    desc.legacyTiming[0] = c.fadeIn, desc.legacyTiming[1] = c.fadeOut;
    desc.legacyTiming[2] = c.show, desc.legacyTiming[3] = c.pause;
    // The sprite block's own line: random, shown 2 s.
    desc.sprite.timeLineKind = 1, desc.sprite.shown = 2.0f;
    std::unique_ptr<DS_StaticTextConstructor> text = ReadText<DS_StaticTextConstructor>(TextSpriteBytes(desc));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->areaWidth.value, 200u);
    auto* line = dynamic_cast<SVI_RandomTimeLine*>(text->CurrentTimeLine());
    ASSERT_NE(line, nullptr) << c.show;
    if (c.show == 0) {
      EXPECT_EQ(line->params.shownMin.value, 200u);  // the description's own line stays
      continue;
    }
    // Hundredths of a second, the remainder dropped.
    EXPECT_EQ(line->params.shownMin.value, c.show / 10) << c.show;
    EXPECT_EQ(line->params.shownMax.value, c.show / 10);
    EXPECT_EQ(line->params.hiddenMin.value, c.pause / 10);
    EXPECT_EQ(line->params.hiddenMax.value, c.pause / 10);
    EXPECT_EQ(line->params.fadeIn.value, c.fadeIn / 10);
    EXPECT_EQ(line->params.fadeOut.value, c.fadeOut / 10);
  }
}

TEST(TextSpriteReader, VersionOneScrollingBlockHasNoImageSize) {
  TextSpriteSpec desc = Sprite(TextSpriteKind::kScrolling);
  desc.scrollVersion = 1;
  desc.imageWidth = 150, desc.imageHeight = 40;  // not written at version 1
  std::unique_ptr<DS_ScrollingTextConstructor> text = ReadText<DS_ScrollingTextConstructor>(TextSpriteBytes(desc));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->imageWidth, 0.0f);
  EXPECT_EQ(text->imageHeight, 0.0f);
  EXPECT_TRUE(SameGuid(text->imageGuid, kImage));
}

// A sprite with distinctive values in the fields that the cut blocks check.
TextSpriteSpec Marked(TextSpriteKind kind) {
  TextSpriteSpec desc = Sprite(kind);
  desc.firstInteger = 7070, desc.secondInteger = -3030, desc.text = u"Hello cut";
  desc.fontHeight = 4040, desc.fontWeight = 4004, desc.face = u"Serif Book";
  desc.sprite.centre[0] = 120.5f, desc.sprite.areaWidth = 2020, desc.sprite.areaHeight = 5050;
  desc.sprite.colour = 0x203040, desc.sprite.spriteSpeed = 9191;
  desc.divisor = 2525, desc.direction = 3131, desc.imageHeight = 40.5f, desc.imageWidth = 150.5f;
  desc.targetSlide = 4141;
  return desc;
}

// The block of a marked sprite cut after every length: the fields of the still text's levels and `own`.
template <class T>
void ExpectCutsOf(const std::vector<std::uint8_t>& bytes, std::vector<test_support::CutField<T>> own) {
  using test_support::EndOfText;
  using test_support::EndOfValue;
  using F = const T&;
  std::vector<test_support::CutField<T>> fields = {
      {"first integer", EndOfValue(bytes, 7070), [](F t) { return t.firstInteger.value; }, 7070},
      {"second integer", EndOfValue(bytes, -3030), [](F t) { return t.secondInteger.value; }, -3030},
      {"text", EndOfText(bytes, u"Hello cut"), [](F t) { return double(t.text.value.size()); }, 9},
      {"font height", EndOfValue(bytes, 4040), [](F t) { return t.font.value.height; }, 4040},
      {"font weight", EndOfValue(bytes, 4004u), [](F t) { return t.font.value.weight; }, 4004},
      {"face", EndOfText(bytes, u"Serif Book"), [](F t) { return double(t.font.value.face.size()); }, 10},
      // Until it is read the text has a key of its own.
      {"image GUID", EndOfText(bytes, u"030405060708}"),
       [](F t) { return SameGuid(t.imageGuid, kImage) ? 1.0 : 0.0; }, 1},
      {"image name", EndOfText(bytes, u"hello.png"), [](F t) { return double(t.imageName.size()); }, 9},
      {"centre x", EndOfValue(bytes, 120.5f), [](F t) { return t.centre.value.x; }, 120.5},
      {"area height", EndOfValue(bytes, 5050u), [](F t) { return t.areaHeight.value; }, 5050},
      {"area width", EndOfValue(bytes, 2020u), [](F t) { return t.areaWidth.value; }, 2020},
      {"effect id", EndOfValue(bytes, kTextSpriteEffectId), [](F t) { return double(t.effectLink.id); },
       double(kTextSpriteEffectId)},
      {"sprite colour", EndOfValue(bytes, 0x203040u), [](F t) { return t.colour.value; }, 0x203040},
      {"sprite speed", EndOfValue(bytes, 9191u), [](F t) { return t.spriteSpeed.value; }, 9191},
  };
  for (auto& f : own) fields.push_back(std::move(f));
  RegisterTextObjectReaders();
  test_support::ExpectCutsKeepWhatWasRead(bytes, fields);
}

TEST(TextSpriteReader, CutBlocksReadWithoutHarm) {
  using test_support::EndOfValue;
  {
    SCOPED_TRACE("still");
    ExpectCutsOf<DS_StaticTextConstructor>(TextSpriteBytes(Marked(TextSpriteKind::kStatic)), {});
  }
  {
    SCOPED_TRACE("scrolling");
    const std::vector<std::uint8_t> bytes = TextSpriteBytes(Marked(TextSpriteKind::kScrolling));
    using F = const DS_ScrollingTextConstructor&;
    ExpectCutsOf<DS_ScrollingTextConstructor>(
        bytes, {{"divisor", EndOfValue(bytes, 2525u), [](F t) { return t.divisor.value; }, 2525},
                {"direction", EndOfValue(bytes, 3131), [](F t) { return t.direction.value; }, 3131},
                {"image height", EndOfValue(bytes, 40.5f), [](F t) { return t.imageHeight; }, 40.5},
                {"image width", EndOfValue(bytes, 150.5f), [](F t) { return t.imageWidth; }, 150.5}});
  }
  {
    SCOPED_TRACE("link");
    const std::vector<std::uint8_t> bytes = TextSpriteBytes(Marked(TextSpriteKind::kLink));
    using F = const DS_TextLinkConstructor&;
    ExpectCutsOf<DS_TextLinkConstructor>(
        bytes, {{"target slide", EndOfValue(bytes, 4141u), [](F t) { return t.targetSlide.value; }, 4141}});
  }
}

TEST(TextSpriteReader, EmbeddedSlideHoldsEachClassWithItsImage) {
  const std::filesystem::path file(SCENE_PROJECT_FILE);
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(ParseProjectDescription(text, file.parent_path(), &project, &error)) << error;
  const SlideSpec* slide = nullptr;
  for (const SlideSpec& candidate : project.slides)
    if (candidate.name == u"Text sprites") slide = &candidate;
  ASSERT_NE(slide, nullptr);
  std::set<std::string> classes;
  for (const auto& bytes : slide->descriptions) {
    std::unique_ptr<DS_StaticTextConstructor> sprite = ReadText<DS_StaticTextConstructor>(bytes);
    ASSERT_NE(sprite, nullptr);
    const DS_StaticTextConstructor& read = *sprite;
    classes.insert(typeid(read).name());
    bool stored = false;
    for (const GuidImageSpec& image : project.guidImages) stored = stored || SameGuid(image.guid, sprite->imageGuid);
    EXPECT_TRUE(stored);
  }
  EXPECT_EQ(classes.size(), 3u);
}

// ---- The sprite update ---------------------------------------------------------------------------------------

TEST(TextSpriteUpdate, PlacesSizesAndColoursTheSprite) {
  TextSpriteSpec desc = Sprite();
  desc.sprite.areaWidth = 7;
  desc.sprite.colour = 0x0000FF;     // red, COLORREF order
  desc.sprite.transparency = 50;     // alpha 255 - 127.5
  std::unique_ptr<DS_StaticTextConstructor> text = ReadText<DS_StaticTextConstructor>(TextSpriteBytes(desc));
  ASSERT_NE(text, nullptr);
  SpriteRecord s;
  s.opacity = 0.5f;
  text->UpdateParticle(s);
  EXPECT_EQ(s.centre, D3DXVECTOR3(120, 80, 0));
  EXPECT_EQ(s.halfWidth, 3.5f);
  EXPECT_EQ(s.halfHeight, 25.0f);
  const auto alpha = static_cast<std::uint32_t>(text->transparency.scaled * 0.5f);
  EXPECT_EQ(s.argb, (alpha << 24) | 0x00FF0000u);
  // The still text shows the whole texture.
  EXPECT_EQ(s.uRight, 1.0f);
  EXPECT_EQ(s.vBottom, 1.0f);
}

TEST(TextSpriteUpdate, ScrollingTextRepeatsTheImageAtItsOwnSize) {
  struct Case {
    std::uint32_t version;
    float imageWidth, imageHeight;
    float uRight, vBottom;
  };
  // Area 200 x 50. A version-1 block has no image size: the whole texture once.
  const Case cases[] = {{2, 100, 25, 2, 2}, {2, 400, 50, 0.5f, 1}, {1, 100, 25, 1, 1}, {2, 0, 25, 1, 2}};
  for (const Case& c : cases) {
    TextSpriteSpec desc = Sprite(TextSpriteKind::kScrolling);
    desc.scrollVersion = c.version;
    desc.imageWidth = c.imageWidth, desc.imageHeight = c.imageHeight;
    auto text = ReadText<DS_ScrollingTextConstructor>(TextSpriteBytes(desc));
    ASSERT_NE(text, nullptr);
    SpriteRecord s;
    text->UpdateParticle(s);
    EXPECT_EQ(s.uLeft, 0.0f);
    EXPECT_EQ(s.vTop, 0.0f);
    EXPECT_EQ(s.uRight, c.uRight) << c.version << " " << c.imageWidth;
    EXPECT_EQ(s.vBottom, c.vBottom) << c.version << " " << c.imageHeight;
    EXPECT_EQ(s.halfWidth, 100.0f);
  }
}

TEST(TextSpriteUpdate, ScrollPositionsStepByDirectionAndResetWhenHidden) {
  struct Case {
    std::int32_t direction;
    std::uint32_t divisor;
    float x, y;
  };
  // A view step of 0.5 over a divisor of 4 moves 0.125 a frame; from (0, 1/3).
  const float third = 1.0f / 3.0f;
  const Case cases[] = {{0, 4, 0.125f, third}, {1, 4, -0.125f, third}, {2, 4, 0.0f, third + 0.125f},
                        {3, 4, 0.0f, third - 0.125f}, {7, 4, 0.0f, third}, {0, 0, 0.0f, third}};
  for (const Case& c : cases) {
    TextSpriteSpec desc = Sprite(TextSpriteKind::kScrolling);
    desc.direction = c.direction, desc.divisor = c.divisor;
    auto text = ReadText<DS_ScrollingTextConstructor>(TextSpriteBytes(desc));
    ASSERT_NE(text, nullptr);
    text->viewStep = 0.5f;
    SpriteRecord s;
    text->UpdateParticle(s);
    EXPECT_FLOAT_EQ(text->scrollX, c.x) << c.direction << " / " << c.divisor;
    EXPECT_FLOAT_EQ(text->scrollY, c.y) << c.direction << " / " << c.divisor;
    // The positions reach nothing drawn: the texture range stays that of the image size.
    EXPECT_EQ(s.uLeft, 0.0f);
    text->timing.current = DS_SafePtr<SVI_Timing>(new SVI_Timing());
    text->CurrentTimeLine()->state = kStateHidden;
    text->UpdateParticle(s);
    EXPECT_EQ(text->scrollX, 0.0f);
    EXPECT_EQ(text->scrollY, 0.0f);
  }
}

}  // namespace
}  // namespace text_test
