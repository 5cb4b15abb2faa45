// Start-up on a real device and window: the embedded project, a project file, and what a device reset does to
// each.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "device/dxut_state.h"
#include "platform/audio/dsound.h"
#include "platform/d3d9/capture.h"
#include "player/app/device_callbacks.h"
#include "platform/base/process_temp.h"
#include "player/app/player_app.h"
#include "player/document/document.h"
#include "player/render/device_utils.h"
#include "player/resources/resource_cache.h"
#include "sound/audio_file.h"
#include "sound/music_output.h"
#include "resources/player_resources.h"
#include "tests/player/app_fixture.h"

namespace {

class AppStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlayerResources();
    ASSERT_TRUE(RegisterPlayerWindowClass(GetModuleHandleW(nullptr)));
    HWND window = CreateWindowExW(0, kPlayerWindowClass, u"test", WS_SYSMENU, 0, 0, 320, 180, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PrepareDevice(window, true));
    device_ = GetPlayerDevice();
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override { ShutdownPlayer(); }

  // Runs framework frames through a simulated device loss (lost for `polls` cooperative-level tests) until the
  // device has been reset.
  bool LoseAndReset(UINT polls = 1) {
    D3D9_SimulateDeviceLoss(GetPlayerDevice(), polls);
    bool sawLoss = false;
    for (int i = 0; i < 100; ++i) {
      DXUTRender3DEnvironment();
      if (GetDXUTState().GetDeviceLost())
        sawLoss = true;
      else if (sawLoss)
        return true;
    }
    return false;
  }

  IDirect3DDevice9* device_ = nullptr;
};

TEST_F(AppStartup, EmbeddedProjectPlaysInAWindowFromItsFirstSlide) {
  PlayerApp& app = ThePlayerApp();
  EXPECT_EQ(app.document, nullptr) << "the device's first creation reads no project";
  EXPECT_TRUE(DXUTIsWindowed());
  LoadStartupProject(nullptr, false);
  ASSERT_NE(app.document, nullptr);
  EXPECT_EQ(app.resourceId, kEmbeddedProjectResource);
  EXPECT_EQ(app.volumePercent, 100);
  EXPECT_FALSE(app.muted);
  EXPECT_EQ(ActiveSlideShow(), app.document) << "links move the application's document";
  ASSERT_GE(app.document->slides.size(), 2u);
  ASSERT_EQ(app.document->playlist.size(), 1u) << "the embedded project carries its music";
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(app.document->playlist[0]->Path())))
      << "its bytes were written out for the play list";
  AdvanceFrame(0.0);
  EXPECT_EQ(app.document->CurrentSlide(), app.document->slides[0].get());
  EXPECT_FLOAT_EQ(app.document->TransitionOpacity(), 0.0f) << "the first slide starts faded in";
  OnD3D9FrameRender(device_, 0.0, 0.0f, nullptr);
}

TEST_F(AppStartup, ResetReadsTheEmbeddedProjectAgainFromItsFirstSlide) {
  PlayerApp& app = ThePlayerApp();
  LoadStartupProject(nullptr, false);
  AdvanceFrame(0.0);
  const float firstLength = app.document->slides[0]->Length() - app.document->slides[0]->fadeIn.value;
  AdvanceFrame(firstLength + 0.5);
  ASSERT_EQ(app.document->CurrentSlide(), app.document->slides[1].get());
  app.SetPlayerVolume(60, false);
  const DS_SlideShow_Light* before = app.document;
  ASSERT_TRUE(LoseAndReset());
  ASSERT_NE(app.document, nullptr);
  EXPECT_NE(app.document, before) << "a new document was read";
  EXPECT_EQ(app.resourceId, kEmbeddedProjectResource);
  EXPECT_EQ(app.volumePercent, 60);
  // The framework's own frames may already have started the new show; either way it is at its first slide.
  AdvanceFrame(app.document->lastUpdateTime);
  EXPECT_EQ(app.document->CurrentSlide(), app.document->slides[0].get());
  EXPECT_FLOAT_EQ(app.document->TransitionOpacity(), 0.0f);
}

