// The framework on the real device and a real window: callback order at start, per frame, through a loss and
// reset driven by the device's loss switch, on failures and at shutdown.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/dxut_state.h"
#include "platform/win/win_layer.h"
#include "scripted_d3d9.h"

namespace {

std::vector<std::string> g_log;
float g_lastElapsed = -1.0f;
double g_lastTime = -1.0;
bool g_failNextReset = false;
bool g_shutdownInFrameMove = false;
bool g_rejectSettings = false;

bool OnModify(DXUTDeviceSettings* s, void*) {
  g_log.push_back("modify");
  s->d3d9.BehaviorFlags |= D3DCREATE_MULTITHREADED;
  s->d3d9.pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  return !g_rejectSettings;
}
bool OnAcceptable(const D3DCAPS9*, D3DFORMAT, D3DFORMAT, bool, void*) { return true; }
HRESULT OnCreated(IDirect3DDevice9* device, const D3DSURFACE_DESC* desc, void*) {
  g_log.push_back("created");
  EXPECT_NE(device, nullptr);
  EXPECT_GT(desc->Width, 0u);
  return S_OK;
}
HRESULT OnReset(IDirect3DDevice9*, const D3DSURFACE_DESC*, void* context) {
  g_log.push_back("reset");
  EXPECT_EQ(context, &g_log);
  if (g_failNextReset) {
    g_failNextReset = false;
    return E_FAIL;
  }
  return S_OK;
}
void OnLost(void*) { g_log.push_back("lost"); }
void OnFrameMove(double time, float elapsed, void*) {
  g_log.push_back("move");
  g_lastTime = time;
  g_lastElapsed = elapsed;
  if (g_shutdownInFrameMove) DXUTShutdown();
}
void OnFrameRender(IDirect3DDevice9* device, double, float, void*) {
  g_log.push_back("render");
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
}

LRESULT WindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY) {
    g_log.push_back("destroy");
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

class Framework : public ::testing::Test {
 protected:
  virtual IDirect3D9* Direct3DForTest() { return nullptr; }  // nullptr: the real one
  void SetUp() override {
    UseD3D9(Direct3DForTest());
    g_log.clear();
    g_failNextReset = g_shutdownInFrameMove = g_rejectSettings = false;
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = WindowProc;
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.lpszClassName = u"FrameworkTestWindow";
      registered = RegisterClassExW(&wc) != 0;
    }
    window = CreateWindowExW(0, u"FrameworkTestWindow", u"", WS_SYSMENU, 40, 30, 320, 240, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(window, nullptr);
    // The player's order: callbacks, init, cursor flags and set-up, window, device.
    DXUTState& s = GetDXUTState();
    s.SetModifyDeviceSettingsFunc(OnModify);
    s.SetIsD3D9DeviceAcceptableFunc(OnAcceptable);
    s.SetD3D9DeviceCreatedFunc(OnCreated);
    s.SetD3D9DeviceResetFunc(OnReset);
    s.SetD3D9DeviceResetFuncUserContext(&g_log);
    s.SetD3D9DeviceLostFunc(OnLost);
    s.SetFrameMoveFunc(OnFrameMove);
    s.SetD3D9FrameRenderFunc(OnFrameRender);
    ASSERT_EQ(DXUTInit(false, false), S_OK);
    s.SetShowCursorWhenFullScreen(true);
    s.SetClipCursorWhenFullScreen(true);
    DXUTSetupCursor();
    ASSERT_EQ(DXUTSetWindow(window, window, window), S_OK);
  }
  void TearDown() override {
    UseD3D9(nullptr);  // runs the shutdown of process exit
    DestroyWindow(window);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  std::vector<std::string> Take() {
    auto out = g_log;
    g_log.clear();
    return out;
  }
  using Log = std::vector<std::string>;
  HWND window = nullptr;
};

TEST_F(Framework, StartFramesAndExit) {
  EXPECT_FALSE(IsWindowVisible(window));
  DXUTRender3DEnvironment();  // before the first device: nothing
  ASSERT_EQ(DXUTCreateDevice(true), S_OK);
  EXPECT_EQ(Take(), (Log{"modify", "created", "reset"}));
  EXPECT_TRUE(IsWindowVisible(window));  // shown at the end of the first creation
  DXUTDeviceSettings s = DXUTGetDeviceSettings();
  EXPECT_EQ(s.d3d9.BehaviorFlags & D3DCREATE_MULTITHREADED, D3DCREATE_MULTITHREADED);
  EXPECT_TRUE(s.d3d9.pp.Windowed);
  RECT client{};
  GetClientRect(window, &client);
  D3DSURFACE_DESC desc = GetDXUTState().GetBackBufferSurfaceDesc9();
  EXPECT_EQ(desc.Width, static_cast<UINT>(client.right));  // the back buffer takes the client area
  EXPECT_EQ(desc.Height, static_cast<UINT>(client.bottom));
  EXPECT_EQ(GetDXUTState().GetPauseTimeCount(), 0);
  EXPECT_FALSE(GetDXUTState().GetRenderingPaused());

  Sleep(30);
  DXUTRender3DEnvironment();
  EXPECT_EQ(Take(), (Log{"move", "render"}));
  EXPECT_GE(g_lastElapsed, 0.025f);  // the time since the end of the device change
  DXUTRender3DEnvironment();
  EXPECT_EQ(Take(), (Log{"move", "render"}));
  EXPECT_GE(g_lastElapsed, 0.0f);

  DXUTShutdown();
  EXPECT_EQ(Take(), (Log{"destroy", "lost"}));  // the window closes first, then the device goes
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(DXUTGetD3D9Device(), nullptr);
  EXPECT_EQ(DXUTGetD3D9Object(), nullptr);
  EXPECT_EQ(GetDXUTState().GetCurrentDeviceSettings(), nullptr);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  DXUTShutdown();  // again, as process exit does: nothing more happens
  DXUTRender3DEnvironment();
  EXPECT_TRUE(Take().empty());
}

TEST_F(Framework, LossWaitsThenResetsAndTheNextFrameCoversTheLoss) {
  ASSERT_EQ(DXUTCreateDevice(true), S_OK);
  Take();
  IDirect3DDevice9* device = DXUTGetD3D9Device();
  ASSERT_EQ(D3D9_SimulateDeviceLoss(device, 2), S_OK);
  DXUTRender3DEnvironment();  // the present fails: the device is lost
  EXPECT_EQ(Take(), (Log{"move", "render"}));
  EXPECT_TRUE(GetDXUTState().GetDeviceLost());
  DXUTRender3DEnvironment();  // not resettable yet, twice: no callback at all
  DXUTRender3DEnvironment();
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(GetDXUTState().GetDeviceLost());
  DXUTRender3DEnvironment();  // resettable: lost, reset, then the frame goes on
  EXPECT_EQ(Take(), (Log{"lost", "reset", "move", "render"}));
  EXPECT_FALSE(GetDXUTState().GetDeviceLost());
  EXPECT_GE(g_lastElapsed, 0.14f);         // three frames of 50 ms sleep at least
  EXPECT_EQ(DXUTGetD3D9Device(), device);  // reset, not re-created
  DXUTRender3DEnvironment();
  EXPECT_EQ(Take(), (Log{"move", "render"}));
}

TEST_F(Framework, FailingResetCallbackLeadsToLostAndShutdown) {
  ASSERT_EQ(DXUTCreateDevice(true), S_OK);
  Take();
  ASSERT_EQ(D3D9_SimulateDeviceLoss(DXUTGetD3D9Device(), 0), S_OK);
  DXUTRender3DEnvironment();
  Take();
  g_failNextReset = true;
  DXUTRender3DEnvironment();
  EXPECT_EQ(Take(), (Log{"lost", "reset", "lost", "destroy"}));
  EXPECT_EQ(DXUTGetD3D9Device(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  DXUTRender3DEnvironment();
  EXPECT_TRUE(Take().empty());
}

TEST_F(Framework, PausedRenderingWhileLostStillMovesButNeverPresents) {
  ASSERT_EQ(DXUTCreateDevice(true), S_OK);
  ASSERT_EQ(D3D9_SimulateDeviceLoss(DXUTGetD3D9Device(), 5), S_OK);
  DXUTRender3DEnvironment();
  Take();
  DXUTPause(false, true);
  DXUTRender3DEnvironment();
  EXPECT_EQ(Take(), (Log{"move"}));
  EXPECT_TRUE(GetDXUTState().GetDeviceLost());
  DXUTPause(false, false);
}

TEST_F(Framework, ShutdownInsideFrameMoveEndsTheFrame) {
  ASSERT_EQ(DXUTCreateDevice(true), S_OK);
  Take();
  g_shutdownInFrameMove = true;
  DXUTRender3DEnvironment();
  EXPECT_EQ(Take(), (Log{"move", "destroy", "lost"}));
}

TEST_F(Framework, RejectedSettingsCreateNothing) {
  g_rejectSettings = true;
  EXPECT_EQ(DXUTCreateDevice(true), E_ABORT);
  EXPECT_EQ(Take(), (Log{"modify"}));
  EXPECT_EQ(DXUTGetD3D9Device(), nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(GetDXUTState().GetDeviceCreated());
}

TEST_F(Framework, ChangingOnlyTheSizeResetsAndNewFlagsRecreate) {
  ASSERT_EQ(DXUTCreateDevice(true), S_OK);
  Take();
  IDirect3DDevice9* first = DXUTGetD3D9Device();
  DXUTDeviceSettings s = DXUTGetDeviceSettings();
  s.d3d9.pp.BackBufferWidth = 200;
  s.d3d9.pp.BackBufferHeight = 150;
  ASSERT_EQ(DXUTChangeDevice(&s, nullptr, nullptr, false, false), S_OK);
  EXPECT_EQ(Take(), (Log{"modify", "lost", "reset"}));
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);  // the window follows the back buffer
  EXPECT_EQ(client.bottom, 150);
  EXPECT_EQ(DXUTGetD3D9Device(), first);

  s = DXUTGetDeviceSettings();
  s.d3d9.BehaviorFlags ^= D3DCREATE_FPU_PRESERVE;
  ASSERT_EQ(DXUTChangeDevice(&s, nullptr, nullptr, false, false), S_OK);
  EXPECT_EQ(Take(), (Log{"modify", "lost", "created", "reset"}));
}

// A size the window cannot take (larger than the screen) ends in a second change that takes the client area.
TEST_F(Framework, ARefusedWindowSizeFallsBackToTheClientArea) {
  ASSERT_EQ(DXUTCreateDevice(true), S_OK);
  Take();
  DXUTDeviceSettings s = DXUTGetDeviceSettings();
  s.d3d9.pp.BackBufferWidth = static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN)) * 2;
  s.d3d9.pp.BackBufferHeight = static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN)) * 2;
  ASSERT_EQ(DXUTChangeDevice(&s, nullptr, nullptr, false, false), S_OK);
  EXPECT_EQ(Take(), (Log{"modify", "lost", "reset", "modify", "lost", "reset"}));
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));
  D3DSURFACE_DESC desc = GetDXUTState().GetBackBufferSurfaceDesc9();
  EXPECT_EQ(desc.Width, static_cast<UINT>(client.right));
  EXPECT_EQ(desc.Height, static_cast<UINT>(client.bottom));
  EXPECT_EQ(GetDXUTState().GetPauseTimeCount(), 0);
}

