// The enumeration over a scripted Direct3D 9: mode limits and order, combination lists, the test device of
// non-hardware types and the acceptance callback.
#include <gtest/gtest.h>

#include "device/dxut_state.h"
#include "device/enumeration.h"
#include "scripted_d3d9.h"

namespace {

class Enumeration : public ::testing::Test {
 protected:
  void SetUp() override { UseD3D9(&d3d); }
  void TearDown() override { UseD3D9(nullptr); }
  CD3D9Enumeration* Run() { return DXUTGetD3D9Enumeration(); }
  ScriptedD3D9 d3d;
};

TEST_F(Enumeration, ModesAreFilteredAndSorted) {
  d3d.adapters[0].modes = {{1024, 768, 75, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_R5G6B5},
                           {320, 240, 60, D3DFMT_X8R8G8B8},  {1024, 768, 60, D3DFMT_X8R8G8B8},
                           {800, 600, 60, D3DFMT_X8R8G8B8},  {640, 480, 60, D3DFMT_X1R5G5B5}};
  CD3D9EnumAdapterInfo* a = Run()->GetAdapterInfo(0);
  ASSERT_NE(a, nullptr);
  struct Mode {
    UINT w, h, hz;
    D3DFORMAT f;
  } expected[] = {{640, 480, 60, D3DFMT_X1R5G5B5},
                  {800, 600, 60, D3DFMT_X8R8G8B8},
                  {1024, 768, 60, D3DFMT_X8R8G8B8},
                  {1024, 768, 75, D3DFMT_X8R8G8B8},
                  {1024, 768, 60, D3DFMT_R5G6B5}};
  ASSERT_EQ(a->displayModeList.GetSize(), 5);  // the 320 by 240 mode is below the limits
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a->displayModeList[i].Width, expected[i].w) << i;
    EXPECT_EQ(a->displayModeList[i].RefreshRate, expected[i].hz) << i;
    EXPECT_EQ(a->displayModeList[i].Format, expected[i].f) << i;
  }
  // Combinations: adapter formats in the order their modes were met, then back buffers, full screen first.
  auto& combos = a->deviceInfoList[0]->deviceSettingsComboList;
  ASSERT_GE(combos.GetSize(), 4);
  EXPECT_EQ(combos[0]->AdapterFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(combos[0]->BackBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(combos[0]->Windowed, FALSE);
  EXPECT_EQ(combos[1]->Windowed, TRUE);
  EXPECT_EQ(combos[2]->BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(combos[4]->AdapterFormat, D3DFMT_X1R5G5B5);
  EXPECT_EQ(combos[0]->pAdapterInfo, a);
  EXPECT_EQ(combos[0]->pDeviceInfo, a->deviceInfoList[0]);
}

TEST_F(Enumeration, SmallModesOnlyLeaveTheDesktopFormatWindowed) {
  d3d.adapters[0].modes = {{320, 200, 60, D3DFMT_X8R8G8B8}, {600, 480, 60, D3DFMT_R5G6B5}};
  CD3D9EnumAdapterInfo* a = Run()->GetAdapterInfo(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->displayModeList.GetSize(), 0);
  auto& combos = a->deviceInfoList[0]->deviceSettingsComboList;
  ASSERT_EQ(combos.GetSize(), 2);  // A8R8G8B8 and X8R8G8B8 back buffers, windowed only
  for (int i = 0; i < combos.GetSize(); ++i) {
    EXPECT_TRUE(combos[i]->Windowed);
    EXPECT_EQ(combos[i]->AdapterFormat, D3DFMT_X8R8G8B8);
  }
}

TEST_F(Enumeration, CombinationLists) {
  d3d.adapters[0].modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}};
  d3d.presentationIntervals = 0x8000000F;  // every interval
  d3d.multiSamples = {{D3DMULTISAMPLE_NONE, 1}, {D3DMULTISAMPLE_4_SAMPLES, 100000}};
  d3d.depthStencils = {D3DFMT_D32, D3DFMT_D16, D3DFMT_D24S8};
  CD3D9EnumAdapterInfo* a = Run()->GetAdapterInfo(0);
  ASSERT_NE(a, nullptr);
  auto& combos = a->deviceInfoList[0]->deviceSettingsComboList;
  CD3D9EnumDeviceSettingsCombo* full = combos[0];
  CD3D9EnumDeviceSettingsCombo* windowed = combos[1];
  ASSERT_FALSE(full->Windowed);
  ASSERT_TRUE(windowed->Windowed);

  std::vector<UINT> fullIntervals, windowedIntervals;
  for (int i = 0; i < full->presentIntervalList.GetSize(); ++i) fullIntervals.push_back(full->presentIntervalList[i]);
  for (int i = 0; i < windowed->presentIntervalList.GetSize(); ++i)
    windowedIntervals.push_back(windowed->presentIntervalList[i]);
  EXPECT_EQ(fullIntervals, (std::vector<UINT>{0x80000000u, 0, 1, 2, 4, 8}));
  EXPECT_EQ(windowedIntervals, (std::vector<UINT>{0x80000000u, 0, 1}));

  ASSERT_EQ(full->multiSampleTypeList.GetSize(), 2);
  EXPECT_EQ(full->multiSampleQualityList[1], 65536u);  // cut to the quality maximum + 1

  ASSERT_EQ(full->depthStencilFormatList.GetSize(), 3);  // in candidate order
  EXPECT_EQ(full->depthStencilFormatList[0], D3DFMT_D16);
  EXPECT_EQ(full->depthStencilFormatList[1], D3DFMT_D24S8);
  EXPECT_EQ(full->depthStencilFormatList[2], D3DFMT_D32);
}

