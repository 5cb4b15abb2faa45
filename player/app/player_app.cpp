#include "player/app/player_app.h"

#include <cstdio>
#include <memory>

#include "device/dxut_state.h"
#include "object_model/timing/chrono.h"
#include "platform/audio/dshow.h"
#include "platform/base/command_line.h"
#include "platform/base/files.h"
#include "platform/base/quit_signals.h"
#include "platform/base/utf16.h"
#include "player/app/device_callbacks.h"
#include "player/document/document.h"
#include "player/render/render_context.h"
#include "sound/audio_file.h"
#include "sound/music_output.h"

namespace {

HWND g_playerWindow = nullptr;
PlayerApp* g_published = nullptr;

// The process-wide music output's volume interface, null when the graph could not be made.
IBasicAudio* BasicAudio() { return TheMusicOutput().basicAudio; }

}  // namespace

// ---- PlayerApp ------------------------------------------------------------------------------------------------

PlayerApp& ThePlayerApp() {
  static PlayerApp* app = new PlayerApp();
  return *app;
}

PlayerApp* PublishedPlayerApp() { return g_published; }
void PublishPlayerApp(PlayerApp* app) { g_published = app; }

LONG PlayerMusicVolume(std::int32_t percent, float gain, bool mute) {
  if (mute) return -10000;
  // A level above 100 per cent plays at full level (the music output refuses positive values).
  float level = static_cast<float>(percent) * gain;
  if (!(level < 100.0f)) level = 100.0f;
  if (level < 0.0f) level = 0.0f;
  const int p = static_cast<int>(level);
  return static_cast<LONG>(static_cast<float>((p - 100) * 100) * 0.4);
}

void PlayerApp::SetDocument(DS_SlideShow_Light* show) {
  if (document == show) return;
  SetActiveSlideShow(nullptr);
  // A document read from the resources owns the current render context: the thread falls back to the default.
  if (document && RenderContext::Current() == document->renderContext.get()) RenderContext::SetCurrent(nullptr);
  delete document;
  document = show;
  SetActiveSlideShow(show);
}

void PlayerApp::LoadProjectFromResource(std::uint32_t id) {
  resourceId = id;
  SetDocument(nullptr);
  auto context = std::make_unique<RenderContext>();
  RenderContext::SetCurrent(context.get());
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(id), u"DDS");
  const DWORD size = found ? SizeofResource(self, found) : 0;
  HGLOBAL loaded = size != 0 ? LoadResource(self, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    RenderContext::SetCurrent(nullptr);
    throw kOpenFailure;
  }
  DS_SlideShow_Light* show = nullptr;
  try {
    show = LoadProjectFromMemory(bytes, size);
  } catch (...) {
    RenderContext::SetCurrent(nullptr);
    throw;
  }
  SetDocument(show);
  show->SetRenderContext(context.release());
  StartPlaylist();
}

void PlayerApp::StartPlaylist() {
  if (!document) return;
  for (auto& slide : document->slides)
    if (slide) slide->Prepare();
  for (auto& track : document->playlist)
    if (track) track->ExtractEmbedded();
  nextTrack = 0;
  const std::size_t count = document->playlist.size();
  if (count != 0) {
    trackGain = document->playlist[0] ? document->playlist[0]->Gain() : 1.0f;
    nextTrack = 1;
    PlayTrack(0);
    ApplyVolume();
  }
  if (nextTrack >= count) nextTrack = 0;
  // The music starts muted; the caller applies the level.
  if (IBasicAudio* audio = BasicAudio()) audio->put_Volume(-10000);
}

void PlayerApp::OnMediaEvent(long code) {
  if (code != EC_COMPLETE || !document) return;
  const std::size_t count = document->playlist.size();
  if (nextTrack < count) {
    const std::size_t index = nextTrack++;
    trackGain = document->playlist[index] ? document->playlist[index]->Gain() : 1.0f;
    PlayTrack(index);
    ApplyVolume();
  }
  if (nextTrack >= count) nextTrack = 0;
}

void PlayerApp::SetPlayerVolume(std::int32_t percent, bool mute) {
  volumePercent = percent;
  muted = mute;
  ApplyVolume();
}

void PlayerApp::PlayTrack(std::size_t index) {
  if (const auto& track = document->playlist[index]) TheMusicOutput().PlayTrack(track->Path());
}

void PlayerApp::ApplyVolume() {
  if (IBasicAudio* audio = BasicAudio()) audio->put_Volume(PlayerMusicVolume(volumePercent, trackGain, muted));
}

// ---- Window -----------------------------------------------------------------------------------------------------

