// The end of a graph track reaches the player window as WM_APP through the window layer's queue.
#include <gtest/gtest.h>

#include "platform/audio/dshow.h"
#include "platform/audio/mixer.h"
#include "platform/win/windows.h"
#include "sound/music_output.h"
#include "tests/support/audio_fixtures.h"

namespace {

TEST(MusicNotification, TrackEndIsPostedToThePlayerWindowAsWmApp) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"MusicNotifyWindow";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND window = CreateWindowExW(0, u"MusicNotifyWindow", u"", WS_SYSMENU, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);

  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteFile(dir / "a.wav", fixtures::WaveBytes(fixtures::Level(audio::kMixRate, 2, 0.05, 100),
                                                                     audio::kMixRate, 2)));
  MusicOutput music;
  ASSERT_TRUE(music.CreateGraph(window));
  const std::string path = (dir / "a.wav").string();
  music.PlayTrack(svi_string(path.begin(), path.end()));
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, window, WM_APP, WM_APP, PM_REMOVE));
  audio::ProcessMixer().Pull(audio::kMixRate / 10);
  ASSERT_TRUE(PeekMessageW(&msg, window, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, window);
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(msg.lParam, 0);
  LONG code = 0;
  LONG_PTR p1, p2;
  ASSERT_EQ(music.mediaEvents->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  music.StopMusic();
  music.ReleaseGraph();
  DestroyWindow(window);
}

}  // namespace
