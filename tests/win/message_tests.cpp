// The message queue fed by real SDL events, the close sequence, posting from other threads and the keyboard hook.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win/win_layer.h"
#include "platform/win/windows.h"

namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_SIZE && m != WM_SHOWWINDOW && m != WM_CREATE && m != WM_NCDESTROY) g_seen.push_back({m, w, l});
  if (m == WM_DESTROY) PostQuitMessage(7);
  return DefWindowProcW(h, m, w, l);
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = RecordingProc;
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.lpszClassName = u"RecordingWindow";
      registered = RegisterClassExW(&wc) != 0;
    }
    hwnd =
        CreateWindowExW(0, u"RecordingWindow", u"", WS_SYSMENU, 100, 80, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    Drain();
    g_seen.clear();
  }
  void TearDown() override {
    DestroyWindow(hwnd);
    Drain();
    g_seen.clear();
  }
  // Dispatches everything pending; answers whether WM_QUIT came, with its code.
  bool Drain(int* quitCode = nullptr) {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        if (quitCode) *quitCode = static_cast<int>(msg.wParam);
        return true;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return false;
  }
  Uint32 Id() const { return SDL_GetWindowID(WinGetSDLWindow(hwnd)); }
  void PushKey(Uint32 type, SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = Id();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  std::vector<UINT> Messages_() const {
    std::vector<UINT> out;
    for (auto& s : g_seen) out.push_back(s.message);
    return out;
  }
  HWND hwnd = nullptr;
};

TEST_F(Messages, KeyPressesReachTheWindowProcedure) {
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    UINT message;
    WPARAM vk;
  } cases[] = {
      {SDLK_a, 0, WM_KEYDOWN, 'A'},          {SDLK_ESCAPE, 0, WM_KEYDOWN, VK_ESCAPE},
      {SDLK_7, 0, WM_KEYDOWN, '7'},          {SDLK_F5, 0, WM_KEYDOWN, VK_F1 + 4},
      {SDLK_SPACE, 0, WM_KEYDOWN, VK_SPACE}, {SDLK_x, KMOD_LALT, WM_SYSKEYDOWN, 'X'},
      {SDLK_LGUI, 0, WM_KEYDOWN, VK_LWIN},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    PushKey(SDL_KEYDOWN, c.key, c.mod);
    Drain();
    ASSERT_EQ(g_seen.size(), 1u) << c.key;
    EXPECT_EQ(g_seen[0].message, c.message) << c.key;
    EXPECT_EQ(g_seen[0].wParam, c.vk) << c.key;
    EXPECT_EQ(g_seen[0].lParam & 0xFFFF, 1) << "repeat count";
  }
  g_seen.clear();
  PushKey(SDL_KEYUP, SDLK_a);
  Drain();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, WM_KEYUP);
  EXPECT_NE(static_cast<DWORD>(g_seen[0].lParam) & 0x80000000u, 0u);
}

TEST_F(Messages, MouseMotionAsksForTheCursorAtAClientPosition) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = Id();
  e.motion.x = 30;
  e.motion.y = 40;
  SDL_PushEvent(&e);
  Drain();
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, WM_SETCURSOR);
  EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(g_seen[0].lParam)), HTCLIENT);
  EXPECT_EQ(g_seen[1].message, WM_MOUSEMOVE);
  POINT p{};
  GetCursorPos(&p);
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_GT(p.x, r.left);  // screen coordinates
  ScreenToClient(hwnd, &p);
  EXPECT_EQ(p.x, 30);
  EXPECT_EQ(p.y, 40);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));  // the default procedure set the class cursor

  g_seen.clear();
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = Id();
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 5;
  e.button.y = 6;
  SDL_PushEvent(&e);
  Drain();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(GET_X_LPARAM(g_seen[0].lParam), 5);
  EXPECT_EQ(GET_Y_LPARAM(g_seen[0].lParam), 6);
}

TEST_F(Messages, ClosingTheWindowEndsInQuit) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = Id();
  SDL_PushEvent(&e);
  int code = -1;
  EXPECT_TRUE(Drain(&code));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(Messages_(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(Drain());  // WM_QUIT comes once
}

TEST_F(Messages, PaintIsDueUntilValidated) {
  InvalidateRect(hwnd, nullptr, FALSE);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_PAINT);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // still due: nobody painted
  EXPECT_EQ(msg.message, WM_PAINT);
  DispatchMessageW(&msg);  // the default procedure validates
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, PostingFromOtherThreadsKeepsOrder) {
  std::thread a([this] {
    for (int i = 0; i < 50; ++i) PostMessageW(hwnd, WM_APP, static_cast<WPARAM>(i), 0);
  });
  a.join();
  MSG msg{};
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_APP);
  Drain();
  ASSERT_EQ(g_seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(g_seen[i].wParam, static_cast<WPARAM>(i));
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 1, 2), 0);
  EXPECT_EQ(g_seen.back().message, WM_USER);
}

TEST_F(Messages, FiltersByWindowAndRange) {
  PostMessageW(hwnd, WM_APP + 1, 0, 0);
  PostMessageW(nullptr, WM_APP + 2, 0, 0);  // a message of the thread, for no window
  PostMessageW(hwnd, WM_USER, 0, 0);
  MSG msg{};
  struct Case {
    HWND filter;
    UINT lo, hi;
    UINT expected;  // 0: nothing matches
  } cases[] = {
      {nullptr, WM_USER, WM_USER, WM_USER},
      {hwnd, WM_APP, WM_APP + 10, WM_APP + 1},
      {hwnd, WM_APP, WM_APP + 10, 0},  // the thread message is not the window's
      {nullptr, 0, 0, WM_APP + 2},
      {nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    BOOL got = PeekMessageW(&msg, c.filter, c.lo, c.hi, PM_REMOVE);
    EXPECT_EQ(got != FALSE, c.expected != 0);
    if (got) {
      EXPECT_EQ(msg.message, c.expected);
    }
  }
  EXPECT_EQ(DispatchMessageW(&msg), 0);  // a message for no window goes nowhere
  EXPECT_TRUE(g_seen.empty());
}

LRESULT SwallowWindowsKeys(int code, WPARAM w, LPARAM l);
HHOOK g_hook = nullptr;
LRESULT SwallowWindowsKeys(int code, WPARAM w, LPARAM l) {
  auto* k = reinterpret_cast<KBDLLHOOKSTRUCT*>(l);
  if (code == HC_ACTION && (w == WM_KEYDOWN || w == WM_KEYUP) && (k->vkCode == VK_LWIN || k->vkCode == VK_RWIN))
    return 1;
  return CallNextHookEx(g_hook, code, w, l);
}

TEST_F(Messages, LowLevelKeyboardHookCanSwallowKeys) {
  g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, SwallowWindowsKeys, GetModuleHandleW(nullptr), 0);
  ASSERT_NE(g_hook, nullptr);
  PushKey(SDL_KEYDOWN, SDLK_LGUI);
  PushKey(SDL_KEYDOWN, SDLK_RGUI);
  PushKey(SDL_KEYDOWN, SDLK_b);
  Drain();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>('B'));
  EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
  EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
  g_seen.clear();
  PushKey(SDL_KEYDOWN, SDLK_LGUI);
  Drain();
  EXPECT_EQ(g_seen.size(), 1u);
}

}  // namespace