TEST_F(AppStartup, FileProjectIsKeptThroughAResetAndGetsItsDeviceStatesBackAtOnce) {
  ProjectSpec project;
  project.slides.push_back(app_test::SolidSlide(u"red.bmp", 255, 0, 0, 1, 5, 1));
  project.slides.push_back(app_test::SolidSlide(u"blue.bmp", 0, 0, 255, 1, 5, 1));
  const auto dir = app_test::TestFolder("reset");
  const auto file = dir / "show.vod";
  app_test::WriteBytes(file, ProjectBytes(project));
  PlayerApp& app = ThePlayerApp();
  const std::u16string path = file.u16string();
  LoadStartupProject(path.c_str(), true);
  ASSERT_NE(app.document, nullptr);
  EXPECT_EQ(app.resourceId, 0u);
  AdvanceFrame(0.0);
  const DS_SlideShow_Light* before = app.document;
  DS_SlideContainer* slide = app.document->CurrentSlide();
  ASSERT_TRUE(LoseAndReset());
  EXPECT_EQ(app.document, before) << "a project from a file is not read again";
  EXPECT_EQ(app.document->CurrentSlide(), slide);
  DWORD srcBlend = 0, addressU = 0;
  device_->GetRenderState(D3DRS_SRCBLEND, &srcBlend);
  device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
  EXPECT_EQ(srcBlend, static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(addressU, static_cast<DWORD>(D3DTADDRESS_MIRROR));
  std::filesystem::remove_all(dir);
}

// One slide, red on the left and blue on the right, shown for an hour.
SlideSpec HalvesSlide() {
  SlideSpec slide = app_test::SolidSlide(u"halves.bmp", 255, 0, 0, 1, 3600, 1);
  slide.imageBytes = app_test::SolidBmp(64, 36, 255, 0, 0, 0x0000FF);
  return slide;
}

// Steps and draws the show at t, reads the frame back and checks it shows HalvesSlide.
void ExpectHalvesDrawn(IDirect3DDevice9* device, double t) {
  OnFrameMove(t, 0.05f, nullptr);
  OnD3D9FrameRender(device, t, 0.05f, nullptr);
  CapturedImage image;
  ASSERT_EQ(CaptureBackBuffer(device, &image), S_OK);
  const D3DCOLOR left = image.Pixel(image.width / 4, image.height / 2);
  const D3DCOLOR right = image.Pixel(image.width * 3 / 4, image.height / 2);
  EXPECT_NEAR((left >> 16) & 0xFF, 255, 6) << std::hex << left;
  EXPECT_NEAR(left & 0xFF, 0, 6) << std::hex << left;
  EXPECT_NEAR((right >> 16) & 0xFF, 0, 6) << std::hex << right;
  EXPECT_NEAR(right & 0xFF, 255, 6) << std::hex << right;
}

// The player shut down and started again on a new device, as a second run in the same process: a file's show
// draws with the process-wide default render context, and the built-in texture cache is process-wide too, yet
// nothing the first device made reaches the second.
TEST_F(AppStartup, ARestartedPlayerUsesNothingOfItsOldDevice) {
  const auto dir = app_test::TestFolder("restart");
  ProjectSpec project;
  project.slides.push_back(HalvesSlide());
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  const std::u16string path = (dir / "show.vod").u16string();
  // The first run leaves only what the show drew with; the later ones also a built-in texture (which, kept, would
  // keep its device alive too).
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    if (run > 1) {
      ShutdownPlayer();
      SetUp();
    }
    if (run > 1) {
      // Before a project is read, the built-in cache is the current one.
      ComRef<IDirect3DTexture9> builtin = ResourceCache::Current()->GetResourceTexture(2);
      ASSERT_NE(builtin.get(), nullptr);
      IDirect3DDevice9* owner = nullptr;
      builtin->GetDevice(&owner);
      EXPECT_EQ(owner, device_) << "the built-in texture is made on the running device";
      SafeRelease(owner);
    }
    LoadStartupProject(path.c_str(), true);
    ExpectHalvesDrawn(device_, 0.0);
  }
  std::filesystem::remove_all(dir);
}

