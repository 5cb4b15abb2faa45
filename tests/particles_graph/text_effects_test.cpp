// Text type effects and the text transforms: how a glyph looks at a progress, the stored effect blocks, a
// glyph waiting for and following its time line, and a glyph crawling along a path.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/figures_2d.h"
#include "object_model/timing/smart_timing.h"
#include "particles/graph/text_effects.h"
#include "tests/particles_graph/text_blocks.h"

using namespace graph_fixture;
using namespace text_blocks;

namespace {

// A glyph 20 wide and 30 high at y 5 on a line whose baseline is at y 25 and whose height is 40.
ParticleCell RestingGlyph() {
  ParticleCell cell(new ParticleRecord());
  cell->position() = D3DXVECTOR3(0.0f, 5.0f, 0.0f);
  cell->vec[kPtclSizeFactors] = D3DXVECTOR3(20.0f, 30.0f, 0.0f);
  cell->vec[kPtclFigureCoords] = D3DXVECTOR3(25.0f, 40.0f, 0.0f);
  return cell;
}

D3DXVECTOR3 Through(const D3DXMATRIX& m, const D3DXVECTOR3& v) { return TransformPoint(v, m); }

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
  EXPECT_NEAR(a.z, b.z, 1e-3f);
}

template <class T>
std::unique_ptr<T> ReadEffect(const ArchiveWriter& w, std::size_t* remaining) {
  RegisterSceneFamilies();
  MemoryArchive in(w);
  std::unique_ptr<SVI_PtclSys_TxtTypeEffect> read = ReadPolymorphic<SVI_PtclSys_TxtTypeEffect>(in.ar());
  *remaining = in.Remaining();
  T* wanted = dynamic_cast<T*>(read.get());
  if (wanted == nullptr) return nullptr;
  read.release();
  return std::unique_ptr<T>(wanted);
}

}  // namespace

