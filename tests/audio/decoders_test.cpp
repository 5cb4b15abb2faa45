#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>

#include "platform/audio/flac_decoder.h"
#include "platform/audio/vorbis.h"
#include "tests/support/audio_fixtures.h"

namespace {

TEST(FlacDecoder, DecodesEveryFrameExactlyInPieces) {
  fixtures::TempDir dir;
  const auto pcm = fixtures::Tone(8000, 2, 0.7);
  ASSERT_TRUE(fixtures::WriteFlac(dir / "tone.flac", pcm, 8000, 2));
  drflac* flac = drflac_open_file((dir / "tone.flac").c_str(), nullptr);
  ASSERT_NE(flac, nullptr);
  EXPECT_EQ(flac->sampleRate, 8000u);
  EXPECT_EQ(flac->channels, 2);
  std::vector<std::int16_t> decoded;
  std::vector<std::int16_t> chunk(333 * 2);
  while (std::uint64_t n = drflac_read_pcm_frames_s16(flac, 333, chunk.data()))
    decoded.insert(decoded.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n * 2));
  EXPECT_EQ(decoded, pcm);
  EXPECT_EQ(drflac_read_pcm_frames_s16(flac, 333, chunk.data()), 0u);
  drflac_close(flac);
}

TEST(FlacDecoder, WiderSamplesKeepTheirTop16Bits) {
  fixtures::TempDir dir;
  const std::vector<FLAC__int32> wide = {0x123456, -0x123456, 0x7FFFFF, -0x800000, 0x0000FF, -1};
  FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(e, 1);
  FLAC__stream_encoder_set_bits_per_sample(e, 24);
  FLAC__stream_encoder_set_sample_rate(e, 48000);
  ASSERT_EQ(FLAC__stream_encoder_init_file(e, (dir / "wide.flac").c_str(), nullptr, nullptr),
            FLAC__STREAM_ENCODER_INIT_STATUS_OK);
  ASSERT_TRUE(FLAC__stream_encoder_process_interleaved(e, wide.data(), static_cast<unsigned>(wide.size())));
  ASSERT_TRUE(FLAC__stream_encoder_finish(e));
  FLAC__stream_encoder_delete(e);
  drflac* flac = drflac_open_file((dir / "wide.flac").c_str(), nullptr);
  ASSERT_NE(flac, nullptr);
  std::vector<std::int16_t> out(wide.size());
  ASSERT_EQ(drflac_read_pcm_frames_s16(flac, out.size(), out.data()), wide.size());
  EXPECT_EQ(out, (std::vector<std::int16_t>{0x1234, -0x1235, 0x7FFF, -0x8000, 0, -1}));
  drflac_close(flac);
}

TEST(FlacDecoder, RefusesWhatIsNotFlac) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteFile(dir / "fake.flac", fixtures::WaveBytes(fixtures::Tone(8000, 1, 0.1), 8000, 1)));
  ASSERT_TRUE(fixtures::WriteFile(dir / "cut.flac", {'f', 'L', 'a', 'C', 0, 0}));
  for (const std::string& path : {(dir / "fake.flac").string(), (dir / "cut.flac").string(),
                                  (dir / "missing.flac").string(), std::string()}) {
    EXPECT_EQ(drflac_open_file(path.c_str(), nullptr), nullptr) << path;
  }
  drflac_close(nullptr);
}

TEST(VorbisDecoder, OpensAndDecodesAnEncodedFile) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteEncoded(dir / "tone.ogg", "libvorbis", fixtures::Tone(22050, 2, 0.5), 22050, 2));
  stb_vorbis* v = stb_vorbis_open_filename((dir / "tone.ogg").c_str(), nullptr, nullptr);
  ASSERT_NE(v, nullptr);
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.sample_rate, 22050u);
  const unsigned length = stb_vorbis_stream_length_in_samples(v);
  EXPECT_NEAR(length, 11025.0, 1100.0);
  std::vector<short> samples(length * 2);
  const int frames = stb_vorbis_get_samples_short_interleaved(v, 2, samples.data(), static_cast<int>(samples.size()));
  EXPECT_GT(frames, 10000);
  stb_vorbis_close(v);
}

}  // namespace
