#include "platform/audio/flac_decoder.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <new>
#include <vector>

struct FlacDecoderState {
  FLAC__StreamDecoder* decoder = nullptr;
  std::vector<std::int16_t> pending;  // decoded frames not yet handed out, interleaved
  std::size_t pendingStart = 0;
  unsigned channels = 0;
  unsigned sampleRate = 0;
  std::uint64_t totalFrames = 0;
  bool failed = false;
};

namespace {

FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* client) {
  auto* s = static_cast<FlacDecoderState*>(client);
  const unsigned channels = frame->header.channels;
  const unsigned bits = frame->header.bits_per_sample;
  // A stream that changes its channel count mid-way cannot be handed out as one interleaved stream.
  if (channels != s->channels || bits == 0 || bits > 32) {
    s->failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  if (s->pendingStart > 0) {
    s->pending.erase(s->pending.begin(), s->pending.begin() + static_cast<std::ptrdiff_t>(s->pendingStart));
    s->pendingStart = 0;
  }
  const unsigned blocksize = frame->header.blocksize;
  s->pending.reserve(s->pending.size() + static_cast<std::size_t>(blocksize) * channels);
  for (unsigned i = 0; i < blocksize; ++i) {
    for (unsigned c = 0; c < channels; ++c) {
      const FLAC__int32 v = buffer[c][i];
      std::int32_t out = bits >= 16 ? v >> (bits - 16) : v * (1 << (16 - bits));
      s->pending.push_back(static_cast<std::int16_t>(std::clamp(out, -32768, 32767)));
    }
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  auto* s = static_cast<FlacDecoderState*>(client);
  s->sampleRate = metadata->data.stream_info.sample_rate;
  s->channels = metadata->data.stream_info.channels;
  s->totalFrames = metadata->data.stream_info.total_samples;
}

void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {
  // Lost sync and bad frames are skipped by libFLAC; the stream goes on.
}

}  // namespace

drflac* drflac_open_file(const char* path, const void* allocationCallbacks) {
  if (path == nullptr || path[0] == 0 || allocationCallbacks != nullptr) return nullptr;
  auto* flac = new (std::nothrow) drflac;
  auto* state = new (std::nothrow) FlacDecoderState;
  if (flac == nullptr || state == nullptr) {
    delete flac;
    delete state;
    return nullptr;
  }
  flac->state = state;
  state->decoder = FLAC__stream_decoder_new();
  bool ok = state->decoder != nullptr;
  if (ok) {
    ok = FLAC__stream_decoder_init_file(state->decoder, path, OnWrite, OnMetadata, OnError, state) ==
         FLAC__STREAM_DECODER_INIT_STATUS_OK;
  }
  if (ok) ok = FLAC__stream_decoder_process_until_end_of_metadata(state->decoder) != 0;
  if (ok) {
    // The stream information block is the first metadata block of every FLAC stream.
    flac->sampleRate = state->sampleRate;
    flac->channels = static_cast<std::uint8_t>(state->channels);
    flac->totalPCMFrameCount = state->totalFrames;
    ok = flac->sampleRate > 0 && flac->channels > 0 && flac->channels <= 8;
  }
  if (!ok) {
    drflac_close(flac);
    return nullptr;
  }
  return flac;
}

std::uint64_t drflac_read_pcm_frames_s16(drflac* flac, std::uint64_t frames, std::int16_t* out) {
  if (flac == nullptr || flac->state == nullptr || out == nullptr || frames == 0) return 0;
  FlacDecoderState* s = flac->state;
  const std::size_t channels = s->channels;
  std::uint64_t done = 0;
  while (done < frames) {
    const std::size_t available = (s->pending.size() - s->pendingStart) / channels;
    if (available > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(available, frames - done));
      std::copy_n(s->pending.begin() + static_cast<std::ptrdiff_t>(s->pendingStart), n * channels,
                  out + done * channels);
      s->pendingStart += n * channels;
      done += n;
      continue;
    }
    if (s->failed) break;
    if (FLAC__stream_decoder_get_state(s->decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) break;
    if (!FLAC__stream_decoder_process_single(s->decoder)) break;
    if (FLAC__stream_decoder_get_state(s->decoder) == FLAC__STREAM_DECODER_END_OF_STREAM &&
        s->pending.size() == s->pendingStart)
      break;
  }
  return done;
}

void drflac_close(drflac* flac) {
  if (flac == nullptr) return;
  if (flac->state != nullptr) {
    if (flac->state->decoder != nullptr) {
      FLAC__stream_decoder_finish(flac->state->decoder);
      FLAC__stream_decoder_delete(flac->state->decoder);
    }
    delete flac->state;
  }
  delete flac;
}
