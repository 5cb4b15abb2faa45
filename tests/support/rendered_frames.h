// Plays project bytes through render_frames offscreen at 320 x 180, ten frames a second, and reads back the
// frames at the chosen seconds (an empty picture for a frame that was not written). `options` are further
// render_frames options (such as --clock H:M:S).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/player/app_fixture.h"
#include "tests/support/image_fixtures.h"

namespace app_test {

inline std::vector<fixtures::RgbImage> RenderedFrames(const std::string& program, const std::string& folder,
                                                      const std::vector<std::uint8_t>& project,
                                                      const std::vector<double>& seconds,
                                                      const std::string& options = "") {
  const auto dir = TestFolder(folder);
  WriteBytes(dir / "show.vod", project);
  std::string at;
  std::vector<int> ms;
  for (double t : seconds) {
    ms.push_back(static_cast<int>(t * 1000.0 + 0.5));
    at += (at.empty() ? "" : ",") + std::to_string(ms.back() / 1000) + "." +
          std::to_string(1000 + ms.back() % 1000).substr(1);
  }
  const RunResult result =
      Run(program + " " + Quoted(dir / "show.vod") + " --out " + Quoted(dir / "out") + " --size 320x180 --fps 10 --at " + at +
          (options.empty() ? "" : " " + options));
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::vector<fixtures::RgbImage> frames;
  for (int m : ms) frames.push_back(fixtures::ReadRgbImage(dir / "out" / ("at-" + std::to_string(m) + ".png")));
  if (std::getenv("KEEP_TEST_FRAMES") == nullptr) std::filesystem::remove_all(dir);
  return frames;
}

}  // namespace app_test
