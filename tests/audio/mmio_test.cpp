#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/mmio.h"
#include "tests/support/audio_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32At(Bytes& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 16-byte-format image of four stereo frames: RIFF header 12, fmt chunk at 12, data chunk at 36.
Bytes Plain() { return fixtures::WaveBytes({1, 2, 3, 4, 5, 6, 7, 8}, 8000, 2, 16); }

TEST(WaveReader, ReadsPcmImages) {
  struct Case {
    const char* name;
    Bytes bytes;
    size_t samples;
    WORD cbSize;
  } cases[] = {
      {"16-byte format chunk", Plain(), 16, 0},
      {"18-byte format chunk", fixtures::WaveBytes({1, 2, 3, 4, 5, 6, 7, 8}, 8000, 2, 18), 16, 0},
      {"data chunk cut short: clamped to the bytes present", [] { Bytes b = Plain(); b.resize(b.size() - 6); return b; }(), 10, 0},
      {"data size far past the end", [] { Bytes b = Plain(); Put32At(b, 40, 0xFFFFFFF0u); return b; }(), 16, 0},
      {"RIFF size past the end", [] { Bytes b = Plain(); Put32At(b, 4, 0x7FFFFFFFu); return b; }(), 16, 0},
  };
  for (const Case& c : cases) {
    WaveData wave;
    ASSERT_TRUE(ReadWaveFromMemory(c.bytes.data(), c.bytes.size(), wave)) << c.name;
    EXPECT_EQ(wave.samples.size(), c.samples) << c.name;
    EXPECT_EQ(wave.format.nChannels, 2) << c.name;
    EXPECT_EQ(wave.format.nSamplesPerSec, 8000u) << c.name;
    EXPECT_EQ(wave.format.nAvgBytesPerSec, 32000u) << c.name;
    EXPECT_EQ(wave.format.cbSize, c.cbSize) << c.name;
    EXPECT_EQ(wave.samples[0], 1) << c.name;
  }
}

TEST(WaveReader, SkipsOtherChunksWithTheirPadByte) {
  Bytes b = Plain();
  // An odd-sized "LIST" chunk between the format and the data; its pad byte must be skipped.
  const Bytes extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  b.insert(b.begin() + 36, extra.begin(), extra.end());
  Put32At(b, 4, static_cast<std::uint32_t>(b.size() - 8));
  WaveData wave;
  ASSERT_TRUE(ReadWaveFromMemory(b.data(), b.size(), wave));
  EXPECT_EQ(wave.samples.size(), 16u);
}

TEST(WaveReader, DataBeforeTheFormatChunk) {
  const Bytes plain = Plain();
  Bytes b(plain.begin(), plain.begin() + 12);                 // RIFF header
  b.insert(b.end(), plain.begin() + 36, plain.end());         // data chunk
  b.insert(b.end(), plain.begin() + 12, plain.begin() + 36);  // fmt chunk
  WaveData wave;
  ASSERT_TRUE(ReadWaveFromMemory(b.data(), b.size(), wave));
  EXPECT_EQ(wave.samples.size(), 16u);
  EXPECT_EQ(wave.format.nBlockAlign, 4);
}

TEST(WaveReader, RefusesBrokenImages) {
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not RIFF", [] { Bytes b = Plain(); b[0] = 'X'; return b; }()},
      {"not WAVE", [] { Bytes b = Plain(); b[8] = 'A'; return b; }()},
      {"no format chunk", [] { Bytes b = Plain(); b[12] = 'x'; return b; }()},
      {"format chunk under 16 bytes", [] { Bytes b = Plain(); Put32At(b, 16, 14); return b; }()},
      {"zero byte rate", [] { Bytes b = Plain(); Put32At(b, 28, 0); return b; }()},
      {"no data chunk", [] { Bytes b = Plain(); b[36] = 'x'; return b; }()},
      {"header only", [] { Bytes b = Plain(); b.resize(12); return b; }()},
      {"format cut short", [] { Bytes b = Plain(); b.resize(30); return b; }()},
  };
  for (const Case& c : cases) {
    WaveData wave;
    EXPECT_FALSE(ReadWaveFromMemory(c.bytes.data(), c.bytes.size(), wave)) << c.name;
  }
}

TEST(Mmio, DescendReadSeekAndFourCC) {
  EXPECT_EQ(mmioStringToFOURCCW(u"fmt", 0), mmioFOURCC('f', 'm', 't', ' '));
  EXPECT_EQ(mmioStringToFOURCCW(u"WAVE", 0), mmioFOURCC('W', 'A', 'V', 'E'));
  Bytes b = Plain();
  MMIOINFO info{};
  info.pchBuffer = reinterpret_cast<char*>(b.data());
  info.cchBuffer = static_cast<LONG>(b.size());
  EXPECT_EQ(mmioOpenW(nullptr, &info, MMIO_READ), nullptr);  // only the memory procedure
  info.fccIOProc = FOURCC_MEM;
  HMMIO f = mmioOpenW(nullptr, &info, MMIO_READ);
  ASSERT_NE(f, nullptr);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  EXPECT_EQ(riff.dwDataOffset, 8u);
  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  ASSERT_EQ(mmioDescend(f, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(data.dwDataOffset, 44u);
  EXPECT_EQ(data.cksize, 16u);
  char buffer[64];
  EXPECT_EQ(mmioRead(f, buffer, 64), 16);  // clamped to what is there
  EXPECT_EQ(mmioRead(f, buffer, 4), 0);
  EXPECT_EQ(mmioSeek(f, 0, SEEK_SET_), 0);
  EXPECT_EQ(mmioSeek(f, -1, SEEK_SET_), -1);
  EXPECT_EQ(mmioSeek(f, 1, SEEK_END_), -1);
  MMCKINFO missing{};
  missing.ckid = mmioFOURCC('c', 'u', 'e', ' ');
  ASSERT_EQ(mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioDescend(f, &missing, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  EXPECT_EQ(mmioClose(f, 0), MMSYSERR_NOERROR);
}

}  // namespace
