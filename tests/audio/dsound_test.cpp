#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/dsound.h"
#include "platform/audio/mixer.h"
#include "platform/audio/win_sync.h"

namespace {

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits = 16) {
  const WORD align = static_cast<WORD>(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

class DirectSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  void TearDown() override {
    for (IDirectSoundBuffer* b : buffers_) b->Release();
    ds_->Release();
  }
  IDirectSoundBuffer* Make(DWORD flags, WAVEFORMATEX format, DWORD bytes) {
    DSBUFFERDESC desc{};
    desc.dwSize = kDSBufferDescSize32;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    if (b != nullptr) buffers_.push_back(b);
    return b;
  }
  // Fills the whole buffer with one 16-bit value.
  static void Fill(IDirectSoundBuffer* b, std::int16_t value) {
    void* p1;
    DWORD n1;
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    auto* s = static_cast<std::int16_t*>(p1);
    for (DWORD i = 0; i < n1 / 2; ++i) s[i] = value;
    ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
  }
  IDirectSound8* ds_ = nullptr;
  std::vector<IDirectSoundBuffer*> buffers_;
};

TEST_F(DirectSoundTest, CreateSoundBufferRefusesBadDescriptions) {
  WAVEFORMATEX good = Pcm(2, 44100);
  WAVEFORMATEX float32 = good;
  float32.wBitsPerSample = 32;
  float32.nBlockAlign = 8;
  WAVEFORMATEX badAlign = good;
  badAlign.nBlockAlign = 3;
  WAVEFORMATEX slow = Pcm(1, 50);
  struct Case {
    const char* name;
    DWORD size, flags, bytes;
    WAVEFORMATEX* format;
    HRESULT expected;
  } cases[] = {
      {"32-bit size field", 36, 0, 4096, &good, DS_OK},
      {"native size field", sizeof(DSBUFFERDESC), 0, 4096, &good, DS_OK},
      {"unknown size field", 24, 0, 4096, &good, DSERR_INVALIDPARAM},
      {"no format", 36, 0, 4096, nullptr, DSERR_INVALIDPARAM},
      {"32-bit samples", 36, 0, 4096, &float32, DSERR_BADFORMAT},
      {"wrong block align", 36, 0, 4096, &badAlign, DSERR_BADFORMAT},
      {"rate below 100", 36, 0, 4096, &slow, DSERR_BADFORMAT},
      {"too small", 36, 0, 3, &good, DSERR_INVALIDPARAM},
      {"too large", 36, 0, DSBSIZE_MAX + 1, &good, DSERR_INVALIDPARAM},
      {"primary with bytes", 36, DSBCAPS_PRIMARYBUFFER, 4096, nullptr, DSERR_INVALIDPARAM},
      {"primary", 36, DSBCAPS_PRIMARYBUFFER, 0, nullptr, DS_OK},
  };
  for (const Case& c : cases) {
    DSBUFFERDESC desc{c.size, c.flags, c.bytes, 0, c.format, {}};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), c.expected) << c.name;
    EXPECT_EQ(b != nullptr, c.expected == DS_OK) << c.name;
    if (b != nullptr) b->Release();
  }
}

TEST_F(DirectSoundTest, LockGivesTwoRegionsAcrossTheWrap) {
  IDirectSoundBuffer* b = Make(0, Pcm(1, 44100), 1000);
  struct Case {
    DWORD offset, bytes, flags;
    HRESULT hr;
    DWORD n1, n2;
  } cases[] = {
      {0, 1000, 0, DS_OK, 1000, 0},     {900, 200, 0, DS_OK, 100, 100},  {500, 500, 0, DS_OK, 500, 0},
      {999, 1000, 0, DS_OK, 1, 999},    {1000, 10, 0, DSERR_INVALIDPARAM, 0, 0},
      {0, 1001, 0, DSERR_INVALIDPARAM, 0, 0}, {0, 0, 0, DSERR_INVALIDPARAM, 0, 0},
      {300, 0, DSBLOCK_ENTIREBUFFER, DS_OK, 700, 300},
  };
  for (const Case& c : cases) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 7, n2 = 7;
    EXPECT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, c.flags), c.hr) << c.offset << "+" << c.bytes;
    EXPECT_EQ(n1, c.n1) << c.offset << "+" << c.bytes;
    EXPECT_EQ(n2, c.n2) << c.offset << "+" << c.bytes;
    EXPECT_EQ(p2 != nullptr, c.n2 > 0);
    if (c.hr == DS_OK) {
      EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
      EXPECT_TRUE(p2 == nullptr || static_cast<BYTE*>(p1) - c.offset == p2);  // the second region is the start
    }
  }
  char elsewhere[4];
  EXPECT_EQ(b->Unlock(elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, OneShotPlaysItsFramesThenStops) {
  IDirectSoundBuffer* b = Make(0, Pcm(1, audio::kMixRate), 200);  // 100 frames
  Fill(b, 16384);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  DWORD status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  std::vector<float> mix = audio::ProcessMixer().Pull(150);
  EXPECT_FLOAT_EQ(mix[0], 0.5f);
  EXPECT_FLOAT_EQ(mix[2 * 99 + 1], 0.5f);
  EXPECT_FLOAT_EQ(mix[2 * 100], 0.0f);
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  DWORD play = 1;
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);
}

