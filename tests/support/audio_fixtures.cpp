#include "tests/support/audio_fixtures.h"

#include <FLAC/stream_encoder.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <fstream>
#include <random>

#include "platform/audio/dshow.h"
#include "platform/audio/wave_file.h"

namespace fixtures {

std::vector<std::int16_t> Tone(int rate, int channels, double seconds, double frequency, double amplitude) {
  const auto frames = static_cast<std::size_t>(rate * seconds);
  std::vector<std::int16_t> pcm(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c) pcm[i * channels + c] = static_cast<std::int16_t>(v * 32767.0);
  }
  return pcm;
}

std::vector<std::int16_t> Level(int rate, int channels, double seconds, std::int16_t value) {
  return std::vector<std::int16_t>(static_cast<std::size_t>(rate * seconds) * channels, value);
}

std::vector<std::uint8_t> WaveBytes(const std::vector<std::int16_t>& pcm, int rate, int channels, int formatSize) {
  return audio::WaveFileBytes(pcm, rate, channels, formatSize);
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteFlac(const std::filesystem::path& path, const std::vector<std::int16_t>& pcm, int rate, int channels) {
  FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
  if (e == nullptr) return false;
  FLAC__stream_encoder_set_channels(e, channels);
  FLAC__stream_encoder_set_bits_per_sample(e, 16);
  FLAC__stream_encoder_set_sample_rate(e, rate);
  FLAC__stream_encoder_set_total_samples_estimate(e, pcm.size() / channels);
  bool ok = FLAC__stream_encoder_init_file(e, path.c_str(), nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  if (ok && !pcm.empty()) {
    std::vector<FLAC__int32> wide(pcm.begin(), pcm.end());
    ok = FLAC__stream_encoder_process_interleaved(e, wide.data(), static_cast<unsigned>(pcm.size() / channels));
  }
  ok = FLAC__stream_encoder_finish(e) && ok;
  FLAC__stream_encoder_delete(e);
  return ok;
}

bool WriteEncoded(const std::filesystem::path& path, const char* encoderName, const std::vector<std::int16_t>& pcm,
                  int rate, int channels) {
  const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
  if (codec == nullptr) return false;
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()) < 0) return false;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = ctx != nullptr && stream != nullptr && frame != nullptr && packet != nullptr;
  if (ok) {
    ctx->sample_rate = rate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ctx->bit_rate = 128000;
    ctx->time_base = AVRational{1, rate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(ctx, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, ctx) >= 0;
  }
  if (ok) {
    stream->time_base = ctx->time_base;
    ok = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
  }
  auto drain = [&]() {
    while (avcodec_receive_packet(ctx, packet) == 0) {
      av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(format, packet);
    }
  };
  if (ok) {
    const int frameSize = ctx->frame_size > 0 ? ctx->frame_size : 1024;
    const std::size_t total = pcm.size() / channels;
    for (std::size_t at = 0; at < total && ok; at += frameSize) {
      const int n = static_cast<int>(std::min<std::size_t>(frameSize, total - at));
      av_frame_unref(frame);
      frame->nb_samples = n;
      frame->format = AV_SAMPLE_FMT_FLTP;
      frame->sample_rate = rate;
      av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
      frame->pts = static_cast<std::int64_t>(at);
      ok = av_frame_get_buffer(frame, 0) >= 0;
      for (int c = 0; c < channels && ok; ++c) {
        auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
        for (int i = 0; i < n; ++i) plane[i] = pcm[(at + i) * channels + c] / 32768.0f;
      }
      ok = ok && avcodec_send_frame(ctx, frame) >= 0;
      drain();
    }
    avcodec_send_frame(ctx, nullptr);
    drain();
    ok = av_write_trailer(format) >= 0 && ok;
  }
  if (format != nullptr && format->pb != nullptr) avio_closep(&format->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  avformat_free_context(format);
  return ok;
}

int FilterCount(IGraphBuilder* graph) {
  IEnumFilters* e = nullptr;
  graph->EnumFilters(&e);
  int n = 0;
  while (e->Skip(1) == S_OK) ++n;
  e->Release();
  return n;
}

LONG TakeEvent(IMediaEventEx* events) {
  LONG code = -1;
  LONG_PTR p1, p2;
  if (FAILED(events->GetEvent(&code, &p1, &p2, 0))) return -1;
  events->FreeEventParams(code, p1, p2);
  return code;
}

TempDir::TempDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("audio-test-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace fixtures

#include "platform/audio/mixer.h"

namespace {
// Tests hear the mix by pulling it: no output device is opened.
const bool kManualMixing = (audio::SetManualMixing(true), true);
}  // namespace
