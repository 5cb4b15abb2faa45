#include "scripted_d3d9.h"

#include "device/dxut_state.h"
#include "platform/win/win_layer.h"

namespace {

IDirect3D9* g_next = nullptr;
bool g_none = false;

IDirect3D9* TestCreate9(UINT sdkVersion) {
  if (g_none) return nullptr;
  if (!g_next) return Direct3DCreate9(sdkVersion);
  g_next->AddRef();
  return g_next;
}

// Registered before any test runs, so that the framework's "d3d9.dll" is this trampoline.
const bool g_registered = [] {
  RegisterBuiltinModule(u"d3d9.dll", "Direct3DCreate9", reinterpret_cast<FARPROC>(&TestCreate9));
  return true;
}();

}  // namespace

void UseD3D9(IDirect3D9* d3d) {
  (void)g_registered;
  DXUTDestroyState();
  g_next = d3d;
  g_none = false;
}

void UseNoD3D9() {
  UseD3D9(nullptr);
  g_none = true;
}