TEST_F(DirectSoundTest, LoopingKeepsPlayingAndStopKeepsThePosition) {
  IDirectSoundBuffer* b = Make(0, Pcm(1, audio::kMixRate), 200);
  Fill(b, 8192);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::vector<float> mix = audio::ProcessMixer().Pull(250);
  EXPECT_FLOAT_EQ(mix[2 * 249], 0.25f);
  DWORD status = 0, play = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 100u);  // 250 frames into a 100-frame loop: frame 50, byte 100
  b->Stop();
  EXPECT_FLOAT_EQ(audio::ProcessMixer().Pull(1)[0], 0.0f);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 100u);
  EXPECT_EQ(b->SetCurrentPosition(200), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetCurrentPosition(0), DS_OK);
}

TEST_F(DirectSoundTest, VolumeAndPanInHundredthsOfADecibel) {
  struct Case {
    LONG volume, pan;
    float left, right;
  } cases[] = {
      {0, 0, 0.5f, 0.5f},          {-2000, 0, 0.05f, 0.05f},  {-10000, 0, 0.0f, 0.0f},
      {0, 10000, 0.0f, 0.5f},      {0, -2000, 0.5f, 0.05f},   {-600, 600, 0.5f * 0.501187f * 0.501187f, 0.5f * 0.501187f},
  };
  IDirectSoundBuffer* b = Make(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN, Pcm(1, audio::kMixRate), 200);
  Fill(b, 16384);
  for (const Case& c : cases) {
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    b->SetCurrentPosition(0);
    b->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<float> mix = audio::ProcessMixer().Pull(1);
    b->Stop();
    EXPECT_NEAR(mix[0], c.left, 1e-4) << c.volume << "/" << c.pan;
    EXPECT_NEAR(mix[1], c.right, 1e-4) << c.volume << "/" << c.pan;
  }
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
  IDirectSoundBuffer* plain = Make(0, Pcm(1, audio::kMixRate), 200);
  EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetPan(0), DSERR_CONTROLUNAVAIL);
}

