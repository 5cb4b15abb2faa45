// Node-graph particle systems drawn by the player: render_frames plays projects written here and the frames are
// checked by pixel. The pictures are 320 x 180 image pixels drawn at that size, so image and frame pixels
// coincide.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/particles_graph/graph_frames.h"
#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"

namespace {

using app_test::Quoted;

constexpr int kWidth = 320, kHeight = 180;
constexpr std::int64_t kRedId = 100, kGreenId = 101, kWhiteId = 102, kStripId = 103, kSquareId = 104;

using Picture = fixtures::RgbImage;

Picture ReadPicture(const std::filesystem::path& png) { return fixtures::ReadRgbImage(png); }

// One held slide of a solid grey level with the given systems; the images are solid squares and a 256 x 16 red
// strip.
ProjectSpec GraphProject(std::uint8_t grey, std::vector<ParticleGraphSpec> graphs) {
  return graph_test::GreySlideProject(grey, std::move(graphs),
                                      {{u"red.bmp", kRedId, app_test::SolidBmp(20, 20, 255, 0, 0)},
                                       {u"green.bmp", kGreenId, app_test::SolidBmp(20, 20, 0, 255, 0)},
                                       {u"white.bmp", kWhiteId, app_test::SolidBmp(20, 20, 255, 255, 255)},
                                       {u"strip.bmp", kStripId, app_test::SolidBmp(256, 16, 255, 0, 0)},
                                       {u"square.bmp", kSquareId, app_test::SolidBmp(32, 32, 255, 255, 255)}});
}

// A picture of one particle on each parent particle.
GraphPictureSpec Single(std::u16string image, std::int64_t id) {
  GraphPictureSpec p;
  p.physics = GraphPhysicsKind::kGroup;
  p.imageName = std::move(image);
  p.imageId = id;
  return p;
}

ParticleGraphSpec Graph(float x, float y, GraphPictureSpec picture) {
  ParticleGraphSpec graph;
  graph.x = x;
  graph.y = y;
  graph.pictures.push_back(std::move(picture));
  return graph;
}

// The frame at 1 s of the project.
Picture Render(const std::string& name, const ProjectSpec& project) {
  const auto dir = app_test::TestFolder("graph_" + name);
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  const auto result = app_test::Run(std::string(SCENE_RENDER_FRAMES_PROGRAM) + " " + Quoted(dir / "show.vod") +
                                    " --out " + Quoted(dir / "out") + " --size 320x180 --fps 10 --at 1.0");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  Picture p = ReadPicture(dir / "out" / "at-1000.png");
  std::filesystem::remove_all(dir);
  return p;
}

}  // namespace

TEST(GraphFrames, SpotsStandOnTheRectangleAndAnAutomaticSizeIsOneAtlasCell) {
  // Two spots on a 160-wide rectangle about (160, 90): x 120 and 200. The 256-pixel strip in 4 columns makes
  // 64 x 16 quads.
  GraphPictureSpec spots = Single(u"strip.bmp", kStripId);
  spots.physics = GraphPhysicsKind::kFixedSpots;
  spots.figure.kind = GraphFigureKind::kRect;
  spots.figure.width = 160;
  spots.figure.height = 20;
  spots.columns = 2;
  spots.rows = 1;
  spots.atlasColumns = 4;
  const Picture p = Render("spots", GraphProject(64, {Graph(160.0f, 90.0f, spots)}));
  ASSERT_EQ(p.w, kWidth);
  for (int x : {90, 120, 150, 170, 200, 230}) EXPECT_GT(p.Red(x, 90), 240) << x;
  for (int x : {85, 160, 235}) EXPECT_NEAR(p.Red(x, 90), 64, 3) << x;
  EXPECT_GT(p.Red(120, 84), 240);
  EXPECT_NEAR(p.Red(120, 78), 64, 3);  // 16 high: 82 to 98
  EXPECT_NEAR(p.Red(120, 102), 64, 3);
  EXPECT_NEAR(p.Green(120, 90), 0, 3);
}

TEST(GraphFrames, ChildOrderPutsChildrenBelowOrAbove) {
  GraphPictureSpec below = Single(u"red.bmp", kRedId);
  below.children.push_back(Single(u"green.bmp", kGreenId));
  GraphPictureSpec above = below;
  above.childrenOrder = 1;
  const Picture p = Render("order", GraphProject(64, {Graph(100.0f, 90.0f, below), Graph(220.0f, 90.0f, above)}));
  ASSERT_EQ(p.w, kWidth);
  EXPECT_GT(p.Red(100, 90), 240);  // order 0: the picture over its children
  EXPECT_LT(p.Green(100, 90), 10);
  EXPECT_GT(p.Green(220, 90), 240);  // order 1: the children over the picture
  EXPECT_LT(p.Red(220, 90), 10);
}

