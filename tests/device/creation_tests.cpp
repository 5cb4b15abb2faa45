// Device creation over the scripted Direct3D 9: loading once, a refused creation, and a creation deferred by loss.
#include <gtest/gtest.h>

#include "device/dxut_state.h"
#include "scripted_d3d9.h"

namespace {

class Creation : public ::testing::Test {
 protected:
  void SetUp() override {
    UseD3D9(&d3d);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"CreationTestWindow";
    RegisterClassExW(&wc);
    window =
        CreateWindowExW(0, u"CreationTestWindow", u"", WS_SYSMENU, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    DXUTInit(false, false);
    DXUTSetWindow(window, window, window);
  }
  void TearDown() override {
    UseD3D9(nullptr);
    DestroyWindow(window);
  }
  ScriptedD3D9 d3d;
  HWND window = nullptr;
};

TEST_F(Creation, Direct3DIsMadeOnce) {
  EXPECT_EQ(DXUTDelayLoadDirect3D9(), S_OK);
  EXPECT_EQ(DXUTDelayLoadDirect3D9(), S_OK);
  EXPECT_EQ(d3d.refs, 2u);  // ours and the framework's one reference
  EXPECT_EQ(DXUTGetD3D9Object(), &d3d);
  DXUTShutdown();
  EXPECT_EQ(d3d.refs, 1u);
  EXPECT_EQ(DXUTGetD3D9Object(), nullptr);
}

TEST_F(Creation, ARefusedCreationReleasesEverything) {
  d3d.testDeviceResult = D3DERR_NOTAVAILABLE;
  EXPECT_EQ(DXUTCreateDevice(true), DXUTERR_CREATINGDEVICE);
  ASSERT_FALSE(d3d.creates.empty());
  EXPECT_EQ(d3d.creates.back().pp.hDeviceWindow, window);
  EXPECT_EQ(DXUTGetD3D9Device(), nullptr);
  EXPECT_EQ(GetDXUTState().GetCurrentDeviceSettings(), nullptr);
  EXPECT_EQ(GetDXUTState().GetPauseTimeCount(), 0);
  EXPECT_FALSE(GetDXUTState().GetRenderingPaused());
  EXPECT_FALSE(IsWindowVisible(window));  // shown only when a device exists
  DXUTRender3DEnvironment();              // no settings: nothing happens
}

TEST_F(Creation, ADeviceLostAtCreationIsRetriedEachFrame) {
  d3d.testDeviceResult = D3DERR_DEVICELOST;
  static int created;
  created = 0;
  GetDXUTState().SetD3D9DeviceCreatedFunc([](IDirect3DDevice9*, const D3DSURFACE_DESC*, void*) {
    ++created;
    return S_OK;
  });
  EXPECT_EQ(DXUTCreateDevice(true), S_OK);
  EXPECT_EQ(created, 0);
  EXPECT_TRUE(GetDXUTState().GetDeviceLost());
  EXPECT_EQ(DXUTGetD3D9Device(), nullptr);
  size_t before = d3d.creates.size();
  DXUTRender3DEnvironment();
  EXPECT_EQ(d3d.creates.size(), before + 1);  // the frame tried the creation again
  EXPECT_EQ(created, 0);
}

}  // namespace
