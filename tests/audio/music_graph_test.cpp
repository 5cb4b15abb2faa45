#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/dshow.h"
#include "platform/audio/mixer.h"
#include "platform/win/windows.h"
#include "tests/support/audio_fixtures.h"

namespace {

constexpr UINT kWmApp = 0x8000;  // the window message the player asks for

// A window of the window layer, whose queue receives what the graph posts.
HWND MakeWindow() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"MusicGraphWindow";
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExW(0, u"MusicGraphWindow", u"", WS_SYSMENU, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
}

class MusicGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr) >= 0, true);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph_)),
              S_OK);
    ASSERT_EQ(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_)), S_OK);
    ASSERT_EQ(graph_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking_)), S_OK);
    ASSERT_EQ(graph_->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events_)), S_OK);
    ASSERT_EQ(graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio_)), S_OK);
  }
  void TearDown() override {
    audio_->Release();
    events_->Release();
    seeking_->Release();
    control_->Release();
    graph_->Release();
    CoUninitialize();
  }
  // Adds and renders a source for `path`; the source filter, or nullptr.
  IBaseFilter* Source(const std::filesystem::path& path) {
    const std::string narrow = path.string();
    const std::u16string wide(narrow.begin(), narrow.end());
    IBaseFilter* source = nullptr;
    if (FAILED(graph_->AddSourceFilter(wide.c_str(), wide.c_str(), &source))) return nullptr;
    IPin* pin = nullptr;
    EXPECT_EQ(source->FindPin(u"Output", &pin), S_OK);
    EXPECT_EQ(graph_->Render(pin), S_OK);
    pin->Release();
    return source;
  }
  int FilterCount() { return fixtures::FilterCount(graph_); }
  LONG TakeEvent() { return fixtures::TakeEvent(events_); }

  fixtures::TempDir dir_;
  IGraphBuilder* graph_ = nullptr;
  IMediaControl* control_ = nullptr;
  IMediaSeeking* seeking_ = nullptr;
  IMediaEventEx* events_ = nullptr;
  IBasicAudio* audio_ = nullptr;
};

TEST_F(MusicGraphTest, PlaysAWaveFileAndPostsCompletionToTheWindow) {
  const auto pcm = fixtures::Level(audio::kMixRate, 2, 1000.0 / audio::kMixRate, 8192);
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "level.wav", fixtures::WaveBytes(pcm, audio::kMixRate, 2)));
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(events_->SetNotifyWindow(reinterpret_cast<OAHWND>(window), kWmApp, 0), S_OK);
  IBaseFilter* source = Source(dir_ / "level.wav");
  ASSERT_NE(source, nullptr);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
  EXPECT_NEAR(static_cast<double>(duration), 1000.0 / audio::kMixRate * 1e7, 1e4);

  EXPECT_FLOAT_EQ(audio::ProcessMixer().Pull(10)[0], 0.0f);  // stopped: silent
  ASSERT_EQ(control_->Run(), S_OK);
  OAFilterState state = -1;
  control_->GetState(100, &state);
  EXPECT_EQ(state, State_Running);
  std::vector<float> mix = audio::ProcessMixer().Pull(600);
  EXPECT_FLOAT_EQ(mix[0], 0.25f);
  EXPECT_FLOAT_EQ(mix[2 * 599 + 1], 0.25f);
  EXPECT_EQ(TakeEvent(), -1);
  mix = audio::ProcessMixer().Pull(600);
  EXPECT_FLOAT_EQ(mix[2 * 399], 0.25f);
  EXPECT_FLOAT_EQ(mix[2 * 400], 0.0f);
  EXPECT_EQ(TakeEvent(), EC_COMPLETE);
  EXPECT_EQ(TakeEvent(), -1);  // one completion per end
  audio::ProcessMixer().Pull(100);
  EXPECT_EQ(TakeEvent(), -1);
  MSG posted{};
  ASSERT_TRUE(PeekMessageW(&posted, nullptr, kWmApp, kWmApp, PM_REMOVE));
  EXPECT_EQ(posted.hwnd, window);
  EXPECT_EQ(posted.lParam, 0);
  EXPECT_FALSE(PeekMessageW(&posted, nullptr, kWmApp, kWmApp, PM_REMOVE));  // posted once
  LONGLONG current = 0, stop = 0;
  ASSERT_EQ(seeking_->GetPositions(&current, &stop), S_OK);
  EXPECT_GE(current, stop);

  // Seeking back to the start plays it again and completes again.
  LONGLONG zero = 0;
  ASSERT_EQ(seeking_->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  EXPECT_FLOAT_EQ(audio::ProcessMixer().Pull(10)[0], 0.25f);
  audio::ProcessMixer().Pull(1000);
  EXPECT_EQ(TakeEvent(), EC_COMPLETE);
  control_->Stop();
  source->Release();
  DestroyWindow(window);
}

TEST_F(MusicGraphTest, VolumeAndBalanceInHundredthsOfADecibel) {
  const auto pcm = fixtures::Level(audio::kMixRate, 2, 0.1, 16384);
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "level.wav", fixtures::WaveBytes(pcm, audio::kMixRate, 2)));
  IBaseFilter* source = Source(dir_ / "level.wav");
  ASSERT_NE(source, nullptr);
  control_->Run();
  struct Case {
    LONG volume, balance;
    HRESULT hr;
    float left, right;
  } cases[] = {
      {0, 0, S_OK, 0.5f, 0.5f},          {-2000, 0, S_OK, 0.05f, 0.05f},   {-4000, 0, S_OK, 0.005f, 0.005f},
      {-10000, 0, S_OK, 0.0f, 0.0f},     {0, 10000, S_OK, 0.0f, 0.5f},     {0, -2000, S_OK, 0.5f, 0.05f},
      {1, 0, E_INVALIDARG, 0.5f, 0.5f},  {-10001, 0, E_INVALIDARG, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    audio_->put_Volume(0);
    audio_->put_Balance(0);
    EXPECT_EQ(audio_->put_Volume(c.volume), c.hr) << c.volume;
    EXPECT_EQ(audio_->put_Balance(c.balance), S_OK);
    std::vector<float> mix = audio::ProcessMixer().Pull(1);
    EXPECT_NEAR(mix[0], c.left, 1e-4) << c.volume << "/" << c.balance;
    EXPECT_NEAR(mix[1], c.right, 1e-4) << c.volume << "/" << c.balance;
  }
  LONG volume = 1;
  EXPECT_EQ(audio_->get_Volume(&volume), S_OK);
  EXPECT_EQ(volume, 0);
  control_->Stop();
  source->Release();
}

