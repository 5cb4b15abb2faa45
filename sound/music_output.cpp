#include "sound/music_output.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "object_model/archive/string_utils.h"
#include "platform/audio/dshow.h"
#include "platform/audio/dsound.h"
#include "platform/audio/flac_decoder.h"
#include "platform/audio/vorbis.h"
#include "platform/audio/win_sync.h"
#include "platform/base/utf16.h"
#include "platform/win/windows.h"

namespace {

constexpr DWORD kFlacBufferFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
// The position notification lets a waiter see the one-shot buffer stop.
constexpr DWORD kOggBufferFlags = DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLPOSITIONNOTIFY;

WAVEFORMATEX PcmFormat(unsigned channels, unsigned rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = static_cast<WORD>(channels * 2);
  f.nAvgBytesPerSec = f.nBlockAlign * rate;
  f.cbSize = 0;
  return f;
}

// A tenth of a second, at least 256 frames.
DWORD ChunkFrames(std::uint32_t rate) { return rate < 2560 ? 256 : rate / 10; }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Copies `bytes` from `source` into the region(s) that Lock returned at `offset`.
bool WriteRegion(IDirectSoundBuffer* buffer, DWORD offset, DWORD bytes, const void* source) {
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (FAILED(buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0))) return false;
  if (source != nullptr) {
    std::memcpy(p1, source, n1);
    if (p2 != nullptr) std::memcpy(p2, static_cast<const BYTE*>(source) + n1, n2);
  } else {
    std::memset(p1, 0, n1);
    if (p2 != nullptr) std::memset(p2, 0, n2);
  }
  buffer->Unlock(p1, n1, p2, n2);
  return true;
}

}  // namespace

MusicBackEnd ChooseMusicBackEnd(const svi_string& path) {
  const svi_string ext = PathExtension(path);
  if (ext == u".flac") return MusicBackEnd::Flac;
  if (ext == u".ogg") return MusicBackEnd::Ogg;
  return MusicBackEnd::DirectShow;
}

LONG MusicVolumeValue(std::int32_t volumePercent, float gain) {
  const int p = static_cast<int>(static_cast<float>(volumePercent) * gain);
  return static_cast<LONG>(static_cast<float>((p - 100) * 100) * 0.4);
}

MusicOutput::~MusicOutput() {
  StopMusic();
  ReleaseGraph();
}

bool MusicOutput::CreateGraph(HWND window) {
  ReleaseGraph();
  CoInitialize(nullptr);
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph)))) {
    graph = nullptr;
    return false;
  }
  if (FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&mediaControl))) ||
      FAILED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) ||
      FAILED(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&mediaEvents))) ||
      FAILED(graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&basicAudio))))
    return false;
  mediaEvents->SetNotifyWindow(reinterpret_cast<OAHWND>(window), WM_APP, 0);
  if (FAILED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&eventSink)))) eventSink = nullptr;
  return true;
}

void MusicOutput::ReleaseGraph() {
  StopFlacStream();  // a running stream may still report its end to the graph
  IUnknown* parts[] = {eventSink, basicAudio, mediaEvents, seeking, mediaControl, graph};
  for (IUnknown* p : parts)
    if (p != nullptr) p->Release();
  eventSink = nullptr;
  basicAudio = nullptr;
  mediaEvents = nullptr;
  seeking = nullptr;
  mediaControl = nullptr;
  graph = nullptr;
}

void MusicOutput::StopMusic() {
  if (mediaControl != nullptr) mediaControl->Stop();
  StopFlacStream();
  if (musicDevice != nullptr) {
    musicDevice->Release();
    musicDevice = nullptr;
  }
}

void MusicOutput::StopFlacStream() {
  running.exchange(false);
  for (HANDLE e : notifyEvents)
    if (e != nullptr) SetEvent(e);
  if (worker.joinable()) {
    worker.join();
    worker = std::thread();
  }
  if (musicBuffer != nullptr) {
    musicBuffer->Stop();
    musicBuffer->Release();
    musicBuffer = nullptr;
  }
  for (HANDLE& e : notifyEvents) {
    if (e != nullptr) CloseHandle(e);
    e = nullptr;
  }
}

