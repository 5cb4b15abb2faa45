#include "tests/support/headless_device.h"

#include <SDL.h>

#include <cstdint>

namespace {

SDL_Window* g_window = nullptr;

HWND HeadlessHwnd() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5001)); }
SDL_Window* LookupWindow(HWND hwnd) { return hwnd == HeadlessHwnd() ? g_window : nullptr; }

}  // namespace

IDirect3DDevice9* CreateHeadlessDevice(UINT width, UINT height, D3DFORMAT backBufferFormat) {
  SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (!g_window) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    g_window = SDL_CreateWindow("headless", 0, 0, static_cast<int>(width), static_cast<int>(height),
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!g_window) return nullptr;
  }
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) return nullptr;
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = backBufferFormat;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.hDeviceWindow = HeadlessHwnd();
  p.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  // The lookup is needed only while the device is made (it keeps its window); the process's own comes back at
  // once, so later devices on the window layer's windows are found as before.
  const D3D9WindowLookup previous = D3D9_SetWindowLookup(&LookupWindow);
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, HeadlessHwnd(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device)))
    device = nullptr;
  D3D9_SetWindowLookup(previous);
  d3d->Release();
  return device;
}
