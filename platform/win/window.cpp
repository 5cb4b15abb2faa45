// Window classes and windows: styles, geometry, placement, show states and painting, each backed by an SDL window
// whose size is the client area.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/base/utf16.h"
#include "platform/win/win_internal.h"

namespace winlayer {

State& Win() {
  static State* state = new State();  // lives for the process: window calls may come from static destruction
  return *state;
}

bool IsLiveWindow(HWND hwnd) {
  if (!hwnd) return false;
  std::lock_guard lock(Win().mutex);
  auto& w = Win().windows;
  return std::find(w.begin(), w.end(), hwnd) != w.end();
}

std::u16string NameKey(LPCWSTR nameOrId) {
  if (IS_INTRESOURCE(nameOrId)) {
    auto id = std::to_string(reinterpret_cast<ULONG_PTR>(nameOrId));
    return u"#" + std::u16string(id.begin(), id.end());
  }
  return utf16::ToLowerAscii(nameOrId);
}

std::string ToUtf8(LPCWSTR s) { return s ? utf16::ToUtf8(s) : std::string(); }

// The non-client frame our windows report: a fixed border and caption, as a classic desktop theme draws them.
// The real decorations belong to the desktop's window manager; these numbers only keep the arithmetic of window
// and client rectangles consistent.
namespace {
constexpr LONG kCaption = 23;
constexpr LONG kMenuBar = 20;
LONG BorderOf(DWORD style) {
  if (style & WS_THICKFRAME) return 8;
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME)) return 3;
  if (style & WS_BORDER) return 1;
  return 0;
}
}  // namespace

RECT FrameInsets(DWORD style, bool menu) {
  RECT r{};
  LONG b = BorderOf(style);
  r.left = r.right = r.bottom = b;
  r.top = b + ((style & WS_CAPTION) == WS_CAPTION ? kCaption : 0) + (menu ? kMenuBar : 0);
  return r;
}

bool DisplayBounds(int index, RECT* bounds, RECT* work) {
  if (!WinEnsureVideo() || index < 0 || index >= SDL_GetNumVideoDisplays()) return false;
  SDL_Rect b{}, u{};
  if (SDL_GetDisplayBounds(index, &b) != 0) return false;
  if (SDL_GetDisplayUsableBounds(index, &u) != 0 || u.w <= 0 || u.h <= 0) u = b;
  if (bounds) *bounds = RECT{b.x, b.y, b.x + b.w, b.y + b.h};
  if (work) *work = RECT{u.x, u.y, u.x + u.w, u.y + u.h};
  return true;
}

int DisplayOfPoint(POINT p) {
  if (!WinEnsureVideo()) return -1;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    RECT b;
    if (DisplayBounds(i, &b, nullptr) && p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom) return i;
  }
  return -1;
}

namespace {

bool IsFullScreenSdl(HWND hwnd) { return hwnd->sdl && (SDL_GetWindowFlags(hwnd->sdl) & SDL_WINDOW_FULLSCREEN); }

int DisplayOfWindow(HWND hwnd) {
  if (hwnd->sdl) {
    int d = SDL_GetWindowDisplayIndex(hwnd->sdl);
    if (d >= 0) return d;
  }
  RECT r = hwnd->normalRect;
  int d = DisplayOfPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  return d < 0 ? 0 : d;
}

}  // namespace

RECT WindowRectOf(HWND hwnd) {
  if (IsFullScreenSdl(hwnd)) {
    // A full-screen window covers its display from the moment it is full screen. SDL gives a hidden window its
    // new size only once it is shown and the desktop has answered, so its size is not asked here.
    RECT b{};
    if (DisplayBounds(DisplayOfWindow(hwnd), &b, nullptr)) return b;
  }
  if (hwnd->minimized) return RECT{-32000, -32000, -32000 + 160, -32000 + 28};
  if (hwnd->maximized) {
    RECT work{};
    if (!DisplayBounds(DisplayOfWindow(hwnd), nullptr, &work)) return hwnd->normalRect;
    RECT in = FrameInsets(hwnd->style, hwnd->menu != nullptr);
    return RECT{work.left - in.left, work.top, work.right + in.right, work.bottom + in.bottom};
  }
  return hwnd->normalRect;
}

