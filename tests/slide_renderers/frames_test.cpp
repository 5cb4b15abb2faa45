// The slide backgrounds drawn by the player: render_frames plays projects written here at 320 x 180 and the
// frames are read back by pixel. The pictures are 320 x 180, so image and frame pixels coincide.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/background_writer.h"
#include "tools/project_writer.h"

namespace {

constexpr int kW = 320, kH = 180;
constexpr std::int64_t kGlyphsId = 900;
using Picture = fixtures::RgbImage;

std::vector<std::uint8_t> PicturePng(const std::function<void(int, int, std::uint8_t*)>& colour, int w = kW,
                                     int h = kH) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      colour(x, y, p);
      p[3] = 255;
    }
  return fixtures::Png(rgba, w, h);
}

ProjectSpec Project(std::vector<std::uint8_t> picture, std::vector<std::uint8_t> renderer) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"picture.png";
  slide.imageBytes = std::move(picture);
  slide.mode = 1;
  slide.renderer = std::move(renderer);
  project.slides.push_back(std::move(slide));
  // A glyph strip of solid white squares: every glyph fills its cell.
  project.images.push_back({u"glyphs.bmp", kGlyphsId, app_test::SolidBmp(16, 32, 255, 255, 255)});
  return project;
}

std::vector<Picture> Render(const std::string& name, const ProjectSpec& project, const std::vector<double>& at) {
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "backgrounds_" + name, ProjectBytes(project), at);
}

int Count(const Picture& p, int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& test) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, p.h); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, p.w); ++x) n += test(p.Red(x, y), p.Green(x, y), p.Blue(x, y));
  return n;
}

void Grey(int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 60; }

MatrixCodeSpec Glyphs() {
  MatrixCodeSpec desc;
  desc.glyphImage = {u"glyphs.bmp", kGlyphsId};
  desc.speed = 100;
  desc.glyphColor = 0x0000FF;  // red
  desc.highlightColor = 0x0000FF;
  return desc;
}

TEST(BackgroundFrames, MatrixCodeTintsGlyphsOverThePicture) {
  const Picture p = Render("matrix", Project(PicturePng(Grey), MatrixCodeBytes(Glyphs())), {1.0})[0];
  ASSERT_EQ(p.w, kW);
  const int glyphs = Count(p, 0, 0, kW, kH, [](int r, int g, int b) { return r > 200 && g < 40 && b < 40; });
  const int picture = Count(p, 0, 0, kW, kH, [](int r, int g, int b) { return r == 60 && g == 60 && b == 60; });
  EXPECT_GT(glyphs, 16 * 16) << "at least one whole glyph";
  EXPECT_GT(picture, kW * kH / 4) << "the picture shows between the glyphs";
  EXPECT_EQ(Count(p, 0, 0, kW, kH, [](int r, int g, int b) { return g == b && r >= g && g <= 60; }), kW * kH)
      << "nothing but the picture and glyphs tinted red over it";
  // inFront 2 draws no glyphs at all.
  MatrixCodeSpec hidden = Glyphs();
  hidden.inFront = 2;
  const Picture plain = Render("matrix_hidden", Project(PicturePng(Grey), MatrixCodeBytes(hidden)), {1.0})[0];
  EXPECT_EQ(Count(plain, 0, 0, kW, kH, [](int r, int g, int b) { return r == 60 && g == 60 && b == 60; }), kW * kH);
}

TEST(BackgroundFrames, MatrixCodeColourModeOneLightsGlyphsByLuminance) {
  // Left half black, right half white; the picture itself is not shown.
  auto halves = [](int x, int, std::uint8_t* p) { p[0] = p[1] = p[2] = x < kW / 2 ? 0 : 255; };
  MatrixCodeSpec desc = Glyphs();
  desc.colorMode = 1;
  desc.glyphColor = desc.highlightColor = 0xFFFFFF;
  desc.flashes = 0;
  const Picture p = Render("matrix_luminance", Project(PicturePng(halves), MatrixCodeBytes(desc)), {1.0})[0];
  ASSERT_EQ(p.w, kW);
  auto bright = [](int r, int, int) { return r > 200; };
  EXPECT_GT(Count(p, kW / 2 + 16, 0, kW, kH, bright), 16 * 16);
  EXPECT_LT(Count(p, 0, 0, kW / 2 - 16, kH, bright), Count(p, kW / 2 + 16, 0, kW, kH, bright) / 4)
      << "glyphs over the black half stay dark but for the bright heads";
  EXPECT_LT(Count(p, 0, 0, kW, kH, [](int r, int g, int b) { return r == 255 && g == 255 && b == 255; }), kW * kH / 2)
      << "the picture itself is not drawn";
}

