// Cursors (the arrow and the hand, with the monochrome images the platform gives them), the cursor position and
// confinement, and the few GDI calls that read a cursor's bitmaps.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "platform/win/win_internal.h"

struct HBITMAP__ {
  LONG width = 0;
  LONG height = 0;
  WORD bitsPixel = 1;
  std::vector<DWORD> pixels;  // top row first, 0x00RRGGBB; a monochrome bitmap holds 0 or 0x00FFFFFF
};

struct HDC__ {
  bool memory = false;
  HGDIOBJ selected = nullptr;
};

namespace winlayer {
namespace {

constexpr int kCursorSize = 32;
constexpr ULONG_PTR kCursorBase = 0x10000;
constexpr ULONG_PTR kIconBase = 0x20000;

struct Cursor {
  SDL_SystemCursor systemId;
  DWORD hotX, hotY;
  std::vector<std::uint8_t> andMask;  // 1 = the screen shows through
  std::vector<std::uint8_t> xorMask;  // with AND 0: 0 black, 1 white
  SDL_Cursor* sdl = nullptr;
};

// Paints a shape into the masks: 'X' black outline, 'o' white fill, anything else transparent.
Cursor MakeCursor(SDL_SystemCursor id, DWORD hx, DWORD hy, std::initializer_list<const char*> rows) {
  Cursor c{id, hx, hy, std::vector<std::uint8_t>(kCursorSize * kCursorSize, 1),
           std::vector<std::uint8_t>(kCursorSize * kCursorSize, 0)};
  int y = 0;
  for (const char* row : rows) {
    for (int x = 0; row[x] && x < kCursorSize; ++x) {
      if (row[x] == 'X' || row[x] == 'o') c.andMask[y * kCursorSize + x] = 0;
      if (row[x] == 'o') c.xorMask[y * kCursorSize + x] = 1;
    }
    ++y;
  }
  return c;
}

std::vector<Cursor>& Cursors() {
  static auto* table = new std::vector<Cursor>{
      MakeCursor(SDL_SYSTEM_CURSOR_ARROW, 0, 0,
                 {"X", "XX", "XoX", "XooX", "XoooX", "XooooX", "XoooooX", "XooooooX", "XoooooooX", "XooooooooX",
                  "XoooooXXXXX", "XooXooX", "XoX XooX", "XX  XooX", "X    XooX", "     XooX", "      XX"}),
      MakeCursor(SDL_SYSTEM_CURSOR_HAND, 5, 0,
                 {"    XX", "   XooX", "   XooX", "   XooX", "   XooXXX", "   XooXooXXX", "   XooXooXooXX",
                  "XXXXooXooXooXoX", "XooXoooooooooooX", "XoooooooooooooooX", " XooooooooooooooX", "  XoooooooooooooX",
                  "  XooooooooooooX", "   XoooooooooooX", "    XoooooooooX", "    XoooooooooX", "    XXXXXXXXXXX"}),
  };
  return *table;
}

int CursorIndex(HCURSOR h) {
  auto v = reinterpret_cast<ULONG_PTR>(h);
  if (v < kCursorBase || v >= kCursorBase + Cursors().size()) return -1;
  return static_cast<int>(v - kCursorBase);
}

HCURSOR CursorHandle(int index) { return reinterpret_cast<HCURSOR>(kCursorBase + index); }

HCURSOR g_current = nullptr;
int g_showCount = 0;
bool g_clipped = false;
RECT g_clip{};

std::set<HBITMAP>& Bitmaps() {
  static auto* s = new std::set<HBITMAP>();
  return *s;
}
std::set<HDC>& Dcs() {
  static auto* s = new std::set<HDC>();
  return *s;
}
HDC__ g_screenDc;

void ApplyCursorVisibility() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_ShowCursor(g_current && g_showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

// SDL confines the mouse in window coordinates, so the screen rectangle of the clip is placed against the
// window's client area as it is now.
void ApplyCursorClip(HWND w) {
  if (!w->sdl) return;
  if (!g_clipped) {
    SDL_SetWindowMouseRect(w->sdl, nullptr);
    return;
  }
  RECT c = ClientRectOnScreen(w);
  SDL_Rect r{g_clip.left - c.left, g_clip.top - c.top, g_clip.right - g_clip.left, g_clip.bottom - g_clip.top};
  SDL_SetWindowMouseRect(w->sdl, &r);
}

void ApplyCursor(HCURSOR cursor) {
  int i = CursorIndex(cursor);
  if (i >= 0 && SDL_WasInit(SDL_INIT_VIDEO)) {
    auto& c = Cursors()[i];
    if (!c.sdl) c.sdl = SDL_CreateSystemCursor(c.systemId);
    if (c.sdl) SDL_SetCursor(c.sdl);
  }
  ApplyCursorVisibility();
}

}  // namespace winlayer

using namespace winlayer;

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;  // the player carries no cursor resources
  if (name == IDC_ARROW) return CursorHandle(0);
  if (name == IDC_HAND) return CursorHandle(1);
  return nullptr;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!instance) return IS_INTRESOURCE(name) ? reinterpret_cast<HICON>(kIconBase) : nullptr;
  if (!FindResourceW(instance, name, RT_GROUP_ICON)) return nullptr;
  return reinterpret_cast<HICON>(kIconBase + 1);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = g_current;
  g_current = CursorIndex(cursor) >= 0 ? cursor : nullptr;
  ApplyCursor(g_current);
  return old;
}