ClientSize FitClientSize(int workWidth, int workHeight, int width, int height) {
  if (workWidth < width) {
    height = static_cast<int>(static_cast<float>(workWidth) * static_cast<float>(height) / static_cast<float>(width));
    width = workWidth;
  }
  if (workHeight < height) {
    width = static_cast<int>(static_cast<float>(workHeight) * static_cast<float>(width) / static_cast<float>(height));
    height = workHeight;
  }
  return {width, height};
}

HWND PlayerWindow() { return g_playerWindow; }

bool RegisterPlayerWindowClass(HINSTANCE instance) {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;  // 48 bytes on the 32-bit platform
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = PlayerWndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPlayerWindowClass;
  registered = RegisterClassExW(&wc) != 0;
  return registered;
}

namespace {

// A string-table entry; empty when the entry is absent.
std::u16string LoadTableString(HINSTANCE instance, UINT id) {
  char16_t buffer[260] = {};
  const int n = LoadStringW(instance, id, buffer, 260);
  return std::u16string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The decimal number at the start of a string-table entry; `fallback` when there is none.
int TableNumber(HINSTANCE instance, UINT id, int fallback) {
  const std::string text = utf16::ToUtf8(LoadTableString(instance, id));
  const int value = std::atoi(text.c_str());
  return value > 0 ? value : fallback;
}

}  // namespace

bool CreatePlayerWindow(HINSTANCE instance, LPCWSTR path) {
  if (!RegisterPlayerWindowClass(instance)) return false;
  // A build without the size entries uses the shipped values.
  int h = TableNumber(instance, 8, 215);
  int w = TableNumber(instance, 7, 460);
  const std::u16string title = LoadTableString(instance, 6);
  const int workWidth = GetSystemMetrics(SM_CXFULLSCREEN);
  const int workHeight = GetSystemMetrics(SM_CYFULLSCREEN);
  if (workWidth > 0 && workHeight > 0) {
    const ClientSize fitted = FitClientSize(workWidth, workHeight, w, h);
    w = fitted.width;
    h = fitted.height;
  }
  HWND window = CreateWindowExW(0, kPlayerWindowClass, title.c_str(), WS_SYSMENU, (workWidth - w) / 2,
                                (workHeight - h) / 2, w, h, nullptr, nullptr, instance, nullptr);
  if (!window) return false;
  RECT client{};
  GetClientRect(window, &client);
  SetWindowPos(window, nullptr, 0, 0, 2 * w - (client.right - client.left), 2 * h - (client.bottom - client.top),
               SWP_NOMOVE | SWP_NOZORDER);
  return AppStart(window, path);
}

// ---- Start-up -----------------------------------------------------------------------------------------------------

std::string DescribeStartFailure() {
  try {
    throw;
  } catch (const DS_Error& e) {
    return utf16::ToUtf8(e.message);
  } catch (std::int32_t code) {
    if (code == kOpenFailure) return "Cannot open file.";
    char text[64];
    std::snprintf(text, sizeof text, "Error 0x%08X.", static_cast<unsigned>(code));
    return text;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error.";
  }
}

void LoadStartupProject(LPCWSTR path, bool fileExists) {
  PlayerApp& app = ThePlayerApp();
  if (fileExists) {
    app.SetDocument(LoadProjectFile(path));
    app.StartPlaylist();
  } else {
    app.LoadProjectFromResource(kEmbeddedProjectResource);
  }
  for (auto& slide : app.document->slides)
    if (slide) slide->SetMode(1);
  app.SetPlayerVolume(100, false);
}

bool PrepareDevice(HWND window, bool windowed) {
  // Every reader, the families' included, is registered before any project is read.
  RegisterSceneFamilies();
  g_playerWindow = window;
  RenderContext::SetCurrent(RenderContext::Default());
  SetCurrentChronoClock(&GlobalChronoClock());
  if (!SetupDeviceAndMedia(window, windowed)) return false;
  // What the families set up on the device (the sound objects' output), before any slide is prepared.
  RunSceneFamilyDeviceHooks();
  return true;
}

std::int32_t AppInit(LPCWSTR path) {
  const bool fileExists = path != nullptr && PathFileExistsW(path) != FALSE;
  if (!PrepareDevice(g_playerWindow, !fileExists)) return 0;
  LoadStartupProject(path, fileExists);
  ShowWindow(g_playerWindow, SW_SHOW);
  return 1;
}

bool AppStart(HWND window, LPCWSTR path) {
  g_playerWindow = window;
  try {
    return AppInit(path) != 0;
  } catch (...) {
    // A load cut short by a termination signal is no failure to tell: the player is ending.
    if (QuitSignal() == 0) MessageBoxW(nullptr, kStartFailureText, kStartFailureCaption, MB_ICONERROR);
    return false;
  }
}

void ShutdownPlayer() {
  PlayerApp& app = ThePlayerApp();
  // The document and its store go first, while the device they made their objects on is still there.
  app.SetDocument(nullptr);
  DestroyCurrentDocStore();
  // A file's show drew with the process-wide default context, and the built-in cache may hold textures: what
  // they made on this device goes with it, or a later device would meet it.
  RenderContext::Default()->ReleaseBars();
  ReleaseBuiltinCache();
  DXUTShutdown();
  DXUTDestroyState();
  TheMusicOutput().StopMusic();
  TheMusicOutput().ReleaseGraph();
  // The window's end posted WM_QUIT; nothing of this run stays queued.
  for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
  }
  PublishPlayerApp(nullptr);
  SetPlayerDevice(nullptr);
  RenderContext::SetCurrent(nullptr);
  g_playerWindow = nullptr;
  app = PlayerApp();
}

