// Writes the embedded project's music: a short, softly enveloped pentatonic tune, synthesised and stored
// as FLAC (so the play list's streamed back end is heard whenever the player shows its own project).
//   make_tune OUT.flac
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr unsigned kRate = 22050;
constexpr double kBeat = 0.375;  // seconds per note
constexpr double kPi = 3.14159265358979323846;

// Semitones above A3 (220 Hz) of a four-bar phrase in A minor pentatonic, played twice with a new ending.
constexpr int kMelody[] = {3, 7, 10, 12, 15, 12, 10, 7,   0, 3, 7, 10, 12, 10, 7, 3,
                           5, 8, 12, 15, 17, 15, 12, 8,   7, 10, 12, 15, 12, 10, 7, 3,
                           3, 7, 10, 12, 15, 12, 10, 7,   0, 3, 7, 10, 12, 10, 7, 3,
                           5, 8, 12, 15, 17, 15, 12, 8,   7, 3, 0, 3, 7, 3, 0, -5};

std::vector<FLAC__int32> Synthesise() {
  const std::size_t noteLength = static_cast<std::size_t>(kBeat * kRate);
  const std::size_t ring = noteLength * 3;  // each note rings on under the next two
  const std::size_t count = std::size(kMelody);
  std::vector<double> mix(noteLength * count + ring, 0.0);
  for (std::size_t n = 0; n < count; ++n) {
    const double freq = 220.0 * std::pow(2.0, kMelody[n] / 12.0);
    for (std::size_t i = 0; i < ring; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double attack = std::min(1.0, t / 0.01);
      const double envelope = attack * std::exp(-3.0 * t);
      const double tone = std::sin(2 * kPi * freq * t) + 0.3 * std::sin(4 * kPi * freq * t) +
                          0.1 * std::sin(6 * kPi * freq * t);
      mix[n * noteLength + i] += 0.18 * envelope * tone;
    }
  }
  std::vector<FLAC__int32> pcm(mix.size() * 2);
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double fadeOut = std::min(1.0, static_cast<double>(mix.size() - i) / (0.5 * kRate));
    const double v = std::clamp(mix[i] * fadeOut, -1.0, 1.0);
    pcm[2 * i] = pcm[2 * i + 1] = static_cast<FLAC__int32>(std::lround(v * 32767.0));
  }
  return pcm;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_tune OUT.flac\n");
    return 2;
  }
  const std::vector<FLAC__int32> pcm = Synthesise();
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  if (!encoder) return 1;
  FLAC__stream_encoder_set_channels(encoder, 2);
  FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
  FLAC__stream_encoder_set_sample_rate(encoder, kRate);
  FLAC__stream_encoder_set_compression_level(encoder, 8);
  bool ok = FLAC__stream_encoder_init_file(encoder, argv[1], nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  ok = ok && FLAC__stream_encoder_process_interleaved(encoder, pcm.data(), static_cast<unsigned>(pcm.size() / 2));
  ok = FLAC__stream_encoder_finish(encoder) && ok;
  FLAC__stream_encoder_delete(encoder);
  if (!ok) std::fprintf(stderr, "make_tune: cannot write %s\n", argv[1]);
  return ok ? 0 : 1;
}