TEST(GraphFrames, ShadowFallsDownRightAndThePictureStaysInPlace) {
  GraphPictureSpec shadowed = Single(u"white.bmp", kWhiteId);
  shadowed.shadow.on = 1;
  shadowed.shadow.quality = 0;
  shadowed.shadow.opacity = 100;
  const Picture p = Render("shadow", GraphProject(128, {Graph(160.0f, 90.0f, shadowed)}));
  ASSERT_EQ(p.w, kWidth);
  // The quad covers 150..170 x 80..100; its shadow copy 10 units along 315 degrees: about 7 right, 7 down.
  EXPECT_GT(p.Red(151, 81), 240);  // the picture's own corner is where it was
  EXPECT_GT(p.Red(169, 99), 240);
  EXPECT_LT(p.Red(173, 103), 128 - 30);   // shadow beyond the lower right corner
  EXPECT_NEAR(p.Red(147, 77), 128, 4);    // none beyond the upper left one
  EXPECT_NEAR(p.Red(160, 20), 128, 3);    // the picture elsewhere is kept
}

TEST(GraphFrames, GlowsSpreadPastTheQuadAndAScreenGlowBelowANormalOneEndsOnTheBackBuffer) {
  GraphPictureSpec normal = Single(u"red.bmp", kRedId);
  normal.glow = {1, 0, 1, 0xFF0000, 100, 0};  // normal blend, blue
  GraphPictureSpec screen = Single(u"green.bmp", kGreenId);
  screen.glow = {1, 1, 1, 0xFF0000, 100, 0};  // screen blend, blue
  screen.physics = GraphPhysicsKind::kFixedSpots;  // one spot 40 to the right of its parent
  screen.columns = screen.rows = 1;
  screen.figure = {GraphFigureKind::kRect, 40.0f, 0.0f};
  normal.children.push_back(screen);
  const Picture p = Render("glow", GraphProject(64, {Graph(120.0f, 90.0f, normal)}));
  ASSERT_EQ(p.w, kWidth);
  EXPECT_GT(p.Red(120, 90), 240);  // both pictures
  EXPECT_GT(p.Green(160, 90), 240);
  EXPECT_GT(p.Blue(120, 90 - 13), 64 + 20);  // glow above each quad's top edge
  EXPECT_GT(p.Blue(160, 90 - 13), 64 + 20);
  EXPECT_NEAR(p.Red(260, 30), 64, 3);  // and the background around them
  EXPECT_NEAR(p.Blue(260, 30), 64, 3);
}

TEST(GraphFrames, RadialGlowDrawsHalfSizeQuadsOverAHiddenPicture) {
  GraphPictureSpec hidden = Single(u"red.bmp", kRedId);
  hidden.size = 64;
  hidden.transparency = 100;
  hidden.radialGlow.on = 1;
  hidden.radialGlow.size = 50;
  hidden.radialGlow.imageName = u"square.bmp";  // a whole texture: the glow's quads span it from 0 to 1
  hidden.radialGlow.imageId = kSquareId;
  const Picture p = Render("radial", GraphProject(64, {Graph(160.0f, 90.0f, hidden)}));
  ASSERT_EQ(p.w, kWidth);
  EXPECT_GT(p.Green(160, 90), 240);  // the white quad, not the red picture
  EXPECT_GT(p.Green(160 + 14, 90 + 14), 240);
  EXPECT_NEAR(p.Green(160 + 18, 90), 64, 3);  // 32 wide: edges at 144 and 176
  EXPECT_NEAR(p.Red(160 + 25, 90), 64, 3);    // the 64-wide picture itself is not drawn
}

// ---- Sources, lattices and tracks --------------------------------------------------------------------------