// The music buffer's play cursor; ~0 without a buffer.
DWORD MusicPlayCursor() {
  DWORD play = ~0u, write = 0;
  if (IDirectSoundBuffer* buffer = TheMusicOutput().musicBuffer) buffer->GetCurrentPosition(&play, &write);
  return play;
}

TEST_F(AppStartup, FileShowKeepsDrawingAndPlayingThroughLossesInTheMiddle) {
  // The halves slide; its music a FLAC tone carried in the project.
  const auto dir = app_test::TestFolder("losses");
  ASSERT_TRUE(app_test::WriteFlacTone(dir / "tone.flac", 20.0));
  ProjectSpec project;
  project.slides.push_back(HalvesSlide());
  TrackSpec track;
  track.name = u"tone";
  track.path = u"C:\\music\\tone.flac";
  ASSERT_TRUE(ReadWholeFile(dir / "tone.flac", &track.bytes));
  project.tracks.push_back(track);
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  const std::u16string path = (dir / "show.vod").u16string();
  LoadStartupProject(path.c_str(), true);
  PlayerApp& app = ThePlayerApp();
  ASSERT_NE(app.document, nullptr);
  const DS_SlideShow_Light* show = app.document;
  MusicOutput& music = TheMusicOutput();
  ASSERT_TRUE(music.running) << "the carried FLAC track streams";
  DWORD cursor = MusicPlayCursor();
  for (UINT loss = 1; loss <= 3; ++loss) {
    SCOPED_TRACE("loss " + std::to_string(loss));
    // Frames of the show as the message loop runs them, then the loss.
    for (int i = 0; i < 8; ++i) {
      DXUTRender3DEnvironment();
      Sleep(10);
    }
    ASSERT_TRUE(LoseAndReset(loss));
    EXPECT_EQ(app.document, show) << "the file's show goes on";
    // The frame after the reset, read back.
    ExpectHalvesDrawn(GetPlayerDevice(), app.document->lastUpdateTime + 0.05);
    // The music plays on.
    ASSERT_NE(music.musicBuffer, nullptr);
    DWORD status = 0;
    music.musicBuffer->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_PLAYING);
    EXPECT_TRUE(music.running);
    const DWORD now = MusicPlayCursor();
    EXPECT_NE(now, cursor) << "the music moved on since the last check";
    cursor = now;
  }
  std::filesystem::remove_all(dir);
}

TEST_F(AppStartup, StartFailuresAreDescribed) {
  const auto dir = app_test::TestFolder("failures");
  app_test::WriteBytes(dir / "bad.vod", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'j', 'e', 'c', 't'});
  app_test::WriteBytes(dir / "show.VLR", ProjectBytes(ProjectSpec{}));
  struct Case {
    std::filesystem::path file;
    const char* message;
  };
  const Case cases[] = {
      {dir / "bad.vod", "Cannot open file: Outdated file format.\nPlease resave the project file with Velloran Maker "
                        "3.4.21"},
      {dir / "show.VLR", "Cannot open file: Format is not supported."},
      {dir / "missing.vlr", "Cannot open file."},
  };
  for (const Case& c : cases) {
    const std::u16string path = c.file.u16string();
    try {
      LoadStartupProject(path.c_str(), true);
      ADD_FAILURE() << c.file << " was accepted";
    } catch (...) {
      EXPECT_EQ(DescribeStartFailure(), c.message) << c.file;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(AppStartup, ThePlayersOwnResourcesAreCompiledIn) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC project = FindResourceW(self, MAKEINTRESOURCEW(kEmbeddedProjectResource), u"DDS");
  ASSERT_NE(project, nullptr);
  EXPECT_GT(SizeofResource(self, project), 100u);
  struct Entry {
    UINT id;
    std::u16string text;
  };
  for (const Entry& e : {Entry{6, u"D3DX9_44"}, Entry{7, u"460"}, Entry{8, u"215"}}) {
    char16_t buffer[260] = {};
    const int n = LoadStringW(self, e.id, buffer, 260);
    EXPECT_EQ(std::u16string(buffer, n > 0 ? n : 0), e.text) << "string " << e.id;
  }
  EXPECT_NE(LoadIconW(self, MAKEINTRESOURCEW(1)), nullptr);
  IDirect3DTexture9* builtin = nullptr;
  ASSERT_EQ(LoadBuiltinTexture(2, &builtin, true), S_OK);
  D3DSURFACE_DESC desc{};
  builtin->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 256u);
  builtin->Release();
}

