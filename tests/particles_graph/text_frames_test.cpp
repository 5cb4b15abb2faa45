// Texts whose glyphs are particles, drawn by the player: render_frames plays projects written here (the text laid
// out and its glyph texture rendered by the project writer) and the frames are checked by pixel. The frames
// are 320 x 180 image pixels drawn at that size, so image and frame pixels coincide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tools/project_writer.h"

namespace {

using app_test::Quoted;
using Picture = fixtures::RgbImage;

constexpr int kWidth = 320, kHeight = 180;
constexpr std::uint8_t kGrey = 32;
constexpr std::int64_t kGlyphsId = 100;

// One held slide without a fade of its own, on a dark grey ground, showing `graph`.
ProjectSpec TextProject(const ParticleGraphSpec& graph) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(kWidth, kHeight, kGrey, kGrey, kGrey);
  slide.mode = 1;
  slide.fadeIn = 0.0f;
  slide.graphs.push_back(graph);
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"glyphs.png", kGlyphsId, graph.pictures.front().text.layout.png});
  return project;
}

// A text node at (x, y) saying `words`, laid out as the project writer does.
ParticleGraphSpec TextGraph(float x, float y, GraphTextSpec text, GraphFigureSpec figure = {}) {
  std::string why;
  EXPECT_TRUE(LayOutText(text, &why)) << why;
  GraphPictureSpec p;
  p.node = GraphNodeKind::kText;
  p.physics = GraphPhysicsKind::kText;
  p.imageName = u"glyphs.png";
  p.imageId = kGlyphsId;
  p.text = std::move(text);
  p.figure = figure;
  if (figure.kind == GraphFigureKind::kNone) {
    p.figure.kind = GraphFigureKind::kRect;
    p.figure.width = 400;
    p.figure.height = 200;
  }
  ParticleGraphSpec graph;
  graph.x = x;
  graph.y = y;
  graph.timeLineKind = p.text.crawl ? 0 : 1;
  graph.pictures.push_back(std::move(p));
  return graph;
}

std::vector<Picture> RenderAt(const std::string& name, const ProjectSpec& project, const std::string& times,
                              const std::vector<std::string>& files) {
  const auto dir = app_test::TestFolder("text_" + name);
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  const auto result = app_test::Run(std::string(SCENE_RENDER_FRAMES_PROGRAM) + " " + Quoted(dir / "show.vod") +
                                    " --out " + Quoted(dir / "out") + " --size 320x180 --fps 10 --at " + times);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::vector<Picture> pictures;
  for (const std::string& file : files) pictures.push_back(fixtures::ReadRgbImage(dir / "out" / file));
  std::filesystem::remove_all(dir);
  return pictures;
}

// Pixels clearly brighter than the ground in the box.
int Ink(const Picture& p, int left, int top, int right, int bottom) {
  int ink = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, p.h); ++y)
    for (int x = std::max(left, 0); x < std::min(right, p.w); ++x) ink += p.Red(x, y) > kGrey + 80;
  return ink;
}

}  // namespace

TEST(TextFrames, GlyphsAppearInReadingOrderAsTheTextFadesIn) {
  // Six glyphs appear at the presences 0, 1/6 ... 5/6 of a 2 s fade-in, each at once (no effect time).
  GraphTextSpec text;
  text.text = "HHHHHH";
  text.height = 30;
  text.appear.duration = 0;
  text.hidden = 100;
  text.fadeIn = 200;
  text.shown = 1000;
  text.fadeOut = 100;
  const ParticleGraphSpec graph = TextGraph(160.0f, 90.0f, text);
  const TextLineBox& line = graph.pictures.front().text.layout.lines.front();
  const std::vector<Picture> frames =
      RenderAt("order", TextProject(graph), "0.5,1.5,2.5", {"at-500.png", "at-1500.png", "at-2500.png"});
  std::vector<int> shown;
  for (const Picture& p : frames) {
    ASSERT_EQ(p.w, kWidth);
    int count = 0;
    bool prefix = true;
    for (const TextGlyphBox& g : line.glyphs) {
      const int left = static_cast<int>(160.0f + line.x + g.x) + 2, right = static_cast<int>(160.0f + line.x + g.x + g.width) - 2;
      const int top = static_cast<int>(90.0f + line.y), bottom = static_cast<int>(90.0f + line.y + line.height);
      const bool inked = Ink(p, left, top, right, bottom) > 20;
      // The glyphs that show are the first ones: none shows after one that does not.
      if (inked && !prefix) ADD_FAILURE() << "a glyph shows after a hidden one";
      prefix = prefix && inked;
      count += inked;
    }
    shown.push_back(count);
  }
  EXPECT_GE(shown[0], 1);
  EXPECT_LE(shown[0], 3);  // presence about 0.25
  EXPECT_GE(shown[1], 4);
  EXPECT_LE(shown[1], 5);  // about 0.75
  EXPECT_EQ(shown[2], 6);
  // Nothing beyond the line.
  EXPECT_EQ(Ink(frames[2], 0, 0, static_cast<int>(160.0f + line.x) - 3, kHeight), 0);
  EXPECT_EQ(Ink(frames[2], static_cast<int>(160.0f - line.x) + 3, 0, kWidth, kHeight), 0);
}

TEST(TextFrames, CrawlingTextShowsOnlyAlongItsCurveAndMoves) {
  // A line of glyphs shorter than the 160-unit curve from x 80 to 240 runs along it, leftwards, coming in at
  // the far end after its 100-unit gap.
  GraphTextSpec text;
  text.text = "HHHHHHHH";
  text.height = 24;
  text.crawl = true;
  text.crawlSpeed = 20;  // 40 units a second
  text.curve = {80.0f, 90.0f, 240.0f, 90.0f};
  GraphFigureSpec curve;
  curve.kind = GraphFigureKind::kStripe;
  const std::vector<Picture> frames =
      RenderAt("crawl", TextProject(TextGraph(0.0f, 0.0f, text, curve)), "2.5,3.0", {"at-2500.png", "at-3000.png"});
  for (const Picture& p : frames) {
    ASSERT_EQ(p.w, kWidth);
    EXPECT_GT(Ink(p, 80, 60, 240, 91), 400);  // glyphs standing on the curve
    EXPECT_EQ(Ink(p, 0, 92, kWidth, kHeight), 0);  // none below it
    // Glyphs are cut at the curve's two ends: no ink before its start or after its end.
    EXPECT_EQ(Ink(p, 0, 0, 77, kHeight), 0);
    EXPECT_EQ(Ink(p, 243, 0, kWidth, kHeight), 0);
  }
  // Half a second later the glyphs stand 20 units further on: the columns of ink differ.
  int moved = 0;
  for (int x = 80; x < 240; ++x) moved += (Ink(frames[0], x, 50, x + 1, 130) > 0) != (Ink(frames[1], x, 50, x + 1, 130) > 0);
  EXPECT_GT(moved, 10);
}