TEST_F(Enumeration, IntervalsNeedTheirCapabilityBit) {
  d3d.presentationIntervals = 0;
  auto& combos = Run()->GetAdapterInfo(0)->deviceInfoList[0]->deviceSettingsComboList;
  ASSERT_EQ(combos[0]->presentIntervalList.GetSize(), 1);
  EXPECT_EQ(combos[0]->presentIntervalList[0], D3DPRESENT_INTERVAL_DEFAULT);
}

TEST_F(Enumeration, NonHardwareTypesNeedATestDevice) {
  d3d.deviceTypes = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
  d3d.adapters.push_back(ScriptedAdapter{});
  d3d.adapters[0].desktop.Format = D3DFMT_R5G6B5;
  d3d.backBuffers.insert(D3DFMT_R5G6B5);
  CD3D9Enumeration* e = Run();
  ASSERT_EQ(e->GetAdapterInfoList()->GetSize(), 2);
  EXPECT_EQ(e->GetAdapterInfo(1)->deviceInfoList.GetSize(), 1);  // the reference type could not be made
  EXPECT_EQ(e->GetDeviceInfo(1, D3DDEVTYPE_REF), nullptr);
  ASSERT_EQ(d3d.creates.size(), 2u);  // once per adapter
  const auto& c = d3d.creates[1];
  EXPECT_EQ(c.adapter, 1u);
  EXPECT_EQ(c.type, D3DDEVTYPE_REF);
  EXPECT_EQ(c.flags, 0x42u);
  EXPECT_EQ(c.pp.BackBufferWidth, 1u);
  EXPECT_EQ(c.pp.BackBufferHeight, 1u);
  EXPECT_EQ(c.pp.BackBufferFormat, D3DFMT_R5G6B5);  // the desktop format of adapter 0
  EXPECT_EQ(c.pp.SwapEffect, D3DSWAPEFFECT_COPY);
  EXPECT_TRUE(c.pp.Windowed);
}

TEST_F(Enumeration, AcceptanceCallbackSeesEveryCandidateAndCanVeto) {
  static int asked;
  asked = 0;
  GetDXUTState().SetIsD3D9DeviceAcceptableFunc([](const D3DCAPS9* caps, D3DFORMAT, D3DFORMAT bb, bool, void* ctx) {
    EXPECT_EQ(caps->DevCaps, D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_EQ(ctx, &asked);
    ++asked;
    return bb == D3DFMT_X8R8G8B8;
  });
  GetDXUTState().SetIsD3D9DeviceAcceptableFuncUserContext(&asked);
  auto& combos = Run()->GetAdapterInfo(0)->deviceInfoList[0]->deviceSettingsComboList;
  EXPECT_EQ(asked, 2);  // A8R8G8B8 and X8R8G8B8, windowed only (no modes)
  ASSERT_EQ(combos.GetSize(), 1);
  EXPECT_EQ(combos[0]->BackBufferFormat, D3DFMT_X8R8G8B8);
}

TEST_F(Enumeration, EverythingVetoedLeavesNoDevice) {
  GetDXUTState().SetIsD3D9DeviceAcceptableFunc(
      [](const D3DCAPS9*, D3DFORMAT, D3DFORMAT, bool, void*) { return false; });
  EXPECT_EQ(Run()->GetAdapterInfoList()->GetSize(), 0);
  DXUTDeviceSettings out{};
  EXPECT_EQ(DXUTFindValidDeviceSettings(&out, nullptr, nullptr), DXUTERR_NOCOMPATIBLEDEVICES);
  EXPECT_EQ(DXUTFindValidDeviceSettings(nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST(EnumerationWithoutDirect3D, ReportsNoDirect3D) {
  UseNoD3D9();
  CD3D9Enumeration e;
  EXPECT_EQ(e.Enumerate(), DXUTERR_NODIRECT3D);
  EXPECT_FALSE(e.HasEnumerated());
  EXPECT_EQ(DXUTDelayLoadDirect3D9(), DXUTERR_NODIRECT3D);
  DXUTDeviceSettings out{};
  EXPECT_EQ(DXUTFindValidDeviceSettings(&out, nullptr, nullptr), DXUTERR_NOCOMPATIBLEDEVICES);
  EXPECT_EQ(DXUTCreateDevice(true), E_FAIL);  // no window was adopted either
  UseD3D9(nullptr);
}

}  // namespace