HCURSOR GetCursor() { return g_current; }

int ShowCursor(BOOL show) {
  g_showCount += show ? 1 : -1;
  ApplyCursorVisibility();
  return g_showCount;
}

BOOL ClipCursor(const RECT* rect) {
  g_clipped = rect != nullptr;
  if (rect) {
    g_clip = *rect;
    std::lock_guard lock(Win().mutex);
    POINT& p = Win().cursorPos;
    p.x = std::clamp(p.x, g_clip.left, std::max(g_clip.left, g_clip.right - 1));
    p.y = std::clamp(p.y, g_clip.top, std::max(g_clip.top, g_clip.bottom - 1));
  }
  std::vector<HWND> all;
  {
    std::lock_guard lock(Win().mutex);
    all = Win().windows;
  }
  for (HWND w : all) ApplyCursorClip(w);
  return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
  if (!rect) return FALSE;
  if (g_clipped) {
    *rect = g_clip;
  } else {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  PumpSdlEvents();
  std::lock_guard lock(Win().mutex);
  *point = Win().cursorPos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  if (g_clipped) {
    x = std::clamp(x, static_cast<int>(g_clip.left), std::max<int>(g_clip.left, g_clip.right - 1));
    y = std::clamp(y, static_cast<int>(g_clip.top), std::max<int>(g_clip.top, g_clip.bottom - 1));
  }
  {
    std::lock_guard lock(Win().mutex);
    Win().cursorPos = POINT{x, y};
  }
  if (WinHasDisplay()) SDL_WarpMouseGlobal(x, y);
  return TRUE;
}

// A monochrome cursor gives one mask bitmap twice as high as the cursor: the AND mask above the XOR mask.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  int i = CursorIndex(icon);
  if (i < 0 || !info) return FALSE;
  const Cursor& c = Cursors()[i];
  auto* bm = new HBITMAP__();
  bm->width = kCursorSize;
  bm->height = kCursorSize * 2;
  bm->bitsPixel = 1;
  bm->pixels.resize(static_cast<size_t>(kCursorSize) * kCursorSize * 2);
  for (int p = 0; p < kCursorSize * kCursorSize; ++p) {
    bm->pixels[p] = c.andMask[p] ? 0x00FFFFFF : 0;
    bm->pixels[kCursorSize * kCursorSize + p] = c.xorMask[p] ? 0x00FFFFFF : 0;
  }
  Bitmaps().insert(bm);
  *info = ICONINFO{FALSE, c.hotX, c.hotY, bm, nullptr};
  return TRUE;
}

// ---- GDI ------------------------------------------------------------------------------------------------------

HDC GetDC(HWND) { return &g_screenDc; }
int ReleaseDC(HWND, HDC dc) { return dc == &g_screenDc ? 1 : 0; }

HDC CreateCompatibleDC(HDC) {
  auto* dc = new HDC__();
  dc->memory = true;
  Dcs().insert(dc);
  return dc;
}

BOOL DeleteDC(HDC dc) {
  if (!Dcs().erase(dc)) return FALSE;
  delete dc;
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!Dcs().count(dc)) return nullptr;
  HGDIOBJ old = dc->selected;
  dc->selected = object;
  return old;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto bm = static_cast<HBITMAP>(object);
  if (!Bitmaps().erase(bm)) return FALSE;
  delete bm;
  return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
  auto bm = static_cast<HBITMAP>(object);
  if (!Bitmaps().count(bm)) return 0;
  if (!out) return sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP b{};
  b.bmWidth = bm->width;
  b.bmHeight = bm->height;
  b.bmPlanes = 1;
  b.bmBitsPixel = bm->bitsPixel;
  b.bmWidthBytes = ((bm->width * bm->bitsPixel + 15) / 16) * 2;
  std::memcpy(out, &b, sizeof b);
  return sizeof(BITMAP);
}

// Reads a bitmap as 32-bit pixels; a positive height asks for bottom-up rows, and start counts from the bottom.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT) {
  if (!dc || !info || !Bitmaps().count(bitmap)) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (!bits) {
    h.biWidth = bitmap->width;
    h.biHeight = bitmap->height;
    h.biPlanes = 1;
    h.biBitCount = bitmap->bitsPixel;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(((bitmap->width * bitmap->bitsPixel + 31) / 32) * 4 * bitmap->height);
    return bitmap->height;
  }
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth != bitmap->width) return 0;
  bool bottomUp = h.biHeight > 0;
  auto rows = static_cast<UINT>(bitmap->height);
  if (start >= rows) return 0;
  lines = std::min(lines, rows - start);
  auto* out = static_cast<DWORD*>(bits);
  for (UINT i = 0; i < lines; ++i) {
    UINT fromBottom = start + i;
    UINT srcRow = rows - 1 - fromBottom;
    UINT dstRow = bottomUp ? i : lines - 1 - i;
    std::memcpy(out + static_cast<size_t>(dstRow) * bitmap->width,
                bitmap->pixels.data() + static_cast<size_t>(srcRow) * bitmap->width, sizeof(DWORD) * bitmap->width);
  }
  return static_cast<int>(lines);
}