TEST_F(DirectSoundTest, EightBitSamplesAreUnsigned) {
  IDirectSoundBuffer* b = Make(0, Pcm(1, audio::kMixRate, 8), 4);
  void* p1;
  DWORD n1;
  ASSERT_EQ(b->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
  const BYTE levels[4] = {0xC0, 0x80, 0x40, 0x00};
  std::memcpy(p1, levels, 4);
  b->Unlock(p1, n1, nullptr, 0);
  b->Play(0, 0, 0);
  std::vector<float> mix = audio::ProcessMixer().Pull(4);
  EXPECT_FLOAT_EQ(mix[0], 0.5f);
  EXPECT_FLOAT_EQ(mix[2], 0.0f);
  EXPECT_FLOAT_EQ(mix[4], -0.5f);
  EXPECT_FLOAT_EQ(mix[6], -1.0f);
}

TEST_F(DirectSoundTest, HalfRateBufferIsResampledToTheMix) {
  IDirectSoundBuffer* b = Make(0, Pcm(2, audio::kMixRate / 2), 800);  // 200 stereo frames
  Fill(b, 16384);
  b->Play(0, 0, 0);
  std::vector<float> mix = audio::ProcessMixer().Pull(440);
  EXPECT_NEAR(mix[2 * 200], 0.5f, 0.01f);
  EXPECT_NEAR(mix[2 * 200 + 1], 0.5f, 0.01f);
  // Twice as many frames come out, the last of them too: the filter's tail plays before the buffer stops.
  EXPECT_NEAR(mix[2 * 399], 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(mix[2 * 400], 0.0f);
  DWORD status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
}

// The RMS of the left channel over frames [from, to).
double Rms(const std::vector<float>& mix, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(mix[2 * i]) * mix[2 * i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

TEST_F(DirectSoundTest, BuffersAtAnyRateKeepTheirLevelAndPitch) {
  struct Case {
    DWORD rate;
    double tone;
  } cases[] = {{48000, 15000}, {48000, 1000}, {22050, 8000}, {32000, 12000}, {96000, 18000}, {8000, 3000}};
  for (const Case& c : cases) {
    const DWORD frames = c.rate / 2;
    IDirectSoundBuffer* b = Make(0, Pcm(1, c.rate), frames * 2);
    void* p1;
    DWORD n1;
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    auto* s = static_cast<std::int16_t*>(p1);
    for (DWORD i = 0; i < frames; ++i) s[i] = static_cast<std::int16_t>(16384 * std::sin(2 * M_PI * c.tone * i / c.rate));
    b->Unlock(p1, n1, nullptr, 0);
    b->Play(0, 0, DSBPLAY_LOOPING);
    const std::vector<float> mix = audio::ProcessMixer().Pull(audio::kMixRate / 2);
    b->Stop();
    const double level = 20 * std::log10(Rms(mix, 2000, 20000) / (0.5 / std::sqrt(2.0)));
    EXPECT_NEAR(level, 0.0, 0.1) << c.rate << " Hz, tone " << c.tone;
    // The pitch: zero crossings over the span, against the tone's.
    int crossings = 0;
    for (std::size_t i = 2001; i < 20000; ++i) crossings += (mix[2 * i - 2] < 0) != (mix[2 * i] < 0);
    EXPECT_NEAR(crossings, 2 * c.tone * 18000.0 / audio::kMixRate, 3) << c.rate << " Hz, tone " << c.tone;
  }
}

TEST_F(DirectSoundTest, NotificationsSignalWhenThePlayCursorPassesTheirOffsets) {
  IDirectSoundBuffer* b = Make(DSBCAPS_CTRLPOSITIONNOTIFY, Pcm(1, audio::kMixRate), 400);  // halves of 100 frames
  IDirectSoundNotify* notify = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), DS_OK);
  HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  DSBPOSITIONNOTIFY positions[2] = {{199, events[0]}, {399, events[1]}};
  ASSERT_EQ(notify->SetNotificationPositions(2, positions), DS_OK);
  DSBPOSITIONNOTIFY outside{400, events[0]};
  EXPECT_EQ(notify->SetNotificationPositions(1, &outside), DSERR_INVALIDPARAM);
  notify->Release();
  b->Play(0, 0, DSBPLAY_LOOPING);
  struct Step {
    int frames;
    DWORD expected;
  } steps[] = {{99, WAIT_TIMEOUT}, {1, WAIT_OBJECT_0}, {99, WAIT_TIMEOUT}, {1, WAIT_OBJECT_0 + 1}, {100, WAIT_OBJECT_0}};
  for (const Step& s : steps) {
    audio::ProcessMixer().Pull(s.frames);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), s.expected);
  }
  b->Stop();
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);  // auto-reset: each signal wakes once
  IDirectSoundBuffer* plain = Make(0, Pcm(1, audio::kMixRate), 400);
  EXPECT_EQ(plain->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), E_NOINTERFACE);
  CloseHandle(events[0]);
  CloseHandle(events[1]);
}

TEST_F(DirectSoundTest, PulledMixWaitsForTheThreadsItsNotificationsRelease) {
  IDirectSoundBuffer* b = Make(DSBCAPS_CTRLPOSITIONNOTIFY, Pcm(1, audio::kMixRate), 400);  // 200 frames
  IDirectSoundNotify* notify = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), DS_OK);
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const DSBPOSITIONNOTIFY position{199, event};
  ASSERT_EQ(notify->SetNotificationPositions(1, &position), DS_OK);
  notify->Release();
  // A slow worker: each notification takes it 30 ms to handle.
  std::atomic<int> handled{0};
  std::thread worker([&] {
    for (int n = 0; n < 4 && WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0; ++n) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ++handled;
    }
  });
  b->Play(0, 0, DSBPLAY_LOOPING);
  // The first signal may come before the new thread first waits; it is taken once the thread does.
  audio::ProcessMixer().Pull(200);
  for (int i = 0; i < 500 && handled == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(handled, 1);
  for (int i = 2; i <= 4; ++i) {
    audio::ProcessMixer().Pull(200);  // the cursor passes the notified offset once
    EXPECT_EQ(handled, i);
  }
  worker.join();
  b->Stop();
  // A signal nobody waits for does not hold the mix up.
  b->Play(0, 0, DSBPLAY_LOOPING);
  const auto started = std::chrono::steady_clock::now();
  audio::ProcessMixer().Pull(200);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  b->Stop();
  CloseHandle(event);
}

TEST(DirectSound, PlayNeedsACooperativeLevel) {
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  WAVEFORMATEX f = Pcm(1, 8000);
  DSBUFFERDESC desc{36, 0, 100, 0, &f, {}};
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_PRIOLEVELNEEDED);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 9), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
  b->Release();
  ds->Release();
}

TEST(Events, AutoAndManualResetAndWaits) {
  HANDLE autoReset = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_OBJECT_0);
  ResetEvent(manual);
  HANDLE both[2] = {autoReset, manual};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"named"), nullptr);
  EXPECT_TRUE(CloseHandle(autoReset));
  EXPECT_TRUE(CloseHandle(manual));
}

}  // namespace
