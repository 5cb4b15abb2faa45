// Damaged files: every reader either refuses them or reads what is there, and never crashes or hangs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "platform/audio/dshow.h"
#include "platform/audio/flac_decoder.h"
#include "platform/audio/mixer.h"
#include "platform/audio/mmio.h"
#include "tests/support/audio_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncations at many lengths and seeded random byte flips of `good`.
std::vector<Bytes> Damaged(const Bytes& good) {
  std::vector<Bytes> out;
  for (size_t n = 0; n < good.size(); n += 1 + good.size() / 40) out.emplace_back(good.begin(), good.begin() + n);
  std::mt19937 random(1234);
  for (int i = 0; i < 40; ++i) {
    Bytes b = good;
    for (int k = 0; k < 8; ++k) b[random() % b.size()] = static_cast<std::uint8_t>(random());
    out.push_back(std::move(b));
  }
  return out;
}

TEST(HostileInput, WaveReader) {
  const Bytes good = fixtures::WaveBytes(fixtures::Tone(8000, 2, 0.05), 8000, 2, 18);
  for (const Bytes& b : Damaged(good)) {
    WaveData wave;
    if (ReadWaveFromMemory(b.data(), b.size(), wave)) {
      EXPECT_LE(wave.samples.size(), b.size());
      EXPECT_NE(wave.format.nAvgBytesPerSec, 0u);
    }
  }
}

TEST(HostileInput, FlacDecoder) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteFlac(dir / "good.flac", fixtures::Tone(8000, 1, 0.3), 8000, 1));
  const Bytes good = Slurp(dir / "good.flac");
  std::vector<std::int16_t> chunk(4096);
  for (const Bytes& b : Damaged(good)) {
    ASSERT_TRUE(fixtures::WriteFile(dir / "bad.flac", b));
    drflac* flac = drflac_open_file((dir / "bad.flac").c_str(), nullptr);
    if (flac == nullptr) continue;
    std::uint64_t total = 0;
    for (int i = 0; i < 1000; ++i) {
      const std::uint64_t n = drflac_read_pcm_frames_s16(flac, 4096 / flac->channels, chunk.data());
      if (n == 0) break;
      total += n;
    }
    EXPECT_LT(total, 1000000u);
    drflac_close(flac);
  }
}

TEST(HostileInput, GraphSource) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteEncoded(dir / "good.mp3", "libmp3lame", fixtures::Tone(22050, 1, 0.3), 22050, 1));
  const Bytes good = Slurp(dir / "good.mp3");
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  IMediaControl* control = nullptr;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  const std::string path = (dir / "bad.mp3").string();
  const std::u16string wide(path.begin(), path.end());
  for (const Bytes& b : Damaged(good)) {
    ASSERT_TRUE(fixtures::WriteFile(dir / "bad.mp3", b));
    IBaseFilter* source = nullptr;
    if (FAILED(graph->AddSourceFilter(wide.c_str(), nullptr, &source))) continue;
    IPin* pin = nullptr;
    source->FindPin(u"Output", &pin);
    graph->Render(pin);
    control->Run();
    audio::ProcessMixer().Pull(audio::kMixRate / 2);
    control->Stop();
    pin->Release();
    // Take the chain out again: the source and whatever rendered it.
    graph->RemoveFilter(source);
    source->Release();
    IEnumFilters* list = nullptr;
    graph->EnumFilters(&list);
    IBaseFilter* f = nullptr;
    while (list->Next(1, &f, nullptr) == S_OK) {
      graph->RemoveFilter(f);
      f->Release();
    }
    list->Release();
  }
  control->Release();
  graph->Release();
}

}  // namespace
