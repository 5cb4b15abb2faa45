// The music graph: a filter graph whose source filters decode files through FFmpeg and whose audio
// renderers play into the process mixer. The graph is one mixer voice for its whole life; its
// completion event is queued, and posted to the notify window through the window layer, from the mixing
// thread, in step with the mix.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/audio/dshow.h"
#include "platform/audio/media_source.h"
#include "platform/audio/mixer.h"
#include "platform/base/utf16.h"
#include "platform/win/windows.h"

namespace audio {
namespace {

float Attenuation(LONG hundredths) {
  if (hundredths <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

std::u16string Text(LPCWSTR s) { return s != nullptr ? std::u16string(s) : std::u16string(); }

class FilterGraph;
class Filter;

class Pin final : public IPin {
 public:
  Pin(Filter* owner, PIN_DIRECTION direction, std::u16string name)
      : owner_(owner), direction_(direction), name_(std::move(name)) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT ConnectedTo(IPin** pin) override;
  HRESULT QueryDirection(PIN_DIRECTION* direction) override {
    if (direction == nullptr) return E_POINTER;
    *direction = direction_;
    return S_OK;
  }
  Filter* Owner() const { return owner_; }
  const std::u16string& Name() const { return name_; }
  Pin* peer = nullptr;  // not counted: the graph disconnects pins before their filters can go

 private:
  Filter* owner_;
  PIN_DIRECTION direction_;
  std::u16string name_;
};

class Filter : public IBaseFilter {
 public:
  Filter(PIN_DIRECTION direction, const char16_t* pinName) : pin_(this, direction, pinName) {}
  virtual ~Filter() { Disconnect(); }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IUnknown) && !(riid == IID_IBaseFilter)) return E_NOINTERFACE;
    *object = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT FindPin(LPCWSTR id, IPin** pin) override {
    if (pin == nullptr) return E_POINTER;
    *pin = nullptr;
    if (id == nullptr || Text(id) != pin_.Name()) return VFW_E_NOT_FOUND;
    pin_.AddRef();
    *pin = &pin_;
    return S_OK;
  }
  HRESULT QueryFilterInfo(FILTER_INFO* info) override;

  void Disconnect() {
    if (pin_.peer != nullptr) pin_.peer->peer = nullptr;
    pin_.peer = nullptr;
  }
  Pin& OwnPin() { return pin_; }
  std::u16string name;
  FilterGraph* graph = nullptr;  // the graph holding the filter; not counted, as the platform does

 private:
  std::atomic<ULONG> refs_{1};
  Pin pin_;
};

HRESULT Pin::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(riid == IID_IUnknown) && !(riid == IID_IPin)) return E_NOINTERFACE;
  *object = static_cast<IPin*>(this);
  AddRef();
  return S_OK;
}
ULONG Pin::AddRef() { return owner_->AddRef(); }
ULONG Pin::Release() { return owner_->Release(); }
HRESULT Pin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  *pin = nullptr;
  if (peer == nullptr) return VFW_E_NOT_CONNECTED;
  peer->AddRef();
  *pin = peer;
  return S_OK;
}

// A file opened for decoding, with its "Output" pin.
class SourceFilter final : public Filter {
 public:
  explicit SourceFilter(std::unique_ptr<MediaSource> source)
      : Filter(PINDIR_OUTPUT, u"Output"), source(std::move(source)) {}
  std::unique_ptr<MediaSource> source;
};

// Plays what its input pin receives into the mixer.
class RendererFilter final : public Filter {
 public:
  RendererFilter() : Filter(PINDIR_INPUT, u"Audio Input pin (rendered)") {}
  bool ended = false;
};