namespace {

// The frames of the project at the given whole tenths of a second.
std::vector<Picture> RenderAt(const std::string& name, const ProjectSpec& project, const std::vector<int>& tenths) {
  const auto dir = app_test::TestFolder("graph_" + name);
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  std::string at;
  for (int t : tenths) at += (at.empty() ? "" : ",") + std::to_string(t / 10) + "." + std::to_string(t % 10);
  const auto result = app_test::Run(std::string(SCENE_RENDER_FRAMES_PROGRAM) + " " + Quoted(dir / "show.vod") +
                                    " --out " + Quoted(dir / "out") + " --size 320x180 --fps 10 --at " + at);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::vector<Picture> pictures;
  for (int t : tenths) pictures.push_back(ReadPicture(dir / "out" / ("at-" + std::to_string(t * 100) + ".png")));
  std::filesystem::remove_all(dir);
  return pictures;
}

}  // namespace

TEST(GraphFrames, LatticeAppearsColumnByColumn) {
  // Four columns across a 200-wide rectangle about (160, 90): x 85, 135, 185, 235, one every 0.5 s.
  GraphPictureSpec lattice = Single(u"white.bmp", kWhiteId);
  lattice.physics = GraphPhysicsKind::kLattice;
  lattice.figure.kind = GraphFigureKind::kRect;
  lattice.figure.width = 200;
  lattice.figure.height = 40;
  lattice.size = 10;
  lattice.source.vCount = 1;
  lattice.source.uCount = 4;
  lattice.source.uStep = 50;
  lattice.source.emission = 1;
  lattice.source.window = 0.05f;  // one sweep, begun in the first frame
  lattice.source.pause = 100.0f;
  lattice.source.life = 100;
  const std::vector<Picture> frames =
      RenderAt("lattice", GraphProject(64, {Graph(160.0f, 90.0f, lattice)}), {3, 8, 13, 18});
  const int columns[] = {85, 135, 185, 235};
  for (std::size_t f = 0; f < frames.size(); ++f) {
    ASSERT_EQ(frames[f].w, kWidth);
    for (std::size_t c = 0; c < 4; ++c) {
      if (c <= f)
        EXPECT_GT(frames[f].Red(columns[c], 90), 240) << "frame " << f << " column " << c;
      else
        EXPECT_NEAR(frames[f].Red(columns[c], 90), 64, 3) << "frame " << f << " column " << c;
    }
  }
}

TEST(GraphFrames, PerspectiveTrackDrawsItsFarEndAtASixthOfTheSize) {
  // A 240-unit track from x 40 to x 280 at depth 5: 60 pixels wide at the start, 10 at the far end, where it
  // waits from 2.5 s (start pause 0.5 s, a 2 s pass) to 4.5 s.
  GraphPictureSpec track = Single(u"white.bmp", kWhiteId);
  track.physics = GraphPhysicsKind::kPerspective;
  track.size = 60;
  track.track.points = {-120.0f, 0.0f, 120.0f, 0.0f};
  track.track.pingPong = 0;
  track.track.startPause = 50;
  track.track.endPause = 200;
  const std::vector<Picture> frames = RenderAt("perspective", GraphProject(64, {Graph(160.0f, 90.0f, track)}), {2, 35});
  ASSERT_EQ(frames[0].w, kWidth);
  ASSERT_EQ(frames[1].w, kWidth);
  auto whiteRun = [](const Picture& p, int y) {
    int n = 0;
    for (int x = 0; x < kWidth; ++x) n += p.Red(x, y) > 128 ? 1 : 0;
    return n;
  };
  EXPECT_NEAR(whiteRun(frames[0], 90), 60, 2);
  EXPECT_GT(frames[0].Red(40, 90), 240);
  EXPECT_NEAR(whiteRun(frames[1], 90), 10, 2);
  EXPECT_GT(frames[1].Red(280, 90), 240);
  EXPECT_NEAR(frames[1].Red(280, 98), 64, 3);
}

// ---- Exploding pictures and groups ------------------------------------------------------------------------

namespace {

// The frame at `seconds` of the project.
Picture RenderAt(const std::string& name, const ProjectSpec& project, double seconds) {
  const auto dir = app_test::TestFolder("graph_" + name);
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  const std::string at = std::to_string(seconds);
  const auto result = app_test::Run(std::string(SCENE_RENDER_FRAMES_PROGRAM) + " " + Quoted(dir / "show.vod") +
                                    " --out " + Quoted(dir / "out") + " --size 320x180 --fps 10 --at " + at);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const int ms = static_cast<int>(seconds * 1000.0 + 0.5);
  Picture p = ReadPicture(dir / "out" / ("at-" + std::to_string(ms) + ".png"));
  std::filesystem::remove_all(dir);
  return p;
}

int RedPixelsOutside(const Picture& p, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if ((x < left || x >= right || y < top || y >= bottom) && p.Red(x, y) > 200 && p.Green(x, y) < 60) ++count;
  return count;
}

}  // namespace