bool MusicOutput::CreateMusicDevice() {
  if (FAILED(DirectSoundCreate8(nullptr, &musicDevice, nullptr))) {
    if (musicDevice != nullptr) musicDevice->Release();
    musicDevice = nullptr;
    return false;
  }
  // The foreground window may be another program's, or none: the device accepts any.
  if (FAILED(musicDevice->SetCooperativeLevel(GetForegroundWindow(), DSSCL_PRIORITY))) {
    musicDevice->Release();
    musicDevice = nullptr;
    return false;
  }
  return true;
}

bool MusicOutput::RefillHalf(drflac* decoder, int half, DWORD halfBytes, std::int16_t* chunk, DWORD chunkFrames,
                             bool stopOnClearFlag, DWORD& filled) {
  const DWORD base = half == 0 ? 0 : halfBytes;
  const DWORD frameBytes = decoder->channels * 2u;
  DWORD pos = 0;
  while (pos < halfBytes) {
    if (stopOnClearFlag && !running.load()) break;
    const DWORD frames = std::min((halfBytes - pos) / frameBytes, chunkFrames);
    if (frames == 0) break;
    const auto n = static_cast<DWORD>(drflac_read_pcm_frames_s16(decoder, frames, chunk));
    if (n == 0) {
      // The end of the stream: the rest of the half becomes silence.
      WriteRegion(musicBuffer, base + pos, halfBytes - pos, nullptr);
      filled = pos;
      return true;
    }
    if (WriteRegion(musicBuffer, base + pos, n * frameBytes, chunk)) {
      pos += n * frameBytes;
    } else {
      SleepMs(2);  // the chunk is dropped
    }
  }
  filled = pos;
  return false;
}

void MusicOutput::SilenceHalf(int half, DWORD halfBytes) {
  WriteRegion(musicBuffer, half == 0 ? 0 : halfBytes, halfBytes, nullptr);
}

bool MusicOutput::PlayFlacMusic(const svi_string& path) {
  if (musicDevice == nullptr && !CreateMusicDevice()) return false;
  StopFlacStream();
  const std::string utf8 = utf16::ToUtf8(path);
  if (utf8.empty()) return false;
  drflac* probe = drflac_open_file(utf8.c_str(), nullptr);
  if (probe == nullptr) return false;
  const std::uint32_t rate = probe->sampleRate;
  const unsigned channels = probe->channels;
  drflac_close(probe);

  WAVEFORMATEX format = PcmFormat(channels, rate);
  const DWORD halfBytes = format.nAvgBytesPerSec;
  DSBUFFERDESC desc{};
  desc.dwSize = kDSBufferDescSize32;
  desc.dwFlags = kFlacBufferFlags;
  desc.dwBufferBytes = 2 * halfBytes;
  desc.lpwfxFormat = &format;
  if (FAILED(musicDevice->CreateSoundBuffer(&desc, &musicBuffer, nullptr))) {
    musicBuffer = nullptr;
    return false;
  }
  for (HANDLE& e : notifyEvents) e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (notifyEvents[0] == nullptr || notifyEvents[1] == nullptr) {
    StopFlacStream();
    return false;
  }
  IDirectSoundNotify* notify = nullptr;
  bool notified = SUCCEEDED(musicBuffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)));
  if (notified) {
    const DSBPOSITIONNOTIFY positions[2] = {{halfBytes - 1, notifyEvents[0]}, {2 * halfBytes - 1, notifyEvents[1]}};
    notified = SUCCEEDED(notify->SetNotificationPositions(2, positions));
    notify->Release();
  }
  if (!notified) {
    StopFlacStream();
    return false;
  }
  drflac* decoder = drflac_open_file(utf8.c_str(), nullptr);
  if (decoder == nullptr) {
    StopFlacStream();
    return false;
  }

  // Pre-fill both halves; an end of the stream here only silences the rest.
  int lastHalf = -1;
  {
    std::vector<std::int16_t> chunk(static_cast<size_t>(ChunkFrames(rate)) * channels);
    for (int half = 0; half < 2; ++half) {
      DWORD filled = 0;
      if (RefillHalf(decoder, half, halfBytes, chunk.data(), ChunkFrames(rate), false, filled) && lastHalf < 0)
        lastHalf = filled > 0 ? half : 1 - half;
    }
  }
  if (FAILED(musicBuffer->Play(0, 0, DSBPLAY_LOOPING))) {
    drflac_close(decoder);
    StopFlacStream();
    return false;
  }
  if (worker.joinable()) worker.join();
  running.exchange(true);
  try {
    StartWorker([this, decoder, halfBytes, lastHalf] { FlacStreamWorker(decoder, 2 * halfBytes, halfBytes, lastHalf); });
  } catch (...) {
    // A worker that cannot start ends the stream here instead of leaving it half made.
    drflac_close(decoder);
    StopFlacStream();
    return false;
  }
  return true;
}