TEST_F(Framework, AWindowOutsideTheWorkAreaIsCentredWhenSized) {
  ASSERT_EQ(DXUTCreateDevice(true), S_OK);
  SetWindowPos(window, nullptr, -150, -100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  DXUTDeviceSettings s = DXUTGetDeviceSettings();
  s.d3d9.pp.BackBufferWidth = 200;
  s.d3d9.pp.BackBufferHeight = 150;
  ASSERT_EQ(DXUTChangeDevice(&s, nullptr, nullptr, false, true), S_OK);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &mi);
  RECT r{};
  GetWindowRect(window, &r);
  LONG w = r.right - r.left, h = r.bottom - r.top;
  EXPECT_EQ(r.left, mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - w) / 2);
  EXPECT_EQ(r.top, mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - h) / 2);
  EXPECT_EQ(DXUTSetD3D9DeviceCursor(DXUTGetD3D9Device(), LoadCursorW(nullptr, IDC_HAND)), S_OK);
}

TEST_F(Framework, FullScreenStart) {
  HRESULT hr = DXUTCreateDevice(false);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(Take(), (Log{"modify", "created", "reset"}));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & ~WS_VISIBLE, WS_POPUP | WS_SYSMENU);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(SDL_GetWindowFlags(WinGetSDLWindow(window)) & SDL_WINDOW_SHOWN);
  EXPECT_FALSE(DXUTIsWindowed());
  DXUTDeviceSettings s = DXUTGetDeviceSettings();
  EXPECT_EQ(static_cast<int>(s.d3d9.pp.BackBufferWidth), GetSystemMetrics(SM_CXSCREEN));
  // The window was made full screen while hidden, and the cursor was confined to it before it was shown: the
  // window, client and clip rectangles are the display's, and the cursor reaches the display's far corner.
  const LONG w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  RECT outer{}, client{}, clip{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  GetClipCursor(&clip);
  for (const RECT& r : {outer, client, clip}) {
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, w);
    EXPECT_EQ(r.bottom, h);
  }
  SetCursorPos(w - 1, h - 1);
  POINT corner{};
  GetCursorPos(&corner);
  EXPECT_EQ(corner.x, w - 1);
  EXPECT_EQ(corner.y, h - 1);
  // The cursor is shown or hidden as the framework's option asks.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  GetDXUTState().SetShowCursorWhenFullScreen(false);
  DXUTSetupCursor();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  GetDXUTState().SetShowCursorWhenFullScreen(true);
  DXUTSetupCursor();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  // The saved windowed placement and style come back on the way to a window.
  DXUTDeviceSettings back = s;
  back.d3d9.pp.Windowed = TRUE;
  back.d3d9.pp.BackBufferWidth = 0;
  back.d3d9.pp.BackBufferHeight = 0;
  back.d3d9.pp.FullScreen_RefreshRateInHz = 0;
  ASSERT_EQ(DXUTChangeDevice(&back, nullptr, nullptr, false, false), S_OK);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & WS_CAPTION, WS_CAPTION);
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(SDL_GetWindowMouseRect(WinGetSDLWindow(window)), nullptr) << "a windowed device frees the mouse";
}

