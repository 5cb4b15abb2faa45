#include "fuzz/headless_device.h"

#include "tests/support/headless_device.h"

IDirect3DDevice9* FuzzDevice() {
  static IDirect3DDevice9* device = CreateHeadlessDevice(64, 64, D3DFMT_A8R8G8B8);
  return device;
}