TEST(GraphFrames, AnExplodingPictureStandsWholeThenFliesOutInPieces) {
  // A 32-pixel white square made red, whole for 0.45 s, then in pieces for 3 s.
  GraphPictureSpec explode = Single(u"square.bmp", kSquareId);
  explode.physics = GraphPhysicsKind::kExplode;
  explode.colour = 0x0000FF;
  explode.wholeTime = 45;
  explode.burstTime = 300;
  explode.pieces = 200;
  explode.size = 64;
  const ProjectSpec project = GraphProject(64, {Graph(160.0f, 90.0f, explode)});
  const Picture whole = RenderAt("explode_whole", project, 0.3);
  ASSERT_EQ(whole.w, kWidth);
  EXPECT_GT(whole.Red(160, 90), 200);
  EXPECT_GT(whole.Red(135, 70), 200);
  EXPECT_EQ(RedPixelsOutside(whole, 126, 56, 194, 124), 0);
  const Picture burst = RenderAt("explode_burst", project, 0.6);
  ASSERT_EQ(burst.w, kWidth);
  // The whole picture is gone and its pieces have flown out past where it stood.
  EXPECT_NEAR(burst.Red(160, 90), 64, 3);
  EXPECT_GT(RedPixelsOutside(burst, 126, 56, 194, 124), 20);
}

TEST(GraphFrames, AGroupMovesItsMembersTogetherAlongItsCurve) {
  // Members authored at (100, 120) and (200, 120) with the group point at (160, 90); the group point half way
  // along (60, 40) to (160, 40) is (110, 40): both move by (-50, -50).
  GraphGroupSpec group;
  group.x = 160.0f;
  group.y = 90.0f;
  group.x0 = 60.0f;
  group.y0 = 40.0f;
  group.x1 = 160.0f;
  group.y1 = 40.0f;
  group.travel = 50;
  group.members = {Graph(100.0f, 120.0f, Single(u"red.bmp", kRedId)), Graph(200.0f, 120.0f, Single(u"red.bmp", kRedId))};
  ProjectSpec project = GraphProject(64, {});
  ArchiveWriter block;
  WriteGraphGroup(block, group);
  project.slides.front().descriptions.push_back(block.Bytes());
  const Picture p = RenderAt("group", project, 1.0);
  ASSERT_EQ(p.w, kWidth);
  for (int x : {50, 150}) {
    EXPECT_GT(p.Red(x, 70), 240) << x;
    EXPECT_LT(p.Green(x, 70), 10) << x;
  }
  for (int x : {100, 200}) EXPECT_NEAR(p.Red(x, 120), 64, 3) << x;  // not where they were authored
}

// ---- Effects on pictures -----------------------------------------------------------------------------------

TEST(GraphFrames, AColourOverLifeTurnsParticlesBornWhiteBlueAsTheyAge) {
  // An emitter node sends out one still particle at (160, 90) living 3 s; its child picture, a 40-pixel quad,
  // takes the particle's life and is white at birth, blue at the end of it: at 0.2 s nearly white, at 2.2 s
  // (about 73 % of the life) mostly blue.
  GraphPictureSpec emitter = Single(u"white.bmp", kWhiteId);
  emitter.node = GraphNodeKind::kEmitter;
  emitter.physics = GraphPhysicsKind::kSource;
  emitter.figure.kind = GraphFigureKind::kRect;
  emitter.figure.width = emitter.figure.height = 2;
  emitter.source.emission = 1;
  emitter.source.window = 0.05f;
  emitter.source.pause = 100.0f;
  emitter.source.life = 30;
  emitter.source.law.kind = GraphLawKind::kVector;
  emitter.source.law.speed = 0;
  GraphPictureSpec quad = Single(u"white.bmp", kWhiteId);
  quad.size = 40;
  quad.effects.lifeColours = {{0.0f, 0xFFFFFF}, {1.0f, 0xFF0000}};
  emitter.children.push_back(quad);
  const std::vector<Picture> frames = RenderAt("life_colour", GraphProject(64, {Graph(160.0f, 90.0f, emitter)}), {2, 22});
  for (const Picture& p : frames) {
    ASSERT_EQ(p.w, kWidth);
    EXPECT_GT(p.Blue(160, 90), 240);
    EXPECT_NEAR(p.Red(160, 90), p.Green(160, 90), 3);
    EXPECT_NEAR(p.Red(185, 90), 64, 3);  // the background beside the quad
  }
  EXPECT_GT(frames[0].Red(160, 90), 225);
  EXPECT_NEAR(frames[1].Red(160, 90), 255 * (1.0 - 2.2 / 3.0), 20);
}

