// The shell without a device: the music volume rule, the window size on small work areas, the play list's
// track order and levels, the window procedure's keys, commands, cursor and clicks, and the readable project
// description of the embedded-project generator.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/dshow.h"
#include "player/app/player_app.h"
#include "player/document/document.h"
#include "sound/audio_file.h"
#include "sound/music_output.h"
#include "tests/player/app_fixture.h"
#include "tools/project_writer.h"

namespace {

TEST(AppVolume, MusicVolumeFollowsPercentGainAndMute) {
  struct Case {
    std::int32_t percent;
    float gain;
    bool muted;
    LONG expected;
  };
  const Case cases[] = {
      {100, 1.0f, false, 0},       {100, 0.5f, false, -2000},    {100, 0.01f, false, -3960},
      {0, 1.0f, false, -4000},     {100, 1.0f, true, -10000},    {0, 0.0f, true, -10000},
      // Above 100 per cent the music plays at full level rather than being refused.
      {100, 1.5f, false, 0},       {150, 1.0f, false, 0},        {2147483647, 1e6f, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlayerMusicVolume(c.percent, c.gain, c.muted), c.expected)
        << c.percent << " % at gain " << c.gain << (c.muted ? " muted" : "");
}

TEST(AppWindow, ClientSizeShrinksToTheWorkAreaKeepingTheAspect) {
  struct Case {
    int workW, workH, w, h, expectW, expectH;
  };
  const Case cases[] = {
      {1920, 1080, 460, 215, 460, 215},  // fits
      {400, 1000, 460, 215, 400, 186},   // 215 x 400 / 460, truncated
      {2000, 100, 460, 215, 213, 100},   // 100 x 460 / 215
      {400, 100, 460, 215, 215, 100},    // both: 400 x 186, then 100 x 400 / 186
      {460, 215, 460, 215, 460, 215},
  };
  for (const Case& c : cases) {
    const ClientSize s = FitClientSize(c.workW, c.workH, c.w, c.h);
    EXPECT_EQ(s.width, c.expectW) << c.workW << "x" << c.workH;
    EXPECT_EQ(s.height, c.expectH) << c.workW << "x" << c.workH;
  }
}

// A track of the play list that names a file which does not exist: it plays nothing, but its level counts.
DS_SafePtr<DS_AudioFile> Track(const char16_t* path, unsigned percent) {
  auto* track = new DS_AudioFile();
  track->file.name = path;
  track->volume.value = percent;
  track->volume.Recompute();
  return DS_SafePtr<DS_AudioFile>(track);
}

class AppPlaylist : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TheMusicOutput().CreateGraph(nullptr));
    audio_ = TheMusicOutput().basicAudio;
    ASSERT_NE(audio_, nullptr);
  }
  void TearDown() override {
    ThePlayerApp().SetDocument(nullptr);
    ThePlayerApp() = PlayerApp();
    TheMusicOutput().ReleaseGraph();
  }
  LONG Volume() {
    LONG v = 1;
    EXPECT_TRUE(SUCCEEDED(audio_->get_Volume(&v)));
    return v;
  }
  IBasicAudio* audio_ = nullptr;
};

TEST_F(AppPlaylist, TracksAdvanceOnCompletionWrapAndKeepTheirLevels) {
  PlayerApp& app = ThePlayerApp();
  auto* show = new DS_SlideShow_Light();
  show->playlist.push_back(Track(u"/nonexistent/first.mp3", 50));
  show->playlist.push_back(Track(u"/nonexistent/second.mp3", 150));
  app.SetDocument(show);
  app.StartPlaylist();
  EXPECT_EQ(app.nextTrack, 1u);
  EXPECT_FLOAT_EQ(app.trackGain, 0.5f);
  EXPECT_EQ(Volume(), -10000) << "the play list starts muted";
  app.SetPlayerVolume(100, false);
  EXPECT_EQ(Volume(), -2000);

  app.OnMediaEvent(2);  // not a completion
  app.OnMediaEvent(-1);  // no event could be taken
  EXPECT_EQ(app.nextTrack, 1u);
  EXPECT_EQ(Volume(), -2000);

  app.OnMediaEvent(EC_COMPLETE);
  EXPECT_FLOAT_EQ(app.trackGain, 1.5f);
  EXPECT_EQ(Volume(), 0) << "150 per cent plays at full level";
  EXPECT_EQ(app.nextTrack, 0u) << "the list wraps";
  app.OnMediaEvent(EC_COMPLETE);
  EXPECT_FLOAT_EQ(app.trackGain, 0.5f);
  EXPECT_EQ(app.nextTrack, 1u);
  EXPECT_EQ(Volume(), -2000);

  app.SetPlayerVolume(100, true);
  EXPECT_EQ(Volume(), -10000);
}

