// What the window layer offers beyond the platform's own calls: registration of the executable's resources and of
// built-in modules, and the bridge between window handles and the SDL windows behind them.
#pragma once

#include <string>

#include "platform/win/windows.h"

struct SDL_Window;

// The executable's own resources. type and name are integer ids (MAKEINTRESOURCEW) or strings (copied; compared
// without regard to letter case). The bytes are not copied: they must live as long as the process (compiled-in data).
// A later registration of the same type and name replaces the earlier one.
void RegisterEmbeddedResource(LPCWSTR type, LPCWSTR name, const void* data, DWORD size);
// One entry of the executable's string table, for LoadStringW.
void RegisterEmbeddedString(UINT id, std::u16string text);
// Forgets every registered resource and string (tests).
void ClearEmbeddedResources();

// A module that LoadLibraryW and GetModuleHandleW find by name (".dll" optional, any letter case) with one named
// export; later calls add exports or replace one. "user32.dll" is built in.
void RegisterBuiltinModule(LPCWSTR moduleName, LPCSTR exportName, FARPROC address);

// The SDL window behind a window handle; null for an unknown or destroyed handle.
SDL_Window* WinGetSDLWindow(HWND hwnd);
// The window handle of an SDL window id; null when none of ours has it.
HWND WinFromSDLWindowID(unsigned int windowId);
// Makes sure SDL's video subsystem runs (falling back to the offscreen driver when no display can be opened).
bool WinEnsureVideo();
// True when message boxes can be shown on a display (false under SDL's offscreen or dummy driver).
bool WinHasDisplay();
