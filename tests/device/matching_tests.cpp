// Settings matching: the worked rank, ties, the depth-stencil ranking and the completion rules.
#include <gtest/gtest.h>

#include <initializer_list>

#include "device/dxut_state.h"
#include "device/enumeration.h"
#include "scripted_d3d9.h"

namespace {

// One hand-built combination with its adapter and device records.
struct Combo {
  CD3D9EnumAdapterInfo adapter;
  CD3D9EnumDeviceInfo device;
  CD3D9EnumDeviceSettingsCombo combo;
  Combo(D3DFORMAT adapterFormat, D3DFORMAT backBuffer, BOOL windowed) {
    device.Caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    combo.AdapterFormat = adapterFormat;
    combo.BackBufferFormat = backBuffer;
    combo.Windowed = windowed;
    combo.pAdapterInfo = &adapter;
    combo.pDeviceInfo = &device;
  }
  Combo& Depths(std::initializer_list<D3DFORMAT> formats) {
    combo.depthStencilFormatList.RemoveAll();
    for (D3DFORMAT f : formats) combo.depthStencilFormatList.Add(f);
    return *this;
  }
  Combo& Samples(std::initializer_list<std::pair<D3DMULTISAMPLE_TYPE, DWORD>> samples) {
    combo.multiSampleTypeList.RemoveAll();
    combo.multiSampleQualityList.RemoveAll();
    for (auto& [t, q] : samples) {
      combo.multiSampleTypeList.Add(t);
      combo.multiSampleQualityList.Add(q);
    }
    return *this;
  }
  Combo& Modes(std::initializer_list<D3DDISPLAYMODE> modes) {
    for (auto& m : modes) adapter.displayModeList.Add(m);
    return *this;
  }
  ~Combo() { adapter.deviceInfoList.RemoveAll(); }  // the records here are not heap-owned
};

DXUTD3D9DeviceSettings Valid(Combo& c, DXUTD3D9DeviceSettings* request, DXUTMatchOptions options) {
  DXUTD3D9DeviceSettings out{};
  DXUTBuildValidD3D9DeviceSettings(&out, &c.combo, request, &options);
  return out;
}

TEST(Rank, WorkedExampleOfTheWindowedStart) {
  Combo c(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE);
  c.Depths({D3DFMT_D24S8}).Samples({{D3DMULTISAMPLE_NONE, 1}});
  c.combo.presentIntervalList.Add(D3DPRESENT_INTERVAL_DEFAULT);
  DXUTD3D9DeviceSettings optimal{};
  optimal.DeviceType = D3DDEVTYPE_HAL;
  optimal.AdapterFormat = D3DFMT_X8R8G8B8;
  optimal.BehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
  optimal.pp.Windowed = TRUE;
  optimal.pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  optimal.pp.AutoDepthStencilFormat = D3DFMT_D32;
  D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
  EXPECT_FLOAT_EQ(DXUTRankD3D9DeviceCombo(&c.combo, &optimal, &desktop), 1115.3f);

  // The same combination full screen loses the windowed weight and gains the desktop-format bonus.
  c.combo.Windowed = FALSE;
  EXPECT_FLOAT_EQ(DXUTRankD3D9DeviceCombo(&c.combo, &optimal, &desktop), 1115.3f - 10.0f + 0.1f);
  // A 5-bit back buffer against an 8-bit wish: 0.9 - 0.2 x 3.
  c.combo.Windowed = TRUE;
  c.combo.BackBufferFormat = D3DFMT_R5G6B5;
  EXPECT_FLOAT_EQ(DXUTRankD3D9DeviceCombo(&c.combo, &optimal, &desktop), 1115.3f - 1.0f - 0.1f + 0.3f);
}

TEST(Valid, DepthStencilRankingWithEverythingIgnored) {
  struct Case {
    std::initializer_list<D3DFORMAT> list;
    D3DFORMAT chosen;
  } cases[] = {
      {{D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}, D3DFMT_D32},  // 0
      {{D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4}, D3DFMT_D24X8},            // 8
      {{D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4}, D3DFMT_D24X4S4},                        // 12
      {{D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24S8}, D3DFMT_D16},  // 16 ties with D24S8: the earlier wins
      {{D3DFMT_D15S1, D3DFMT_D24S8}, D3DFMT_D24S8},            // 16 against 18
      {{D3DFMT_D15S1}, D3DFMT_D15S1},
      {{}, D3DFMT_UNKNOWN},
  };
  for (const Case& k : cases) {
    Combo c(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE);
    c.Depths(k.list).Samples({{D3DMULTISAMPLE_NONE, 1}});
    DXUTD3D9DeviceSettings v = Valid(c, nullptr, DXUTMatchOptions{});
    EXPECT_EQ(v.pp.AutoDepthStencilFormat, k.chosen);
    EXPECT_EQ(v.pp.EnableAutoDepthStencil, k.chosen != D3DFMT_UNKNOWN);
    EXPECT_EQ(v.pp.Flags, k.chosen != D3DFMT_UNKNOWN ? D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL : 0u);
  }
}

TEST(Valid, BackBufferCountAndSwapEffect) {
  struct Case {
    DXUT_MATCH_TYPE match;
    UINT requested;
    UINT count;
  } cases[] = {{DXUTMT_CLOSEST_TO_INPUT, 0, 1},
               {DXUTMT_CLOSEST_TO_INPUT, 5, 3},
               {DXUTMT_CLOSEST_TO_INPUT, 2, 2},
               {DXUTMT_PRESERVE_INPUT, 5, 5},
               {DXUTMT_IGNORE_INPUT, 5, 1}};
  for (const Case& k : cases) {
    Combo c(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE);
    c.Samples({{D3DMULTISAMPLE_NONE, 1}});
    DXUTD3D9DeviceSettings request{};
    request.pp.BackBufferCount = k.requested;
    request.pp.SwapEffect = static_cast<D3DSWAPEFFECT>(7);  // not a swap effect
    DXUTMatchOptions o{};
    o.eBackBufferCount = k.match;
    o.eSwapEffect = DXUTMT_CLOSEST_TO_INPUT;
    DXUTD3D9DeviceSettings v = Valid(c, &request, o);
    EXPECT_EQ(v.pp.BackBufferCount, k.count) << k.requested;
    EXPECT_EQ(v.pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  }
}

TEST(Valid, MultisampleQualityAndSwapEffect) {
  Combo c(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE);
  c.Samples({{D3DMULTISAMPLE_NONE, 1}, {D3DMULTISAMPLE_2_SAMPLES, 8}, {D3DMULTISAMPLE_4_SAMPLES, 4}});
  DXUTD3D9DeviceSettings request{};
  request.pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  request.pp.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
  request.pp.MultiSampleQuality = 7;
  DXUTMatchOptions o{};
  o.eMultiSample = DXUTMT_CLOSEST_TO_INPUT;
  DXUTD3D9DeviceSettings v = Valid(c, &request, o);
  EXPECT_EQ(v.pp.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  EXPECT_EQ(v.pp.MultiSampleQuality, 3u);  // four levels: the highest is 3

  request.pp.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(3);  // between 2 and 4: the first nearer wins
  v = Valid(c, &request, o);
  EXPECT_EQ(v.pp.MultiSampleType, D3DMULTISAMPLE_2_SAMPLES);
  EXPECT_EQ(v.pp.MultiSampleQuality, 7u);

  request.pp.SwapEffect = D3DSWAPEFFECT_COPY;  // only a discarding swap effect is multisampled
  o.eMultiSample = DXUTMT_PRESERVE_INPUT;
  v = Valid(c, &request, o);
  EXPECT_EQ(v.pp.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(v.pp.MultiSampleQuality, 0u);
}

TEST(Valid, ResolutionAndRefreshRate) {
  Combo windowed(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE);
  windowed.Samples({{D3DMULTISAMPLE_NONE, 1}});
  DXUTD3D9DeviceSettings request{};
  request.pp.Windowed = TRUE;
  DXUTMatchOptions o{};
  o.eResolution = DXUTMT_CLOSEST_TO_INPUT;
  DXUTD3D9DeviceSettings v = Valid(windowed, &request, o);
  EXPECT_EQ(v.pp.BackBufferWidth, 0u);  // 0 by 0 stays: the device takes the client area
  EXPECT_EQ(v.pp.BackBufferHeight, 0u);
  EXPECT_EQ(v.pp.FullScreen_RefreshRateInHz, 0u);

  Combo full(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE);
  full.Samples({{D3DMULTISAMPLE_NONE, 1}})
      .Modes({{800, 600, 60, D3DFMT_X8R8G8B8},
              {1024, 768, 60, D3DFMT_X8R8G8B8},
              {1024, 768, 75, D3DFMT_X8R8G8B8},
              {1280, 1024, 60, D3DFMT_X8R8G8B8},
              {1100, 800, 60, D3DFMT_R5G6B5}});  // another format does not count
  request.pp.Windowed = FALSE;
  request.pp.BackBufferWidth = 1100;
  request.pp.BackBufferHeight = 800;
  request.pp.FullScreen_RefreshRateInHz = 70;
  o.eRefreshRate = DXUTMT_CLOSEST_TO_INPUT;
  v = Valid(full, &request, o);
  EXPECT_EQ(v.pp.BackBufferWidth, 1024u);
  EXPECT_EQ(v.pp.BackBufferHeight, 768u);
  EXPECT_EQ(v.pp.FullScreen_RefreshRateInHz, 75u);
}

TEST(Valid, VertexProcessingFollowsTheDevice) {
  struct Case {
    DXUT_MATCH_TYPE match;
    DWORD requested;
    bool hardware;
    DWORD flags;
  } cases[] = {
      {DXUTMT_IGNORE_INPUT, 0, true, D3DCREATE_HARDWARE_VERTEXPROCESSING},
      {DXUTMT_IGNORE_INPUT, 0, false, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
      {DXUTMT_CLOSEST_TO_INPUT, D3DCREATE_MIXED_VERTEXPROCESSING | 0x4, false,
       D3DCREATE_SOFTWARE_VERTEXPROCESSING | 0x4},
      {DXUTMT_CLOSEST_TO_INPUT, 0x4, true, D3DCREATE_HARDWARE_VERTEXPROCESSING | 0x4},
      {DXUTMT_PRESERVE_INPUT, 0x4, true, 0x4},
  };
  for (const Case& k : cases) {
    Combo c(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE);
    c.Samples({{D3DMULTISAMPLE_NONE, 1}});
    c.device.Caps.DevCaps = k.hardware ? D3DDEVCAPS_HWTRANSFORMANDLIGHT : 0;
    DXUTD3D9DeviceSettings request{};
    request.BehaviorFlags = k.requested;
    DXUTMatchOptions o{};
    o.eVertexProcessing = k.match;
    EXPECT_EQ(Valid(c, &request, o).BehaviorFlags, k.flags);
  }
}

class Find : public ::testing::Test {
 protected:
  void SetUp() override { UseD3D9(&d3d); }
  void TearDown() override { UseD3D9(nullptr); }
  ScriptedD3D9 d3d;
};

TEST_F(Find, EqualRanksGoToTheEarliestCombination) {
  struct Case {
    std::set<D3DFORMAT> backBuffers;
    D3DFORMAT chosen;
  } cases[] = {{{D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}, D3DFMT_R5G6B5},
               {{D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5}, D3DFMT_A1R5G5B5}};
  for (const Case& k : cases) {
    UseD3D9(&d3d);
    d3d.backBuffers = k.backBuffers;
    DXUTDeviceSettings out{};
    ASSERT_EQ(DXUTFindValidDeviceSettings(&out, nullptr, nullptr), S_OK);
    EXPECT_EQ(out.d3d9.pp.BackBufferFormat, k.chosen);
  }
}

TEST_F(Find, ThePlayersWindowedStart) {
  d3d.adapters[0].modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}, {1280, 1024, 60, D3DFMT_X8R8G8B8}};
  d3d.adapters[0].desktop = {1280, 1024, 60, D3DFMT_X8R8G8B8};
  DXUTDeviceSettings request{};
  request.d3d9.pp.Windowed = TRUE;
  DXUTMatchOptions o{};
  o.eWindowed = DXUTMT_PRESERVE_INPUT;
  o.eResolution = DXUTMT_CLOSEST_TO_INPUT;
  ASSERT_EQ(DXUTFindValidDeviceSettings(&request, &request, &o), S_OK);
  const DXUTD3D9DeviceSettings& s = request.d3d9;
  EXPECT_EQ(request.ver, DXUT_D3D9_DEVICE);
  EXPECT_EQ(s.AdapterOrdinal, 0u);
  EXPECT_EQ(s.DeviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(s.AdapterFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(s.pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(s.pp.BackBufferWidth, 0u);
  EXPECT_EQ(s.pp.BackBufferCount, 1u);
  EXPECT_EQ(s.pp.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(s.pp.AutoDepthStencilFormat, D3DFMT_D32);
  EXPECT_EQ(s.pp.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(s.pp.Windowed, TRUE);
  EXPECT_EQ(s.BehaviorFlags, D3DCREATE_HARDWARE_VERTEXPROCESSING);

  // Full screen: the desktop's format and the mode and rate closest to the desktop's.
  DXUTDeviceSettings full{};
  o.eResolution = DXUTMT_IGNORE_INPUT;
  ASSERT_EQ(DXUTFindValidDeviceSettings(&full, &full, &o), S_OK);
  EXPECT_EQ(full.d3d9.pp.Windowed, FALSE);
  EXPECT_EQ(full.d3d9.pp.BackBufferWidth, 1280u);
  EXPECT_EQ(full.d3d9.pp.BackBufferHeight, 1024u);
  EXPECT_EQ(full.d3d9.pp.FullScreen_RefreshRateInHz, 60u);
}

TEST_F(Find, WindowedNeedsTheDesktopFormat) {
  d3d.adapters[0].desktop.Format = D3DFMT_R5G6B5;
  // The acceptance callback takes only X8R8G8B8 adapters: nothing windowed matches an R5G6B5 desktop.
  GetDXUTState().SetIsD3D9DeviceAcceptableFunc(
      [](const D3DCAPS9*, D3DFORMAT af, D3DFORMAT, bool, void*) { return af == D3DFMT_X8R8G8B8; });
  DXUTDeviceSettings request{};
  request.d3d9.pp.Windowed = TRUE;
  DXUTMatchOptions o{};
  o.eWindowed = DXUTMT_PRESERVE_INPUT;
  EXPECT_EQ(DXUTFindValidDeviceSettings(&request, &request, &o), DXUTERR_NOCOMPATIBLEDEVICES);
}

}  // namespace
