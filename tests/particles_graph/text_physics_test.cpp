// Text particles: one glyph particle per glyph and parent, the glyphs' orders and thresholds, the cut to the
// shape, the stored block, the cap and the crawl of a crawling text.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/figures_2d.h"
#include "object_model/timing/smart_timing.h"
#include "particles/core/transforms.h"
#include "particles/graph/text_physics.h"
#include "tests/particles_graph/text_blocks.h"
#include "tools/text_writer.h"

using namespace graph_fixture;
using namespace text_blocks;

namespace {

TextLine MakeLine(const std::vector<bool>& visible, float x = 0.0f, float width = 10.0f) {
  TextLine line;
  line.height = 20.0f;
  line.baseline = 16.0f;
  float at = x;
  for (bool v : visible) {
    TextGlyph g;
    g.code = 'A';
    g.x = at;
    g.width = width;
    g.height = 20.0f;
    g.visible = v;
    line.glyphs.push_back(g);
    at += width;
  }
  line.width = at - x;
  return line;
}

SVI_VGeom2D_Rect* NewRect(unsigned int width, unsigned int height) {
  auto* rect = new SVI_VGeom2D_Rect();
  rect->width.value = width;
  rect->height.value = height;
  return rect;
}

// A text physics on a 1000 x 1000 rectangle driven by a random time line, and one root particle.
struct TimedText {
  explicit TimedText(SVI_PtclSysPhys_Text* made = new SVI_PtclSysPhys_Text()) : physics(made) {
    physics->SetGeometry(NewRect(1000, 1000));
    physics->SetTiming(&timing);
    timing.Set(kKindRandom, nullptr);
  }
  ParticleCells Emit() {
    ParticleCells newborn;
    physics->Emit(newborn, &roots);
    return newborn;
  }
  SVI_Timing& Line() { return *timing.Current(); }

  SVI_SmartTiming timing;
  std::unique_ptr<SVI_PtclSysPhys_Text> physics;
  ParticleCells roots = Parents(1);
};

}  // namespace

