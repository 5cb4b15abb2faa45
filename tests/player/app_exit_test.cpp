// The programs ended from outside: a termination signal ends the player in order (no temporary file stays, and
// a private folder left by a killed player is removed at start) and stops render_frames at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/process_temp.h"
#include "tests/player/app_fixture.h"
#include "tests/support/archive_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program started with its temporary folder set to `tmp`; its process id, or -1.
pid_t Start(const std::vector<std::string>& args, const fs::path& tmp) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
  env.push_back("TMPDIR=" + tmp.string());
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// The exit code of `pid` once it has ended within `limit`; -1 when it was ended by a signal, -2 when it is still
// running (it is then killed).
// Waits until process `pid` catches `signal` (its handler is installed); false when it has not within `limit`.
bool WaitUntilCatching(pid_t pid, int signal, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int WaitFor(pid_t pid, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -2;
}

// The first file (not folder) found anywhere under `dir`; empty when there is none.
fs::path FirstFileUnder(const fs::path& dir) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file(error)) return it->path();
  return {};
}

// Waits for a file to appear in the private folder of process `pid` under `dir`; empty when none did within
// `limit`.
fs::path WaitForCopy(const fs::path& dir, pid_t pid, std::chrono::seconds limit) {
  const std::string stem = "scene_player-" + std::to_string(pid) + "-";
  for (const auto end = Clock::now() + limit; Clock::now() < end;) {
    std::error_code error;
    for (auto it = fs::directory_iterator(dir, error); !error && it != fs::directory_iterator(); it.increment(error))
      if (it->path().filename().string().rfind(stem, 0) == 0)
        if (fs::path p = FirstFileUnder(it->path()); !p.empty()) return p;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

unsigned Mode(const fs::path& p) {
  struct stat info {};
  return ::lstat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : ~0u;
}

bool IsEmptyFolder(const fs::path& dir) {
  std::error_code error;
  return fs::is_directory(dir) && fs::is_empty(dir, error) && !error;
}

// A project of one slide whose music, a FLAC tone, travels inside it.
void WriteProjectWithMusic(const fs::path& dir) {
  ASSERT_TRUE(app_test::WriteFlacTone(dir / "tone.flac", 3.0));
  ProjectSpec project;
  project.slides.push_back(app_test::SolidSlide(u"red.bmp", 255, 0, 0, 1, 5, 1));
  TrackSpec track;
  track.path = u"C:\\music\\tone.flac";
  ASSERT_TRUE(ReadWholeFile(dir / "tone.flac", &track.bytes));
  project.tracks.push_back(track);
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  fs::remove(dir / "tone.flac");
}

TEST(AppExit, ASignalEndsThePlayerInOrderLeavingNoFile) {
  const auto dir = app_test::TestFolder("signals");
  WriteProjectWithMusic(dir);
  const fs::path tmp = dir / "tmp";
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::create_directories(tmp);
    // What a killed player left behind: removed when the next one starts.
    const fs::path stale = tmp / (TempFolderStem(0x7FFFFFF0, 1) + "Killed");
    fs::create_directories(stale);
    app_test::WriteBytes(stale / "tone~0badf00d.flac", {1, 2, 3});
    const pid_t pid = Start({SCENE_PLAYER_PROGRAM, (dir / "show.vod").string()}, tmp);
    ASSERT_GT(pid, 0);
    // The music copy: readable by this user alone, in a folder of the player's own.
    const fs::path copy = WaitForCopy(tmp, pid, std::chrono::seconds(60));
    if (copy.empty()) {
      WaitFor(pid, std::chrono::seconds(0));
      FAIL() << "the player copied no music out";
    }
    EXPECT_EQ(copy.extension(), ".flac");
    EXPECT_EQ(Mode(copy), 0600u);
    EXPECT_EQ(Mode(copy.parent_path()), 0700u);
    EXPECT_FALSE(fs::exists(stale));
    ::kill(pid, signal);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(30)), 128 + signal);
    EXPECT_TRUE(IsEmptyFolder(tmp)) << FirstFileUnder(tmp);
    fs::remove_all(tmp);
  }
  fs::remove_all(dir);
}

TEST(AppExit, ASignalStopsRenderFramesAtOnce) {
  const auto dir = app_test::TestFolder("render_signal");
  WriteProjectWithMusic(dir);
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  // An hour of show time at ten frames a second: far longer than the test waits.
  const pid_t pid = Start({SCENE_RENDER_FRAMES_PROGRAM, (dir / "show.vod").string(), "--out", (dir / "out").string(),
                           "--size", "32x18", "--fps", "10", "--at", "3600", "--audio", (dir / "mix.wav").string()},
                          tmp);
  ASSERT_GT(pid, 0);
  if (WaitForCopy(tmp, pid, std::chrono::seconds(60)).empty()) {
    WaitFor(pid, std::chrono::seconds(0));
    FAIL() << "the tool did not start playing";
  }
  const auto sent = Clock::now();
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 128 + SIGTERM);
  EXPECT_LT(Clock::now() - sent, std::chrono::seconds(10));
  EXPECT_TRUE(IsEmptyFolder(tmp)) << FirstFileUnder(tmp);
  EXPECT_FALSE(fs::exists(dir / "mix.wav")) << "nothing more is written";
  fs::remove_all(dir);
}

TEST(AppExit, ASignalDuringALongLoadEndsRenderFramesWithinASecond) {
  // A slide whose particle tree lists 400,000 stems: seconds of reading. The signal comes while it is read; the
  // reading stops at the next block.
  const auto dir = app_test::TestFolder("load_signal");
  ArchiveWriter tree;
  tree.Class(u"SVI_PSTree_Root", 4).WString(u"assetpack.dll").I32(185).I32(0);
  tree.Float(0.0f).Float(0.0f).Float(0.0f).I32(0).I32(1).U32(100).U32(0).U32(100).U32(400000);
  for (int i = 0; i < 400000; ++i) {
    tree.Class(u"SVI_PSTree_Stem", 1).Class(u"SVI_PSTree_Node", 1).WString(u"n");
    tree.Class(u"SVI_NoSuchGeometry", 1).U32(0);  // a stem without geometry and without children
  }
  tree.Class(u"DS_ABObj_Constructor", 1).WString(u"tree");
  ProjectSpec project;
  project.slides.push_back(app_test::SolidSlide(u"red.bmp", 255, 0, 0, 1, 5, 1));
  project.slides[0].descriptions.push_back(tree.Bytes());
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  const pid_t pid = Start({SCENE_RENDER_FRAMES_PROGRAM, (dir / "show.vod").string(), "--out", (dir / "out").string(),
                           "--size", "32x18", "--at", "1"},
                          tmp);
  ASSERT_GT(pid, 0);
  // Once the tool catches the signal, it is opening its device and then reading for seconds.
  ASSERT_TRUE(WaitUntilCatching(pid, SIGTERM, std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto sent = Clock::now();
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 128 + SIGTERM);
  EXPECT_LT(Clock::now() - sent, std::chrono::seconds(1));
  EXPECT_TRUE(IsEmptyFolder(tmp)) << FirstFileUnder(tmp);
  EXPECT_FALSE(fs::exists(dir / "out" / "at-1000.png")) << "nothing is written";
  fs::remove_all(dir);
}

}  // namespace
