// Stripe-line nodes drawn by the player: render_frames plays projects written here and the frames are checked by
// pixel. Image and frame pixels coincide (320 x 180 both); the stripes are straight (amplitude 0), so their band
// edges are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/particles_graph/graph_frames.h"
#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"

namespace {


constexpr int kWidth = 320, kHeight = 180;
constexpr std::int64_t kRedId = 100;
constexpr int kGrey = 64;

using Picture = fixtures::RgbImage;

// One held slide of grey with the given systems and a solid red image for the stripes.
ProjectSpec StripeProject(std::vector<ParticleGraphSpec> graphs) {
  return graph_test::GreySlideProject(kGrey, std::move(graphs),
                                      {{u"red.bmp", kRedId, app_test::SolidBmp(16, 16, 255, 0, 0)}});
}

// A straight fractal stripe, 200 pixels long and 20 wide, from the node's particle along x.
GraphPictureSpec Stripe() {
  GraphPictureSpec p;
  p.physics = GraphPhysicsKind::kGroup;
  p.imageName = u"red.bmp";
  p.imageId = kRedId;
  p.stripe.kind = GraphStripeKind::kFractal;
  p.stripe.amplitude = 0;
  p.stripe.length = 200;
  p.stripe.width = 20;
  return p;
}

ParticleGraphSpec Graph(float x, float y, GraphPictureSpec picture) {
  ParticleGraphSpec graph;
  graph.x = x;
  graph.y = y;
  graph.pictures.push_back(std::move(picture));
  return graph;
}

// The frames of the project at the given times (seconds).
std::vector<Picture> Render(const std::string& name, const ProjectSpec& project, const std::vector<int>& tenths) {
  std::vector<double> seconds;
  for (int t : tenths) seconds.push_back(t / 10.0);
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "stripes_" + name, ProjectBytes(project), seconds);
}

bool IsRed(const Picture& p, int x, int y) { return p.Red(x, y) > 200 && p.Green(x, y) < 40; }
bool IsGround(const Picture& p, int x, int y) { return std::abs(p.Red(x, y) - kGrey) <= 4; }

// The last x along row y where the band is red, scanning from x0 on; x0 - 1 when none is.
int BandEnd(const Picture& p, int x0, int y) {
  int end = x0 - 1;
  for (int x = x0; x < kWidth; ++x)
    if (IsRed(p, x, y)) end = x;
  return end;
}

}  // namespace

TEST(StripeFrames, BandIsAsWideAsItsWidthAlongTheCurve) {
  const Picture p = Render("band", StripeProject({Graph(60.0f, 90.0f, Stripe())}), {10}).at(0);
  ASSERT_EQ(p.w, kWidth);
  // 20 wide about y 90: 80..100, along x 60..260.
  for (int x : {70, 160, 250}) {
    for (int y : {83, 90, 97}) EXPECT_TRUE(IsRed(p, x, y)) << x << "," << y;
    for (int y : {76, 104}) EXPECT_TRUE(IsGround(p, x, y)) << x << "," << y;
  }
  EXPECT_TRUE(IsGround(p, 160, 40));
  EXPECT_TRUE(IsGround(p, 290, 90));  // past the end and its rounded cap
  EXPECT_TRUE(IsGround(p, 30, 90));
}

TEST(StripeFrames, RevealedPartGrowsWithTheParticleLife) {
  // One particle a cycle from an emitter (born at once, living 5 s); its stripe node's particle takes that life,
  // and the reveal makes its size factor x follow it: the band shows the first (life fraction) of the curve.
  GraphPictureSpec emitter;
  emitter.physics = GraphPhysicsKind::kSource;
  emitter.node = GraphNodeKind::kEmitter;
  emitter.figure.kind = GraphFigureKind::kRect;
  emitter.figure.width = emitter.figure.height = 1;
  emitter.source.emission = 1;
  emitter.source.window = 0.05f;
  emitter.source.pause = 10.0f;
  emitter.source.life = 50;
  emitter.source.law.kind = GraphLawKind::kVector;  // standing still
  emitter.source.law.speed = 0;
  GraphPictureSpec stripe = Stripe();
  stripe.stripe.grow = 1;
  stripe.stripe.reveal = 1;
  emitter.children.push_back(stripe);
  const std::vector<Picture> frames = Render("reveal", StripeProject({Graph(60.0f, 90.0f, emitter)}), {10, 30});
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[0].w, kWidth);
  const int early = BandEnd(frames[0], 60, 90), late = BandEnd(frames[1], 60, 90);
  // About 20 % (40 pixels) after 1 s and 60 % (120 pixels) after 3 s, each within a frame or two.
  EXPECT_NEAR(early, 60 + 40, 16);
  EXPECT_NEAR(late, 60 + 120, 16);
  EXPECT_GT(late, early + 60);
  EXPECT_TRUE(IsRed(frames[1], 120, 85));
  EXPECT_TRUE(IsGround(frames[1], 240, 90));
}