// ---- Messages -----------------------------------------------------------------------------------------------------

namespace {

// Runs one frame; while the device is lost the loop waits a little.
void RenderOneFrame() {
  DXUTRender3DEnvironment();
  if (IDirect3DDevice9* device = DXUTGetD3D9Device())
    if (device->TestCooperativeLevel() == D3DERR_DEVICELOST) Sleep(50);
}

POINT CursorInClient(HWND window) {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  return p;
}

DS_SlideContainer* CurrentSlide() {
  DS_SlideShow_Light* show = ThePlayerApp().document;
  return show ? show->CurrentSlide() : nullptr;
}

}  // namespace

LRESULT PlayerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND self = g_playerWindow ? g_playerWindow : window;
  switch (message) {
    case WM_DESTROY:
      // The music stops with the window, so no streaming worker outlives the main loop.
      StopMusic();
      PostQuitMessage(0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      RenderOneFrame();
      return 1;
    }
    case WM_SETCURSOR: {
      const POINT p = CursorInClient(self);
      std::int32_t claimed = 0;
      if (DS_SlideContainer* slide = CurrentSlide()) {
        const RuntimeObjectList& items = slide->items;
        for (std::size_t i = items.size(); i-- > 0;)
          if (items[i]) claimed += items[i]->OnHover(p.x, p.y);
      }
      if (claimed > 0) return 0;
      return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_KEYDOWN:
      SendMessageW(self, WM_CLOSE, 0, 0);
      return 0;
    case WM_COMMAND:
      if (wParam == kCloseCommand) SendMessageW(self, WM_CLOSE, 0, 0);
      return 0;
    case WM_LBUTTONDOWN: {
      const POINT p = CursorInClient(self);
      if (DS_SlideContainer* slide = CurrentSlide()) {
        // A click may move the show to another slide: the list is copied so that every object is asked.
        const RuntimeObjectList items = slide->items;
        for (std::size_t i = items.size(); i-- > 0;)
          if (items[i]) items[i]->OnClick(p.x, p.y);
      }
      return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_APP: {
      long code = -1;
      if (IMediaEventEx* events = TheMusicOutput().mediaEvents) {
        LONG eventCode = 0;
        LONG_PTR p1 = 0, p2 = 0;
        if (SUCCEEDED(events->GetEvent(&eventCode, &p1, &p2, 0))) {
          events->FreeEventParams(eventCode, p1, p2);
          code = eventCode;
        }
      }
      ThePlayerApp().OnMediaEvent(code);
      return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

namespace {

// A request from outside to end (a termination signal) closes the player window as a key does; without a window
// the loop ends at once.
void CloseOnQuitSignal(bool& closing) {
  if (closing || QuitSignal() == 0) return;
  closing = true;
  if (g_playerWindow && IsWindow(g_playerWindow))
    SendMessageW(g_playerWindow, WM_CLOSE, 0, 0);
  else
    PostQuitMessage(0);
}

int RunPlayer(HINSTANCE instance, LPWSTR commandLine) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(commandLine ? commandLine : GetCommandLineW(), &count);
  std::u16string path;
  const bool hasPath = args != nullptr && count >= 2;
  if (hasPath) path = args[1];
  LocalFree(args);
  if (!CreatePlayerWindow(instance, hasPath ? path.c_str() : nullptr)) return 1;
  MSG msg{};
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  bool closing = false;
  while (msg.message != WM_QUIT) {
    CloseOnQuitSignal(closing);
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      RenderOneFrame();
      Sleep(10);
    }
  }
  return 0;
}

}  // namespace

int wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  int code = 1;
  try {
    code = RunPlayer(instance, commandLine);
  } catch (...) {
    code = 1;
  }
  // Every way out ends in order: the document (and with it its temporary music copies), the device, the music.
  try {
    ShutdownPlayer();
  } catch (...) {
    code = 1;
  }
  return code;
}
