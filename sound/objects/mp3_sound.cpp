// The MP3 sound object: any file the music graph decodes, played by a graph of the object's own from a
// copy in the temporary folder.
#include <system_error>

#include "object_model/timing/timing.h"
#include "platform/base/com_ref.h"
#include "platform/audio/dshow.h"
#include "platform/win/windows.h"
#include "sound/music_output.h"
#include "sound/objects/sound_objects.h"
#include "sound/temp_files.h"

namespace {

constexpr LONGLONG kUnitsPerSecond = 10'000'000;  // the graph counts in 100-nanosecond units

}  // namespace

DS_MP3_Constructor::DS_MP3_Constructor(const DS_MP3_Constructor& other) : DS_Sound_Ctrl(other), file(other.file) {
  // The temporary copy stays the original's: the clone makes its own when prepared.
}

DS_MP3_Constructor::~DS_MP3_Constructor() {
  if (mediaControl != nullptr) mediaControl->Stop();
  SafeRelease(sourceFilter);
  SafeRelease(basicAudio);
  SafeRelease(mediaEvents);
  SafeRelease(seeking);
  SafeRelease(mediaControl);
  SafeRelease(graph);
  if (!tempPath.empty()) {
    std::error_code ignored;
    std::filesystem::remove(NativeFromWide(tempPath), ignored);
  }
}

void DS_MP3_Constructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadEmbeddedFile(file);
  ReadCtrlBlock(ar);
}

DS_Sound_Ctrl* DS_MP3_Constructor::Clone() const { return new DS_MP3_Constructor(*this); }

void DS_MP3_Constructor::CreateGraph() {
  if (FAILED(CoInitialize(nullptr))) return;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                              IID_IGraphBuilder, reinterpret_cast<void**>(&graph)))) {
    graph = nullptr;
    return;
  }
  if (FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&mediaControl)))) {
    mediaControl = nullptr;
    return;
  }
  if (FAILED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
    seeking = nullptr;
    return;
  }
  if (FAILED(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&mediaEvents)))) {
    mediaEvents = nullptr;
    return;
  }
  if (FAILED(graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&basicAudio)))) {
    basicAudio = nullptr;
    return;
  }
  // The object's events go to no window: nothing waits for them.
  mediaEvents->SetNotifyWindow(0, WM_APP, 0);
}

void DS_MP3_Constructor::MakeTempCopy() {
  // A file of this object's own, so that two objects made from one description never share (and never
  // delete) each other's copy.
  std::optional<std::filesystem::path> made;
  if (file.data != nullptr && file.size != 0)
    made = WriteUniqueTempFile(file.name, file.data.get(), file.size);
  else if (!file.name.empty())
    made = CopyToUniqueTempFile(file.name, NativeFromWide(file.name));
  if (made) tempPath = WideFromNative(*made);
}

void DS_MP3_Constructor::Prepare() {
  if (graph == nullptr) CreateGraph();
  if (tempPath.empty()) MakeTempCopy();
  if (graph != nullptr && sourceFilter == nullptr && !tempPath.empty()) {
    if (FAILED(graph->AddSourceFilter(tempPath.c_str(), tempPath.c_str(), &sourceFilter))) sourceFilter = nullptr;
  }
  if (graph == nullptr || seeking == nullptr || sourceFilter == nullptr) return;
  StartSource(sourceFilter);
  LONGLONG length = 0;
  if (FAILED(seeking->GetDuration(&length))) length = 0;
  duration = static_cast<std::int32_t>(length / kUnitsPerSecond) * 100;
  SetShowTimeFromDuration();
  StopSound();
}

void DS_MP3_Constructor::StartSource(IBaseFilter* source) {
  if (source == nullptr || graph == nullptr) return;
  IPin* pin = nullptr;
  if (FAILED(source->FindPin(u"Output", &pin)) || pin == nullptr) return;
  RenderSourceAlone(graph, mediaControl, seeking, source, pin);
  pin->Release();
}

void DS_MP3_Constructor::UpdateSound(float) {
  const std::int32_t state = TimeLineState();
  if (mediaControl != nullptr) {
    OAFilterState graphState = State_Stopped;
    if (SUCCEEDED(mediaControl->GetState(100, &graphState)) && graphState == State_Stopped && state == kStateShown) {
      StartSource(sourceFilter);
      if (basicAudio != nullptr) {
        basicAudio->put_Volume(GraphVolumeValue(volume.value));
        basicAudio->put_Balance(GraphBalanceValue(pan.value));
      }
    }
  }
  if (seeking != nullptr) {
    LONGLONG current = 0, stop = 0;
    if (SUCCEEDED(seeking->GetPositions(&current, &stop)) && current >= stop) {
      StopSound();
    } else if (state == kStateHidden) {
      StopSound();
    }
  }
}

void DS_MP3_Constructor::StopSound() {
  if (mediaControl != nullptr) mediaControl->Stop();
}
