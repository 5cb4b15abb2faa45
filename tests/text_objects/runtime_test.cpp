// The text objects' runtime without a device: flat-text layout, fade tables and fill frames; the extruded
// text's clocks, letters and arc; the scrolling text's start and travel.
#include <cmath>

#include "object_model/timing/svi_timing.h"
#include "tests/text_objects/text_fixture.h"

namespace text_test {
namespace {

// A 300 x 100 area whose text image is 200 x 50 pixels in a 256 x 64 texture.
std::unique_ptr<SVI_2DTex> PlacedText(int horizontal, int vertical, int fadeIn, int fadeOut) {
  FlatTextSpec desc;
  desc.left = 0, desc.top = 0, desc.right = 300, desc.bottom = 100;
  desc.images = Links(3);
  desc.style.horizontal = horizontal, desc.style.vertical = vertical;
  desc.fadeIn = fadeIn, desc.fadeOut = fadeOut;
  std::unique_ptr<SVI_2DTex> text = ReadText<SVI_2DTex>(FlatTextBytes(desc));
  text->records = {Record(200, 50, 256, 64), Record(200, 50, 256, 64), Record(100, 100, 128, 128)};
  text->Place();
  return text;
}

TEST(FlatTextLayout, FadeStylesSetThePresenceZeroEnd) {
  const float w = 300.0f / 256.0f, h = 100.0f / 64.0f, u = 200.0f / 256.0f, v = 50.0f / 64.0f;
  const float offX = (u - w) * 0.5f, offY = (v - h) * 0.5f;
  struct Case {
    int style;
    float alpha;
    D3DXVECTOR2 shiftIn, shiftOut, position;
  };
  const Case cases[] = {
      {1, 0.0f, {0, 0}, {0, 0}, {0, 0}},
      {2, 1.0f, {offX - u, 0}, {w + offX, 0}, {0, 0}},
      {3, 1.0f, {w + offX, 0}, {offX - u, 0}, {0, 0}},
      {4, 1.0f, {0, h + offY}, {0, offY - v}, {0, 0}},
      {5, 1.0f, {0, offY - v}, {0, h + offY}, {0, 0}},
      {6, 1.0f, {0, 0}, {0, 0}, {0, 1}},
      {7, 1.0f, {0, 0}, {0, 0}, {1, 0}},
      {8, 1.0f, {0, 0}, {0, 0}, {1, 1}},
      {9, 1.0f, {0, 0}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<SVI_2DTex> text = PlacedText(1, 1, c.style, c.style);
    for (const TextFadeTable* table : {&text->fadeIn, &text->fadeOut}) {
      const D3DXVECTOR2 shift = table == &text->fadeIn ? c.shiftIn : c.shiftOut;
      EXPECT_FLOAT_EQ(table->alpha[0], c.alpha) << c.style;
      EXPECT_FLOAT_EQ(table->shift[0].x, shift.x) << c.style;
      EXPECT_FLOAT_EQ(table->shift[0].y, shift.y) << c.style;
      EXPECT_EQ(table->position[0], c.position) << c.style;
      EXPECT_FLOAT_EQ(table->alpha[1], 1.0f);
      EXPECT_EQ(table->shift[1], D3DXVECTOR2(0, 0));
    }
  }
}

TEST(FlatTextLayout, FadingInFromTheSideFollowsThePresence) {
  std::unique_ptr<SVI_2DTex> text = PlacedText(1, 1, 2, 2);
  text->timing.current = DS_SafePtr<SVI_Timing>(new SVI_Timing());
  SVI_Timing* current = text->CurrentTimeLine();
  current->state = kStateFadingIn;
  current->presence = 0.25f;
  const TextFade in = text->CurrentFade();
  EXPECT_FLOAT_EQ(in.shift.x, text->fadeIn.shift[0].x * 0.75f);
  current->state = kStateShown;
  EXPECT_EQ(text->CurrentFade().shift, D3DXVECTOR2(0, 0));
  current->state = kStateFadingOut;
  current->presence = 0.5f;
  EXPECT_FLOAT_EQ(text->CurrentFade().shift.x, text->fadeOut.shift[0].x * 0.5f);
}

TEST(FlatTextLayout, FewerThanThreeRecordsNothingToDraw) {
  std::unique_ptr<SVI_2DTex> text = PlacedText(0, 0, 0, 0);
  text->records.resize(2);
  EXPECT_FALSE(text->CanDraw());
  text->records.clear();
  text->Place();  // no record: nothing placed, no crash
  EXPECT_FALSE(text->CanDraw());
}

TEST(FlatTextFill, AdvancesOneFrameAtMostPerUpdate) {
  std::unique_ptr<SVI_2DTex> text = PlacedText(0, 0, 0, 0);
  text->hasFillRecord = true;
  text->fillRecord.durations = {0.1f, 0.1f, 0.1f};
  text->fillRecord.textures.resize(3);
  text->fillSpeed.Set(100, nullptr);  // one second of clock a second
  text->Advance(0.0f);
  EXPECT_EQ(text->fillRecord.frameIndex, 0u);
  // The first step spans two frames and takes one; the frame start then lags and each step takes one.
  const std::pair<float, UINT> steps[] = {{0.2f, 1}, {0.4f, 2}, {0.6f, 0}, {0.65f, 1}, {0.8f, 2}};
  for (const auto& [t, frame] : steps) {
    text->Advance(t);
    EXPECT_EQ(text->fillRecord.frameIndex, frame) << t;
  }
}

TEST(FlatTextFill, OnlyASingleFillLinkGivesAFillImage) {
  for (int links : {0, 1, 2}) {
    FlatTextSpec desc;
    desc.images = Links(3);
    desc.fillImages = Links(links);
    std::unique_ptr<SVI_2DTex> text = ReadText<SVI_2DTex>(FlatTextBytes(desc));
    DS_DocResManager store;
    SetCurrentDocResManager(&store);
    text->Prepare();
    SetCurrentDocResManager(nullptr);
    EXPECT_EQ(text->hasFillRecord, links == 1) << links;
  }
}

// ---- Extruded text -----------------------------------------------------------------------------------------

std::unique_ptr<SVI_3DTex> Extruded(const ExtrudedTextSpec& desc) {
  std::unique_ptr<SVI_3DTex> text = ReadText<SVI_3DTex>(ExtrudedTextBytes(desc));
  text->Reset();
  return text;
}

ExtrudedTextSpec ThreeLetters() {
  ExtrudedTextSpec desc;
  desc.letters = {{0.0f, 0.0f, 0.5f, 1.0f}, {0.6f, 0.0f, 1.1f, 1.0f}, {1.2f, 0.0f, 1.7f, 1.0f}};
  return desc;
}

bool IsIdentity(const D3DXMATRIX& m) {
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  for (int i = 0; i < 16; ++i)
    if (std::fabs(m.m[i / 4][i % 4] - id.m[i / 4][i % 4]) > 1e-5f) return false;
  return true;
}

TEST(ExtrudedTextRuntime, TurnSpeedZeroKeepsTheTextStill) {
  ExtrudedTextSpec desc = ThreeLetters();
  desc.textAnimation = 1;
  desc.turnSpeed = 0;
  std::unique_ptr<SVI_3DTex> text = Extruded(desc);
  for (float t : {0.0f, 0.5f, 3.0f}) {
    text->Advance(t);
    EXPECT_EQ(text->turnSpeed.time, 0.0f);
    EXPECT_TRUE(text->objectMatrix == text->world) << t;
  }
  // With a speed, the text turns; an axis outside X, Y and Z turns nothing.
  for (std::int32_t axis : {1, 3, -1}) {
    desc.turnSpeed = 90;
    desc.axis = axis;
    std::unique_ptr<SVI_3DTex> turning = Extruded(desc);
    turning->Advance(0.0f);
    turning->Advance(0.2f);
    EXPECT_EQ(turning->objectMatrix == turning->world, axis != 1) << axis;
  }
}

TEST(ExtrudedTextRuntime, WorldPlacesTheTextCentreAtItsPosition) {
  ExtrudedTextSpec desc = ThreeLetters();
  desc.x = 400, desc.y = 300;
  desc.style.height = 40;
  std::unique_ptr<SVI_3DTex> text = Extruded(desc);
  text->Advance(0.0f);
  D3DXVECTOR3 centre(0.85f, 0.5f, 0.0f), out;
  D3DXVec3TransformCoord(&out, &centre, &text->world);
  EXPECT_NEAR(out.x, 400.0f, 1e-3f);
  EXPECT_NEAR(out.y, 300.0f, 1e-3f);
  D3DXVECTOR3 top(0.85f, 1.0f, 0.0f);
  D3DXVec3TransformCoord(&out, &top, &text->world);
  EXPECT_NEAR(out.y, 280.0f, 1e-3f);  // glyph y grows upwards, the canvas's downwards
}

TEST(ExtrudedTextRuntime, LetterPhases) {
  ExtrudedTextSpec desc = ThreeLetters();
  desc.letterDelay = 500;  // 0.5 s between letters
  // Repeat mode with period 0: every letter rests (u = 1).
  desc.letterRepeat = 1;
  desc.letterPeriod = 0;
  std::unique_ptr<SVI_3DTex> resting = Extruded(desc);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(resting->LetterU(i, 0.3f), 1.0f) << i;
  // Outside repeat mode a letter whose delay has not elapsed has a negative phase: u between 1 and 3.
  desc.letterRepeat = 0;
  std::unique_ptr<SVI_3DTex> running = Extruded(desc);
  const float u2 = running->LetterU(2, 0.3f);  // tau = 0.3 - 1.0 = -0.7
  EXPECT_FLOAT_EQ(u2, 1.0f - 2.0f * -0.7f);
  EXPECT_GT(u2, 1.0f);
  EXPECT_LT(u2, 3.0f);
  EXPECT_FLOAT_EQ(running->LetterU(0, 0.25f), 0.5f);
  // A jump at u = 1 is no move at all; letters at rest keep identity matrices.
  desc.letterAnimation = 1;
  desc.letterRepeat = 1;
  std::unique_ptr<SVI_3DTex> jumping = Extruded(desc);
  jumping->Advance(0.0f);
  jumping->Advance(0.1f);
  for (const D3DXMATRIX& m : jumping->letterMatrices) EXPECT_TRUE(IsIdentity(m));
}

TEST(ExtrudedTextRuntime, ArcBendsOnlyWhenItHasAnAngle) {
  ExtrudedTextSpec desc = ThreeLetters();
  desc.version = 1;
  desc.arcAngle = 90;
  std::unique_ptr<SVI_3DTex> straight = Extruded(desc);
  straight->Advance(0.0f);
  for (const D3DXMATRIX& m : straight->letterMatrices) EXPECT_TRUE(IsIdentity(m));
  desc.version = 2;
  std::unique_ptr<SVI_3DTex> bent = Extruded(desc);
  bent->Advance(0.0f);
  EXPECT_TRUE(IsIdentity(bent->letterMatrices[1]));  // the middle letter stays where it is
  EXPECT_FALSE(IsIdentity(bent->letterMatrices[0]));
  EXPECT_FALSE(IsIdentity(bent->letterMatrices[2]));
}

// ---- Scrolling text ----------------------------------------------------------------------------------------

std::unique_ptr<DS_ScrollingTex> Scrolling(std::int32_t direction, bool random) {
  StaticTextSpec desc;
  desc.kind = StaticTextKind::kScrolling;
  desc.direction = direction;
  desc.left = 0, desc.top = 0, desc.right = 200, desc.bottom = 100;
  desc.timing.random = random;
  desc.timing.hidden = 0.0f, desc.timing.shown = 2.0f, desc.timing.fadeIn = 0.0f, desc.timing.fadeOut = 0.0f;
  std::unique_ptr<DS_ScrollingTex> text = ReadText<DS_ScrollingTex>(StaticTextBytes(desc));
  // A text image of 200 x 50 pixels in a 256 x 64 texture.
  text->engine.textures = {Record(200, 50, 256, 64), Record(8, 8, 8, 8)};
  text->BuildQuad();
  text->Reset();
  return text;
}

TEST(ScrollingTextRuntime, StartsByDirection) {
  const float v = 50.0f / 64.0f;
  const float wrap = v * 100.0f / 50.0f;
  for (const auto& [direction, start] : {std::pair{0, wrap}, std::pair{1, -v}}) {
    std::unique_ptr<DS_ScrollingTex> text = Scrolling(direction, false);
    EXPECT_FLOAT_EQ(text->wrapLength, wrap);
    EXPECT_FLOAT_EQ(text->scrollPosition, start) << direction;
  }
}

TEST(ScrollingTextRuntime, ContinuousTimeLineNeverMoves) {
  std::unique_ptr<DS_ScrollingTex> text = Scrolling(0, false);
  const float start = text->scrollPosition;
  for (float t : {0.0f, 0.1f, 0.5f, 2.0f}) {
    text->Advance(t);
    EXPECT_FLOAT_EQ(text->scrollPosition, start) << t;
  }
}

TEST(ScrollingTextRuntime, CrossesOncePerVisiblePeriod) {
  const float v = 50.0f / 64.0f;
  for (const auto& [direction, sign] : {std::pair{1, 1.0f}, std::pair{0, -1.0f}}) {
    std::unique_ptr<DS_ScrollingTex> text = Scrolling(direction, true);
    SVI_Timing* line = text->CurrentTimeLine();
    ASSERT_NE(line, nullptr);
    line->Advance(0.1f);
    ASSERT_NE(line->GetState(), kStateHidden);
    const float visible = line->GetAppearanceLength();
    ASSERT_GT(visible, 0.0f);
    const float start = text->scrollPosition;
    text->Advance(0.0f);
    text->Advance(0.1f);
    const float expected = sign * (v + text->wrapLength) / visible * 0.1f;
    EXPECT_NEAR(text->scrollPosition - start, expected, 1e-5f) << direction;
  }
}

}  // namespace
}  // namespace text_test
