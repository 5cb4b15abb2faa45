// Windows, geometry, show states and placement.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/win/win_layer.h"
#include "platform/win/windows.h"

namespace {

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

HWND MakeWindow(DWORD style, int x, int y, int w, int h) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PlainProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"PlainWindow";
    registered = RegisterClassExW(&wc) != 0;
  }
  return CreateWindowExW(0, u"PlainWindow", u"Title", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

TEST(Window, ClassRegistrationRefusesDuplicatesAndBadInput) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = u"TwiceRegistered";
  EXPECT_NE(RegisterClassExW(&wc), 0);
  wc.lpszClassName = u"TWICEREGISTERED";
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  wc.cbSize = 12;
  wc.lpszClassName = u"BadSize";
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_TRUE(UnregisterClassW(u"twiceregistered", nullptr));
}

// The player's window: WS_SYSMENU alone gains a caption; resizing by (2w - client) makes the client area exact.
TEST(Window, CentredWindowGetsAnExactClientArea) {
  const int w = 460, h = 215;
  int sw = GetSystemMetrics(SM_CXFULLSCREEN), sh = GetSystemMetrics(SM_CYFULLSCREEN);
  ASSERT_GT(sw, 0);
  HWND hwnd = MakeWindow(WS_SYSMENU, (sw - w) / 2, (sh - h) / 2, w, h);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & WS_CAPTION, WS_CAPTION);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  RECT c{};
  ASSERT_TRUE(GetClientRect(hwnd, &c));
  EXPECT_LT(c.right, w);
  SetWindowPos(hwnd, nullptr, 0, 0, 2 * w - c.right, 2 * h - c.bottom, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(hwnd, &c);
  EXPECT_EQ(c.right, w);
  EXPECT_EQ(c.bottom, h);
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, (sw - w) / 2);
  int sdlW = 0, sdlH = 0;
  SDL_GetWindowSize(WinGetSDLWindow(hwnd), &sdlW, &sdlH);
  EXPECT_EQ(sdlW, w);
  EXPECT_EQ(sdlH, h);
  // AdjustWindowRect of the client rectangle gives back the window size.
  RECT a{0, 0, w, h};
  AdjustWindowRect(&a, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE);
  EXPECT_EQ(a.right - a.left, r.right - r.left);
  EXPECT_EQ(a.bottom - a.top, r.bottom - r.top);
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(WinGetSDLWindow(hwnd), nullptr);
}

TEST(Window, PopupStyleHasNoFrame) {
  HWND hwnd = MakeWindow(WS_SYSMENU, 10, 10, 300, 200);
  SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), WS_POPUP | WS_SYSMENU);
  RECT c{};
  GetClientRect(hwnd, &c);
  EXPECT_EQ(c.right, 300);
  EXPECT_EQ(c.bottom, 200);
  DestroyWindow(hwnd);
}