RECT ClientRectOnScreen(HWND hwnd) {
  RECT w = WindowRectOf(hwnd);
  if (hwnd->minimized && !IsFullScreenSdl(hwnd)) return RECT{w.left, w.top, w.left, w.top};
  if (IsFullScreenSdl(hwnd)) return w;
  RECT in = FrameInsets(hwnd->style, hwnd->menu != nullptr);
  RECT c{w.left + in.left, w.top + in.top, w.right - in.right, w.bottom - in.bottom};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// Brings the SDL window in line with the window's state: client size and position, visibility, min/max.
void SyncSdlWindow(HWND hwnd) {
  if (!hwnd->sdl) return;
  if (IsFullScreenSdl(hwnd)) {
    // The device owns a full-screen window's geometry; only its visibility is ours.
    if (hwnd->visible)
      SDL_ShowWindow(hwnd->sdl);
    else
      SDL_HideWindow(hwnd->sdl);
    ApplyCursorClip(hwnd);
    return;
  }
  if (hwnd->visible) {
    if (hwnd->minimized) {
      SDL_ShowWindow(hwnd->sdl);
      SDL_MinimizeWindow(hwnd->sdl);
      return;
    }
    if (SDL_GetWindowFlags(hwnd->sdl) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(hwnd->sdl);
  }
  RECT c = ClientRectOnScreen(hwnd);
  int cw = std::max<LONG>(1, c.right - c.left), ch = std::max<LONG>(1, c.bottom - c.top);
  SDL_SetWindowSize(hwnd->sdl, cw, ch);
  SDL_SetWindowPosition(hwnd->sdl, c.left, c.top);
  SDL_SetWindowAlwaysOnTop(hwnd->sdl, (hwnd->exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
  if (hwnd->visible)
    SDL_ShowWindow(hwnd->sdl);
  else
    SDL_HideWindow(hwnd->sdl);
  ApplyCursorClip(hwnd);
}

}  // namespace winlayer

using namespace winlayer;

// ---- Classes ----------------------------------------------------------------------------------------------------

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpfnWndProc || !wc->lpszClassName) return 0;
  if (IS_INTRESOURCE(wc->lpszClassName)) return 0;  // atoms as names are not supported
  std::lock_guard lock(Win().mutex);
  auto key = utf16::ToLowerAscii(wc->lpszClassName);
  if (key.empty() || Win().classes.count(key)) return 0;
  WindowClass c;
  c.wc = *wc;
  c.name = wc->lpszClassName;
  c.wc.lpszClassName = nullptr;  // the copy above owns the name
  c.wc.lpszMenuName = nullptr;
  Win().classes.emplace(key, std::move(c));
  return static_cast<ATOM>(0xC000 + Win().classes.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!className || IS_INTRESOURCE(className)) return FALSE;
  std::lock_guard lock(Win().mutex);
  auto key = utf16::ToLowerAscii(className);
  for (HWND w : Win().windows)
    if (utf16::ToLowerAscii(w->className) == key) return FALSE;  // still in use
  return Win().classes.erase(key) ? TRUE : FALSE;
}

// ---- Creation and destruction ------------------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE, LPVOID) {
  if (!className || IS_INTRESOURCE(className) || (style & WS_CHILD) || parent) return nullptr;
  WindowClass cls;
  {
    std::lock_guard lock(Win().mutex);
    auto it = Win().classes.find(utf16::ToLowerAscii(className));
    if (it == Win().classes.end()) return nullptr;
    cls = it->second;
  }
  if (!WinEnsureVideo()) return nullptr;
  auto* w = new HWND__();
  w->className = cls.name;
  w->proc = cls.wc.lpfnWndProc;
  // Overlapped windows always carry a caption, as on the platform.
  if (!(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  w->exStyle = exStyle;
  w->title = title ? title : u"";
  w->menu = menu;
  w->classCursor = cls.wc.hCursor;
  if (x == CW_USEDEFAULT) x = y = 26;
  if (width == CW_USEDEFAULT) width = 640, height = 480;
  w->normalRect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};

  RECT c = ClientRectOnScreen(w);
  w->sdl = SDL_CreateWindow(ToUtf8(w->title.c_str()).c_str(), c.left, c.top, std::max<LONG>(1, c.right - c.left),
                            std::max<LONG>(1, c.bottom - c.top), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w->sdl) {
    delete w;
    return nullptr;
  }
  {
    std::lock_guard lock(Win().mutex);
    Win().windows.push_back(w);
  }
  ApplyCursorClip(w);  // a clip set before the window existed confines it too
  if (SendMessageW(w, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(w);
    return nullptr;
  }
  if (style & WS_MAXIMIZE) w->maximized = true;
  if (style & WS_MINIMIZE) w->minimized = true;
  if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
  return w;
}

BOOL DestroyWindow(HWND hwnd) {
  if (!IsLiveWindow(hwnd) || hwnd->destroying) return FALSE;
  hwnd->destroying = true;
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard lock(Win().mutex);
    auto& ws = Win().windows;
    auto it = std::find(ws.begin(), ws.end(), hwnd);
    if (it == ws.end()) return TRUE;
    ws.erase(it);
    auto& q = Win().queue;
    q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }), q.end());
    if (Win().foreground == hwnd) Win().foreground = nullptr;
  }
  if (hwnd->sdl) SDL_DestroyWindow(hwnd->sdl);
  delete hwnd;
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return IsLiveWindow(hwnd) ? TRUE : FALSE; }