TEST(BackgroundFrames, WaterRingsBendThePictureAsRingsSpread) {
  // Vertical stripes 8 pixels wide: the water shows them, bent where the waves pass.
  auto stripes = [](int x, int, std::uint8_t* p) { p[0] = p[1] = p[2] = (x / 8) % 2 ? 220 : 30; };
  WaterRingsSpec desc;
  desc.dropRate = 120;  // two drops a second
  desc.dropStrength = 100;
  const auto frames = Render("rings", Project(PicturePng(stripes), WaterRingsBytes(desc)), {1.0, 1.5});
  ASSERT_EQ(frames[0].w, kW);
  auto lit = [](int r, int, int) { return r > 120; };
  auto dark = [](int r, int, int) { return r < 80; };
  for (const Picture& p : frames) {
    EXPECT_GT(Count(p, 0, 0, kW, kH, lit), kW * kH / 4) << "the picture shows through the water";
    EXPECT_GT(Count(p, 0, 0, kW, kH, dark), kW * kH / 4);
  }
  int changed = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) changed += std::abs(frames[0].Red(x, y) - frames[1].Red(x, y)) > 40;
  EXPECT_GT(changed, 200) << "the rings move between the frames";
  // A 4:3 picture is letterboxed: the water lies where the picture would, between black bars.
  auto grey = [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 200; };
  const Picture boxed = Render("rings_boxed", Project(PicturePng(grey, 240, 180), WaterRingsBytes(desc)), {1.0})[0];
  ASSERT_EQ(boxed.w, kW);
  auto black = [](int r, int g, int b) { return r < 8 && g < 8 && b < 8; };
  EXPECT_EQ(Count(boxed, 0, 0, 36, kH, black), 36 * kH) << "left bar";
  EXPECT_EQ(Count(boxed, kW - 36, 0, kW, kH, black), 36 * kH) << "right bar";
  EXPECT_GT(Count(boxed, 44, 0, kW - 44, kH, [](int r, int, int) { return r > 120; }), (kW - 88) * kH * 9 / 10)
      << "the water shows the picture between them";
}

// Pixels whose colour differs by more than a filtering step in any channel.
int Differing(const Picture& a, const Picture& b) {
  int n = 0;
  for (int y = 0; y < std::min(a.h, b.h); ++y)
    for (int x = 0; x < std::min(a.w, b.w); ++x)
      n += std::abs(a.Red(x, y) - b.Red(x, y)) > 40 || std::abs(a.Green(x, y) - b.Green(x, y)) > 40 ||
           std::abs(a.Blue(x, y) - b.Blue(x, y)) > 40;
  return n;
}

TEST(BackgroundFrames, StillWaterLiesOnThePlainPictureWhileTheCameraPansAndZooms) {
  // Ramps across and down under a checker of 20-pixel squares: a shift or scale of a pixel or two shows.
  auto pattern = [](int x, int y, std::uint8_t* p) {
    const bool light = ((x / 20) + (y / 20)) % 2 != 0;
    p[0] = static_cast<std::uint8_t>(x * 255 / kW);
    p[1] = static_cast<std::uint8_t>(y * 255 / kH);
    p[2] = light ? 230 : 20;
  };
  // Water that neither bends nor lights the picture (no depth, no glints, no drops but the one of each
  // start, which only lifts the surface): it must show the picture exactly as the plain background does.
  WaterRingsSpec still;
  still.depth = 0;
  still.specularLevel = 0;
  still.dropRate = 0;
  CameraSpec drift;  // random pans at a zoom of 1.6, four times the normal speed
  drift.mode = 1;
  drift.zoom = 160;
  drift.speed = 200;
  struct Case {
    const char* name;
    int w, h;  // the picture: 320 x 180 fills the frame, 240 x 180 has bars at the sides, 320 x 120 above and below
    bool path;  // a path that zooms from 1 to 2.5 on its way, else the random drift
  };
  const Case cases[] = {{"drift", kW, kH, false}, {"drift_sides", 240, kH, false}, {"path_above", kW, 120, true}};
  const std::vector<double> at = {1.0, 1.5, 2.0, 2.5, 3.0};
  for (const Case& c : cases) {
    CameraSpec camera = drift;
    if (c.path) {
      camera.mode = 2;
      camera.speed = 50;
      camera.pathViewWidth = c.w * 4 / 5;
      camera.pathViewHeight = c.h * 4 / 5;
      camera.points = {{c.w * 0.25f, c.h * 0.3f, 0.0f, 1.5f, 100}, {c.w * 0.7f, c.h * 0.6f, 0.0f, 1.5f, 250}};
    }
    std::vector<std::vector<Picture>> frames;
    for (bool water : {false, true}) {
      std::vector<std::uint8_t> renderer = water ? WaterRingsBytes(still) : std::vector<std::uint8_t>{};
      ProjectSpec project = Project(PicturePng(pattern, c.w, c.h), std::move(renderer));
      project.slides[0].camera = camera;
      frames.push_back(Render(std::string("still_water_") + c.name + (water ? "" : "_plain"), project, at));
    }
    const std::vector<Picture>& plain = frames[0];
    const std::vector<Picture>& water = frames[1];
    int moved = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
      ASSERT_EQ(plain[i].w, kW) << c.name;
      ASSERT_EQ(water[i].w, kW) << c.name;
      EXPECT_LT(Differing(plain[i], water[i]), kW * kH / 200) << c.name << " at " << at[i];
      moved += Differing(plain[0], plain[i]) > kW * kH / 10;
    }
    EXPECT_GE(moved, 3) << c.name << ": the camera moves the picture";
  }
}