TEST_F(AppPlaylist, ASingleTrackPlaysAgainEachTimeItCompletes) {
  PlayerApp& app = ThePlayerApp();
  auto* show = new DS_SlideShow_Light();
  show->playlist.push_back(Track(u"/nonexistent/only.mp3", 25));
  app.SetDocument(show);
  app.StartPlaylist();
  EXPECT_EQ(app.nextTrack, 0u);
  app.SetPlayerVolume(100, false);
  for (int i = 0; i < 3; ++i) {
    app.trackGain = 0.0f;
    app.OnMediaEvent(EC_COMPLETE);
    EXPECT_FLOAT_EQ(app.trackGain, 0.25f) << "completion " << i;
    EXPECT_EQ(app.nextTrack, 0u);
    EXPECT_EQ(Volume(), -3000);
  }
}

TEST_F(AppPlaylist, ClosingTheWindowEndsAStreamingFlacTrack) {
  const auto dir = std::filesystem::temp_directory_path() / "app_flac_close";
  std::filesystem::create_directories(dir);
  const auto file = dir / "long.FLAC";
  ASSERT_TRUE(app_test::WriteFlacTone(file, 6.0));
  PlayerApp& app = ThePlayerApp();
  auto* show = new DS_SlideShow_Light();
  show->playlist.push_back(Track(file.u16string().c_str(), 100));
  app.SetDocument(show);
  app.StartPlaylist();
  MusicOutput& music = TheMusicOutput();
  ASSERT_TRUE(music.running) << "an upper-case .FLAC track streams";
  ASSERT_TRUE(music.worker.joinable());
  ASSERT_TRUE(RegisterPlayerWindowClass(GetModuleHandleW(nullptr)));
  HWND window = CreateWindowExW(0, kPlayerWindowClass, u"test", WS_SYSMENU, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(music.running) << "the stream ends with the window";
  EXPECT_FALSE(music.worker.joinable());
  for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
  }
  std::filesystem::remove_all(dir);
}

TEST_F(AppPlaylist, EmptyPlayListStaysMutedUntilTheLevelIsApplied) {
  PlayerApp& app = ThePlayerApp();
  app.SetDocument(new DS_SlideShow_Light());
  app.SetPlayerVolume(100, false);
  app.StartPlaylist();
  EXPECT_EQ(Volume(), -10000);
  EXPECT_EQ(app.nextTrack, 0u);
  app.OnMediaEvent(EC_COMPLETE);
  EXPECT_EQ(app.nextTrack, 0u);
  app.SetPlayerVolume(100, false);
  EXPECT_EQ(Volume(), 0);
}

// ---- Window procedure ---------------------------------------------------------------------------------------------

std::vector<std::string> g_offers;

// A description whose runtime object records the cursor and click offers it gets.
class OfferDescription : public DS_ABObj_Constructor {
 public:
  OfferDescription(std::string tag, std::int32_t answer) : tag_(std::move(tag)), answer_(answer) {}
  std::int32_t OnHover(int x, int y) override {
    g_offers.push_back(tag_ + " hover " + std::to_string(x) + "," + std::to_string(y));
    return answer_;
  }
  void OnClick(int, int) override { g_offers.push_back(tag_ + " click"); }
  DS_ABObj* CreateRenderObject() override { return nullptr; }

 private:
  std::string tag_;
  std::int32_t answer_;
};

class Item : public DS_ABObj {
 public:
  using DS_ABObj::DS_ABObj;
  void Update(float) override {}
};

class AppWindowProc : public ::testing::Test {
 protected:
  void SetUp() override {
    g_offers.clear();
    ASSERT_TRUE(RegisterPlayerWindowClass(GetModuleHandleW(nullptr)));
    window_ = CreateWindowExW(0, kPlayerWindowClass, u"test", WS_SYSMENU, 10, 10, 200, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (IsWindow(window_)) DestroyWindow(window_);
    ThePlayerApp().SetDocument(nullptr);
    for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
    }
  }
  // A show whose current slide holds objects answering the cursor with the given values, first to last.
  void ShowWithItems(const std::vector<std::int32_t>& answers) {
    auto* show = new DS_SlideShow_Light();
    auto* slide = new DS_SlideContainer();
    for (std::size_t i = 0; i < answers.size(); ++i)
      slide->items.emplace_back(new Item(new OfferDescription("item" + std::to_string(i), answers[i])));
    show->slides.emplace_back(slide);
    show->current = show->slides[0];
    ThePlayerApp().SetDocument(show);
  }
  bool QuitPosted() {
    for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);)
      if (msg.message == WM_QUIT) return true;
    return false;
  }
  HWND window_ = nullptr;
};

