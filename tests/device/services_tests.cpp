// Shortcut keys and the keyboard hook, accessibility settings, the device cursor image and monitor information.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "device/dxut_state.h"
#include "platform/win/win_layer.h"

namespace {

// A monochrome cursor 2 wide and 2 high: a 2 x 4 mask bitmap read bottom-up (XOR rows first, then AND rows).
TEST(DeviceCursor, MonochromeImageTakesColourFromTheLowerHalf) {
  const DWORD W = 0x00FFFFFF, B = 0;
  // Bottom-up rows: XOR row 1, XOR row 0, AND row 1, AND row 0.
  const DWORD mask[] = {W, B,   // XOR, image row 1
                        B, W,   // XOR, image row 0
                        B, W,   // AND, image row 1
                        B, B};  // AND, image row 0
  DWORD out[4] = {1, 1, 1, 1};
  DXUTComposeCursorImage(mask, nullptr, 2, 4, out, 2 * sizeof(DWORD));
  EXPECT_EQ(out[0], 0xFF000000u);  // row 0: AND 0, XOR black
  EXPECT_EQ(out[1], 0xFFFFFFFFu);  // row 0: AND 0, XOR white
  EXPECT_EQ(out[2], 0xFFFFFFFFu);  // row 1: AND 0, XOR white
  EXPECT_EQ(out[3], 0x00000000u);  // row 1: AND set: transparent black
}

TEST(DeviceCursor, ColourCursorAndTheSystemArrow) {
  const DWORD mask[] = {0, 0x00FFFFFF};
  const DWORD color[] = {0x00123456, 0x00ABCDEF};
  DWORD out[2] = {};
  DXUTComposeCursorImage(mask, color, 2, 1, out, 2 * sizeof(DWORD));
  EXPECT_EQ(out[0], 0xFF123456u);
  EXPECT_EQ(out[1], 0u);

  // The arrow's image through the window layer's bitmaps: 32 by 32, its tip opaque.
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(LoadCursorW(nullptr, IDC_ARROW), &ii));
  BITMAP bm{};
  GetObjectW(ii.hbmMask, sizeof bm, &bm);
  std::vector<DWORD> bits(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{40, bm.bmWidth, bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreateCompatibleDC(GetDC(nullptr));
  GetDIBits(dc, ii.hbmMask, 0, static_cast<UINT>(bm.bmHeight), bits.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  DeleteObject(ii.hbmMask);
  std::vector<DWORD> image(32 * 32);
  DXUTComposeCursorImage(bits.data(), nullptr, bm.bmWidth, bm.bmHeight, image.data(), 32 * sizeof(DWORD));
  EXPECT_EQ(image[0], 0xFF000000u);           // the tip: black outline
  EXPECT_EQ(image[3 * 32 + 1], 0xFFFFFFFFu);  // white inside
  EXPECT_EQ(image[31], 0u);                   // transparent far right
}

std::vector<WPARAM> g_keys;
LRESULT KeyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN || m == WM_KEYUP) g_keys.push_back(w);
  return DefWindowProcW(h, m, w, l);
}

void PressAndDrain(HWND window, SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(WinGetSDLWindow(window));
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(ShortcutKeys, FullScreenSwallowsWindowsKeysAndSilencesOffHotKeys) {
  DXUTDestroyState();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = KeyProc;
  wc.lpszClassName = u"ShortcutKeysWindow";
  RegisterClassExW(&wc);
  HWND window =
      CreateWindowExW(0, u"ShortcutKeysWindow", u"", WS_SYSMENU, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);

  // The user has filter keys switched on and the others off.
  FILTERKEYS fk{};
  fk.cbSize = sizeof fk;
  SystemParametersInfoW(SPI_GETFILTERKEYS, sizeof fk, &fk, 0);
  FILTERKEYS userFilter = fk;
  fk.dwFlags |= FKF_FILTERKEYSON;
  SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof fk, &fk, 0);
  STICKYKEYS userSticky{sizeof(STICKYKEYS), 0};
  SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof userSticky, &userSticky, 0);
  ASSERT_EQ(userSticky.dwFlags & SKF_STICKYKEYSON, 0u);
  ASSERT_NE(userSticky.dwFlags & SKF_HOTKEYACTIVE, 0u);

  DXUTInit(false, false);
  DXUTAllowShortcutKeys(false);  // as for a full-screen device
  EXPECT_NE(GetDXUTState().GetKeyboardHook(), nullptr);
  STICKYKEYS sk{sizeof(STICKYKEYS), 0};
  SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof sk, &sk, 0);
  EXPECT_EQ(sk.dwFlags & (SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY), 0u);
  SystemParametersInfoW(SPI_GETFILTERKEYS, sizeof fk, &fk, 0);
  EXPECT_NE(fk.dwFlags & FKF_HOTKEYACTIVE, 0u);  // switched on by the user: untouched

  g_keys.clear();
  PressAndDrain(window, SDLK_LGUI);
  PressAndDrain(window, SDLK_RGUI);
  PressAndDrain(window, SDLK_q);
  EXPECT_EQ(g_keys, (std::vector<WPARAM>{'Q', 'Q'}));

  DXUTShutdown();  // allows the keys again and puts the saved settings back
  EXPECT_EQ(GetDXUTState().GetKeyboardHook(), nullptr);
  SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof sk, &sk, 0);
  EXPECT_EQ(sk.dwFlags, userSticky.dwFlags);
  g_keys.clear();
  PressAndDrain(window, SDLK_LGUI);
  EXPECT_EQ(g_keys, (std::vector<WPARAM>{VK_LWIN, VK_LWIN}));
  DXUTShutdown();  // twice: the settings are written again, nothing else happens
  SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof sk, &sk, 0);
  EXPECT_EQ(sk.dwFlags, userSticky.dwFlags);

  SystemParametersInfoW(SPI_SETFILTERKEYS, sizeof userFilter, &userFilter, 0);
  DestroyWindow(window);
  DXUTDestroyState();
}

TEST(ShortcutKeys, HookPassesOtherCodesOn) {
  DXUTDestroyState();
  GetDXUTState().SetAllowShortcutKeys(false);
  KBDLLHOOKSTRUCT k{VK_LWIN, 0, 0, 0, 0};
  auto lp = reinterpret_cast<LPARAM>(&k);
  EXPECT_EQ(LowLevelKeyboardProc(HC_ACTION, WM_KEYDOWN, lp), 1);
  EXPECT_EQ(LowLevelKeyboardProc(HC_ACTION, WM_KEYUP, lp), 1);
  EXPECT_EQ(LowLevelKeyboardProc(HC_ACTION, WM_SYSKEYDOWN, lp), 0);
  EXPECT_EQ(LowLevelKeyboardProc(-1, WM_KEYDOWN, lp), 0);
  k.vkCode = 'A';
  EXPECT_EQ(LowLevelKeyboardProc(HC_ACTION, WM_KEYDOWN, lp), 0);
  GetDXUTState().SetAllowShortcutKeys(true);
  k.vkCode = VK_RWIN;
  EXPECT_EQ(LowLevelKeyboardProc(HC_ACTION, WM_KEYDOWN, lp), 0);
  DXUTDestroyState();
}

TEST(Monitors, InfoOfTheAdapterMonitor) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(DXUTGetMonitorInfo(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &mi));
  EXPECT_EQ(mi.rcMonitor.right - mi.rcMonitor.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
  mi.cbSize = 20;
  EXPECT_FALSE(DXUTGetMonitorInfo(DXUT_MONITOR_PRIMARY, &mi));
}

}  // namespace