// The real Direct3D 9 with a desktop format that a test can change, as a user changing the display's colour depth
// while the device is lost would.
class DesktopFormatProxy : public IDirect3D9 {
 public:
  DesktopFormatProxy() : real_(Direct3DCreate9(D3D_SDK_VERSION)) {}
  ~DesktopFormatProxy() { real_->Release(); }
  D3DFORMAT desktopFormat = D3DFMT_UNKNOWN;  // unknown: the real one

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  UINT GetAdapterCount() override { return real_->GetAdapterCount(); }
  HRESULT GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER9* i) override {
    return real_->GetAdapterIdentifier(a, f, i);
  }
  UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override { return real_->GetAdapterModeCount(a, f); }
  HRESULT EnumAdapterModes(UINT a, D3DFORMAT f, UINT m, D3DDISPLAYMODE* o) override {
    return real_->EnumAdapterModes(a, f, m, o);
  }
  HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* o) override {
    HRESULT hr = real_->GetAdapterDisplayMode(a, o);
    if (SUCCEEDED(hr) && desktopFormat != D3DFMT_UNKNOWN) o->Format = desktopFormat;
    return hr;
  }
  HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT bb, BOOL w) override {
    return real_->CheckDeviceType(a, t, af, bb, w);
  }
  HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, DWORD u, D3DRESOURCETYPE r, D3DFORMAT f) override {
    return real_->CheckDeviceFormat(a, t, af, u, r, f);
  }
  HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w, D3DMULTISAMPLE_TYPE m,
                                     DWORD* q) override {
    return real_->CheckDeviceMultiSampleType(a, t, f, w, m, q);
  }
  HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rt, D3DFORMAT ds) override {
    return real_->CheckDepthStencilMatch(a, t, af, rt, ds);
  }
  HRESULT CheckDeviceFormatConversion(UINT a, D3DDEVTYPE t, D3DFORMAT s, D3DFORMAT d) override {
    return real_->CheckDeviceFormatConversion(a, t, s, d);
  }
  HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* c) override { return real_->GetDeviceCaps(a, t, c); }
  HMONITOR GetAdapterMonitor(UINT a) override { return real_->GetAdapterMonitor(a); }
  HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND w, DWORD f, D3DPRESENT_PARAMETERS* pp,
                       IDirect3DDevice9** d) override {
    return real_->CreateDevice(a, t, w, f, pp, d);
  }

 private:
  IDirect3D9* real_;
  ULONG refs_ = 1;
};