void MusicOutput::FlacStreamWorker(drflac* decoder, DWORD, DWORD halfBytes, int lastHalf) {
  if (decoder == nullptr) return;
  if (musicBuffer == nullptr) {
    drflac_close(decoder);
    return;
  }
  const DWORD chunkFrames = ChunkFrames(decoder->sampleRate);
  std::vector<std::int16_t> chunk(static_cast<size_t>(chunkFrames) * decoder->channels);
  while (running.load()) {
    const DWORD result = WaitForMultipleObjects(2, notifyEvents, FALSE, INFINITE);
    if (!running.load() || result == WAIT_FAILED) break;
    if (result != WAIT_OBJECT_0 && result != WAIT_OBJECT_0 + 1) continue;
    const int half = static_cast<int>(result - WAIT_OBJECT_0);  // the play cursor just left this half
    if (lastHalf >= 0) {
      // The stream has ended: once the half holding its last sound has played, the buffer stops,
      // rather than cycling over what is left in it; until then played halves become silence.
      if (half == lastHalf) {
        musicBuffer->Stop();
        ++halvesServed;
        ReportNaturalEnd();
        break;
      }
      SilenceHalf(half, halfBytes);
      ++halvesServed;
      continue;
    }
    DWORD filled = 0;
    if (RefillHalf(decoder, half, halfBytes, chunk.data(), chunkFrames, true, filled))
      lastHalf = filled > 0 ? half : 1 - half;
    ++halvesServed;
  }
  SleepMs(150);
  drflac_close(decoder);
}

bool MusicOutput::PlayOggMusic(const svi_string& path) {
  // The path is converted whole, however long: no fixed-size buffer cuts it.
  const std::string utf8 = utf16::ToUtf8(path);
  if (utf8.empty()) return false;
  int error = 0;
  stb_vorbis* vorbis = stb_vorbis_open_filename(utf8.c_str(), &error, nullptr);
  if (vorbis == nullptr) return false;
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  const std::uint64_t length = stb_vorbis_stream_length_in_samples(vorbis);
  const std::uint64_t channels = static_cast<std::uint64_t>(std::max(info.channels, 0));
  std::vector<short> samples;
  // A sound buffer holds at most DSBSIZE_MAX bytes: a longer (or lying) stream is refused.
  if (channels == 0 || length == 0 || length * channels * 2 > DSBSIZE_MAX) {
    stb_vorbis_close(vorbis);
    return false;
  }
  try {
    samples.resize(static_cast<size_t>(length * channels));
  } catch (const std::bad_alloc&) {
    stb_vorbis_close(vorbis);
    return false;
  }
  const int frames = stb_vorbis_get_samples_short_interleaved(vorbis, info.channels, samples.data(),
                                                              static_cast<int>(samples.size()));
  stb_vorbis_close(vorbis);
  if (frames <= 0) return false;

  StopFlacStream();  // a buffer left by an earlier call is let go first
  if (musicDevice == nullptr && !CreateMusicDevice()) return false;
  WAVEFORMATEX format = PcmFormat(static_cast<unsigned>(channels), info.sample_rate);
  DSBUFFERDESC desc{};
  desc.dwSize = kDSBufferDescSize32;
  desc.dwFlags = kOggBufferFlags;
  desc.dwBufferBytes = static_cast<DWORD>(static_cast<std::uint64_t>(frames) * channels * 2);
  desc.lpwfxFormat = &format;
  if (FAILED(musicDevice->CreateSoundBuffer(&desc, &musicBuffer, nullptr))) {
    musicBuffer = nullptr;
    musicDevice->Release();
    musicDevice = nullptr;
    return false;
  }
  WriteRegion(musicBuffer, 0, desc.dwBufferBytes, samples.data());

  // A waiter reports the end once the buffer stops by itself; without it the track still plays.
  notifyEvents[0] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  IDirectSoundNotify* notify = nullptr;
  bool waiting = notifyEvents[0] != nullptr &&
                 SUCCEEDED(musicBuffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)));
  if (waiting) {
    const DSBPOSITIONNOTIFY stop{DSBPN_OFFSETSTOP, notifyEvents[0]};
    waiting = SUCCEEDED(notify->SetNotificationPositions(1, &stop));
    notify->Release();
  }
  musicBuffer->Play(0, 0, 0);
  if (waiting) {
    running.exchange(true);
    try {
      StartWorker([this] { OggEndWaiter(); });
    } catch (...) {
      running.exchange(false);
    }
  }
  return true;
}

