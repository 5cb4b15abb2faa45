// Growing and sliding lines drawn by the player: render_frames plays projects written here and the frames are
// checked by pixel. The pictures are 320 x 180 image pixels drawn at that size, so image and frame pixels
// coincide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"

namespace {


constexpr std::int64_t kStripeId = 100;
using Picture = fixtures::RgbImage;

// A held slide of a solid grey level with the lines; their ribbons use a white image.
ProjectSpec LinesProject(std::uint8_t grey, const std::vector<ClassicLineSpec>& lines) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(320, 180, grey, grey, grey);
  slide.mode = 1;
  for (const ClassicLineSpec& line : lines) slide.descriptions.push_back(ClassicLineBytes(line));
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"stripe.bmp", kStripeId, app_test::SolidBmp(8, 8, 255, 255, 255)});
  return project;
}

// A horizontal line 12 pixels wide at y 90 from x 40 to x 280 (length 240).
ClassicLineSpec Line(ClassicLineKind kind, std::uint32_t colour) {
  ClassicLineSpec line;
  line.kind = kind;
  line.points = {{40.0f, 90.0f}, {280.0f, 90.0f}};
  line.width = 12;
  line.ribbon.imageName = u"stripe.bmp";
  line.ribbon.imageId = kStripeId;
  line.ribbon.colours = {colour};
  return line;
}

// The frames of the project at the given times (seconds).
std::vector<Picture> Render(const std::string& name, const ProjectSpec& project, const std::vector<float>& times) {
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "lines_" + name, ProjectBytes(project),
                                  std::vector<double>(times.begin(), times.end()));
}

// How far the bright ribbon reaches along y 90: the first and last x brighter than `level`.
std::pair<int, int> BrightRun(const Picture& p, int level) {
  int first = -1, last = -1;
  for (int x = 0; x < p.w; ++x)
    if (p.Red(x, 90) > level) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

}  // namespace

TEST(LineFrames, AGrowingLineStretchesAlongItsPathAsItFadesIn) {
  // A 2 s fade-in: about half the path at 1 s, all of it once shown.
  ClassicLineSpec growing = Line(ClassicLineKind::kGrowing, 0xFFFFFF);
  growing.fade = 2.0f;
  growing.shown = 20.0f;
  const std::vector<Picture> frames = Render("growing", LinesProject(0, {growing}), {1.0f, 3.0f});
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[0].w, 320);
  const auto [start, half] = BrightRun(frames[0], 128);
  EXPECT_NEAR(start, 40, 2);
  // The front at 240 x presence, the presence about half way (the clocks run a frame or two ahead of the
  // slide's time): well short of the end.
  EXPECT_GT(half, 40 + 90);
  EXPECT_LT(half, 40 + 170);
  const auto [from, to] = BrightRun(frames[1], 128);
  EXPECT_NEAR(from, 40, 2);
  EXPECT_NEAR(to, 280, 2);
  // The ribbon is 12 pixels wide about y 90.
  EXPECT_GT(frames[1].Red(160, 85), 128);
  EXPECT_LT(frames[1].Red(160, 100), 20);
}

TEST(LineFrames, TheMultiplyModeDarkensTheSceneUnderTheRibbon) {
  // A red ribbon multiplied over a grey 200 scene keeps the red channel and takes out green and blue;
  // drawn normally it would be bright red. Beside it the scene is untouched.
  ClassicLineSpec multiplied = Line(ClassicLineKind::kGrowing, 0x0000FF);
  multiplied.ribbon.blend = 1;
  const std::vector<Picture> frames = Render("multiply", LinesProject(200, {multiplied}), {1.0f});
  ASSERT_EQ(frames.size(), 1u);
  const Picture& p = frames[0];
  ASSERT_EQ(p.w, 320);
  EXPECT_NEAR(p.Red(160, 90), 200, 8);
  EXPECT_LT(p.Green(160, 90), 20);
  EXPECT_LT(p.Blue(160, 90), 20);
  for (const auto& [x, y] : {std::pair{160, 60}, {20, 90}, {300, 90}}) {
    EXPECT_NEAR(p.Red(x, y), 200, 4) << x << "," << y;
    EXPECT_NEAR(p.Green(x, y), 200, 4) << x << "," << y;
  }
}
