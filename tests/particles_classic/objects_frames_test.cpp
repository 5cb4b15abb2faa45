// Single-quad objects drawn by the player: render_frames plays a project written here and the frames are
// checked by pixel. A 320 x 180 black slide shows an object whose image is red on its left half and blue on
// its right half.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tests/support/archive_writer.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"

namespace {

using Picture = fixtures::RgbImage;

constexpr std::int64_t kHalvesId = 100;

// 16 x 16: red left half, blue right half.
std::vector<BYTE> HalvesImage() {
  std::vector<BYTE> rgba(16 * 16 * 4, 255);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      BYTE* p = &rgba[(y * 16 + x) * 4];
      p[0] = x < 8 ? 255 : 0;
      p[1] = 0;
      p[2] = x < 8 ? 0 : 255;
    }
  return rgba;
}

std::vector<Picture> Render(const std::string& name, const ClassicQuadSpec& object, const std::vector<double>& at) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(320, 180, 0, 0, 0);
  slide.mode = 1;
  ArchiveWriter bytes;
  WriteClassicQuadSystem(bytes, object);
  slide.descriptions.push_back(bytes.Bytes());
  project.slides.push_back(std::move(slide));
  project.images.push_back({u"halves.bmp", kHalvesId, fixtures::Bmp(HalvesImage(), 16, 16)});
  return app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, "classic_objects_" + name, ProjectBytes(project), at);
}

ClassicQuadSpec Object() {
  ClassicQuadSpec s;
  s.look.imageName = u"halves.bmp";
  s.look.imageId = kHalvesId;
  s.look.colours = {0xFFFFFF};
  return s;
}

// The colour of the leftmost lit pixel of row y: 'r', 'b' or '-' for none.
char LeftmostColour(const Picture& p, int y) {
  for (int x = 0; x < p.w; ++x) {
    if (p.Red(x, y) > 128 && p.Blue(x, y) < 100) return 'r';
    if (p.Blue(x, y) > 128 && p.Red(x, y) < 100) return 'b';
  }
  return '-';
}

}  // namespace

TEST(ClassicObjectFrames, PathObjectIsMirroredWhileItTravelsLeft) {
  // 300 percent of 16 pixels: a 48 x 48 quad; 8 pixels a frame along 40..200 and back.
  ClassicQuadSpec object = Object();
  object.onPath = true;
  object.look.size = 300;
  object.points = {{40.0f, 90.0f}, {200.0f, 90.0f}};
  object.travel = 80;
  object.orientation = 2;
  const std::vector<Picture> frames = Render("path", object, {0.5, 3.0});
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[0].w, 320);
  ASSERT_EQ(frames[1].w, 320);
  EXPECT_EQ(LeftmostColour(frames[0], 90), 'r');  // going right: as drawn
  EXPECT_EQ(LeftmostColour(frames[1], 90), 'b');  // coming back: mirrored
}

TEST(ClassicObjectFrames, StaticObjectCoversItsRectangleAndTurnsAboutItsMiddle) {
  ClassicQuadSpec object = Object();
  object.left = 100.0f;
  object.top = 50.0f;
  object.right = 220.0f;
  object.bottom = 130.0f;
  const std::vector<Picture> still = Render("still", object, {1.0});
  ASSERT_EQ(still.size(), 1u);
  ASSERT_EQ(still[0].w, 320);
  EXPECT_EQ(LeftmostColour(still[0], 90), 'r');
  EXPECT_GT(still[0].Red(105, 55), 128);
  EXPECT_GT(still[0].Blue(215, 125), 128);
  EXPECT_LT(still[0].Red(95, 90) + still[0].Blue(225, 90), 40);

  // 450 x 0.4 = 180 degrees a second: half a turn after 1 s puts blue on the left.
  object.rotation = 450;
  const std::vector<Picture> turned = Render("turned", object, {1.0});
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_EQ(LeftmostColour(turned[0], 90), 'b');
}