TEST(TextPhysics, GlyphOrdersGiveTheThresholds) {
  struct Case {
    const char* what;
    std::vector<std::vector<bool>> lines;
    int appearOrder;
    std::vector<float> thresholds;
  };
  const Case cases[] = {
      {"all glyphs, lines of 3 and 2", {{true, true, true}, {true, true}}, 0, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f}},
      // The space counts for no visible glyph: it shares the order of the next visible one.
      {"visible glyphs, a space", {{true, false, true}, {true, true}}, 1, {0.0f, 0.25f, 0.25f, 0.5f, 0.75f}},
      // No visible glyph at all: orders 0 rather than 0 / 0.
      {"visible glyphs, none visible", {{false, false}}, 1, {0.0f, 0.0f}},
      {"no order", {{true, true}}, 2, {-1.0f, -1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimedText text;
    for (const auto& visible : c.lines) text.physics->lines.push_back(MakeLine(visible));
    text.physics->appearOrder.value = c.appearOrder;
    text.physics->disappearOrder.value = c.appearOrder;
    using Cell = DS_SafePtr<SVI_PtclSys_TxtTypeEffect>;
    text.physics->appearEffect.Set(Cell(new SVI_PtclSys_TxtTypeEffect_Fade()), nullptr);
    text.physics->disappearEffect.Set(Cell(new SVI_PtclSys_TxtTypeEffect_Fade()), nullptr);
    const ParticleCells glyphs = text.Emit();
    ASSERT_EQ(glyphs.size(), c.thresholds.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const auto* in = FindTransform<TxtAppear>(*glyphs[i]);
      const auto* out = FindTransform<TxtDisappear>(*glyphs[i]);
      ASSERT_NE(in, nullptr);
      ASSERT_NE(out, nullptr);
      EXPECT_FLOAT_EQ(in->threshold, c.thresholds[i]) << "glyph " << i;
      EXPECT_FLOAT_EQ(out->threshold, 1.0f - c.thresholds[i]) << "glyph " << i;
      EXPECT_EQ(glyphs[i]->flags & kPtclTextPhase, kPtclTextPhase);
    }
  }
}

TEST(TextPhysics, GlyphCarriesItsLineAndStyle) {
  TimedText text;
  TextLine line = MakeLine({true, true});
  line.x = 5.0f;
  line.y = 7.0f;
  line.glyphs[1].code = 'B';  // not in the atlas
  text.physics->lines.push_back(line);
  text.physics->atlas['A'] = GlyphRect{0.1f, 0.2f, 0.3f, 0.4f, 1};
  text.physics->style.fill.colour.value = 0x0080FF;  // red 255, green 128, blue 0
  text.physics->style.fill.transparency.Set(20, nullptr);
  // The rectangle is moved so that its centre counts.
  static_cast<SVI_VGeom2D_Rect*>(text.physics->Geometry())->centre.value = D3DXVECTOR3(100.0f, 200.0f, 0.0f);
  const ParticleCells glyphs = text.Emit();
  ASSERT_EQ(glyphs.size(), 2u);
  const ParticleRecord& a = *glyphs[0];
  EXPECT_EQ(a.flags, kPtclDiesWithParent | kPtclKeepSizeFactors | kPtclTextPhase);
  EXPECT_EQ(a.Parent(), text.roots.front().get());
  EXPECT_FLOAT_EQ(a.vec[kPtclColour].x, 1.0f);
  EXPECT_NEAR(a.vec[kPtclColour].y, 128.0f / 255.0f, 1e-6f);
  EXPECT_FLOAT_EQ(a.vec[kPtclColour].z, 0.0f);
  EXPECT_EQ(a.vec[kPtclPosition], D3DXVECTOR3(105.0f, 207.0f, 0.0f));
  EXPECT_EQ(a.vec[kPtclSizeFactors], D3DXVECTOR3(10.0f, 20.0f, 0.0f));
  // u: the baseline's y (centre + line + baseline), v: the line height.
  EXPECT_EQ(a.vec[kPtclFigureCoords], D3DXVECTOR3(200.0f + 7.0f + 16.0f, 20.0f, 0.0f));
  EXPECT_FLOAT_EQ(a.cellRect[0], 0.1f);  // left, right, top, bottom
  EXPECT_FLOAT_EQ(a.cellRect[1], 0.3f);
  EXPECT_FLOAT_EQ(a.cellRect[2], 0.2f);
  EXPECT_FLOAT_EQ(a.cellRect[3], 0.4f);
  const auto* alpha = FindTransform<PtclTr_PrmMultiplicator>(a);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->index, kPtclAlpha);
  EXPECT_NEAR(alpha->factor, 204.0f / 255.0f, 1e-6f);  // 20 % transparent
  // A character missing from the atlas shows an empty window.
  const ParticleRecord& b = *glyphs[1];
  for (float edge : b.cellRect) EXPECT_EQ(edge, 0.0f);
  // No dying on a timer: the glyph lives as long as its parent.
  EXPECT_EQ(FindTransform<PtclTr_DieOnTimer>(a), nullptr);
}

TEST(TextPhysics, GlyphsAreCutToTheShape) {
  TimedText text;
  text.physics->SetGeometry(NewRect(100, 100));  // bounds -50 to 50
  TextLine line;
  line.height = 20.0f;
  auto glyph = [](float x, float y) {
    TextGlyph g;
    g.x = x;
    g.y = y;
    g.width = 20.0f;
    g.height = 20.0f;
    return g;
  };
  line.glyphs = {glyph(-80.0f, 0.0f), glyph(-60.0f, 0.0f), glyph(0.0f, 40.0f), glyph(60.0f, 0.0f)};
  text.physics->lines.push_back(line);
  text.physics->atlas[0] = GlyphRect{0.2f, 0.0f, 0.6f, 1.0f, 1};
  const ParticleCells glyphs = text.Emit();
  // Wholly left and wholly right of the bounds: dropped.
  ASSERT_EQ(glyphs.size(), 2u);
  // Half out on the left: half the width and half the texture, cut from the left.
  const ParticleRecord& left = *glyphs[0];
  EXPECT_FLOAT_EQ(left.position().x, -50.0f);
  EXPECT_FLOAT_EQ(left.vec[kPtclSizeFactors].x, 10.0f);
  EXPECT_FLOAT_EQ(left.cellRect[0], 0.4f);
  EXPECT_FLOAT_EQ(left.cellRect[1], 0.6f);
  // Half out at the far y bound: half the height and half the texture, cut from the bottom.
  const ParticleRecord& low = *glyphs[1];
  EXPECT_FLOAT_EQ(low.position().y, 40.0f);
  EXPECT_FLOAT_EQ(low.vec[kPtclSizeFactors].y, 10.0f);
  EXPECT_FLOAT_EQ(low.cellRect[2], 0.0f);
  EXPECT_FLOAT_EQ(low.cellRect[3], 0.5f);
}

