// The message queue: posted messages, SDL events turned into window messages, WM_QUIT and WM_PAINT, the window
// procedure's default handling, and the low-level keyboard hook chain that sees every key first.
#include <SDL2/SDL.h>

#include <algorithm>
#include <thread>

#include "platform/win/win_internal.h"

namespace winlayer {
namespace {

struct Hook {
  HHOOK handle;
  HOOKPROC proc;
};
std::vector<Hook>& Hooks() {  // most recently installed first
  static auto* hooks = new std::vector<Hook>();
  return *hooks;
}
std::mutex& HookMutex() {
  static auto* m = new std::mutex();
  return *m;
}
ULONG_PTR g_nextHook = 0x5000;

UINT VirtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<UINT>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<UINT>(key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<UINT>(key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + static_cast<UINT>(key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0xFF;  // a key without a virtual-key code still arrives as a key message
  }
}

bool IsExtendedKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_RCTRL:
    case SDLK_RALT:
    case SDLK_INSERT:
    case SDLK_DELETE:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_APPLICATION:
    case SDLK_KP_ENTER:
    case SDLK_KP_DIVIDE: return true;
    default: return false;
  }
}

// The window that receives input: the window of the SDL event, else the foreground window.
HWND InputWindow(Uint32 windowId) {
  HWND w = WinFromSDLWindowID(windowId);
  if (w) return w;
  std::lock_guard lock(Win().mutex);
  return Win().foreground;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd) PostMessageW(hwnd, message, wParam, lParam);
}

// Runs the low-level keyboard hooks; true when one of them swallowed the key.
bool RunKeyboardHooks(UINT message, const KBDLLHOOKSTRUCT& info) {
  HOOKPROC first = nullptr;
  {
    std::lock_guard lock(HookMutex());
    if (!Hooks().empty()) first = Hooks().front().proc;
  }
  if (!first) return false;
  KBDLLHOOKSTRUCT copy = info;
  return first(HC_ACTION, message, reinterpret_cast<LPARAM>(&copy)) != 0;
}

void OnKey(const SDL_KeyboardEvent& e) {
  bool down = e.type == SDL_KEYDOWN;
  UINT vk = VirtualKeyOf(e.keysym.sym);
  bool alt = (e.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
  bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
  // Alt chords and F10 are system keys; Alt with Ctrl is AltGr and stays an ordinary key.
  bool sys = (alt && !ctrl) || vk == VK_F10;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  auto scan = static_cast<DWORD>(e.keysym.scancode) & 0xFF;
  bool extended = IsExtendedKey(e.keysym.sym);

  KBDLLHOOKSTRUCT info{vk, scan, (extended ? LLKHF_EXTENDED : 0) | (alt ? LLKHF_ALTDOWN : 0) | (down ? 0 : LLKHF_UP),
                       e.timestamp, 0};
  if (RunKeyboardHooks(message, info)) return;

  DWORD lp = 1 | (scan << 16) | (extended ? 1u << 24 : 0) | (sys && alt ? 1u << 29 : 0);
  if (!down || e.repeat) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  Post(InputWindow(e.windowID), message, vk, static_cast<LPARAM>(lp));
}

void SetCursorFromClient(HWND hwnd, int x, int y) {
  POINT p{x, y};
  if (hwnd) ClientToScreen(hwnd, &p);
  std::lock_guard lock(Win().mutex);
  Win().cursorPos = p;
}

LPARAM ClientPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

void OnEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(e.key); break;
    case SDL_MOUSEMOTION: {
      HWND w = InputWindow(e.motion.windowID);
      SetCursorFromClient(w, e.motion.x, e.motion.y);
      // The cursor shape is asked for first, then the move itself is reported.
      Post(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, static_cast<WORD>(WM_MOUSEMOVE)));
      Post(w, WM_MOUSEMOVE, (e.motion.state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0, ClientPoint(e.motion.x, e.motion.y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      HWND w = InputWindow(e.button.windowID);
      SetCursorFromClient(w, e.button.x, e.button.y);
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      UINT message = 0;
      if (e.button.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      if (e.button.button == SDL_BUTTON_RIGHT) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      if (message)
        Post(w, message, down && e.button.button == SDL_BUTTON_LEFT ? MK_LBUTTON : 0,
             ClientPoint(e.button.x, e.button.y));
      break;
    }
    case SDL_WINDOWEVENT: {
      HWND w = WinFromSDLWindowID(e.window.windowID);
      if (!w) break;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        w->needsPaint = true;
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        Post(w, WM_CLOSE, 0, 0);
      } else if ((e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                 !w->minimized && !w->maximized && !(SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN)) {
        // The desktop moved or sized the window itself: the window rectangle follows its client area.
        RECT c = ClientRectOnScreen(w);
        if (e.window.event == SDL_WINDOWEVENT_MOVED) {
          LONG dx = e.window.data1 - c.left, dy = e.window.data2 - c.top;
          w->normalRect = RECT{w->normalRect.left + dx, w->normalRect.top + dy, w->normalRect.right + dx,
                               w->normalRect.bottom + dy};
        } else if (e.window.data1 != c.right - c.left || e.window.data2 != c.bottom - c.top) {
          w->normalRect.right += e.window.data1 - (c.right - c.left);
          w->normalRect.bottom += e.window.data2 - (c.bottom - c.top);
          Post(w, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(static_cast<WORD>(e.window.data1), static_cast<WORD>(e.window.data2)));
        }
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        std::lock_guard lock(Win().mutex);
        Win().foreground = w;
      }
      // The window has its real place and size now (a full-screen window gets them only once it is shown):
      // the cursor clip follows.
      if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_SHOWN)
        ApplyCursorClip(w);
      break;
    }
    case SDL_QUIT: {
      // Asked to quit from outside (the desktop's close, an interrupt): every window is asked to close.
      std::vector<HWND> all;
      {
        std::lock_guard lock(Win().mutex);
        all = Win().windows;
      }
      for (HWND w : all) Post(w, WM_CLOSE, 0, 0);
      break;
    }
    default: break;
  }
}

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

std::thread::id g_sdlThread;

}  // namespace