// ---- Show states ------------------------------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd) {
  if (!IsLiveWindow(hwnd)) return FALSE;
  BOOL wasVisible = hwnd->visible ? TRUE : FALSE;
  switch (cmd) {
    case SW_HIDE: hwnd->visible = false; break;
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
      hwnd->visible = true;
      hwnd->minimized = hwnd->maximized = false;
      break;
    case SW_RESTORE:
      hwnd->visible = true;
      if (hwnd->minimized) {
        hwnd->minimized = false;
        hwnd->maximized = hwnd->restoreToMaximized;
      } else {
        hwnd->maximized = false;
      }
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      hwnd->visible = true;
      if (!hwnd->minimized) hwnd->restoreToMaximized = hwnd->maximized;
      hwnd->minimized = true;
      hwnd->maximized = false;
      break;
    case SW_SHOWMAXIMIZED:
      hwnd->visible = true;
      hwnd->minimized = false;
      hwnd->maximized = true;
      break;
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE: hwnd->visible = true; break;
    default: return wasVisible;
  }
  if (hwnd->visible && !wasVisible) {
    hwnd->needsPaint = true;
    std::lock_guard lock(Win().mutex);
    Win().foreground = hwnd;
  }
  SyncSdlWindow(hwnd);
  if (hwnd->visible != static_cast<bool>(wasVisible)) SendMessageW(hwnd, WM_SHOWWINDOW, hwnd->visible ? 1 : 0, 0);
  RECT c{};
  GetClientRect(hwnd, &c);
  WPARAM kind = hwnd->minimized ? SIZE_MINIMIZED : hwnd->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
  if (cmd != SW_HIDE)
    SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
  return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!IsLiveWindow(hwnd)) return FALSE;
  if (hwnd->needsPaint && hwnd->visible) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL IsWindowVisible(HWND hwnd) { return IsLiveWindow(hwnd) && hwnd->visible ? TRUE : FALSE; }
BOOL IsIconic(HWND hwnd) { return IsLiveWindow(hwnd) && hwnd->minimized ? TRUE : FALSE; }
BOOL IsZoomed(HWND hwnd) { return IsLiveWindow(hwnd) && hwnd->maximized ? TRUE : FALSE; }

