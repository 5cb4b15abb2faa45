// Line and trace nodes drawn by the player: render_frames plays projects written here and the frames are
// checked by pixel. The frames are 320 x 180 image pixels drawn at that size, so image and frame pixels
// coincide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/particles_graph/graph_frames.h"
#include "tests/player/app_fixture.h"
#include "tests/support/archive_writer.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"

namespace {

using Picture = fixtures::RgbImage;

constexpr int kWidth = 320, kHeight = 180;
constexpr std::int64_t kWhiteId = 110;
constexpr std::uint8_t kGrey = 64;

ProjectSpec LineProject(std::vector<ParticleGraphSpec> graphs) {
  return graph_test::GreySlideProject(kGrey, std::move(graphs),
                                      {{u"white.bmp", kWhiteId, app_test::SolidBmp(16, 16, 255, 255, 255)}});
}

GraphPictureSpec WhiteNode(GraphNodeKind kind, GraphPhysicsKind physics = GraphPhysicsKind::kGroup) {
  GraphPictureSpec p;
  p.node = kind;
  p.physics = physics;
  p.imageName = u"white.bmp";
  p.imageId = kWhiteId;
  return p;
}

ParticleGraphSpec Graph(float x, float y, GraphPictureSpec node) {
  ParticleGraphSpec graph;
  graph.x = x;
  graph.y = y;
  graph.pictures.push_back(std::move(node));
  return graph;
}

// The frames of the project at the given seconds.
std::vector<Picture> Render(const std::string& name, const ProjectSpec& project, const std::vector<double>& at) {
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "lines_" + name, ProjectBytes(project), at);
}

bool Lit(const Picture& p, int x, int y) { return p.Red(x, y) > kGrey + 60; }

// The first and last lit pixels of row y; (-1, -1) when none is.
std::pair<int, int> LitSpan(const Picture& p, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < p.w; ++x) {
    if (!Lit(p, x, y)) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

}  // namespace

TEST(LineFrames, ABandIsItsSegmentsLongAndAsWideAsItsWidth) {
  // Segments of 80 and 120 units, 40 wide, from the particle at (60, 90): x 60 to 260, y 70 to 110.
  GraphPictureSpec line = WhiteNode(GraphNodeKind::kLine);
  line.line.segments = {{80, 40, 0}, {120, 40, 0}};
  const Picture p = Render("band", LineProject({Graph(60.0f, 90.0f, line)}), {1.0}).at(0);
  ASSERT_EQ(p.w, kWidth);
  for (int x : {63, 140, 200, 257}) {
    SCOPED_TRACE(x);
    EXPECT_GT(p.Red(x, 90), 240);
    EXPECT_GT(p.Red(x, 73), 240);
    EXPECT_GT(p.Red(x, 107), 240);
    EXPECT_NEAR(p.Red(x, 66), kGrey, 3);
    EXPECT_NEAR(p.Red(x, 114), kGrey, 3);
  }
  EXPECT_NEAR(p.Red(56, 90), kGrey, 3);
  EXPECT_NEAR(p.Red(264, 90), kGrey, 3);
}

TEST(LineFrames, TheRevealedPartGrowsWithTheSizeFactor) {
  // An emitter spot whose life takes 4 s, cycling; the line on it reveals its 200 units as the size factor x
  // runs from 0 to 1 over that life.
  GraphPictureSpec spot = WhiteNode(GraphNodeKind::kEmitter, GraphPhysicsKind::kFixedSpots);
  spot.columns = spot.rows = 1;
  spot.figure.kind = GraphFigureKind::kRect;
  spot.figure.width = spot.figure.height = 2;
  spot.spotLife = 40;
  GraphPictureSpec line = WhiteNode(GraphNodeKind::kLine);
  line.line.segments = {{200, 30, 0}};
  line.line.window = 1;
  line.effects.sweep = 100;
  spot.children.push_back(line);
  const std::vector<Picture> frames = Render("reveal", LineProject({Graph(60.0f, 90.0f, spot)}), {1.0, 2.0, 3.0});
  int previous = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const auto [first, last] = LitSpan(frames[i], 90);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first, 60, 2);  // revealed from the start
    EXPECT_GT(last - first, previous + 30);
    EXPECT_LT(last, 262);
    previous = last - first;
  }
}

TEST(LineFrames, ATrailFollowsBehindItsParticle) {
  // A particle running right along a straight track leaves a trail that fades behind it.
  GraphPictureSpec trace = WhiteNode(GraphNodeKind::kTrace, GraphPhysicsKind::kTrack);
  trace.track.points = {-120.0f, 0.0f, 120.0f, 0.0f};
  trace.track.speed = 40;
  trace.track.pingPong = 0;
  trace.trace.life = 10;
  trace.trace.size = 16;
  const std::vector<Picture> frames = Render("trail", LineProject({Graph(160.0f, 90.0f, trace)}), {1.0, 2.0});
  const auto [first1, last1] = LitSpan(frames[0], 90);
  const auto [first2, last2] = LitSpan(frames[1], 90);
  ASSERT_GE(first1, 0);
  ASSERT_GE(first2, 0);
  EXPECT_GT(last2, last1 + 10);  // the head went on to the right
  EXPECT_GT(first2, first1);     // and the tail followed
  EXPECT_GT(last1 - first1, 10);  // a trail, not a dot
  // Nothing above or below the trail's width.
  EXPECT_FALSE(Lit(frames[1], (first2 + last2) / 2, 90 - 14));
  EXPECT_FALSE(Lit(frames[1], (first2 + last2) / 2, 90 + 14));
}
