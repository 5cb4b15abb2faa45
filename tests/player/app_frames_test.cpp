// The programs: render_frames plays projects written here and its frames are checked by pixel; projects that
// cannot be opened end both programs with their message and exit code 1.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <string>

#include "tests/player/app_fixture.h"
#include "tests/support/archive_writer.h"


namespace {

using app_test::Quoted;


struct Pixel {
  int r, g, b;
};

// The centre pixel of a written frame; {-1, -1, -1} when the file cannot be read.
Pixel CentrePixel(const std::filesystem::path& png) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
  if (!data) return {-1, -1, -1};
  const unsigned char* p = data + (static_cast<std::size_t>(h / 2) * w + w / 2) * 3;
  Pixel out{p[0], p[1], p[2]};
  stbi_image_free(data);
  return out;
}

std::string RenderFrames(const std::string& arguments) {
  return std::string(SCENE_RENDER_FRAMES_PROGRAM) + " " + arguments;
}

TEST(AppFrames, TwoSlideShowFadesOutInAndWrapsAtTheRightTimes) {
  // Red, then blue: fade-in 1 s, shown 2 s, fade-out 1 s each. The first slide starts faded in, so it fades out
  // from 2 s and the blue slide starts on the first frame after 3 s (3.1 at 10 frames a second).
  ProjectSpec project;
  project.slides.push_back(app_test::SolidSlide(u"red.bmp", 255, 0, 0, 1, 2, 1));
  project.slides.push_back(app_test::SolidSlide(u"blue.bmp", 0, 0, 255, 1, 2, 1));
  const auto dir = app_test::TestFolder("frames");
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  const auto result = app_test::Run(RenderFrames(Quoted(dir / "show.vod") + " --out " + Quoted(dir / "out") +
                                       " --size 64x36 --fps 10 --at 0,1.5,2.5,3.6,5,6.6,9"));
  ASSERT_EQ(result.exitCode, 0) << result.output;
  struct Case {
    const char* file;
    Pixel expected;
  };
  const Case cases[] = {
      {"at-0.png", {255, 0, 0}},     // fully visible from the first frame
      {"at-1500.png", {255, 0, 0}},  // shown
      {"at-2500.png", {128, 0, 0}},  // half way through its fade-out
      {"at-3600.png", {0, 0, 128}},  // blue, half way through its fade-in
      {"at-5000.png", {0, 0, 255}},
      {"at-6600.png", {0, 0, 128}},  // blue fading out
      {"at-9000.png", {255, 0, 0}},  // the show wrapped to the first slide
  };
  for (const Case& c : cases) {
    const Pixel p = CentrePixel(dir / "out" / c.file);
    EXPECT_NEAR(p.r, c.expected.r, 4) << c.file;
    EXPECT_NEAR(p.g, c.expected.g, 4) << c.file;
    EXPECT_NEAR(p.b, c.expected.b, 4) << c.file;
  }
  std::filesystem::remove_all(dir);
}

TEST(AppFrames, SingleAndHeldSlidesNeverFadeAndTheEmbeddedProjectDraws) {
  ProjectSpec project;
  project.slides.push_back(app_test::SolidSlide(u"green.bmp", 0, 255, 0, 1, 1, 1));
  const auto dir = app_test::TestFolder("single");
  app_test::WriteBytes(dir / "one.vod", ProjectBytes(project));
  auto result = app_test::Run(RenderFrames(Quoted(dir / "one.vod") + " --out " + Quoted(dir / "one") +
                                 " --size 64x36 --at 0,2.5,7"));
  ASSERT_EQ(result.exitCode, 0) << result.output;
  for (const char* file : {"at-0.png", "at-2500.png", "at-7000.png"}) {
    const Pixel p = CentrePixel(dir / "one" / file);
    EXPECT_NEAR(p.g, 255, 2) << file;
    EXPECT_NEAR(p.r + p.b, 0, 4) << file;
  }
  // A held first slide of two stays, fully visible, long after its times have passed.
  ProjectSpec held;
  held.slides.push_back(app_test::SolidSlide(u"green.bmp", 0, 255, 0, 1, 1, 1));
  held.slides[0].mode = 1;
  held.slides.push_back(app_test::SolidSlide(u"blue.bmp", 0, 0, 255, 1, 1, 1));
  app_test::WriteBytes(dir / "held.vod", ProjectBytes(held));
  result = app_test::Run(RenderFrames(Quoted(dir / "held.vod") + " --out " + Quoted(dir / "held") +
                                      " --size 64x36 --fps 5 --at 2.6,20"));
  ASSERT_EQ(result.exitCode, 0) << result.output;
  for (const char* file : {"at-2600.png", "at-20000.png"}) {
    const Pixel p = CentrePixel(dir / "held" / file);
    EXPECT_NEAR(p.g, 255, 2) << file;
    EXPECT_NEAR(p.b, 0, 2) << file;
  }
  result = app_test::Run(RenderFrames("--out " + Quoted(dir / "embedded") + " --at 1"));
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const Pixel p = CentrePixel(dir / "embedded" / "at-1000.png");
  EXPECT_GT(p.r + p.g + p.b, 30) << "the embedded project shows its first background";
  std::filesystem::remove_all(dir);
}