// Full screen belongs to the SDL window (the device sets it); the window's rectangles follow it.
TEST(Window, FullScreenWindowCoversTheDisplay) {
  HWND hwnd = MakeWindow(WS_SYSMENU, 10, 10, 300, 200);
  SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU));
  ShowWindow(hwnd, SW_SHOW);
  ASSERT_EQ(SDL_SetWindowFullscreen(WinGetSDLWindow(hwnd), SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
  RECT c{}, r{};
  GetClientRect(hwnd, &c);
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(c.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(c.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  SDL_SetWindowFullscreen(WinGetSDLWindow(hwnd), 0);
  GetClientRect(hwnd, &c);
  EXPECT_EQ(c.right, 300);
  DestroyWindow(hwnd);
}

void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom, const char* what) {
  EXPECT_EQ(r.left, left) << what;
  EXPECT_EQ(r.top, top) << what;
  EXPECT_EQ(r.right, right) << what;
  EXPECT_EQ(r.bottom, bottom) << what;
}

// Where SDL confines the mouse, in window coordinates, as (left, top, right, bottom).
RECT MouseConfinement(HWND hwnd) {
  const SDL_Rect* r = SDL_GetWindowMouseRect(WinGetSDLWindow(hwnd));
  return r ? RECT{r->x, r->y, r->x + r->w, r->y + r->h} : RECT{};
}

// The player's full-screen start: the device makes the hidden window full screen, the framework confines the
// cursor to the window's rectangle, and only then is the window shown. From the moment it is full screen the
// window, client and clip rectangles are the display's, and the cursor reaches the display's far corner.
TEST(Window, HiddenWindowMadeFullScreenCoversTheDisplayAtOnce) {
  HWND hwnd = MakeWindow(WS_SYSMENU, 10, 10, 460, 215);
  SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU));
  ASSERT_FALSE(IsWindowVisible(hwnd));
  ASSERT_EQ(SDL_SetWindowFullscreen(WinGetSDLWindow(hwnd), SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
  RECT window{};
  GetWindowRect(hwnd, &window);
  ClipCursor(&window);
  const LONG w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  auto coversTheDisplay = [&](const char* when) {
    RECT r{}, c{}, clip{};
    GetWindowRect(hwnd, &r);
    GetClientRect(hwnd, &c);
    GetClipCursor(&clip);
    ExpectRect(r, 0, 0, w, h, when);
    ExpectRect(c, 0, 0, w, h, when);
    ExpectRect(clip, 0, 0, w, h, when);
    ExpectRect(MouseConfinement(hwnd), 0, 0, w, h, when);
    SetCursorPos(w - 1, h - 1);
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, w - 1) << when;
    EXPECT_EQ(p.y, h - 1) << when;
  };
  coversTheDisplay("hidden");
  ShowWindow(hwnd, SW_SHOW);
  coversTheDisplay("shown");
  ClipCursor(nullptr);
  EXPECT_EQ(SDL_GetWindowMouseRect(WinGetSDLWindow(hwnd)), nullptr);
  SDL_SetWindowFullscreen(WinGetSDLWindow(hwnd), 0);
  DestroyWindow(hwnd);
}

// The clip stays in screen coordinates: the mouse's confinement follows the window as it moves and as it goes
// full screen, and a window made after the clip is confined too.
TEST(Window, CursorClipFollowsTheWindow) {
  HWND hwnd = MakeWindow(WS_POPUP, 100, 50, 300, 200);
  ShowWindow(hwnd, SW_SHOW);
  RECT clip{100, 50, 400, 250};
  ClipCursor(&clip);
  ExpectRect(MouseConfinement(hwnd), 0, 0, 300, 200, "placed on the window");
  SetWindowPos(hwnd, nullptr, 150, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ExpectRect(MouseConfinement(hwnd), -50, -30, 250, 170, "moved");
  HWND later = MakeWindow(WS_POPUP, 0, 0, 100, 100);
  ExpectRect(MouseConfinement(later), 100, 50, 400, 250, "a later window");
  DestroyWindow(later);
  ASSERT_EQ(SDL_SetWindowFullscreen(WinGetSDLWindow(hwnd), SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
  for (MSG msg{}; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&msg);
  ExpectRect(MouseConfinement(hwnd), 100, 50, 400, 250, "full screen");
  ClipCursor(nullptr);
  SDL_SetWindowFullscreen(WinGetSDLWindow(hwnd), 0);
  DestroyWindow(hwnd);
}

TEST(Window, ShowStatesAndPlacement) {
  HWND hwnd = MakeWindow(WS_OVERLAPPEDWINDOW, 50, 60, 400, 300);
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));  // answers the earlier visibility
  EXPECT_TRUE(IsWindowVisible(hwnd));
  ShowWindow(hwnd, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(hwnd));
  ShowWindow(hwnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_FALSE(IsZoomed(hwnd));
  RECT c{};
  GetClientRect(hwnd, &c);
  EXPECT_EQ(c.right, 0);  // a minimised window has no client area

  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  ASSERT_TRUE(GetWindowPlacement(hwnd, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  EXPECT_EQ(wp.flags & WPF_RESTORETOMAXIMIZED, WPF_RESTORETOMAXIMIZED);
  EXPECT_EQ(wp.rcNormalPosition.left, 50);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 360);

  ShowWindow(hwnd, SW_RESTORE);  // back to maximised, then to normal
  EXPECT_TRUE(IsZoomed(hwnd));
  ShowWindow(hwnd, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(hwnd));
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.right, 450);

  wp.length = 40;  // a wrong structure size is refused
  EXPECT_FALSE(GetWindowPlacement(hwnd, &wp));
  DestroyWindow(hwnd);
}

TEST(Window, TopmostAndMenuAreKept) {
  HWND hwnd = MakeWindow(WS_SYSMENU, 0, 0, 200, 100);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)) & WS_EX_TOPMOST, WS_EX_TOPMOST);
  SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)) & WS_EX_TOPMOST, 0u);
  RECT before{};
  GetClientRect(hwnd, &before);
  auto menu = reinterpret_cast<HMENU>(0x1234);
  SetMenu(hwnd, menu);
  EXPECT_EQ(GetMenu(hwnd), menu);
  RECT after{};
  GetClientRect(hwnd, &after);
  EXPECT_LT(after.bottom, before.bottom);  // the menu bar takes client height
  DestroyWindow(hwnd);
}

int g_destroys = 0;
LRESULT DestroyAgainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY) {
    ++g_destroys;
    EXPECT_FALSE(DestroyWindow(h));  // already on its way
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(Window, DestroyingFromWmDestroyIsHarmless) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DestroyAgainProc;
  wc.lpszClassName = u"DestroyAgain";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, u"DestroyAgain", u"", WS_SYSMENU, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(g_destroys, 1);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Window, DeadHandlesAreRefused) {
  HWND hwnd = MakeWindow(WS_SYSMENU, 0, 0, 100, 100);
  DestroyWindow(hwnd);
  RECT r{};
  POINT p{};
  EXPECT_FALSE(GetClientRect(hwnd, &r));
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
  EXPECT_FALSE(ScreenToClient(hwnd, &p));
  EXPECT_FALSE(PostMessageW(hwnd, WM_APP, 0, 0));
  EXPECT_EQ(SendMessageW(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(hwnd));
}

TEST(Screen, MetricsAndMonitorsComeFromTheDisplay) {
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_GT(cx, 0);
  ASSERT_GT(cy, 0);
  EXPECT_LE(GetSystemMetrics(SM_CXFULLSCREEN), cx);
  EXPECT_LT(GetSystemMetrics(SM_CYFULLSCREEN), cy);
  HWND hwnd = MakeWindow(WS_SYSMENU, 10, 10, 100, 100);
  HMONITOR m = MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfoW(m, &mi));
  EXPECT_EQ(mi.rcMonitor.right - mi.rcMonitor.left, cx);
  EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, mi.rcWork.right);
  mi.cbSize = 20;
  EXPECT_FALSE(GetMonitorInfoW(m, &mi));
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(0x12340042), &mi));
  RECT far{100000, 100000, 100010, 100010};
  EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTOPRIMARY), m);
  DestroyWindow(hwnd);
}

}  // namespace