void MusicOutput::StartWorker(std::function<void()> body) {
  // The worker first takes the signal of an event that is already set. A thread released by a signal is
  // waited for by a pulled mix until it waits again, so the mix keeps in step with the worker from its
  // very start, even when a notification comes before the worker's first wait.
  HANDLE go = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  auto started = std::make_shared<std::promise<void>>();
  std::future<void> running = started->get_future();
  try {
    worker = startThread([go, started, body = std::move(body)] {
      WaitForSingleObject(go, INFINITE);
      CloseHandle(go);
      started->set_value();
      body();
    });
  } catch (...) {
    CloseHandle(go);
    throw;
  }
  running.wait_for(std::chrono::seconds(1));
}

void MusicOutput::OggEndWaiter() {
  while (running.load()) {
    const DWORD result = WaitForSingleObject(notifyEvents[0], INFINITE);
    if (!running.load() || result == WAIT_FAILED) break;
    if (result == WAIT_OBJECT_0) {
      ReportNaturalEnd();
      break;
    }
  }
}

void MusicOutput::ReportNaturalEnd() {
  // Only the thread that clears the flag reports: a stream stopped by StopFlacStream stays quiet.
  if (running.exchange(false) && eventSink != nullptr) eventSink->Notify(EC_COMPLETE, 0, 0);
}

bool RenderSourceAlone(IGraphBuilder* graph, IMediaControl* mediaControl, IMediaSeeking* seeking,
                       IBaseFilter* source, IPin* pin) {
  if (mediaControl != nullptr) mediaControl->Stop();
  IEnumFilters* list = nullptr;
  if (FAILED(graph->EnumFilters(&list)) || list == nullptr) return false;
  std::vector<IBaseFilter*> filters;
  IBaseFilter* f = nullptr;
  while (list->Next(1, &f, nullptr) == S_OK && f != nullptr) filters.push_back(f);
  list->Release();
  if (filters.empty()) return false;
  // Every filter leaves the graph, which disconnects every chain; only the source comes back, so the
  // chains rendered before do not pile up in the graph.
  for (IBaseFilter* each : filters) {
    graph->RemoveFilter(each);
    if (each == source) graph->AddFilter(each, nullptr);
    each->Release();
  }
  graph->Render(pin);
  LONGLONG start = 0;
  if (seeking != nullptr)
    seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  if (mediaControl != nullptr) mediaControl->Run();
  return true;
}

bool MusicOutput::PlayDirectShowOutputPin(IBaseFilter* source) {
  if (source == nullptr) return false;
  IPin* pin = nullptr;
  if (FAILED(source->FindPin(u"Output", &pin)) || pin == nullptr) return false;
  const bool played =
      mediaControl != nullptr && graph != nullptr && RenderSourceAlone(graph, mediaControl, seeking, source, pin);
  pin->Release();
  return played;
}

void MusicOutput::PlayTrack(const svi_string& path) {
  const MusicBackEnd backEnd = ChooseMusicBackEnd(path);
  StopMusic();
  if (backEnd == MusicBackEnd::Flac) {
    PlayFlacMusic(path);
    return;
  }
  if (backEnd == MusicBackEnd::Ogg) {
    PlayOggMusic(path);
    return;
  }
  IBaseFilter* source = nullptr;
  if (graph == nullptr || FAILED(graph->AddSourceFilter(path.c_str(), path.c_str(), &source))) source = nullptr;
  if (!PlayDirectShowOutputPin(source)) {
    StopMusic();
    if (graph != nullptr) {
      graph->RenderFile(path.c_str(), nullptr);
      if (mediaControl != nullptr) mediaControl->Run();
    }
  }
  if (source != nullptr) source->Release();
}

MusicOutput& TheMusicOutput() {
  static MusicOutput output;
  return output;
}

void StopMusic() { TheMusicOutput().StopMusic(); }
bool PlayFlacMusic(const svi_string& path) { return TheMusicOutput().PlayFlacMusic(path); }
bool PlayOggMusic(const svi_string& path) { return TheMusicOutput().PlayOggMusic(path); }
bool PlayDirectShowOutputPin(IBaseFilter* source) { return TheMusicOutput().PlayDirectShowOutputPin(source); }
