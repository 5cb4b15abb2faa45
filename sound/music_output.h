// The music play list's back ends: FLAC streamed by a worker into a looping two-second buffer, Ogg Vorbis
// decoded whole into one buffer, and everything else through the music graph; plus the choice of back
// end for a track and the music volume value.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "object_model/archive/svi_string.h"
#include "platform/base/win_types.h"

struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IMediaEventEx;
struct IBasicAudio;
struct IMediaEventSink;
struct IBaseFilter;
struct IPin;
struct IDirectSound8;
struct IDirectSoundBuffer;
struct drflac;

enum class MusicBackEnd { Flac, Ogg, DirectShow };

// The back end that plays `path`, by its extension (from the last ".", lower-cased; the search does
// not stop at folder separators).
MusicBackEnd ChooseMusicBackEnd(const svi_string& path);

// The value handed to IBasicAudio::put_Volume for a volume percent and a track gain, in hundredths of
// a decibel: 100 % at gain 1.0 is 0, 0 % is -4000.
LONG MusicVolumeValue(std::int32_t volumePercent, float gain);

// Renders a source filter's output `pin` afresh: the graph is stopped, every filter leaves it and only
// `source` comes back, then `pin` is rendered, the position rewound and the graph run (the control and
// seeking interfaces may be null). False, with nothing rendered, when the graph's filters cannot be
// listed or it holds none. The caller keeps its reference to `pin`.
bool RenderSourceAlone(IGraphBuilder* graph, IMediaControl* mediaControl, IMediaSeeking* seeking,
                       IBaseFilter* source, IPin* pin);

// The process-wide music output state. The main thread owns it; the FLAC worker reads the music
// buffer and the running flag.
class MusicOutput {
 public:
  MusicOutput() = default;
  ~MusicOutput();  // ends every output and releases the graph
  MusicOutput(const MusicOutput&) = delete;
  MusicOutput& operator=(const MusicOutput&) = delete;

  // Makes the music graph with its four interfaces and sends its events to `window` as WM_APP with
  // parameter 0. A failed step leaves the rest empty: DirectShow tracks are then silent.
  bool CreateGraph(HWND window);
  void ReleaseGraph();

  // Ends every music output.
  void StopMusic();
  // Starts FLAC streaming; true once the buffer plays and the worker runs. Once the last sound has
  // played the worker stops the buffer and reports the end like a graph track's.
  bool PlayFlacMusic(const svi_string& path);
  // Stops FLAC streaming and releases what it made.
  void StopFlacStream();
  // Decodes and plays an Ogg Vorbis file once; its end is reported like a graph track's.
  bool PlayOggMusic(const svi_string& path);
  // Plays a source filter that has just been added to the graph; false when it cannot.
  bool PlayDirectShowOutputPin(IBaseFilter* source);
  // Stops what plays and starts `path` on the back end its extension chooses (the graph falling back to
  // rendering the file). The volume is the caller's.
  void PlayTrack(const svi_string& path);

  IGraphBuilder* graph = nullptr;
  IMediaControl* mediaControl = nullptr;
  IMediaSeeking* seeking = nullptr;
  IMediaEventEx* mediaEvents = nullptr;
  IBasicAudio* basicAudio = nullptr;
  // Where a FLAC or Ogg track reports its end (EC_COMPLETE), so that the play list goes on after it
  // as it does after a graph track.
  IMediaEventSink* eventSink = nullptr;
  IDirectSound8* musicDevice = nullptr;
  IDirectSoundBuffer* musicBuffer = nullptr;
  std::thread worker;
  std::atomic<bool> running{false};
  HANDLE notifyEvents[2] = {nullptr, nullptr};

  // Starts the worker thread; a test replaces it to see a thread that cannot start.
  std::function<std::thread(std::function<void()>)> startThread = [](std::function<void()> body) {
    return std::thread(std::move(body));
  };
  // Halves the worker has refilled or silenced so far (lets a test drive the worker step by step).
  std::atomic<int> halvesServed{0};

 private:
  bool CreateMusicDevice();
  // Starts `body` as the worker through startThread and returns once it runs; a thread that cannot
  // start is thrown as by startThread.
  void StartWorker(std::function<void()> body);
  // Body of the worker thread; it owns the decoder. `lastHalf` is the half holding the end of the
  // sound when the pre-fill already reached it, else -1.
  void FlacStreamWorker(drflac* decoder, DWORD bufferBytes, DWORD halfBytes, int lastHalf);
  // Fills one half from the decoder; at the end of the stream the rest of the half becomes silence.
  // True when the stream ended in this half, with `filled` the bytes of sound written.
  bool RefillHalf(drflac* decoder, int half, DWORD halfBytes, std::int16_t* chunk, DWORD chunkFrames,
                  bool stopOnClearFlag, DWORD& filled);
  void SilenceHalf(int half, DWORD halfBytes);
  // Body of the thread that waits for a one-shot Ogg buffer to stop.
  void OggEndWaiter();
  // The stream ended by itself (not stopped by the main thread): report the completion.
  void ReportNaturalEnd();
};

// The process-wide music output.
MusicOutput& TheMusicOutput();

// The process-wide operations, as the player core calls them.
void StopMusic();
bool PlayFlacMusic(const svi_string& path);
bool PlayOggMusic(const svi_string& path);
bool PlayDirectShowOutputPin(IBaseFilter* source);