// A black picture with a white band down the middle, in a still ball on a black backdrop.
ProjectSpec BallProject(std::int32_t rotationMode, std::uint32_t speed = 33) {
  auto band = [](int x, int, std::uint8_t* p) { p[0] = p[1] = p[2] = x >= 150 && x < 170 ? 255 : 0; };
  GlassBallSpec desc;
  desc.rotationMode = rotationMode;
  desc.rotationSpeed = speed;
  // Neither a backdrop image nor overlays (the player's own resources hold them): the ball fits the view and
  // nothing but the picture shows in it, as the checks below measure it.
  desc.backdrop.id = 4401;
  desc.overlay1On = desc.overlay2On = 0;
  return Project(PicturePng(band), GlassBallBytes(desc));
}

int WhiteRun(const Picture& p, int y, int* first) {
  int n = 0;
  *first = -1;
  for (int x = 0; x < p.w; ++x)
    if (p.Red(x, y) > 200) {
      if (*first < 0) *first = x;
      ++n;
    }
  return n;
}

TEST(BackgroundFrames, GlassBallIsRoundAndMagnifiesItsCentre) {
  const Picture p = Render("ball", BallProject(0), {1.0})[0];
  ASSERT_EQ(p.w, kW);
  int first = 0;
  const int run = WhiteRun(p, kH / 2, &first);
  EXPECT_GT(run, 24) << "the band is magnified at the centre";
  EXPECT_LT(first, kW / 2);
  EXPECT_GT(first + run, kW / 2);
  auto black = [](int r, int g, int b) { return r < 8 && g < 8 && b < 8; };
  // Beyond the ball's square, and in its corners outside the disc, only the backdrop shows.
  EXPECT_EQ(Count(p, 0, 0, 40, kH, black), 40 * kH);
  EXPECT_EQ(Count(p, 72, 0, 82, 10, black), 100) << "the disc mask covers the square's corner";
  EXPECT_EQ(Count(p, 72, kH - 10, 82, kH, black), 100);
}

TEST(BackgroundFrames, GlassBallPictureScrollsBetweenFrames) {
  // About a thirtieth of the picture a second.
  const auto frames = Render("ball_scroll", BallProject(1), {1.0, 2.0});
  ASSERT_EQ(frames[0].w, kW);
  int first0 = 0, first1 = 0;
  EXPECT_GT(WhiteRun(frames[0], kH / 2, &first0), 0);
  EXPECT_GT(WhiteRun(frames[1], kH / 2, &first1), 0);
  EXPECT_GT(first0, first1 + 4) << "the picture in the ball turns sideways";
}

TEST(BackgroundFrames, LakeMirrorsTheStripAboveItTintedTowardsTheBottom) {
  // Green above y 45, red from 45 to the water line at 112.5 (h 0.375), blue below it.
  auto bands = [](int, int y, std::uint8_t* p) {
    p[0] = y >= 45 && y < 112 ? 230 : 0;
    p[1] = y < 45 ? 230 : 0;
    p[2] = y >= 113 ? 230 : 0;
  };
  LakeSpec desc;
  desc.lakeColor = 0x000000;  // a black tint: it darkens the band towards the bottom
  const Picture p = Render("lake", Project(PicturePng(bands), LakeBytes(desc)), {1.0})[0];
  ASSERT_EQ(p.w, kW);
  auto reddish = [](int r, int g, int b) { return r > 120 && g < 60 && b < 60; };
  EXPECT_EQ(Count(p, 0, 122, kW, 172, reddish), kW * 50) << "the band shows the red strip, not the blue picture";
  EXPECT_EQ(Count(p, 0, 50, kW, 100, reddish), kW * 50) << "the strip above stays as it was";
  EXPECT_GT(p.Red(kW / 2, 125), p.Red(kW / 2, 178) + 10) << "the tint grows towards the bottom";
}