TEST_F(AppWindowProc, AnyKeyAndTheCloseCommandCloseThePlayer) {
  struct Case {
    UINT message;
    WPARAM wParam;
    bool closes;
  };
  const Case cases[] = {
      {WM_KEYDOWN, 'A', true},       {WM_KEYDOWN, VK_ESCAPE, true},  {WM_KEYDOWN, VK_F12, true},
      {WM_SYSKEYDOWN, 'A', false},   {WM_COMMAND, 40001, true},      {WM_COMMAND, 40002, false},
      {WM_KEYUP, 'A', false},
  };
  for (const Case& c : cases) {
    if (!IsWindow(window_)) SetUp();
    SendMessageW(window_, c.message, c.wParam, 0);
    EXPECT_EQ(!IsWindow(window_), c.closes) << "message 0x" << std::hex << c.message << " " << c.wParam;
    EXPECT_EQ(QuitPosted(), c.closes);
  }
}

TEST_F(AppWindowProc, CursorAndClicksAreOfferedToEveryObjectFromLastToFirst) {
  ShowWithItems({1, 0, 1});
  SetCursorPos(70, 60);
  POINT origin{};
  GetCursorPos(&origin);
  ScreenToClient(window_, &origin);
  const std::string at = std::to_string(origin.x) + "," + std::to_string(origin.y);
  EXPECT_EQ(SendMessageW(window_, WM_SETCURSOR, reinterpret_cast<WPARAM>(window_), HTCLIENT), 0)
      << "an object claimed the cursor";
  EXPECT_EQ(g_offers, (std::vector<std::string>{"item2 hover " + at, "item1 hover " + at, "item0 hover " + at}));
  g_offers.clear();
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_EQ(g_offers, (std::vector<std::string>{"item2 click", "item1 click", "item0 click"}));
}

TEST_F(AppWindowProc, NoDocumentOrNoCurrentSlideIgnoresTheMouse) {
  SendMessageW(window_, WM_SETCURSOR, reinterpret_cast<WPARAM>(window_), HTCLIENT);
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  ShowWithItems({1});
  ThePlayerApp().document->current = DS_SafePtr<DS_SlideContainer>();
  SendMessageW(window_, WM_SETCURSOR, reinterpret_cast<WPARAM>(window_), HTCLIENT);
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_TRUE(g_offers.empty());
  EXPECT_TRUE(IsWindow(window_));
}

}  // namespace

// ---- The readable project description of the embedded-project generator ------------------------------------------

namespace {

TEST(AppProjectDescription, SlidesCamerasAndTracksAreReadAndMistakesNamed) {
  const auto dir = std::filesystem::temp_directory_path() / "app_description";
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "a.png") << "image bytes"; }
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(ParseProjectDescription(
      "# comment\nsetting 2\nslide First one\n  image a.png\n  fade_in 0.5  # seconds\n  show 3\n  hold\n"
      "  camera path\n  view 40 30\n  point 1 2 3\n  point 4 5 6 130\nslide\n  image a.png\n  camera random\n"
      "  zoom 140\n  speed 25\ntrack music/none.ogg volume 80\n",
      dir, &project, &error))
      << error;
  ASSERT_EQ(project.slides.size(), 2u);
  const SlideSpec& first = project.slides[0];
  EXPECT_EQ(first.name, u"First one");
  EXPECT_EQ(first.imageName, u"a.png");
  EXPECT_EQ(first.imageBytes.size(), 11u);
  EXPECT_FLOAT_EQ(first.fadeIn, 0.5f);
  EXPECT_FLOAT_EQ(first.showTime, 3.0f);
  EXPECT_EQ(first.mode, 1u);
  EXPECT_EQ(first.camera.mode, 2);
  ASSERT_EQ(first.camera.points.size(), 2u);
  EXPECT_EQ(first.camera.points[0].zoom, 100);
  EXPECT_EQ(first.camera.points[1].zoom, 130);
  EXPECT_EQ(project.slides[1].imageId, first.imageId) << "one image, one store record";
  EXPECT_EQ(project.slides[1].camera.zoom, 140);
  EXPECT_EQ(project.setting, 2u);
  ASSERT_EQ(project.tracks.size(), 1u);
  EXPECT_EQ(project.tracks[0].volume, 80u);
  EXPECT_TRUE(project.tracks[0].bytes.empty()) << "a track not beside the description is played from its path";

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"image a.png\n", "line 1: 'image' before the first slide"},
      {"slide\n  sparkle 3\n", "line 2: unknown word 'sparkle'"},
      {"slide\n  fade_in -1\n", "line 2: fade_in needs a time in seconds"},
      {"slide\n  image missing.png\n", "line 2: cannot read image missing.png"},
      {"slide\n  camera spin\n", "line 2: camera needs one of: still, random, path"},
      {"slide\n  point 1 2\n", "line 2: point needs X Y TRAVEL [ZOOM]"},
      {"slide\n  zoom 1.5\n", "line 2: zoom needs a whole number"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseProjectDescription(c.text, dir, &project, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
