// The embedded project's image-effect slides played by render_frames, one slide a test: at moments through the
// slide's shown time its frame must differ clearly from its picture alone (the same slide without its effects),
// so that a showcase whose effects cover one another or show nothing is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/image_fixtures.h"
#include "tests/support/project_description.h"
#include "tests/support/rendered_frames.h"
#include "tools/project_writer.h"

namespace {

using Picture = fixtures::RgbImage;

// The indices of the embedded project's slides that hold image effects, each with its number of effects.
std::vector<std::pair<std::size_t, std::size_t>> EffectSlides() {
  std::ifstream in(SCENE_PROJECT_FILE, std::ios::binary);
  std::istringstream lines(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  std::vector<std::pair<std::size_t, std::size_t>> found;
  std::string line;
  std::size_t slides = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("slide ", 0) == 0) {
      ++slides;
      continue;
    }
    const std::size_t word = line.find_first_not_of(' ');
    if (slides == 0 || word == 0 || word == std::string::npos || line.compare(word, 7, "effect ") != 0) continue;
    if (found.empty() || found.back().first != slides - 1) found.emplace_back(slides - 1, 0);
    ++found.back().second;
  }
  return found;
}

// The share of the pixels, in percent, whose colour differs between the frames by more than 16 in a channel.
double DifferingPercent(const Picture& a, const Picture& b) {
  int n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      const int d = std::max({std::abs(a.Red(x, y) - b.Red(x, y)), std::abs(a.Green(x, y) - b.Green(x, y)),
                              std::abs(a.Blue(x, y) - b.Blue(x, y))});
      n += d > 16 ? 1 : 0;
    }
  return a.w * a.h > 0 ? 100.0 * n / (a.w * a.h) : 0.0;
}

class EmbeddedEffectSlide : public testing::TestWithParam<std::pair<std::size_t, std::size_t>> {};

}  // namespace

TEST_P(EmbeddedEffectSlide, DiffersClearlyFromItsPictureAloneThroughoutItsShownTime) {
  const auto [index, effects] = GetParam();
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(test_support::ParseProjectDescriptionFile(SCENE_PROJECT_FILE, &project, &error)) << error;
  ASSERT_LT(index, project.slides.size());
  const SlideSpec& slide = project.slides[index];
  // The effects are all the slide draws, and its picture stands still: without them one frame is the picture.
  ASSERT_EQ(slide.descriptions.size(), effects);
  ASSERT_EQ(slide.camera.mode, 0);
  ProjectSpec alone = project;
  alone.tracks.clear();
  alone.slides = {slide};
  ProjectSpec picture = alone;
  picture.slides[0].descriptions.clear();
  // Five frames a second (no frame step beyond the clocks' longest); a moment every 0.4 s from half a second
  // after the fade-in to half a second before the fade-out.
  const std::string fps = "--fps 5";
  std::vector<double> moments;
  for (long k = std::lround(std::ceil((slide.fadeIn + 0.5) * 5.0));
       k <= std::lround(std::floor((slide.fadeIn + slide.showTime - 0.5) * 5.0)); k += 2)
    moments.push_back(static_cast<double>(k) / 5.0);
  ASSERT_FALSE(moments.empty());
  const std::string folder = "embedded_effects_" + std::to_string(index);
  const Picture plain = app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, folder + "_picture",
                                                 ProjectBytes(picture), {moments.front()}, fps)[0];
  ASSERT_GT(plain.w, 0);
  const std::vector<Picture> shown =
      app_test::RenderedFrames(SCENE_RENDER_FRAMES_PROGRAM, folder, ProjectBytes(alone), moments, fps);
  for (std::size_t i = 0; i < moments.size(); ++i) {
    ASSERT_EQ(shown[i].w, plain.w) << moments[i];
    ASSERT_EQ(shown[i].h, plain.h) << moments[i];
    EXPECT_GT(DifferingPercent(shown[i], plain), 4.0) << "at " << moments[i] << " s of the slide";
  }
}

INSTANTIATE_TEST_SUITE_P(Project, EmbeddedEffectSlide, testing::ValuesIn(EffectSlides()),
                         [](const testing::TestParamInfo<std::pair<std::size_t, std::size_t>>& info) {
                           return "Slide" + std::to_string(info.param.first);
                         });