TEST(TextPhysics, NoShapeNoParentsOrAContinuousLine) {
  {
    SCOPED_TRACE("no shape: no glyphs");
    TimedText text;
    text.physics->SetGeometry(nullptr);
    text.physics->lines.push_back(MakeLine({true}));
    EXPECT_TRUE(text.Emit().empty());
    ParticleCells newborn;
    text.physics->Emit(newborn, nullptr);
    EXPECT_TRUE(newborn.empty());
  }
  {
    SCOPED_TRACE("continuous time line: shown from the start, no appearance transforms");
    TimedText text;
    text.timing.Set(kKindContinuous, nullptr);
    text.physics->lines.push_back(MakeLine({true, true}));
    const ParticleCells glyphs = text.Emit();
    ASSERT_EQ(glyphs.size(), 2u);
    for (const ParticleCell& g : glyphs) {
      EXPECT_EQ(g->flags & kPtclTextPhase, 0u);
      EXPECT_EQ(FindTransform<TxtAppear>(*g), nullptr);
      EXPECT_EQ(FindTransform<TxtDisappear>(*g), nullptr);
    }
  }
}

TEST(TextPhysics, GlyphsTimesParentsCountAgainstTheCap) {
  TimedText text;
  text.physics->lines.push_back(MakeLine({}, 0.0f));
  text.physics->lines.front().glyphs.assign(200, TextGlyph{});
  text.roots = Parents(100);
  const ParticleCells glyphs = text.Emit();
  EXPECT_EQ(glyphs.size(), kMaxPhysicsParticles);
  EXPECT_EQ(text.physics->particles.size(), kMaxPhysicsParticles);
}

TEST(TextPhysics, AppearingGlyphsFollowTheTimeLine) {
  TimedText text;
  text.physics->lines.push_back(MakeLine({true, true}));
  auto* fade = new SVI_PtclSys_TxtTypeEffect_Fade();
  fade->duration.Set(100, nullptr);  // 1 s
  text.physics->appearEffect.Set(DS_SafePtr<SVI_PtclSys_TxtTypeEffect>(fade), nullptr);
  text.physics->disappearEffect.Set(DS_SafePtr<SVI_PtclSys_TxtTypeEffect>(new SVI_PtclSys_TxtTypeEffect_Fade()),
                                    nullptr);
  text.Emit();
  ParticleCells newborn;
  ParticleRecord& first = *text.physics->particles[0];
  ParticleRecord& second = *text.physics->particles[1];
  // Fading in at presence 0.25: the first glyph (threshold 0) has begun, the second (0.5) waits unseen.
  text.Line().state = kStateFadingIn;
  text.Line().presence = 0.25f;
  text.physics->Update(newborn, nullptr, 0.5f);
  EXPECT_EQ(first.flags & kPtclTextPhase, 0u);
  EXPECT_FLOAT_EQ(first.life(), 0.5f);
  EXPECT_FLOAT_EQ(first.alpha(), 0.5f);
  EXPECT_EQ(second.flags & kPtclTextPhase, kPtclTextPhase);
  EXPECT_FLOAT_EQ(second.alpha(), 0.0f);
  // Shown: both appear.
  text.Line().state = kStateShown;
  text.Line().presence = 1.0f;
  text.physics->Update(newborn, nullptr, 0.5f);
  EXPECT_FLOAT_EQ(first.alpha(), 1.0f);
  EXPECT_FLOAT_EQ(second.life(), 0.5f);
  // Fading out: the first visible glyph (threshold 1) goes at once, at once since its fade has no duration.
  text.Line().state = kStateFadingOut;
  text.Line().presence = 0.9f;
  text.physics->Update(newborn, nullptr, 0.1f);
  EXPECT_EQ(first.flags & kPtclTextPhase, kPtclTextPhase);
  EXPECT_FLOAT_EQ(first.alpha(), 0.0f);
  EXPECT_EQ(second.flags & kPtclTextPhase, 0u);
}