// ---- Geometry ---------------------------------------------------------------------------------------------

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect || !IsLiveWindow(hwnd)) return FALSE;
  RECT c = ClientRectOnScreen(hwnd);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect || !IsLiveWindow(hwnd)) return FALSE;
  *rect = WindowRectOf(hwnd);
  return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD) {
  if (!rect) return FALSE;
  RECT in = FrameInsets(style, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!IsLiveWindow(hwnd)) return FALSE;
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST) hwnd->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) hwnd->exStyle &= ~WS_EX_TOPMOST;
  }
  RECT before = WindowRectOf(hwnd);
  RECT r = before;
  if (!(flags & SWP_NOMOVE)) {
    r.right += x - r.left;
    r.bottom += y - r.top;
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    // As on the platform, a window is never made larger than the screen with its frame around it.
    RECT screen{};
    DisplayBounds(0, &screen, nullptr);
    RECT in = FrameInsets(hwnd->style, hwnd->menu != nullptr);
    LONG maxW = (screen.right - screen.left) + in.left + in.right;
    LONG maxH = (screen.bottom - screen.top) + in.top + in.bottom;
    r.right = r.left + std::clamp<LONG>(cx, 0, std::max<LONG>(maxW, 1));
    r.bottom = r.top + std::clamp<LONG>(cy, 0, std::max<LONG>(maxH, 1));
  }
  bool changed = std::memcmp(&r, &before, sizeof r) != 0;
  if (changed) {
    // Moving or sizing a maximised window makes it a normal one, as on the platform.
    hwnd->maximized = false;
    if (!hwnd->minimized) hwnd->normalRect = r;
  }
  if (flags & SWP_SHOWWINDOW) hwnd->visible = true, hwnd->needsPaint = true;
  if (flags & SWP_HIDEWINDOW) hwnd->visible = false;
  SyncSdlWindow(hwnd);
  if (changed && !(flags & SWP_NOSIZE)) {
    RECT c{};
    GetClientRect(hwnd, &c);
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LONG GetWindowLongW(HWND hwnd, int index) {
  if (!IsLiveWindow(hwnd)) return 0;
  if (index == GWL_STYLE) {
    DWORD s = hwnd->style | (hwnd->visible ? WS_VISIBLE : 0) | (hwnd->minimized ? WS_MINIMIZE : 0) |
              (hwnd->maximized ? WS_MAXIMIZE : 0);
    return static_cast<LONG>(s);
  }
  if (index == GWL_EXSTYLE) return static_cast<LONG>(hwnd->exStyle);
  return 0;
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  if (!IsLiveWindow(hwnd)) return 0;
  LONG old = GetWindowLongW(hwnd, index);
  auto v = static_cast<DWORD>(value);
  if (index == GWL_STYLE) {
    // The window keeps its rectangle; the client area follows the new frame (after SWP_FRAMECHANGED on the
    // platform; here at once).
    hwnd->style = v & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    bool show = (v & WS_VISIBLE) != 0;
    if (show != hwnd->visible) hwnd->visible = show;
    SyncSdlWindow(hwnd);
  } else if (index == GWL_EXSTYLE) {
    hwnd->exStyle = v;
    SyncSdlWindow(hwnd);
  } else {
    return 0;
  }
  return old;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  if (!IsLiveWindow(hwnd) || index != GCL_HCURSOR) return 0;
  return reinterpret_cast<ULONG_PTR>(hwnd->classCursor);
}

// Cursor handles are small values (as on the platform), so the 32-bit answer carries them whole.
DWORD GetClassLongW(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtrW(hwnd, index)); }

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  if (!p || !IsLiveWindow(hwnd) || p->length != sizeof(WINDOWPLACEMENT)) return FALSE;
  p->flags = hwnd->minimized && hwnd->restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  p->showCmd = hwnd->minimized ? SW_SHOWMINIMIZED : hwnd->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  p->rcNormalPosition = hwnd->normalRect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  if (!p || !IsLiveWindow(hwnd) || p->length != sizeof(WINDOWPLACEMENT)) return FALSE;
  hwnd->normalRect = p->rcNormalPosition;
  hwnd->restoreToMaximized = (p->flags & WPF_RESTORETOMAXIMIZED) != 0;
  switch (p->showCmd) {
    case SW_HIDE: hwnd->visible = false; break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      hwnd->minimized = true;
      hwnd->maximized = false;
      break;
    case SW_SHOWMAXIMIZED:
      hwnd->minimized = false;
      hwnd->maximized = true;
      break;
    default: hwnd->minimized = hwnd->maximized = false; break;
  }
  if (p->showCmd != SW_HIDE && hwnd->visible == false && p->showCmd != SW_SHOWNOACTIVATE) hwnd->visible = true;
  SyncSdlWindow(hwnd);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) { return IsLiveWindow(hwnd) ? hwnd->menu : nullptr; }

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsLiveWindow(hwnd)) return FALSE;
  hwnd->menu = menu;
  SyncSdlWindow(hwnd);
  return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  buffer[0] = 0;
  if (!IsLiveWindow(hwnd)) return 0;
  int n = std::min<int>(maxCount - 1, static_cast<int>(hwnd->title.size()));
  std::copy_n(hwnd->title.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsLiveWindow(hwnd)) return FALSE;
  hwnd->title = text ? text : u"";
  if (hwnd->sdl) SDL_SetWindowTitle(hwnd->sdl, ToUtf8(hwnd->title.c_str()).c_str());
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  if (!p || !IsLiveWindow(hwnd)) return FALSE;
  RECT c = ClientRectOnScreen(hwnd);
  p->x += c.left;
  p->y += c.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  if (!p || !IsLiveWindow(hwnd)) return FALSE;
  RECT c = ClientRectOnScreen(hwnd);
  p->x -= c.left;
  p->y -= c.top;
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard lock(Win().mutex);
  return Win().foreground;
}

// ---- Painting ---------------------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  if (!IsLiveWindow(hwnd)) return FALSE;
  hwnd->needsPaint = true;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
  if (!IsLiveWindow(hwnd)) return FALSE;
  hwnd->needsPaint = false;
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps || !IsLiveWindow(hwnd)) return nullptr;
  *ps = PAINTSTRUCT{};
  GetClientRect(hwnd, &ps->rcPaint);
  hwnd->needsPaint = false;
  ps->hdc = GetDC(hwnd);
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}
