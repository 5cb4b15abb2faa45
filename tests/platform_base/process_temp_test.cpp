// The private temporary folder of the process, the removal of folders left by processes that ended, and the
// termination signals turned into a flag.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/files.h"
#include "platform/base/process_temp.h"
#include "platform/base/quit_signals.h"
#include "platform/base/utf16.h"

namespace {

namespace fs = std::filesystem;

unsigned Mode(const fs::path& p) {
  struct stat info {};
  if (::lstat(p.c_str(), &info) != 0) return ~0u;
  return info.st_mode & 07777;
}

TEST(ProcessTemp, OnePrivateFolderUnderTheSystemFolderThatCanBeRemoved) {
  const std::string folder = ProcessTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(ProcessTempFolder(), folder) << "one folder for the whole process";
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Mode(folder), 0700u);
  const std::string system = utf16::ToUtf8(TempFolder());
  EXPECT_EQ(folder.rfind(system + TempFolderStem(::getpid(), ProcessStartTime(::getpid())), 0), 0u) << folder;
  EXPECT_GT(ProcessStartTime(::getpid()), 0u);
  // The platform's temporary path is the private folder.
  char16_t buffer[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  EXPECT_EQ(std::u16string(buffer, length), utf16::FromUtf8(folder + "/"));

  std::ofstream(fs::path(folder) / "inside.bin") << "x";
  RemoveProcessTempFolders();
  EXPECT_FALSE(fs::exists(folder));
  const std::string again = ProcessTempFolder();
  EXPECT_NE(again, folder);
  EXPECT_TRUE(fs::is_directory(again));
  RemoveProcessTempFolders();
}

// A process id that no longer runs: a child that has ended and been waited for.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(ProcessTemp, FoldersOfEndedProcessesAreRemovedAndNothingElse) {
  const fs::path parent = fs::temp_directory_path() / ("process_temp_test_" + std::to_string(::getpid()));
  fs::remove_all(parent);
  fs::create_directories(parent / "outside");
  std::ofstream(parent / "outside" / "keep.txt") << "precious";
  const pid_t ended = EndedProcess();
  const unsigned long long ownStart = ProcessStartTime(::getpid());
  auto folder = [&](const std::string& name) {
    fs::create_directories(parent / name);
    return parent / name;
  };
  // Ended: removed with its contents; a link inside is removed, never followed.
  const fs::path dead = folder(TempFolderStem(ended, 12345) + "abC123");
  fs::create_directories(dead / "deeper");
  std::ofstream(dead / "deeper" / "copy.mp3") << "music";
  fs::create_directory_symlink(parent / "outside", dead / "link");
  // Our own id with another start time: a process that had our id before us.
  const fs::path reused = folder(TempFolderStem(::getpid(), ownStart + 7) + "Reuse1");
  // Running: kept.
  const fs::path live = folder(TempFolderStem(::getpid(), ownStart) + "Live01");
  const fs::path liveParent = folder(TempFolderStem(::getppid(), ProcessStartTime(::getppid())) + "Live02");
  // Not ours: other names, a link named like ours, a folder of another user.
  const fs::path others[] = {folder("scene_player-12-34-abc"), folder("scene_player-x-1-abcdef"),
                             folder("scene_player-" + std::to_string(ended) + "-1-abcd.f"),
                             folder("other-" + std::to_string(ended) + "-1-abcdef")};
  const fs::path link = parent / (TempFolderStem(ended, 1) + "Link01");
  fs::create_directory_symlink(parent / "outside", link);
  fs::path foreign;
  if (::geteuid() == 0) {
    foreign = folder(TempFolderStem(ended, 2) + "Other1");
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }

  EXPECT_EQ(RemoveStaleTempFolders(parent.string()), 2);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(reused));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(liveParent));
  for (const fs::path& p : others) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_symlink(link));
  if (!foreign.empty()) {
    EXPECT_TRUE(fs::exists(foreign));
  }
  EXPECT_TRUE(fs::exists(parent / "outside" / "keep.txt")) << "links are never followed";
  EXPECT_EQ(RemoveStaleTempFolders((parent / "missing").string()), 0);
  fs::remove_all(parent);
}

TEST(QuitSignals, ASignalIsRecordedAndTheNextOneGetsItsDefaultAction) {
  InstallQuitSignalHandlers();
  EXPECT_EQ(QuitSignal(), 0);
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_EQ(QuitSignal(), SIGHUP);
  struct sigaction now {};
  ::sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "a second hang-up ends the process";
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}

}  // namespace