TEST(TextPhysics, EmptyEffectCellShowsTheGlyphAtRest) {
  TimedText text;
  text.physics->lines.push_back(MakeLine({true}));
  const ParticleCells glyphs = text.Emit();
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_FLOAT_EQ(FindTransform<TxtAppear>(*glyphs[0])->threshold, 0.0f);
  EXPECT_FLOAT_EQ(FindTransform<TxtDisappear>(*glyphs[0])->threshold, 1.0f);
  ParticleCells newborn;
  for (std::int32_t state : {kStateHidden, kStateFadingIn, kStateShown, kStateFadingOut}) {
    text.Line().state = state;
    text.Line().presence = 0.5f;
    text.physics->Update(newborn, nullptr, 0.1f);
    EXPECT_FLOAT_EQ(glyphs[0]->alpha(), 1.0f) << "state " << state;
    EXPECT_TRUE(IsIdentityMatrix(glyphs[0]->shape));
  }
}

TEST(TextPhysics, TimingTakesThePhysicsTimeLine) {
  SVI_PtclSysPhys_Text physics;
  ASSERT_NE(physics.timeLine.get(), nullptr);
  SVI_SmartTiming timing;
  physics.SetTiming(&timing);
  timing.Set(kKindRandom, nullptr);
  EXPECT_EQ(timing.Current(), physics.timeLine.get());
  EXPECT_EQ(physics.TimingKind(), kKindRandom);
}

// ---- Stored block ----------------------------------------------------------------------------------------------

TEST(TextPhysicsBlock, ReadsLinesAtlasEffectsAndTheGroup) {
  TextFields f;
  Line a;
  a.x = 1.0f;
  a.glyphs = {Glyph{'A', 0, 0, 10, 20, true}, Glyph{' ', 10, 0, 5, 20, false}};
  Line b;
  b.y = 30.0f;
  b.glyphs = {Glyph{'B', 0, 0, 12, 20, true}};
  f.lines = {a, b};
  // A repeated code keeps the first entry.
  f.atlas = {{'A', 0.0f, 0.5f, 0.0f, 0.5f}, {'B', 0.5f, 1.0f, 0.0f, 0.5f}, {'A', 0.9f, 1.0f, 0.9f, 1.0f}};
  const ArchiveWriter shape = RectBlock(400, 300);
  f.shape = &shape;
  std::size_t remaining = 1;
  auto text = ReadPhysics<SVI_PtclSysPhys_Text>(TextBlock(f), &remaining);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(text->style.text.value, u"Hi");
  EXPECT_EQ(text->style.fill.colour.value, 0x0080FFu);
  EXPECT_EQ(text->optionWord.value, 5);
  ASSERT_EQ(text->lines.size(), 2u);
  EXPECT_FLOAT_EQ(text->lines[0].x, 1.0f);
  ASSERT_EQ(text->lines[0].glyphs.size(), 2u);
  EXPECT_FALSE(text->lines[0].glyphs[1].visible);
  EXPECT_FLOAT_EQ(text->lines[0].baseline, 16.0f);
  EXPECT_FLOAT_EQ(text->lines[1].glyphs[0].width, 12.0f);
  ASSERT_EQ(text->atlas.size(), 2u);
  EXPECT_FLOAT_EQ(text->atlas['A'].right, 0.5f);
  ASSERT_NE(dynamic_cast<SVI_PtclSys_TxtTypeEffect_Fade*>(text->appearEffect.value.get()), nullptr);
  EXPECT_FLOAT_EQ(text->disappearEffect.value->Duration(), 1.0f);
  EXPECT_NE(dynamic_cast<SVI_ContinuesTimeLine*>(text->timeLine.get()), nullptr);
  EXPECT_NE(dynamic_cast<SVI_VGeom2D_Rect*>(text->Geometry()), nullptr);
}

