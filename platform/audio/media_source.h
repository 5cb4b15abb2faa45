// A music file's first audio stream, decoded by FFmpeg into stereo floats at the mix rate.
// Used by the music graph's source filters; not thread-safe (the graph serialises every call).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;

namespace audio {

class MediaSource {
 public:
  // Opens `utf8Path`; nullptr with the reason in `error` (a missing file, or no decodable audio).
  static std::unique_ptr<MediaSource> Open(const std::string& utf8Path, int outRate, HRESULT& error);
  ~MediaSource();
  MediaSource(const MediaSource&) = delete;
  MediaSource& operator=(const MediaSource&) = delete;

  // Up to `frames` stereo frames into `out`; fewer only at the end of the stream.
  int Read(float* out, int frames);
  // Moves to `position` (100 ns units) from the start.
  bool Seek(LONGLONG position);
  LONGLONG Duration() const { return duration_; }
  LONGLONG Position() const;
  bool Ended() const { return ended_ && pending_.size() == pendingStart_; }

 private:
  MediaSource() = default;
  bool StartResampler();  // (re)starts the converter to stereo at the mix rate
  bool Decode();  // adds decoded frames to pending_; false at the end
  bool Convert(const AVFrame* frame);

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  int rate_ = 0;
  bool draining_ = false;
  bool ended_ = false;
  LONGLONG duration_ = 0;
  LONGLONG seekBase_ = 0;    // position of the last seek, 100 ns units
  LONGLONG delivered_ = 0;   // frames handed out since then
  LONGLONG skip_ = 0;        // frames still to drop after a seek, up to the target
  bool findSkip_ = false;
  std::vector<float> pending_;
  std::size_t pendingStart_ = 0;
};

}  // namespace audio
