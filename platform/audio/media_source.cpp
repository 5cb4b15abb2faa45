#include "platform/audio/media_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>

#include "platform/audio/dshow.h"

namespace audio {

std::unique_ptr<MediaSource> MediaSource::Open(const std::string& utf8Path, int outRate, HRESULT& error) {
  error = VFW_E_UNSUPPORTED_STREAM;
  std::unique_ptr<MediaSource> s(new MediaSource);
  s->rate_ = outRate;
  av_log_set_level(AV_LOG_QUIET);
  const int opened = avformat_open_input(&s->format_, utf8Path.c_str(), nullptr, nullptr);
  if (opened < 0) {
    error = opened == AVERROR(ENOENT) ? HRESULT_FILE_NOT_FOUND : VFW_E_UNSUPPORTED_STREAM;
    return nullptr;
  }
  if (avformat_find_stream_info(s->format_, nullptr) < 0) return nullptr;
  const AVCodec* decoder = nullptr;
  s->stream_ = av_find_best_stream(s->format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (s->stream_ < 0 || decoder == nullptr) return nullptr;
  AVStream* stream = s->format_->streams[s->stream_];
  s->codec_ = avcodec_alloc_context3(decoder);
  if (s->codec_ == nullptr || avcodec_parameters_to_context(s->codec_, stream->codecpar) < 0 ||
      avcodec_open2(s->codec_, decoder, nullptr) < 0)
    return nullptr;
  if (s->codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&s->codec_->ch_layout, s->codec_->ch_layout.nb_channels);
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&s->resampler_, &stereo, AV_SAMPLE_FMT_FLT, outRate, &s->codec_->ch_layout,
                          s->codec_->sample_fmt, s->codec_->sample_rate, 0, nullptr) < 0 ||
      !s->StartResampler())
    return nullptr;
  s->packet_ = av_packet_alloc();
  s->frame_ = av_frame_alloc();
  if (s->packet_ == nullptr || s->frame_ == nullptr) return nullptr;
  if (s->format_->duration != AV_NOPTS_VALUE && s->format_->duration > 0) {
    s->duration_ = s->format_->duration * 10;  // microseconds to 100 ns
  } else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    s->duration_ = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 10000000});
  }
  error = S_OK;
  return s;
}

bool MediaSource::StartResampler() {
  // A mono stream plays at its own level on both sides; the default mix would lower a centre by 3 dB.
  static const double kMonoToBoth[2] = {1.0, 1.0};
  if (codec_->ch_layout.nb_channels == 1 && swr_set_matrix(resampler_, kMonoToBoth, 1) < 0) return false;
  return swr_init(resampler_) >= 0;
}

MediaSource::~MediaSource() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  swr_free(&resampler_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
}

LONGLONG MediaSource::Position() const {
  return seekBase_ + delivered_ * 10000000LL / std::max(rate_, 1);
}

bool MediaSource::Convert(const AVFrame* frame) {
  const int room = swr_get_out_samples(resampler_, frame != nullptr ? frame->nb_samples : 0);
  if (room <= 0) return frame != nullptr;
  const std::size_t old = pending_.size();
  pending_.resize(old + static_cast<std::size_t>(room) * 2);
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pending_.data() + old)};
  const int made = swr_convert(resampler_, out, room, frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                               frame != nullptr ? frame->nb_samples : 0);
  pending_.resize(old + static_cast<std::size_t>(std::max(made, 0)) * 2);
  return made >= 0;
}

bool MediaSource::Decode() {
  // A bounded number of packets per call, so a stream of undecodable packets cannot hang the mixer.
  for (int attempts = 0; attempts < 256; ++attempts) {
    const int received = avcodec_receive_frame(codec_, frame_);
    if (received == 0) {
      if (findSkip_ && frame_->pts != AV_NOPTS_VALUE) {
        // After a seek the decoder starts at a key point before the target: drop up to the target.
        const AVStream* stream = format_->streams[stream_];
        const LONGLONG at = av_rescale_q(frame_->pts, stream->time_base, AVRational{1, 10000000});
        skip_ = std::max<LONGLONG>(0, (seekBase_ - at) * rate_ / 10000000LL);
      }
      findSkip_ = false;
      const bool ok = Convert(frame_);
      av_frame_unref(frame_);
      return ok;
    }
    if (received == AVERROR_EOF) {
      Convert(nullptr);  // what the resampler still holds
      ended_ = true;
      return false;
    }
    if (received != AVERROR(EAGAIN)) {
      ended_ = true;
      return false;
    }
    if (draining_) {
      ended_ = true;
      return false;
    }
    const int read = av_read_frame(format_, packet_);
    if (read < 0) {
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
  }
  return true;
}

int MediaSource::Read(float* out, int frames) {
  int done = 0;
  while (done < frames) {
    std::size_t available = (pending_.size() - pendingStart_) / 2;
    if (available > 0 && skip_ > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<LONGLONG>(skip_, static_cast<LONGLONG>(available)));
      pendingStart_ += n * 2;
      skip_ -= static_cast<LONGLONG>(n);
      continue;
    }
    if (available > 0) {
      const std::size_t n = std::min<std::size_t>(available, static_cast<std::size_t>(frames - done));
      std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingStart_), n * 2, out + done * 2);
      pendingStart_ += n * 2;
      done += static_cast<int>(n);
      delivered_ += static_cast<LONGLONG>(n);
      continue;
    }
    pending_.clear();
    pendingStart_ = 0;
    if (ended_ || !Decode()) {
      if (pending_.size() == pendingStart_) break;
    }
  }
  return done;
}

bool MediaSource::Seek(LONGLONG position) {
  position = std::max<LONGLONG>(0, position);
  const int64_t target = position / 10;  // AV_TIME_BASE is microseconds
  const bool ok = avformat_seek_file(format_, -1, INT64_MIN, target, target, 0) >= 0 ||
                  av_seek_frame(format_, -1, target, AVSEEK_FLAG_BACKWARD) >= 0;
  avcodec_flush_buffers(codec_);
  swr_close(resampler_);
  StartResampler();
  pending_.clear();
  pendingStart_ = 0;
  draining_ = false;
  ended_ = false;
  seekBase_ = position;
  delivered_ = 0;
  skip_ = 0;
  findSkip_ = position > 0;
  return ok;
}

}  // namespace audio