namespace {

// A slide of a solid grey level, shown for `showTime` seconds, with the given systems.
SlideSpec GreySlide(const char16_t* ground, std::uint8_t grey, float showTime) {
  SlideSpec slide;
  slide.fadeIn = 0.1f;
  slide.showTime = showTime;
  slide.fadeOut = 0.1f;
  slide.imageName = ground;
  slide.imageBytes = app_test::SolidBmp(320, 180, grey, grey, grey);
  return slide;
}

// The darkest and the brightest grey (green channel) of a frame.
std::pair<int, int> GreyRange(const Picture& p) {
  int low = 255, high = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      low = std::min(low, p.Green(x, y));
      high = std::max(high, p.Green(x, y));
    }
  return {low, high};
}

}  // namespace

TEST(GraphFrames, AClassicFountainAfterAPictureSlideBlendsItsImageStraightAsWhenAlone) {
  // White at a quarter opacity, drawn by a picture and then by a fountain on a grey 128 ground. Blended straight,
  // the fountain only brightens the ground; the picture's premultiplied form (a sixteenth of the colour) blended
  // straight would draw rings darker than the ground.
  constexpr std::int64_t kSoftId = 300;
  std::vector<BYTE> rgba(16 * 16 * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255, rgba[i + 3] = 64;
  ClassicSystemSpec fountain;
  fountain.x = 160.0f;
  fountain.y = 120.0f;
  fountain.imageName = u"soft.png";
  fountain.imageId = kSoftId;
  fountain.size = 24;
  fountain.rate = 1000;
  fountain.speed = 15;
  fountain.range = 80;
  fountain.spread = 60;
  SlideSpec fountainSlide = GreySlide(u"ground2.bmp", 128, 20.0f);
  fountainSlide.descriptions.push_back(ClassicSystemBytes(fountain));

  ProjectSpec alone;
  alone.slides.push_back(fountainSlide);
  alone.images.push_back({u"soft.png", kSoftId, fixtures::Png(rgba, 16, 16)});
  ProjectSpec after = alone;
  after.slides.insert(after.slides.begin(), GreySlide(u"ground1.bmp", 128, 1.0f));
  after.slides.front().graphs.push_back(Graph(160.0f, 90.0f, Single(u"soft.png", kSoftId)));

  // The fountain slide 2 s after it starts: alone at 2 s, after the picture slide (1.2 s long) at 3.2 s.
  const Picture first = app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "graph_fountain_alone",
                                                 ProjectBytes(alone), {2.0})[0];
  const Picture second = app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "graph_fountain_after",
                                                  ProjectBytes(after), {3.2})[0];
  for (const Picture* p : {&first, &second}) {
    SCOPED_TRACE(p == &first ? "alone" : "after a picture slide");
    ASSERT_EQ(p->w, 320);
    const auto [low, high] = GreyRange(*p);
    EXPECT_GE(low, 126) << "nothing is drawn darker than the ground";
    EXPECT_GT(high, 150) << "the fountain draws";
  }
}

TEST(GraphFrames, AVelocityFieldDrawsTheSameFramesOnEveryRun) {
  // A source emitting through the velocity field: its noise tables and its time come from the show, not from the
  // system's random device and the wall clock, so two plays draw the same frames.
  GraphPictureSpec source = Single(u"white.bmp", kWhiteId);
  source.physics = GraphPhysicsKind::kSource;
  source.size = 6;
  source.source.emission = 40;
  source.source.life = 20;
  source.source.law.kind = GraphLawKind::kVelocityField;
  const ProjectSpec project = GraphProject(64, {Graph(160.0f, 90.0f, source)});
  const std::vector<double> at{1.0, 2.0};
  const std::vector<Picture> first =
      app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "graph_field_1", ProjectBytes(project), at);
  const std::vector<Picture> second =
      app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "graph_field_2", ProjectBytes(project), at);
  for (std::size_t i = 0; i < at.size(); ++i) {
    SCOPED_TRACE(at[i]);
    ASSERT_EQ(first[i].w, 320);
    EXPECT_GT(GreyRange(first[i]).second, 100) << "the particles draw";
    EXPECT_TRUE(first[i].rgb == second[i].rgb);
  }
}