TEST(TextPhysicsBlock, OlderVersionsMakeFadesAndMoveOrders) {
  struct Case {
    std::int32_t version;
    int order;  // both stored orders 1
  };
  for (const Case c : {Case{1, 2}, Case{2, 1}}) {
    SCOPED_TRACE(c.version);
    TextFields f;
    f.version = c.version;
    f.appearOrder = 1;
    f.disappearOrder = 1;
    std::size_t remaining = 1;
    auto text = ReadPhysics<SVI_PtclSysPhys_Text>(TextBlock(f), &remaining);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(text->appearOrder.value, c.order);
    EXPECT_EQ(text->disappearOrder.value, c.order);
    // Two fades with the stored durations.
    auto* in = dynamic_cast<SVI_PtclSys_TxtTypeEffect_Fade*>(text->appearEffect.value.get());
    auto* out = dynamic_cast<SVI_PtclSys_TxtTypeEffect_Fade*>(text->disappearEffect.value.get());
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(in, out);
    EXPECT_FLOAT_EQ(in->Duration(), 0.5f);
    EXPECT_FLOAT_EQ(out->Duration(), 0.7f);
  }
}

TEST(TextPhysicsBlock, HostileCountsAreBoundedByTheData) {
  // A line count, a glyph count and an atlas count far beyond the bytes, then nothing.
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_Text", 3);
  Style(w).I32(0).I32(0).I32(1).I32(0x7FFFFFFF);
  auto text = ReadPhysics<SVI_PtclSysPhys_Text>(w);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->lines.empty());

  // One line whose glyph count runs far beyond the bytes left after it: the cut list ends the data, so the
  // bytes after the count are not read as glyphs nor as the line's sizes.
  ArchiveWriter one;
  one.Class(u"SVI_PtclSysPhys_Text", 3);
  Style(one).I32(0).I32(0).I32(1).I32(1);
  one.I32(3).Float(0).Float(0).Float(0).I32(0x7FFFFFFF).Float(100).Float(20).Float(16);
  text = ReadPhysics<SVI_PtclSysPhys_Text>(one);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->lines.size(), 1u);
  EXPECT_TRUE(text->lines[0].glyphs.empty());
  EXPECT_FLOAT_EQ(text->lines[0].width, 0.0f);

  GlyphAtlas atlas;
  for (std::int32_t count : {-5, 0x7FFFFFFF}) {
    ArchiveWriter a;
    a.I32(count).U32('A').I32(1).Float(0).Float(1).Float(0).Float(1);
    MemoryArchive in(a);
    ReadGlyphAtlas(in.ar(), atlas);
    EXPECT_EQ(atlas.size(), count > 0 ? 1u : 0u);
  }
}

// A crawling text as the project writer stores it reads back whole: its crawl, lines, atlas, effects and time line.
TEST(TextPhysicsBlock, TheProjectWritersCrawlingTextReadsBack) {
  GraphTextSpec written;
  written.crawl = true;
  written.crawlSpeed = 60;
  written.crawlDirection = 1;
  written.gap = 40;
  written.appear.kind = TextEffectKind::kFly;
  TextLineBox line;
  line.width = 20.0f;
  line.height = 20.0f;
  line.glyphs = {TextGlyphBox{'A', 0.0f, 0.0f, 10.0f, 20.0f, true}, TextGlyphBox{' ', 10.0f, 0.0f, 10.0f, 20.0f, false}};
  written.layout.lines = {line};
  written.layout.atlas['A'] = TextAtlasRect{0.1f, 0.2f, 0.3f, 0.4f};
  ArchiveWriter w;
  WriteTextLevels(w, written);
  // The constant-group level and the figure, as the graph writer follows the text levels with them.
  const ArchiveWriter shape = RectBlock(300, 50);
  w.Class(u"SVI_PtclSysPhys_ConstPntGroup", 1).U32(1);
  PointsBase(w, &shape);
  std::size_t remaining = 1;
  auto read = ReadPhysics<SVI_PtclSysPhys_CrawlingText>(w, &remaining);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(remaining, 0u);
  ASSERT_EQ(read->lines.size(), 1u);
  ASSERT_EQ(read->lines[0].glyphs.size(), 2u);
  EXPECT_FALSE(read->lines[0].glyphs[1].visible);
  EXPECT_FLOAT_EQ(read->atlas['A'].top, 0.2f);
  EXPECT_FLOAT_EQ(read->atlas['A'].bottom, 0.4f);
  EXPECT_NE(dynamic_cast<SVI_PtclSys_TxtTypeEffect_Fly*>(read->appearEffect.value.get()), nullptr);
  EXPECT_NE(dynamic_cast<SVI_PtclSys_TxtTypeEffect_Fade*>(read->disappearEffect.value.get()), nullptr);
  EXPECT_NE(dynamic_cast<SVI_RandomTimeLine*>(read->timeLine.get()), nullptr);
  EXPECT_EQ(read->crawl.direction.value, 1);
  EXPECT_FLOAT_EQ(read->crawl.gap.scaled, 40.0f);
  EXPECT_FLOAT_EQ(read->crawl.speed.pair.value.scaled, 120.0f);
  EXPECT_NE(dynamic_cast<SVI_VGeom2D_Rect*>(read->Geometry()), nullptr);
}