class FilterEnum final : public IEnumFilters {
 public:
  explicit FilterEnum(std::vector<Filter*> list, size_t at = 0) : list_(std::move(list)), at_(at) {
    for (Filter* f : list_) f->AddRef();
  }
  ~FilterEnum() {
    for (Filter* f : list_) f->Release();
  }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IUnknown) && !(riid == IID_IEnumFilters)) return E_NOINTERFACE;
    *object = static_cast<IEnumFilters*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override {
    if (filters == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG n = 0;
    while (n < count && at_ < list_.size()) {
      list_[at_]->AddRef();
      filters[n++] = list_[at_++];
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = list_.size() - at_;
    at_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFilters** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = new (std::nothrow) FilterEnum(list_, at_);
    return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::vector<Filter*> list_;
  size_t at_;
};

class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaSeeking,
                          public IMediaEventEx,
                          public IBasicAudio,
                          public IMediaEventSink,
                          public Voice {
 public:
  FilterGraph() { ProcessMixer().Add(this); }
  ~FilterGraph() override {
    for (Filter* f : filters_) {
      f->Disconnect();
      f->graph = nullptr;
      f->Release();
    }
  }

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IGraphBuilder || riid == IID_IFilterGraph) {
      *object = static_cast<IGraphBuilder*>(this);
    } else if (riid == IID_IMediaControl) {
      *object = static_cast<IMediaControl*>(this);
    } else if (riid == IID_IMediaSeeking) {
      *object = static_cast<IMediaSeeking*>(this);
    } else if (riid == IID_IMediaEventEx || riid == IID_IMediaEvent) {
      *object = static_cast<IMediaEventEx*>(this);
    } else if (riid == IID_IBasicAudio) {
      *object = static_cast<IBasicAudio*>(this);
    } else if (riid == IID_IMediaEventSink) {
      *object = static_cast<IMediaEventSink*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      ProcessMixer().Remove(this);
      delete this;
    }
    return left;
  }

  // IFilterGraph
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    if (filter == nullptr) return E_POINTER;
    auto* f = dynamic_cast<Filter*>(filter);
    if (f == nullptr) return E_NOTIMPL;
    std::lock_guard lock(mutex_);
    if (f->graph != nullptr) return E_INVALIDARG;
    bool renamed = false;
    f->name = UniqueName(name != nullptr && name[0] != 0 ? Text(name) : DefaultName(f), renamed);
    f->graph = this;
    f->AddRef();
    filters_.push_back(f);
    return renamed ? VFW_S_DUPLICATE_NAME : S_OK;
  }

  HRESULT RemoveFilter(IBaseFilter* filter) override {
    auto* f = dynamic_cast<Filter*>(filter);
    if (f == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    auto it = std::find(filters_.begin(), filters_.end(), f);
    if (it == filters_.end()) return VFW_E_NOT_FOUND;
    // Leaving the graph breaks every connection of the filter.
    f->Disconnect();
    f->graph = nullptr;
    filters_.erase(it);
    complete_ = false;
    f->Release();
    return S_OK;
  }

  HRESULT EnumFilters(IEnumFilters** filters) override {
    if (filters == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *filters = new (std::nothrow) FilterEnum(filters_);
    return *filters != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override {
    if (filter == nullptr) return E_POINTER;
    *filter = nullptr;
    std::lock_guard lock(mutex_);
    for (Filter* f : filters_) {
      if (f->name == Text(name)) {
        f->AddRef();
        *filter = f;
        return S_OK;
      }
    }
    return VFW_E_NOT_FOUND;
  }

  // IGraphBuilder
  HRESULT Render(IPin* output) override {
    auto* pin = dynamic_cast<Pin*>(output);
    if (pin == nullptr) return E_POINTER;
    auto* source = dynamic_cast<SourceFilter*>(pin->Owner());
    {
      std::lock_guard lock(mutex_);
      if (source == nullptr || source->graph != this) return VFW_E_NOT_IN_GRAPH;
      if (pin->peer != nullptr) return VFW_E_ALREADY_CONNECTED;
      if (!source->source) return VFW_E_CANNOT_RENDER;
    }
    auto* renderer = new (std::nothrow) RendererFilter;
    if (renderer == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = AddFilter(renderer, u"Audio Renderer");
    if (SUCCEEDED(hr)) {
      std::lock_guard lock(mutex_);
      pin->peer = &renderer->OwnPin();
      renderer->OwnPin().peer = pin;
      complete_ = false;
      hr = S_OK;
    }
    renderer->Release();
    return hr;
  }

  HRESULT RenderFile(LPCWSTR file, LPCWSTR) override {
    IBaseFilter* source = nullptr;
    HRESULT hr = AddSourceFilter(file, file, &source);
    if (FAILED(hr)) return hr;
    IPin* pin = nullptr;
    hr = source->FindPin(u"Output", &pin);
    if (SUCCEEDED(hr)) {
      hr = Render(pin);
      pin->Release();
    }
    if (FAILED(hr)) RemoveFilter(source);
    source->Release();
    return hr;
  }

  HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR filterName, IBaseFilter** filter) override {
    if (filter == nullptr || file == nullptr) return E_POINTER;
    *filter = nullptr;
    HRESULT error = S_OK;
    std::unique_ptr<MediaSource> media = MediaSource::Open(utf16::ToUtf8(Text(file)), ProcessMixer().Rate(), error);
    if (!media) return error;
    auto* source = new (std::nothrow) SourceFilter(std::move(media));
    if (source == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = AddFilter(source, filterName != nullptr ? filterName : file);
    if (FAILED(hr)) {
      source->Release();
      return hr;
    }
    *filter = source;
    return hr;
  }

  // IMediaControl
  HRESULT Run() override {
    if (!StartOutputDevice()) return E_FAIL;
    std::lock_guard lock(mutex_);
    state_ = State_Running;
    return S_OK;
  }
  HRESULT Pause() override {
    std::lock_guard lock(mutex_);
    state_ = State_Paused;
    return S_OK;
  }
  HRESULT Stop() override {
    std::lock_guard lock(mutex_);
    state_ = State_Stopped;
    complete_ = false;
    return S_OK;
  }
  HRESULT GetState(LONG, OAFilterState* state) override {
    if (state == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *state = state_;
    return S_OK;
  }

  // IMediaSeeking: positions are those of the connected chains, in 100 ns units.
  HRESULT GetDuration(LONGLONG* duration) override {
    if (duration == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    bool any = false;
    LONGLONG longest = 0;
    for (SourceFilter* s : ConnectedSources()) {
      longest = std::max(longest, s->source->Duration());
      any = true;
    }
    if (!any) return E_NOTIMPL;
    *duration = longest;
    return S_OK;
  }
  HRESULT GetCurrentPosition(LONGLONG* current) override { return GetPositions(current, nullptr); }
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override {
    std::lock_guard lock(mutex_);
    auto sources = ConnectedSources();
    if (sources.empty()) return E_NOTIMPL;
    const LONGLONG duration = sources.front()->source->Duration();
    const LONGLONG end = stop_ >= 0 ? stop_ : duration;
    if (current != nullptr) {
      *current = sources.front()->source->Position();
      // A finished stream reports the end, as the platform does, however its last packets were timed.
      if (sources.front()->source->Ended()) *current = std::max(*current, end);
    }
    if (stop != nullptr) *stop = end;
    return S_OK;
  }
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
    const DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((currentMode != AM_SEEKING_NoPositioning && current == nullptr) ||
        (stopMode != AM_SEEKING_NoPositioning && stop == nullptr))
      return E_POINTER;
    std::lock_guard lock(mutex_);
    auto sources = ConnectedSources();
    if (sources.empty()) return E_NOTIMPL;
    if (currentMode != AM_SEEKING_NoPositioning) {
      LONGLONG target = *current;
      if (currentMode != AM_SEEKING_AbsolutePositioning) target += sources.front()->source->Position();
      for (SourceFilter* s : sources) s->source->Seek(target);
    }
    if (stopMode == AM_SEEKING_AbsolutePositioning) {
      stop_ = *stop;
    } else if (stopMode != AM_SEEKING_NoPositioning) {
      const LONGLONG base = stop_ >= 0 ? stop_ : sources.front()->source->Duration();
      stop_ = base + *stop;
    }
    complete_ = false;
    return S_OK;
  }

  // IMediaEvent / IMediaEventEx
  HRESULT GetEvent(LONG* eventCode, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) override {
    if (eventCode == nullptr || param1 == nullptr || param2 == nullptr) return E_POINTER;
    std::unique_lock lock(eventMutex_);
    auto ready = [&] { return !events_.empty(); };
    if (!ready() && msTimeout != 0) {
      if (msTimeout < 0) eventSignal_.wait(lock, ready);
      else eventSignal_.wait_for(lock, std::chrono::milliseconds(msTimeout), ready);
    }
    if (events_.empty()) return E_ABORT;
    *eventCode = events_.front();
    *param1 = 0;
    *param2 = 0;
    events_.pop_front();
    return S_OK;
  }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
  HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override {
    std::lock_guard lock(eventMutex_);
    window_ = reinterpret_cast<HWND>(window);
    message_ = static_cast<UINT>(message);
    instance_ = instanceData;
    return S_OK;
  }

  // IMediaEventSink
  HRESULT Notify(LONG eventCode, LONG_PTR, LONG_PTR) override {
    Queue(eventCode);
    return S_OK;
  }

  // IBasicAudio
  HRESULT put_Volume(LONG volume) override {
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    volume_ = volume;
    return S_OK;
  }
  HRESULT get_Volume(LONG* volume) override {
    if (volume == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *volume = volume_;
    return S_OK;
  }
  HRESULT put_Balance(LONG balance) override {
    if (balance < -10000 || balance > 10000) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    balance_ = balance;
    return S_OK;
  }
  HRESULT get_Balance(LONG* balance) override {
    if (balance == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *balance = balance_;
    return S_OK;
  }

  // Voice: every connected chain plays while the graph runs; when all have ended, EC_COMPLETE.
  void Render(float* out, int frames, int) override {
    std::lock_guard lock(mutex_);
    if (state_ != State_Running) return;
    const float gain = Attenuation(volume_);
    const float left = gain * (balance_ > 0 ? Attenuation(-balance_) : 1.0f);
    const float right = gain * (balance_ < 0 ? Attenuation(balance_) : 1.0f);
    scratch_.resize(static_cast<size_t>(frames) * 2);
    bool anyChain = false;
    bool allEnded = true;
    for (SourceFilter* s : ConnectedSources()) {
      anyChain = true;
      int want = frames;
      if (stop_ >= 0) {
        const LONGLONG left100ns = stop_ - s->source->Position();
        const LONGLONG leftFrames = left100ns <= 0 ? 0 : left100ns * ProcessMixer().Rate() / 10000000LL;
        want = static_cast<int>(std::min<LONGLONG>(want, leftFrames));
      }
      const int got = want > 0 ? s->source->Read(scratch_.data(), want) : 0;
      for (int i = 0; i < got; ++i) {
        out[2 * i] += left * scratch_[2 * i];
        out[2 * i + 1] += right * scratch_[2 * i + 1];
      }
      if (got == frames) allEnded = false;
    }
    if (anyChain && allEnded && !complete_) {
      complete_ = true;
      Queue(EC_COMPLETE);
    }
  }

 private:
  std::vector<SourceFilter*> ConnectedSources() {
    std::vector<SourceFilter*> list;
    for (Filter* f : filters_) {
      auto* s = dynamic_cast<SourceFilter*>(f);
      if (s != nullptr && s->source && s->OwnPin().peer != nullptr) list.push_back(s);
    }
    return list;
  }

  std::u16string DefaultName(Filter* f) const {
    return dynamic_cast<SourceFilter*>(f) != nullptr ? u"Source" : u"Audio Renderer";
  }

  // A name already in the graph gets a number, as " 0001".
  std::u16string UniqueName(const std::u16string& wanted, bool& renamed) const {
    auto taken = [&](const std::u16string& n) {
      return std::any_of(filters_.begin(), filters_.end(), [&](Filter* f) { return f->name == n; });
    };
    std::u16string name = wanted.substr(0, 127);
    renamed = false;
    for (int i = 1; taken(name) && i < 10000; ++i) {
      char16_t digits[6] = {u' ', static_cast<char16_t>(u'0' + i / 1000), static_cast<char16_t>(u'0' + i / 100 % 10),
                            static_cast<char16_t>(u'0' + i / 10 % 10), static_cast<char16_t>(u'0' + i % 10), 0};
      name = wanted.substr(0, 122) + digits;
      renamed = true;
    }
    return name;
  }

  void Queue(LONG code) {
    HWND window;
    UINT message;
    LONG_PTR instance;
    {
      std::lock_guard lock(eventMutex_);
      events_.push_back(code);
      window = window_;
      message = message_;
      instance = instance_;
    }
    eventSignal_.notify_all();
    // The window layer's queue takes messages from any thread.
    if (window != nullptr) PostMessageW(window, message, 0, instance);
  }

  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;  // filters, connections, state, positions and levels
  std::vector<Filter*> filters_;
  OAFilterState state_ = State_Stopped;
  LONGLONG stop_ = -1;  // -1: the end of the stream
  bool complete_ = false;
  LONG volume_ = 0;
  LONG balance_ = 0;
  std::vector<float> scratch_;

  std::mutex eventMutex_;
  std::condition_variable eventSignal_;
  std::deque<LONG> events_;
  HWND window_ = nullptr;
  UINT message_ = 0;
  LONG_PTR instance_ = 0;
};

HRESULT Filter::QueryFilterInfo(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  *info = FILTER_INFO{};
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 127), info->achName);
  if (graph != nullptr) {
    info->pGraph = static_cast<IGraphBuilder*>(graph);
    info->pGraph->AddRef();
  }
  return S_OK;
}

thread_local int t_comInits = 0;

}  // namespace

}  // namespace audio

HRESULT CoInitialize(void*) { return audio::t_comInits++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (audio::t_comInits > 0) --audio::t_comInits;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(clsid == CLSID_FilterGraph)) return REGDB_E_CLASSNOTREG;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  auto* graph = new (std::nothrow) audio::FilterGraph;
  if (graph == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = graph->QueryInterface(riid, object);
  graph->Release();
  return hr;
}