TEST(BackgroundFrames, FlameBandLiesWhereTheOffsetPutsIt) {
  // No shimmer: the picture stays exactly grey outside the band, and the added fire lights it inside.
  auto hot = [](int r, int g, int) { return r > 90 || g > 90; };
  struct Case {
    std::uint32_t offset;
    int top;  // the band's upper edge, image rows
  };
  for (const Case& c : {Case{0, kH * 35 / 100}, Case{40, kH * 55 / 100}}) {
    FlameSpec desc;
    desc.distortOn = 0;
    desc.fireOffset = c.offset;
    desc.brightness = 50;
    const Picture p = Render("flame_" + std::to_string(c.offset), Project(PicturePng(Grey), FlameBytes(desc)), {1.0})[0];
    ASSERT_EQ(p.w, kW);
    EXPECT_EQ(Count(p, 0, 0, kW, c.top - 1, hot), 0) << "nothing above the band, offset " << c.offset;
    EXPECT_GT(Count(p, 0, c.top, kW, kH, hot), kW * (kH - c.top) / 20) << "flames in the band, offset " << c.offset;
  }
}

TEST(BackgroundFrames, FlameShimmerShiftsTheSlideOnlyForAStoredOne) {
  // Vertical stripes, the fire off: a stored 1 draws the captured slide through the bump map (stripes
  // bent), any other value draws the picture as it is (no pre-pass was begun, none is ended).
  auto stripes = [](int x, int, std::uint8_t* p) { p[0] = p[1] = p[2] = (x / 8) % 2 ? 220 : 30; };
  auto differing = [](const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += std::abs(a.Red(x, y) - b.Red(x, y)) > 40;
    return n;
  };
  FlameSpec desc;
  desc.fireOn = 0;
  desc.strength = 1000;  // a shift of up to a tenth of the picture
  std::vector<Picture> frames;
  for (const std::int32_t distort : {0, 2, 1}) {
    desc.distortOn = distort;
    frames.push_back(Render("flame_distort" + std::to_string(distort), Project(PicturePng(stripes), FlameBytes(desc)), {1.0})[0]);
    ASSERT_EQ(frames.back().w, kW);
  }
  EXPECT_EQ(differing(frames[0], frames[1]), 0) << "a stored 2 draws as 0";
  const Picture& p = frames[2];
  EXPECT_GT(differing(frames[0], p), kW * kH / 10) << "the stripes are bent";
  EXPECT_GT(Count(p, 0, 0, kW, kH, [](int r, int, int) { return r > 150; }), kW * kH / 4) << "the slide still shows";
}

TEST(BackgroundFrames, UnderwaterBendsTheWholeSlide) {
  // Vertical stripes: under water a stripe edge moves from row to row and from frame to frame (the wave's
  // cycle at speed 25 is half a second, so the frames are not a whole cycle apart).
  auto stripes = [](int x, int, std::uint8_t* p) { p[0] = p[1] = p[2] = (x / 16) % 2 ? 220 : 30; };
  UnderwaterSpec desc;
  desc.amplitude = 200;
  const auto frames = Render("underwater", Project(PicturePng(stripes), UnderwaterBytes(desc)), {1.0, 1.3});
  ASSERT_EQ(frames[0].w, kW);
  for (const Picture& p : frames) {
    int bentRows = 0;
    for (int y = 1; y < kH; ++y) {
      int differs = 0;
      for (int x = 0; x < kW; ++x) differs += std::abs(p.Red(x, y) - p.Red(x, 0)) > 60;
      bentRows += differs > 4;
    }
    EXPECT_GT(bentRows, kH / 4) << "rows shifted against each other";
    EXPECT_GT(Count(p, 0, 0, kW, kH, [](int r, int, int) { return r > 150; }), kW * kH / 4) << "the slide shows";
  }
  int changed = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) changed += std::abs(frames[0].Red(x, y) - frames[1].Red(x, y)) > 60;
  EXPECT_GT(changed, 200) << "the waves travel";
}

}  // namespace