TEST(AppFrames, FramesHaveExactlyTheSizeAskedEvenBeyondTheScreen) {
  // The offscreen screen is 1024 x 768: both sizes are larger and must not be cut to it.
  ProjectSpec project;
  project.slides.push_back(app_test::SolidSlide(u"green.bmp", 0, 255, 0, 1, 1, 1));
  const auto dir = app_test::TestFolder("sizes");
  app_test::WriteBytes(dir / "one.vod", ProjectBytes(project));
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    const auto out = dir / size;
    const auto result = app_test::Run(RenderFrames(Quoted(dir / "one.vod") + " --out " + Quoted(out) + " --size " +
                                                   size + " --at 0"));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    int w = 0, h = 0, n = 0;
    ASSERT_EQ(stbi_info((out / "at-0.png").string().c_str(), &w, &h, &n), 1);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    const Pixel p = CentrePixel(out / "at-0.png");
    EXPECT_NEAR(p.g, 255, 2);
    EXPECT_NEAR(p.r + p.b, 0, 4);
    std::filesystem::remove_all(out);
  }
  std::filesystem::remove_all(dir);
}

TEST(AppFrames, PathCameraSwingsBetweenItsPoints) {
  // Red left half, blue right half; a view of a quarter of the image travels from the left to the right point
  // in 2 s of camera time and back. The camera's first step is capped at 0.2 s, which its segment also starts
  // with, so show time and camera time agree along the way.
  SlideSpec slide = app_test::SolidSlide(u"halves.bmp", 255, 0, 0, 1, 60, 1);
  slide.imageBytes = app_test::SolidBmp(64, 36, 255, 0, 0, 0x0000FF);
  slide.camera.mode = 2;
  slide.camera.pathViewWidth = 16;
  slide.camera.pathViewHeight = 9;
  slide.camera.points = {{8, 18, 0, 2.0f, 100}, {56, 18, 0, 2.0f, 100}};
  ProjectSpec project;
  project.slides.push_back(slide);
  const auto dir = app_test::TestFolder("camera");
  app_test::WriteBytes(dir / "path.vod", ProjectBytes(project));
  const auto result = app_test::Run(RenderFrames(Quoted(dir / "path.vod") + " --out " + Quoted(dir / "out") +
                                                 " --size 64x36 --at 0,2,4"));
  ASSERT_EQ(result.exitCode, 0) << result.output;
  struct Case {
    const char* file;
    Pixel expected;
  };
  for (const Case& c : {Case{"at-0.png", {255, 0, 0}}, Case{"at-2000.png", {0, 0, 255}},
                        Case{"at-4000.png", {255, 0, 0}}}) {
    const Pixel p = CentrePixel(dir / "out" / c.file);
    EXPECT_NEAR(p.r, c.expected.r, 4) << c.file;
    EXPECT_NEAR(p.b, c.expected.b, 4) << c.file;
  }
  std::filesystem::remove_all(dir);
}

TEST(AppFrames, ProjectsThatCannotBeOpenedEndWithTheirReason) {
  const auto dir = app_test::TestFolder("refused");
  ArchiveWriter wrongCase;
  wrongCase.WString(u"qtr v 5.0.0").I32(1);
  app_test::WriteBytes(dir / "lower.vod", wrongCase.Bytes());
  app_test::WriteBytes(dir / "show.Vlr", ProjectBytes(ProjectSpec{}));
  struct Case {
    std::filesystem::path project;
    const char* reason;
  };
  const Case cases[] = {
      {dir / "missing.vod", "Cannot open file"},
      {dir / "lower.vod", "Outdated file format"},
      {dir / "show.Vlr", "Format is not supported"},
  };
  for (const Case& c : cases) {
    const auto result = app_test::Run(RenderFrames(Quoted(c.project) + " --out " + Quoted(dir / "out")));
    EXPECT_EQ(result.exitCode, 1) << c.project;
    EXPECT_NE(result.output.find(c.reason), std::string::npos) << result.output;
  }
  // The player itself shows its one message (on standard error without a display) and exits with 1.
  const auto result = app_test::Run(std::string(SCENE_PLAYER_PROGRAM) + " " + Quoted(dir / "lower.vod"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("Velloran Manager: Cannot open file: Wrong file format."), std::string::npos)
      << result.output;
  std::filesystem::remove_all(dir);
}

TEST(AppFrames, TruncatedProjectsPlayWhatWasReadWithoutCrashing) {
  ProjectSpec project;
  project.slides.push_back(app_test::SolidSlide(u"red.bmp", 255, 0, 0, 1, 2, 1));
  project.slides.push_back(app_test::SolidSlide(u"blue.bmp", 0, 0, 255, 1, 2, 1));
  const std::vector<std::uint8_t> whole = ProjectBytes(project);
  const auto dir = app_test::TestFolder("truncated");
  for (std::size_t keep : {std::size_t{30}, whole.size() / 3, whole.size() - 7}) {
    const auto file = dir / ("cut-" + std::to_string(keep) + ".vod");
    app_test::WriteBytes(file, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(keep)));
    const auto result = app_test::Run(RenderFrames(Quoted(file) + " --out " + Quoted(dir / "out") + " --size 32x18 --at 0,5"));
    EXPECT_EQ(result.exitCode, 0) << keep << " bytes: " << result.output;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