class FrameworkOnProxy : public Framework {
 protected:
  IDirect3D9* Direct3DForTest() override { return &proxy; }
  DesktopFormatProxy proxy;
};

TEST_F(FrameworkOnProxy, ADesktopFormatWithoutDevicesAfterALossShutsDown) {
  ASSERT_EQ(DXUTCreateDevice(true), S_OK);
  Take();
  ASSERT_EQ(D3D9_SimulateDeviceLoss(DXUTGetD3D9Device(), 0), S_OK);
  DXUTRender3DEnvironment();
  Take();
  proxy.desktopFormat = D3DFMT_R5G6B5;  // no windowed combination has it
  DXUTRender3DEnvironment();
  EXPECT_EQ(Take(), (Log{"destroy", "lost"}));  // no reset was tried
  EXPECT_EQ(DXUTGetD3D9Device(), nullptr);
}

// At process exit the framework shuts down once more by itself: the lost callback runs and the device goes.
void ExitWithALiveDevice() {
  DXUTState& s = GetDXUTState();
  s.SetD3D9DeviceLostFunc([](void*) { std::fputs("lost at exit\n", stderr); });
  DXUTInit(false, false);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"ExitTestWindow";
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, u"ExitTestWindow", u"", WS_SYSMENU, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  DXUTSetWindow(w, w, w);
  if (FAILED(DXUTCreateDevice(true))) std::exit(3);
  DXUTRender3DEnvironment();
  std::exit(0);
}

TEST(FrameworkExit, ShutsDownAtProcessExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWithALiveDevice(), ::testing::ExitedWithCode(0), "lost at exit");
}

}  // namespace