// ---- Crawling text ---------------------------------------------------------------------------------------------

TEST(CrawlingText, FreeRunningMovesAtTheSpeed) {
  for (int direction : {0, 1}) {
    SCOPED_TRACE(direction);
    SVI_PtclSysPhys_CrawlingText crawl;
    crawl.lines.push_back(MakeLine({true}));
    crawl.crawl.direction.value = direction;
    ParticleCells newborn;
    crawl.Update(newborn, nullptr, 0.5f);
    // 200 units a second, backwards for direction 0.
    EXPECT_FLOAT_EQ(crawl.crawl.state.scroll, direction == 0 ? -100.0f : 100.0f);
    EXPECT_EQ(crawl.crawl.state.wrap, 1);
    EXPECT_EQ(crawl.crawl.state.wrapMode, direction);
    EXPECT_FLOAT_EQ(crawl.crawl.state.leadIn, 100.0f);
  }
}

TEST(CrawlingText, TimedOffsetFollowsTheTimeLine) {
  TimedText text(new SVI_PtclSysPhys_CrawlingText());
  auto& crawl = static_cast<SVI_PtclSysPhys_CrawlingText&>(*text.physics);
  crawl.SetGeometry(NewRect(300, 50));  // span 300
  crawl.lines.push_back(MakeLine({true, true, true, true, true, true, true, true, true, true}));  // width 100
  struct Case {
    std::int32_t state;
    float presence;
    int direction;
    float offset;
  };
  const Case cases[] = {
      {kStateHidden, 0.0f, 0, -100.0f},  {kStateShown, 1.0f, 0, 100.0f},
      {kStateFadingIn, 0.0f, 0, 300.0f},  {kStateFadingIn, 1.0f, 0, 100.0f},
      {kStateFadingIn, 0.0f, 1, -100.0f}, {kStateFadingOut, 0.0f, 0, -100.0f},
      {kStateFadingOut, 0.0f, 1, 300.0f},
  };
  ParticleCells newborn;
  for (const Case& c : cases) {
    crawl.crawl.direction.value = c.direction;
    text.Line().state = c.state;
    text.Line().presence = c.presence;
    crawl.Update(newborn, nullptr, 0.1f);
    EXPECT_FLOAT_EQ(crawl.crawl.state.scroll, c.offset) << "state " << c.state << " direction " << c.direction;
    EXPECT_EQ(crawl.crawl.state.wrap, 0);
  }
}

TEST(CrawlingText, GlyphsCrawlAlongTheShape) {
  TimedText text(new SVI_PtclSysPhys_CrawlingText());
  auto& crawl = static_cast<SVI_PtclSysPhys_CrawlingText&>(*text.physics);
  crawl.SetGeometry(NewRect(100, 50));  // bounds -50 to 50, span 100
  // Glyphs beyond the shape's bounds at birth still crawl in later.
  crawl.lines.push_back(MakeLine({true, true, true}, 0.0f, 40.0f));  // line width 120
  text.timing.Set(kKindContinuous, nullptr);
  const ParticleCells glyphs = text.Emit();
  ASSERT_EQ(glyphs.size(), 3u);
  const auto* t = FindTransform<PtclTr_CrawlingText>(*glyphs[2]);
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->glyphOffset, 80.0f);
  EXPECT_FLOAT_EQ(t->baseLine, 20.0f);
  EXPECT_FLOAT_EQ(t->width, 40.0f);
  EXPECT_FLOAT_EQ(t->minLength, 120.0f);
  EXPECT_EQ(t->path, crawl.Geometry());
}