void PumpSdlEvents() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // SDL's events belong to the thread that runs video; other threads only see posted messages.
  if (g_sdlThread != std::this_thread::get_id()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) OnEvent(e);
}

void NoteSdlThread() { g_sdlThread = std::this_thread::get_id(); }

}  // namespace winlayer

using namespace winlayer;

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(Win().mutex);
  if (hwnd) {
    auto& w = Win().windows;
    if (std::find(w.begin(), w.end(), hwnd) == w.end()) return FALSE;
  }
  Win().queue.push_back(MSG{hwnd, message, wParam, lParam, SDL_GetTicks(), Win().cursorPos});
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  std::lock_guard lock(Win().mutex);
  Win().quitPosted = true;
  Win().quitCode = exitCode;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  if (!msg) return FALSE;
  PumpSdlEvents();
  std::unique_lock lock(Win().mutex);
  auto& q = Win().queue;
  auto it = std::find_if(q.begin(), q.end(), [&](const MSG& m) { return Matches(m, hwnd, lo, hi); });
  if (it != q.end()) {
    *msg = *it;
    if (remove & PM_REMOVE) q.erase(it);
    return TRUE;
  }
  if (Win().quitPosted && ((lo == 0 && hi == 0) || (WM_QUIT >= lo && WM_QUIT <= hi))) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(Win().quitCode), 0, SDL_GetTicks(), Win().cursorPos};
    if (remove & PM_REMOVE) Win().quitPosted = false;
    return TRUE;
  }
  if ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
    for (HWND w : Win().windows) {
      if (w->needsPaint && w->visible && (!hwnd || hwnd == w)) {
        // WM_PAINT stays due until the window validates itself (BeginPaint or the default procedure).
        *msg = MSG{w, WM_PAINT, 0, 0, SDL_GetTicks(), Win().cursorPos};
        return TRUE;
      }
    }
  }
  return FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
  while (!PeekMessageW(msg, hwnd, lo, hi, PM_REMOVE)) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
      SDL_WaitEventTimeout(nullptr, 10);
    else
      Sleep(10);
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  // Character messages are not produced: nothing in the player reads them.
  return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLiveWindow(hwnd)) return 0;
  return hwnd->proc(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLiveWindow(hwnd)) return 0;
  switch (message) {
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT && hwnd->classCursor) {
        SetCursor(hwnd->classCursor);
        return TRUE;
      }
      return FALSE;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the window, as the system menu's Close does.
      if (wParam == VK_F4 && (static_cast<DWORD>(lParam) & (1u << 29))) PostMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    default: return 0;
  }
}

// ---- Keyboard hook --------------------------------------------------------------------------------------------

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (idHook != WH_KEYBOARD_LL || !proc || threadId != 0) return nullptr;
  std::lock_guard lock(HookMutex());
  auto h = reinterpret_cast<HHOOK>(g_nextHook++);
  Hooks().insert(Hooks().begin(), Hook{h, proc});
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard lock(HookMutex());
  auto& hs = Hooks();
  auto it = std::find_if(hs.begin(), hs.end(), [hook](const Hook& h) { return h.handle == hook; });
  if (it == hs.end()) return FALSE;
  hs.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  HOOKPROC next = nullptr;
  {
    std::lock_guard lock(HookMutex());
    auto& hs = Hooks();
    auto it = std::find_if(hs.begin(), hs.end(), [hook](const Hook& h) { return h.handle == hook; });
    if (it != hs.end() && ++it != hs.end()) next = it->proc;
  }
  return next ? next(code, wParam, lParam) : 0;
}