// Start-up without a project: the window of the string table's size, shrunk to the work area, centred, visible,
// playing the embedded project.
TEST(AppWindowStart, WithoutAProjectTheWindowIsCentredAndPlaysTheEmbeddedProject) {
  RegisterPlayerResources();
  ASSERT_TRUE(CreatePlayerWindow(GetModuleHandleW(nullptr), nullptr));
  HWND window = PlayerWindow();
  ASSERT_NE(window, nullptr);
  const int workW = GetSystemMetrics(SM_CXFULLSCREEN), workH = GetSystemMetrics(SM_CYFULLSCREEN);
  const ClientSize expected = FitClientSize(workW, workH, 460, 215);
  RECT client{}, outer{};
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  EXPECT_EQ(client.right - client.left, expected.width);
  EXPECT_EQ(client.bottom - client.top, expected.height);
  EXPECT_EQ(outer.left, (workW - expected.width) / 2);
  EXPECT_EQ(outer.top, (workH - expected.height) / 2);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(DXUTIsWindowed());
  ASSERT_NE(ThePlayerApp().document, nullptr);
  EXPECT_EQ(ThePlayerApp().resourceId, kEmbeddedProjectResource);
  ShutdownPlayer();
}

TEST(AppWindowStart, AnExistingProjectFilePlaysFullScreen) {
  RegisterPlayerResources();
  ProjectSpec project;
  project.slides.push_back(app_test::SolidSlide(u"red.bmp", 255, 0, 0, 1, 5, 1));
  const auto dir = app_test::TestFolder("fullscreen");
  app_test::WriteBytes(dir / "show.vod", ProjectBytes(project));
  const std::u16string path = (dir / "show.vod").u16string();
  ASSERT_TRUE(CreatePlayerWindow(GetModuleHandleW(nullptr), path.c_str()));
  EXPECT_FALSE(DXUTIsWindowed());
  ASSERT_NE(ThePlayerApp().document, nullptr);
  EXPECT_EQ(ThePlayerApp().document->slides.size(), 1u);
  EXPECT_EQ(ThePlayerApp().resourceId, 0u) << "a project from a file is never read again";
  ShutdownPlayer();
  std::filesystem::remove_all(dir);
}

// The files in the process's private temporary folder.
int TempFileCount() {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::directory_iterator(ProcessTempFolder(), error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++count;
  return count;
}

// The whole life of the player in this process: start-up, the message loop with its frames, and each way out (a
// key, the close command, the window closed) ending it with exit code 0 and leaving no temporary music copy.
TEST(AppMain, EveryWayOutEndsTheMessageLoopWithExitCodeZeroAndLeavesNoFile) {
  RegisterPlayerResources();
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
  };
  const Case cases[] = {
      {"any key", WM_KEYDOWN, 'Q'}, {"the close command", WM_COMMAND, kCloseCommand}, {"the window closed", WM_CLOSE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> done{false};
    std::atomic<int> copiesWhilePlaying{-1};
    std::thread closer([&] {
      for (int i = 0; i < 600 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PlayerApp* app = PublishedPlayerApp();
        if (app && app->document && app->document->CurrentSlide()) {
          copiesWhilePlaying = TempFileCount();
          PostMessageW(PlayerWindow(), c.message, c.wParam, 0);
          return;
        }
      }
    });
    char16_t commandLine[] = u"player";
    const int code = wWinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
    done = true;
    closer.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(copiesWhilePlaying, 1) << "the embedded project's music was copied out";
    EXPECT_EQ(TempFileCount(), 0) << "the shutdown removed the copy";
    EXPECT_EQ(ThePlayerApp().document, nullptr);
  }
}

}  // namespace