TEST_F(MusicGraphTest, MonoFilePlaysAtItsOwnLevelOnBothSides) {
  const auto pcm = fixtures::Level(audio::kMixRate, 1, 0.2, 16384);
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "mono.wav", fixtures::WaveBytes(pcm, audio::kMixRate, 1)));
  IBaseFilter* source = Source(dir_ / "mono.wav");
  ASSERT_NE(source, nullptr);
  control_->Run();
  std::vector<float> mix = audio::ProcessMixer().Pull(100);
  EXPECT_FLOAT_EQ(mix[2 * 50], 0.5f);
  EXPECT_FLOAT_EQ(mix[2 * 50 + 1], 0.5f);
  // So does it after a seek, which starts the converter afresh.
  LONGLONG at = 500000;
  ASSERT_EQ(seeking_->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  mix = audio::ProcessMixer().Pull(100);
  EXPECT_FLOAT_EQ(mix[2 * 50], 0.5f);
  EXPECT_FLOAT_EQ(mix[2 * 50 + 1], 0.5f);
  control_->Stop();
  source->Release();
}

TEST_F(MusicGraphTest, RemovingAFilterDisconnectsItsChain) {
  const auto pcm = fixtures::Level(audio::kMixRate, 2, 0.1, 16384);
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "a.wav", fixtures::WaveBytes(pcm, audio::kMixRate, 2)));
  IBaseFilter* source = Source(dir_ / "a.wav");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(FilterCount(), 2);  // the source and its audio renderer
  IPin* pin = nullptr;
  IPin* peer = nullptr;
  ASSERT_EQ(source->FindPin(u"Output", &pin), S_OK);
  EXPECT_EQ(pin->ConnectedTo(&peer), S_OK);
  peer->Release();
  EXPECT_EQ(graph_->Render(pin), VFW_E_ALREADY_CONNECTED);
  ASSERT_EQ(graph_->RemoveFilter(source), S_OK);
  EXPECT_EQ(graph_->RemoveFilter(source), VFW_E_NOT_FOUND);
  ASSERT_EQ(graph_->AddFilter(source, nullptr), S_OK);
  EXPECT_EQ(pin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
  control_->Run();
  EXPECT_FLOAT_EQ(audio::ProcessMixer().Pull(1)[0], 0.0f);  // unconnected: silent
  EXPECT_EQ(graph_->Render(pin), S_OK);
  EXPECT_FLOAT_EQ(audio::ProcessMixer().Pull(1)[0], 0.5f);
  EXPECT_EQ(FilterCount(), 3);
  pin->Release();
  control_->Stop();
  source->Release();
}

TEST_F(MusicGraphTest, RefusesWhatItCannotOpen) {
  ASSERT_TRUE(fixtures::WriteFile(dir_ / "text.mp3", {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'}));
  struct Case {
    const char16_t* path;
    HRESULT hr;
  };
  const std::string textPath = (dir_ / "text.mp3").string();
  const std::u16string text(textPath.begin(), textPath.end());
  const Case cases[] = {{u"/no/such/file.mp3", HRESULT_FILE_NOT_FOUND}, {text.c_str(), VFW_E_UNSUPPORTED_STREAM}};
  for (const Case& c : cases) {
    IBaseFilter* source = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(graph_->AddSourceFilter(c.path, c.path, &source), c.hr);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(graph_->RenderFile(c.path, nullptr), c.hr);
  }
  EXPECT_EQ(FilterCount(), 0);
  LONGLONG duration;
  EXPECT_TRUE(FAILED(seeking_->GetDuration(&duration)));
  void* other = nullptr;
  EXPECT_EQ(CoCreateInstance(IID_IPin, nullptr, CLSCTX_INPROC, IID_IUnknown, &other), REGDB_E_CLASSNOTREG);
}

TEST_F(MusicGraphTest, PlaysAnMp3FileToTheEnd) {
  ASSERT_TRUE(fixtures::WriteEncoded(dir_ / "tone.mp3", "libmp3lame", fixtures::Tone(44100, 2, 0.5), 44100, 2));
  const std::string path = (dir_ / "tone.mp3").string();
  const std::u16string wide(path.begin(), path.end());
  ASSERT_EQ(graph_->RenderFile(wide.c_str(), nullptr), S_OK);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
  EXPECT_NEAR(duration / 1e7, 0.5, 0.1);
  control_->Run();
  std::vector<float> mix = audio::ProcessMixer().Pull(audio::kMixRate / 4);
  float peak = 0;
  for (float v : mix) peak = std::max(peak, std::abs(v));
  EXPECT_NEAR(peak, 0.5f, 0.1f);
  EXPECT_EQ(TakeEvent(), -1);
  audio::ProcessMixer().Pull(audio::kMixRate / 2);
  EXPECT_EQ(TakeEvent(), EC_COMPLETE);
  control_->Stop();
}

}  // namespace
