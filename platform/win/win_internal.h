// Shared state of the window layer (its own business; code above includes windows.h or win_layer.h).
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/win_layer.h"

struct SDL_Cursor;

struct HWND__ {
  std::u16string className;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string title;
  RECT normalRect{};  // window rectangle when neither minimised nor maximised, screen coordinates
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool restoreToMaximized = false;
  bool needsPaint = false;
  bool destroying = false;  // WM_DESTROY is on its way: a second DestroyWindow does nothing
  HMENU menu = nullptr;
  HCURSOR classCursor = nullptr;
  SDL_Window* sdl = nullptr;
};

namespace winlayer {

struct WindowClass {
  WNDCLASSEXW wc{};
  std::u16string name;
};

struct State {
  std::recursive_mutex mutex;  // windows, classes and the posted queue; never held while a window procedure runs
  std::map<std::u16string, WindowClass> classes;  // key: lower-case class name
  std::vector<HWND> windows;                      // live windows, creation order
  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;
  POINT cursorPos{};
  HWND foreground = nullptr;
};

State& Win();
bool IsLiveWindow(HWND hwnd);  // takes the lock
std::string ToUtf8(LPCWSTR s);  // UTF-8; a null string gives an empty one
std::u16string NameKey(LPCWSTR nameOrId);

// Cursors: the handle is a small value, 0x10000 + index into the cursor table.
void ApplyCursor(HCURSOR cursor);  // "#123" for an integer id, else the lower-case name
// Confines the mouse in the window to the cursor clip (or frees it); again whenever the window moves or sizes.
void ApplyCursorClip(HWND hwnd);

// Window geometry.
RECT FrameInsets(DWORD style, bool menu);
RECT WindowRectOf(HWND hwnd);  // current window rectangle (maximised, minimised or full screen included)
RECT ClientRectOnScreen(HWND hwnd);
void PumpSdlEvents();
void NoteSdlThread();  // the thread that initialised SDL video pumps its events
void SyncSdlWindow(HWND hwnd);
int DisplayOfPoint(POINT p);  // SDL display index, -1 when outside every display
bool DisplayBounds(int index, RECT* bounds, RECT* work);

}  // namespace winlayer
