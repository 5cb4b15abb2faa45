#include "fuzz/headless_device.h"

#include <SDL.h>

#include <cstdint>

namespace {

SDL_Window* window = nullptr;

HWND FuzzHwnd() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)); }
SDL_Window* LookupWindow(HWND hwnd) { return hwnd == FuzzHwnd() ? window : nullptr; }

IDirect3DDevice9* MakeDevice() {
  SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  window = SDL_CreateWindow("fuzz", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return nullptr;
  D3D9_SetWindowLookup(&LookupWindow);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) return nullptr;
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 64;
  p.BackBufferHeight = 64;
  p.BackBufferFormat = D3DFMT_A8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = FuzzHwnd();
  p.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FuzzHwnd(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device)))
    device = nullptr;
  d3d->Release();
  return device;
}

}  // namespace

IDirect3DDevice9* FuzzDevice() {
  static IDirect3DDevice9* device = MakeDevice();
  return device;
}
