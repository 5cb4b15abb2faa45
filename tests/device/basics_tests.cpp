// CGrowableArray growth, the framework clock, pause nesting and the bit-depth tables.
#include <gtest/gtest.h>

#include "device/dxut_state.h"
#include "device/growable_array.h"

namespace {

TEST(GrowableArray, GrowsBy16ThenDoubles) {
  CGrowableArray<int> a;
  EXPECT_EQ(a.GetCapacity(), 0);
  struct Step {
    int adds;
    int capacity;
  } steps[] = {{1, 16}, {16, 16}, {17, 32}, {33, 64}, {65, 128}};
  int added = 0;
  for (const Step& s : steps) {
    while (added < s.adds) a.Add(added++);
    EXPECT_EQ(a.GetSize(), s.adds);
    EXPECT_EQ(a.GetCapacity(), s.capacity) << s.adds;
  }
  for (int i = 0; i < a.GetSize(); ++i) ASSERT_EQ(a[i], i);
  EXPECT_TRUE(a.Contains(40));
  EXPECT_EQ(a.IndexOf(40), 40);
  EXPECT_FALSE(a.Contains(1000));

  EXPECT_EQ(a.SetSize(10), S_OK);  // not above the capacity: nothing changes
  EXPECT_EQ(a.GetSize(), 65);
  EXPECT_EQ(a.GetCapacity(), 128);
  EXPECT_EQ(a.SetSize(300), S_OK);  // above twice the capacity: exactly what was asked
  EXPECT_EQ(a.GetCapacity(), 300);
  EXPECT_EQ(a.SetSize(0), S_OK);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(GrowableArray, RefusesImpossibleCapacities) {
  CGrowableArray<int> small;
  CGrowableArray<D3DDISPLAYMODE> modes;
  static_assert(sizeof(D3DDISPLAYMODE) == 16);
  EXPECT_EQ(small.SetSize(-1), E_INVALIDARG);
  EXPECT_EQ(small.SetSize(0x20000000), E_INVALIDARG);
  EXPECT_EQ(modes.SetSize(0x8000000), E_INVALIDARG);
  EXPECT_EQ(small.GetCapacity(), 0);
  small.Add(5);
  EXPECT_EQ(small.SetSize(-3), E_INVALIDARG);
  EXPECT_EQ(small.GetSize(), 1);  // a failure leaves the list as it was
}

LONGLONG g_ticks = 0;
LONGLONG FakeCounter() { return g_ticks; }

TEST(Timer, StoppedTimeIsLeftOut) {
  DXUTTimer timer(FakeCounter);
  const LONGLONG f = timer.QPFTicksPerSec();
  g_ticks = 10 * f;
  timer.Reset();
  double time = 0, absolute = 0;
  float elapsed = 0;
  g_ticks += 2 * f;
  timer.GetTimeValues(&time, &absolute, &elapsed);
  EXPECT_DOUBLE_EQ(time, 2.0);
  EXPECT_FLOAT_EQ(elapsed, 2.0f);
  EXPECT_DOUBLE_EQ(absolute, 12.0);

  timer.Stop();
  g_ticks += 5 * f;                                   // five seconds stopped
  EXPECT_EQ(timer.GetAdjustedCurrentTime(), 12 * f);  // stays at the stop time
  timer.GetTimeValues(&time, &absolute, &elapsed);
  EXPECT_DOUBLE_EQ(time, 2.0);
  EXPECT_FLOAT_EQ(elapsed, 0.0f);
  timer.Start();
  g_ticks += 1 * f;
  timer.GetTimeValues(&time, &absolute, &elapsed);
  EXPECT_DOUBLE_EQ(time, 3.0);
  EXPECT_FLOAT_EQ(elapsed, 1.0f);

  g_ticks -= 3 * f;  // a counter that went backwards gives no negative step
  timer.GetTimeValues(&time, &absolute, &elapsed);
  EXPECT_FLOAT_EQ(elapsed, 0.0f);
}

TEST(Timer, StartWithoutStopRestartsTheElapsedMeasure) {
  DXUTTimer timer(FakeCounter);
  const LONGLONG f = timer.QPFTicksPerSec();
  g_ticks = f;
  timer.Reset();
  g_ticks += 4 * f;
  timer.Start();  // not stopped: only the elapsed measure moves
  g_ticks += f;
  double time = 0;
  float elapsed = 0;
  timer.GetTimeValues(&time, nullptr, &elapsed);
  EXPECT_FLOAT_EQ(elapsed, 1.0f);
  EXPECT_DOUBLE_EQ(time, 5.0);
}

TEST(Pause, NestsAndNeverGoesBelowZero) {
  DXUTState& s = GetDXUTState();
  struct Step {
    bool pause;
    int count;
    bool paused;
  } steps[] = {{true, 1, true},   {true, 2, true}, {false, 1, true}, {false, 0, false},
               {false, 0, false}, {true, 1, true}, {false, 0, false}};
  for (const Step& st : steps) {
    DXUTPause(st.pause, st.pause);
    EXPECT_EQ(s.GetPauseTimeCount(), st.count);
    EXPECT_EQ(s.GetPauseRenderingCount(), st.count);
    EXPECT_EQ(s.GetRenderingPaused(), st.paused);
    EXPECT_EQ(DXUTGetGlobalTimer()->IsStopped(), st.paused);
  }
  DXUTDestroyState();
}

TEST(BitDepths, Tables) {
  struct Case {
    D3DFORMAT f;
    UINT colour, depth, stencil;
  } cases[] = {
      {D3DFMT_X8R8G8B8, 8, 0, 0},      {D3DFMT_A8B8G8R8, 8, 0, 0},
      {D3DFMT_R5G6B5, 5, 0, 0},        {D3DFMT_X4R4G4B4, 4, 0, 0},
      {D3DFMT_A8R3G3B2, 2, 0, 0},      {D3DFMT_A2R10G10B10, 10, 0, 0},
      {D3DFMT_A16B16G16R16, 16, 0, 0}, {D3DFMT_A8, 0, 0, 0},
      {D3DFMT_X8B8G8R8, 0, 0, 0},      {D3DFMT_G16R16, 0, 0, 0},
      {D3DFMT_D32, 0, 32, 0},          {D3DFMT_D32F_LOCKABLE, 0, 32, 0},
      {D3DFMT_D24S8, 0, 24, 8},        {D3DFMT_D24FS8, 0, 24, 8},
      {D3DFMT_D24X4S4, 0, 24, 4},      {D3DFMT_D24X8, 0, 24, 0},
      {D3DFMT_D16_LOCKABLE, 0, 16, 0}, {D3DFMT_D15S1, 0, 15, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DXUTGetD3D9ColorChannelBits(c.f), c.colour) << c.f;
    EXPECT_EQ(DXUTGetDepthBits(c.f), c.depth) << c.f;
    EXPECT_EQ(DXUTGetStencilBits(c.f), c.stencil) << c.f;
  }
}

TEST(State, LockOnlyBeforeInitAndWindowChecks) {
  DXUTDestroyState();
  GetDXUTState().SetFrameMoveFunc(nullptr);  // a registration before DXUTInit makes the record, locked
  EXPECT_TRUE(DXUTState::ThreadSafe());
  long before = DXUTState::LockedAccesses();
  GetDXUTState().SetFrameMoveFuncUserContext(nullptr);
  EXPECT_EQ(DXUTState::LockedAccesses(), before + 1);
  EXPECT_EQ(DXUTInit(false, false), S_OK);
  EXPECT_FALSE(DXUTState::ThreadSafe());
  before = DXUTState::LockedAccesses();
  GetDXUTState().SetFrameMoveFuncUserContext(nullptr);
  EXPECT_EQ(DXUTState::LockedAccesses(), before);
  EXPECT_FALSE(GetDXUTState().GetShowMsgBoxOnError());
  EXPECT_TRUE(GetDXUTState().GetInited());

  auto w = reinterpret_cast<HWND>(0x10);
  EXPECT_EQ(DXUTSetWindow(w, nullptr, w), E_INVALIDARG);
  EXPECT_TRUE(GetDXUTState().GetWindowCreateCalled());
  EXPECT_FALSE(GetDXUTState().GetWindowCreated());
  EXPECT_EQ(DXUTCreateDevice(true), E_FAIL);  // the window adoption failed before

  EXPECT_TRUE(DXUTIsWindowed());
  DXUTDeviceSettings settings{};
  settings.d3d9.pp.Windowed = 2;
  GetDXUTState().SetCurrentDeviceSettings(&settings);
  EXPECT_FALSE(DXUTIsWindowed());
  GetDXUTState().SetCurrentDeviceSettings(nullptr);

  EXPECT_FALSE(DXUTDoesAppSupportD3D9());
  GetDXUTState().SetD3D9DeviceLostFunc([](void*) {});
  EXPECT_TRUE(DXUTDoesAppSupportD3D9());
  EXPECT_FALSE(DXUTDoesAppSupportD3D10());
  GetDXUTState().SetInsideDeviceCallback(true);
  EXPECT_EQ(DXUTSetWindow(w, w, w), E_FAIL);
  EXPECT_EQ(DXUTCreateDevice(true), E_FAIL);
  DXUTDestroyState();
}

}  // namespace