TEST(TextTypeEffect, OpacityRamps) {
  struct Case {
    const char* what;
    unsigned int smoothing;  // percent; 1000 stands for the fade
    float t;
    float alpha;
  };
  const Case cases[] = {
      {"fade at a quarter", 1000, 0.25f, 0.25f},
      {"smooth 0.5 at 0.25", 50, 0.25f, 0.5f},
      {"smooth 0.5 at 0.75", 50, 0.75f, 1.0f},
      {"smoothing 0 above 0", 0, 0.01f, 1.0f},
      {"smoothing 0 at 0: gone, not 0 / 0", 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParticleCell glyph = RestingGlyph();
    glyph->alpha() = 0.8f;
    if (c.smoothing == 1000) {
      SVI_PtclSys_TxtTypeEffect_Fade fade;
      EXPECT_TRUE(fade.GlyphMatrix(*glyph, c.t, kGlyphAppearing));
    } else {
      SVI_PtclSys_TxtTypeEffect_Slide slide;  // the smooth ramp under a slide
      slide.smoothing.Set(c.smoothing, nullptr);
      EXPECT_TRUE(slide.GlyphMatrix(*glyph, c.t, kGlyphAppearing));
    }
    EXPECT_FLOAT_EQ(glyph->alpha(), 0.8f * c.alpha);
  }
}

TEST(TextTypeEffect, SlideOffsetsAgainstItsDirection) {
  SVI_PtclSys_TxtTypeEffect_Slide slide;  // 180 degrees, 100 units
  struct Case {
    float t;
    int mode;
    float x;
  };
  for (const Case c : {Case{1.0f, kGlyphAppearing, 0.0f}, Case{0.0f, kGlyphAppearing, 100.0f},
                       Case{0.0f, kGlyphDisappearing, -100.0f}, Case{0.5f, kGlyphAppearing, 50.0f}}) {
    ParticleCell glyph = RestingGlyph();
    slide.GlyphMatrix(*glyph, c.t, c.mode);
    ExpectNear(glyph->vec[kPtclPositionOffset], D3DXVECTOR3(c.x, 0.0f, 0.0f));
    EXPECT_TRUE(IsIdentityMatrix(glyph->shape));
  }
}

TEST(TextTypeEffect, FlyAlongTheBaseAngleSpinningAboutItsPivot) {
  SVI_PtclSys_TxtTypeEffect_Fly fly;
  fly.spread.Set(0, nullptr);
  fly.spinMode.value = 0;  // every glyph turns the same way
  fly.spin.Set(45, nullptr);  // 180 degrees
  for (float q : {0.1f, 0.9f}) {
    ParticleCell glyph = RestingGlyph();
    glyph->prm[kPtclJitter + kPtclAlpha] = q;
    glyph->prm[kPtclJitter + kPtclScale] = q;
    fly.GlyphMatrix(*glyph, 0.0f, kGlyphAppearing);
    // theta = -90 degrees: (0, -1) x -100.
    ExpectNear(glyph->vec[kPtclPositionOffset], D3DXVECTOR3(0.0f, 100.0f, 0.0f));
    // A half turn about (10, 25 - 5 - 10, 0): the pivot stays, the glyph's origin goes to (20, 20).
    ExpectNear(Through(glyph->shape, D3DXVECTOR3(10.0f, 10.0f, 0.0f)), D3DXVECTOR3(10.0f, 10.0f, 0.0f));
    ExpectNear(Through(glyph->shape, D3DXVECTOR3(0.0f, 0.0f, 0.0f)), D3DXVECTOR3(20.0f, 20.0f, 0.0f));
  }
  // At rest nothing turns.
  ParticleCell glyph = RestingGlyph();
  fly.GlyphMatrix(*glyph, 1.0f, kGlyphAppearing);
  ExpectNear(Through(glyph->shape, D3DXVECTOR3(3.0f, 4.0f, 0.0f)), D3DXVECTOR3(3.0f, 4.0f, 0.0f));
}

TEST(TextTypeEffect, ZoomScalesAboutItsPivot) {
  SVI_PtclSys_TxtTypeEffect_Zoom zoom;  // start 0.1, pivot (0.5 of the width, 0.25 of the line height)
  ParticleCell glyph = RestingGlyph();
  zoom.GlyphMatrix(*glyph, 0.0f, kGlyphAppearing);
  // The pivot (10, 25 - 5 - 10) stays; the origin moves to a tenth of its distance from it.
  ExpectNear(Through(glyph->shape, D3DXVECTOR3(10.0f, 10.0f, 0.0f)), D3DXVECTOR3(10.0f, 10.0f, 0.0f));
  ExpectNear(Through(glyph->shape, D3DXVECTOR3(0.0f, 0.0f, 0.0f)), D3DXVECTOR3(9.0f, 9.0f, 0.0f));
  // Both flags 0: unscaled whatever the progress; only the ramp acts.
  zoom.scaleX.value = 0;
  zoom.scaleY.value = 0;
  for (float t : {0.0f, 0.3f}) {
    ParticleCell g = RestingGlyph();
    zoom.GlyphMatrix(*g, t, kGlyphDisappearing);
    ExpectNear(Through(g->shape, D3DXVECTOR3(3.0f, 4.0f, 0.0f)), D3DXVECTOR3(3.0f, 4.0f, 0.0f));
    EXPECT_FLOAT_EQ(g->alpha(), t / 0.5f);
  }
}

TEST(TextTypeEffectBlock, ReadsEveryKind) {
  std::size_t remaining = 1;
  {
    SCOPED_TRACE("fade");
    ArchiveWriter w;
    auto fade = ReadEffect<SVI_PtclSys_TxtTypeEffect_Fade>(Fade(w, 150), &remaining);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(remaining, 0u);
    EXPECT_FLOAT_EQ(fade->Duration(), 1.5f);
  }
  for (std::int32_t version : {1, 2}) {
    SCOPED_TRACE(version);
    ArchiveWriter w;
    auto slide = ReadEffect<SVI_PtclSys_TxtTypeEffect_Slide>(Slide(w, version, 90, 40, 20, 30), &remaining);
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(slide->direction.value, 90u);
    EXPECT_NEAR(slide->direction.direction.y, -1.0f, 1e-6f);
    EXPECT_EQ(slide->distance.value, 40u);
    // Only version 1 stores a smoothing; version 2 keeps 0.5.
    EXPECT_FLOAT_EQ(slide->smoothing.scaled, version == 1 ? 0.2f : 0.5f);
    EXPECT_FLOAT_EQ(slide->Duration(), 0.3f);
  }
  {
    SCOPED_TRACE("fly");
    ArchiveWriter w;
    w.Class(u"SVI_PtclSys_TxtTypeEffect_Fly", 1).U32(45).U32(10).U32(70).U32(50).I32(1);
    auto fly = ReadEffect<SVI_PtclSys_TxtTypeEffect_Fly>(TypeLevel(w, 20), &remaining);
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(remaining, 0u);
    EXPECT_NEAR(fly->baseAngle.scaled, 0.785398f, 1e-5f);
    EXPECT_NEAR(fly->spread.scaled, 0.174533f, 1e-5f);
    EXPECT_EQ(fly->distance.value, 70u);
    EXPECT_FLOAT_EQ(fly->spin.scaled, 200.0f);
    EXPECT_EQ(fly->spinMode.value, 1);
    EXPECT_FLOAT_EQ(fly->Duration(), 0.2f);
  }
  {
    SCOPED_TRACE("zoom");
    ArchiveWriter w;
    w.Class(u"SVI_PtclSys_TxtTypeEffect_Zoom", 1).U32(30).U32(10).U32(90).I32(0).I32(1);
    auto zoom = ReadEffect<SVI_PtclSys_TxtTypeEffect_Zoom>(TypeLevel(w, 0), &remaining);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(remaining, 0u);
    EXPECT_FLOAT_EQ(zoom->startScale.scaled, 0.3f);
    EXPECT_FLOAT_EQ(zoom->pivotX.scaled, 0.1f);
    EXPECT_FLOAT_EQ(zoom->pivotY.scaled, 0.9f);
    EXPECT_EQ(zoom->scaleX.value, 0);
    EXPECT_EQ(zoom->scaleY.value, 1);
  }
  // A class no reader knows leaves nothing.
  ArchiveWriter w;
  w.Class(u"SVI_PtclSys_TxtTypeEffect_Wobble", 1);
  EXPECT_EQ(ReadEffect<SVI_PtclSys_TxtTypeEffect>(w, &remaining), nullptr);
}

// ---- Appearance transforms -------------------------------------------------------------------------------------

namespace {

// A timing whose current time line the test steers, and a fade of `hundredths`.
struct Steered {
  explicit Steered(unsigned int hundredths) {
    timing.SetTimeLine(new SVI_RandomTimeLine());
    fade.duration.Set(hundredths, nullptr);
  }
  void Set(std::int32_t state, float presence) {
    timing.Current()->state = state;
    timing.Current()->presence = presence;
  }
  SVI_SmartTiming timing;
  SVI_PtclSys_TxtTypeEffect_Fade fade;
};

}  // namespace

TEST(TextTransforms, GlyphWaitsForItsThreshold) {
  Steered line(0);  // no duration: shown at once
  ParticleCell glyph = RestingGlyph();
  glyph->flags |= kPtclTextPhase;
  TxtAppear appear(&line.timing, &line.fade, 0.5f);
  line.Set(kStateFadingIn, 0.4f);
  glyph->BeginFrame();
  appear.Apply(0.1f, *glyph);
  EXPECT_EQ(glyph->flags & kPtclTextPhase, kPtclTextPhase);
  EXPECT_FLOAT_EQ(glyph->life(), 0.0f);
  line.Set(kStateFadingIn, 0.5f);
  glyph->BeginFrame();
  appear.Apply(0.1f, *glyph);
  EXPECT_EQ(glyph->flags & kPtclTextPhase, 0u);
  EXPECT_FLOAT_EQ(glyph->life(), 1.0f);
  EXPECT_FLOAT_EQ(glyph->alpha(), 1.0f);
}

TEST(TextTransforms, NegativeThresholdFollowsThePresence) {
  Steered line(100);
  ParticleCell glyph = RestingGlyph();
  glyph->flags |= kPtclTextPhase;
  TxtAppear appear(&line.timing, &line.fade, -1.0f);
  TxtDisappear disappear(&line.timing, &line.fade, 2.0f);
  struct Step {
    std::int32_t state;
    float presence;
    float life;
  };
  for (const Step s : {Step{kStateFadingIn, 0.3f, 0.3f}, Step{kStateFadingIn, 0.7f, 0.7f},
                       Step{kStateShown, 1.0f, 1.0f},
                       Step{kStateFadingOut, 0.6f, 0.6f}, Step{kStateHidden, 0.0f, 0.0f}}) {
    line.Set(s.state, s.presence);
    glyph->BeginFrame();
    appear.Apply(0.1f, *glyph);
    disappear.Apply(0.1f, *glyph);
    EXPECT_FLOAT_EQ(glyph->life(), s.life) << "state " << s.state;
    EXPECT_FLOAT_EQ(glyph->alpha(), s.life);
  }
}

TEST(TextTransforms, DisappearingGlyphStopsAtZero) {
  Steered line(100);  // 1 s
  ParticleCell glyph = RestingGlyph();
  glyph->life() = 1.0f;
  TxtDisappear disappear(&line.timing, &line.fade, 0.5f);
  line.Set(kStateFadingOut, 0.6f);
  disappear.Apply(0.4f, *glyph);
  EXPECT_EQ(glyph->flags & kPtclTextPhase, 0u);  // not yet its turn
  EXPECT_FLOAT_EQ(glyph->life(), 1.0f);
  line.Set(kStateFadingOut, 0.5f);
  disappear.Apply(0.4f, *glyph);
  EXPECT_EQ(glyph->flags & kPtclTextPhase, kPtclTextPhase);
  EXPECT_FLOAT_EQ(glyph->life(), 0.6f);
  disappear.Apply(0.4f, *glyph);
  disappear.Apply(0.4f, *glyph);
  EXPECT_FLOAT_EQ(glyph->life(), 0.0f);
}

// ---- Crawl -----------------------------------------------------------------------------------------------------

namespace {

// A rectangle 200 wide (the path's extent) centred on the origin.
SVI_VGeom2D_Rect Path() {
  SVI_VGeom2D_Rect rect;
  rect.width.value = 200;
  rect.height.value = 40;
  return rect;
}

}  // namespace

TEST(TextTransforms, CrawlClipReportsTheSharesBeyondThePathEnds) {
  const SVI_VGeom2D_Rect path = Path();
  CrawlState crawl;
  struct Case {
    float scroll;
    float width;
    float left, right;
  };
  const Case cases[] = {
      {-10.0f, 20.0f, 0.5f, 1.0f},   // s = -width / 2: half before the path's start
      {50.0f, 20.0f, 0.0f, 1.0f},    // wholly on the path
      {190.0f, 20.0f, 0.0f, 0.5f},   // half beyond its end
      {300.0f, 20.0f, 0.0f, 0.0f},   // wholly beyond
      {50.0f, 0.0f, 0.0f, 0.0f},     // no width: nothing to draw
  };
  for (const Case& c : cases) {
    crawl.scroll = c.scroll;
    PtclTr_CrawlingText t(&path, &crawl, 0.0f, 0.0f, 0.0f, c.width, 0.0f);
    ParticleCell glyph = RestingGlyph();
    t.Apply(0.1f, *glyph);
    EXPECT_FLOAT_EQ(glyph->secondRect[0], c.left) << "scroll " << c.scroll << " width " << c.width;
    EXPECT_FLOAT_EQ(glyph->secondRect[1], c.right) << "scroll " << c.scroll << " width " << c.width;
    EXPECT_FLOAT_EQ(glyph->secondRect[2], 0.0f);
    EXPECT_FLOAT_EQ(glyph->secondRect[3], 1.0f);
  }
}

TEST(TextTransforms, CrawlWrapsRoundThePathAndItsLeadIn) {
  const SVI_VGeom2D_Rect path = Path();
  CrawlState crawl;
  crawl.wrap = 1;
  crawl.leadIn = 50.0f;  // a round of 250
  struct Case {
    int mode;
    float scroll;
    float along;
  };
  const Case cases[] = {
      {0, 260.0f, -40.0f},   // past the end: back at the lead-in before the start
      {0, -30.0f, 170.0f},   // negative: counted from the round's end
      {1, 260.0f, -40.0f},
      {1, -30.0f, -80.0f},   // fmod keeps the sign
      {2, 260.0f, 260.0f},   // other modes leave it
  };
  for (const Case& c : cases) {
    crawl.wrapMode = c.mode;
    crawl.scroll = c.scroll;
    const PtclTr_CrawlingText t(&path, &crawl, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(t.Along(), c.along) << "mode " << c.mode << " scroll " << c.scroll;
  }
  crawl.wrap = 0;
  crawl.scroll = 260.0f;
  EXPECT_FLOAT_EQ(PtclTr_CrawlingText(&path, &crawl, 5.0f, 0.0f, 0.0f, 10.0f, 0.0f).Along(), 265.0f);
}

TEST(TextTransforms, CrawlPlacesOnThePathAcrossFromIt) {
  const SVI_VGeom2D_Rect path = Path();  // x from -100 to 100, v = 0 at y -20
  CrawlState crawl;
  crawl.scroll = 50.0f;
  {
    SCOPED_TRACE("path longer than the line");
    PtclTr_CrawlingText t(&path, &crawl, 0.0f, 15.0f, 20.0f, 10.0f, 120.0f);
    ParticleCell glyph = RestingGlyph();
    t.Apply(0.1f, *glyph);
    // s / L = 0.25 of 200; a rectangle answers no direction: neither moved across nor turned.
    ExpectNear(glyph->position(), D3DXVECTOR3(-50.0f, -20.0f, 0.0f));
    EXPECT_TRUE(IsIdentityMatrix(glyph->rotation));
  }
  {
    SCOPED_TRACE("line longer than the path");
    PtclTr_CrawlingText t(&path, &crawl, 0.0f, 20.0f, 20.0f, 10.0f, 400.0f);
    EXPECT_FLOAT_EQ(t.PathLength(), 400.0f);
    ParticleCell glyph = RestingGlyph();
    t.Apply(0.1f, *glyph);
    // s / L = 50 / 400 of the path.
    ExpectNear(glyph->position(), D3DXVECTOR3(-75.0f, -20.0f, 0.0f));
    EXPECT_FLOAT_EQ(glyph->secondRect[1], 1.0f);
  }
}
