// The player's memory, read from outside while render_frames plays written projects: a large image is held once
// and decoded without a second copy, and a show of many slides needs no more than one of few.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/sanitizers.h"
#include "tests/player/app_fixture.h"

extern char** environ;

namespace {

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
  PutBig32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBig32(out, static_cast<std::uint32_t>(crc));
}

// An RGB PNG of one colour, all channels zero, deflated a row at a time so the test never holds the pixels.
std::vector<std::uint8_t> ZeroPng(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBig32(header, width);
  PutBig32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(out, "IHDR", header);
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  const std::vector<std::uint8_t> row(1 + static_cast<std::size_t>(width) * 3, 0);  // filter byte 0, then pixels
  std::vector<std::uint8_t> data, buffer(1 << 16);
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = last ? nullptr : const_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      data.insert(data.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  PutChunk(out, "IDAT", data);
  PutChunk(out, "IEND", {});
  return out;
}

// The memory a process holds of its own in MB: its resident anonymous pages (the code of the libraries it
// maps, shared with every other process, is left out). 0 once it is gone.
double ResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0) return std::strtod(line.c_str() + 8, nullptr) / 1024.0;
  return 0.0;
}

// What a render_frames run holds once the show plays: the largest resident size seen from the moment its
// first frame is written (the project is loaded and drawn) until it ends, sampled every few milliseconds.
// Its peak is the largest resident size the system saw, whole (libraries included).
struct ShowRun {
  int exitCode = -1;
  double heldMb = 0.0;
  double peakMb = 0.0;
  int samples = 0;
};

// A whole show of frames at one a second keeps the program playing long enough to be sampled.
ShowRun RunShow(const std::filesystem::path& project, const std::filesystem::path& out, const char* size = "64x36",
                const char* at = "0,300") {
  const std::string program = SCENE_RENDER_FRAMES_PROGRAM;
  const std::string path = project.string(), folder = out.string();
  std::vector<std::string> arguments = {program, path, "--out", folder, "--size", size, "--fps", "1", "--at", at};
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Freed blocks held back by the address sanitizer are not the player's: the child returns them at once.
  std::string asan = "ASAN_OPTIONS=quarantine_size_mb=0";
  if (const char* options = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + options;
  std::vector<char*> env = {asan.data()};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(*e);
  env.push_back(nullptr);
  ShowRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return run;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::filesystem::exists(out / "at-0.png")) {
      run.heldMb = std::max(run.heldMb, ResidentMb(pid));
      ++run.samples;
    }
    ::usleep(5000);
  }
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ShowRun PlayOneSlide(const std::filesystem::path& dir, const char* name, std::vector<std::uint8_t> image) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"background.png";
  slide.imageBytes = std::move(image);
  project.slides.push_back(slide);
  const std::vector<std::uint8_t> bytes = ProjectBytes(project);
  app_test::WriteBytes(dir / name, bytes);
  return RunShow(dir / name, dir / (std::string(name) + ".frames"));
}

TEST(AppMemory, AnEightThousandPixelBackgroundIsHeldOnce) {
  const auto dir = app_test::TestFolder("memory");
  std::vector<std::uint8_t> big = ZeroPng(8192, 8192);
  EXPECT_LT(big.size(), 256u * 1024u);  // a project of about 200 KB
  const ShowRun small = PlayOneSlide(dir, "small.vod", ZeroPng(64, 64));
  const ShowRun large = PlayOneSlide(dir, "large.vod", std::move(big));
  ASSERT_EQ(small.exitCode, 0);
  ASSERT_EQ(large.exitCode, 0);
  ASSERT_GT(small.samples, 0);
  ASSERT_GT(large.samples, 0);
  // The texture is 8192 x 8192 at four bytes a pixel, 256 MB; a second copy beside it would add as much again.
  const double added = large.heldMb - small.heldMb;
  RecordProperty("held_mb", std::to_string(large.heldMb) + " against " + std::to_string(small.heldMb));
  RecordProperty("peak_mb", std::to_string(large.peakMb) + " against " + std::to_string(small.peakMb));
  EXPECT_GT(added, 200.0);
  EXPECT_LT(added, 256.0 + 96.0) << "held " << large.heldMb << " MB against " << small.heldMb << " MB";
#if !defined(SCENE_ADDRESS_SANITIZER)
  EXPECT_LT(large.heldMb, 400.0);
  // The image is decoded a band of rows at a time into GL's texture, which the GL driver fills when it makes it:
  // never a second whole copy beside it (about 1.0 times the texture at the peak, measured).
  EXPECT_LT(large.peakMb - small.peakMb, 1.5 * 256.0) << "peak " << large.peakMb << " MB against " << small.peakMb
                                                      << " MB";
#endif
  std::filesystem::remove_all(dir);
}

// A show of plain slides at 640 x 360, whose pre-pass targets take 25 MB a slide: twice the slides need no more
// memory, since only the slide on screen holds its targets.
TEST(AppMemory, TwiceTheSlidesNeedNoMoreMemory) {
  const auto dir = app_test::TestFolder("slides");
  auto play = [&](int count) {
    ProjectSpec project;
    SlideSpec slide;
    slide.fadeIn = slide.fadeOut = 0.5f;
    slide.showTime = 1.0f;
    slide.imageName = u"background.png";
    slide.imageBytes = ZeroPng(64, 36);
    project.slides.assign(static_cast<std::size_t>(count), slide);
    const std::string name = std::to_string(count) + ".vod";
    app_test::WriteBytes(dir / name, ProjectBytes(project));
    const std::string end = "0," + std::to_string(2 * count);  // every slide shown once
    return RunShow(dir / name, dir / (name + ".frames"), "640x360", end.c_str());
  };
  const ShowRun few = play(6), many = play(12);
  ASSERT_EQ(few.exitCode, 0);
  ASSERT_EQ(many.exitCode, 0);
  RecordProperty("peak_mb", std::to_string(many.peakMb) + " against " + std::to_string(few.peakMb));
  // Six more slides holding their targets would add 150 MB.
  EXPECT_LT(many.peakMb, few.peakMb * 1.1 + 8.0) << "peak " << many.peakMb << " MB against " << few.peakMb << " MB";
  std::filesystem::remove_all(dir);
}

}  // namespace
