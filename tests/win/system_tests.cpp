// Resources and strings of the executable, built-in modules, cursors and their bitmaps, system parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/win_layer.h"
#include "platform/win/windows.h"

namespace {

const unsigned char kProject[] = {'Q', 'T', 'R', 1, 2, 3};
const unsigned char kImage[] = {9, 8};

TEST(Resources, FoundByTypeAndId) {
  RegisterEmbeddedResource(u"DDS", MAKEINTRESOURCEW(107), kProject, sizeof kProject);
  RegisterEmbeddedResource(RT_RCDATA, MAKEINTRESOURCEW(2), kImage, sizeof kImage);
  struct Case {
    LPCWSTR type;
    UINT id;
    const void* data;
    DWORD size;
  } cases[] = {
      {u"DDS", 107, kProject, sizeof kProject},
      {u"dds", 107, kProject, sizeof kProject},  // type names ignore letter case
      {RT_RCDATA, 2, kImage, sizeof kImage},
      {u"DDS", 2, nullptr, 0},
      {RT_RCDATA, 107, nullptr, 0},
  };
  for (const Case& c : cases) {
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(c.id), c.type);
    if (!c.data) {
      EXPECT_EQ(r, nullptr) << c.id;
      continue;
    }
    ASSERT_NE(r, nullptr) << c.id;
    EXPECT_EQ(SizeofResource(nullptr, r), c.size);
    EXPECT_EQ(LockResource(LoadResource(GetModuleHandleW(nullptr), r)), c.data);
  }
  // Unknown handles and other modules are answered with nothing.
  EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(0x1234)), 0u);
  EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(0x1234)), nullptr);
  EXPECT_EQ(FindResourceW(LoadLibraryW(u"user32.dll"), MAKEINTRESOURCEW(107), u"DDS"), nullptr);
}

TEST(Resources, StringTable) {
  RegisterEmbeddedString(6, u"Title text");
  RegisterEmbeddedString(7, u"460");
  WCHAR buf[260];
  EXPECT_EQ(LoadStringW(nullptr, 7, buf, 260), 3);
  EXPECT_EQ(std::u16string(buf), u"460");
  EXPECT_EQ(LoadStringW(nullptr, 6, buf, 6), 5);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(buf), u"Title");
  buf[0] = u'x';
  EXPECT_EQ(LoadStringW(nullptr, 99, buf, 260), 0);
  EXPECT_EQ(buf[0], 0);
}

TEST(Modules, BuiltInModulesAndExports) {
  HMODULE user32 = LoadLibraryW(u"user32.dll");
  ASSERT_NE(user32, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"USER32"), user32);
  auto monitorFromWindow = reinterpret_cast<HMONITOR (*)(HWND, DWORD)>(GetProcAddress(user32, "MonitorFromWindow"));
  ASSERT_NE(monitorFromWindow, nullptr);
  EXPECT_NE(monitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), nullptr);
  EXPECT_NE(GetProcAddress(user32, "SetProcessDPIAware"), nullptr);
  EXPECT_EQ(GetProcAddress(user32, "NoSuchExport"), nullptr);
  EXPECT_EQ(LoadLibraryW(u"missing.dll"), nullptr);
  EXPECT_EQ(LoadLibraryW(u"/tmp/anything.dll"), nullptr);  // nothing is loaded from disk

  RegisterBuiltinModule(u"Sample.DLL", "Entry", reinterpret_cast<FARPROC>(&InitCommonControls));
  HMODULE sample = LoadLibraryW(u"sample");
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(GetProcAddress(sample, "Entry"), reinterpret_cast<FARPROC>(&InitCommonControls));
  EXPECT_TRUE(FreeLibrary(sample));
}

// A monochrome cursor: one mask bitmap of twice the height, the AND mask above the XOR mask, read bottom-up.
TEST(Cursors, MonochromeCursorBitmaps) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), hand = LoadCursorW(nullptr, IDC_HAND);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(hand, nullptr);
  EXPECT_NE(arrow, hand);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);

  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(arrow, &ii));
  EXPECT_EQ(ii.hbmColor, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(ii.hbmMask, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 64);
  EXPECT_EQ(bm.bmBitsPixel, 1);

  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{40, 32, 64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> px(32 * 64);
  HGDIOBJ old = SelectObject(mem, ii.hbmMask);
  ASSERT_EQ(GetDIBits(mem, ii.hbmMask, 0, 64, px.data(), &bi, DIB_RGB_COLORS), 64);
  SelectObject(mem, old);
  // The arrow's tip at (0, 0) is opaque black: AND 0 (top half, last rows bottom-up) and XOR 0 (bottom half).
  auto at = [&](int row, int x) { return px[static_cast<size_t>(row) * 32 + x]; };
  EXPECT_EQ(at(63, 0), 0u);               // AND mask, image row 0
  EXPECT_EQ(at(31, 0), 0u);               // XOR mask, image row 0
  EXPECT_EQ(at(63, 31), 0x00FFFFFFu);     // AND mask far right: the screen shows through
  EXPECT_EQ(at(31 - 3, 1), 0x00FFFFFFu);  // white inside the arrow, image row 3

  EXPECT_TRUE(DeleteObject(ii.hbmMask));
  EXPECT_FALSE(DeleteObject(ii.hbmMask));
  EXPECT_EQ(GetObjectW(ii.hbmMask, sizeof bm, &bm), 0);
  EXPECT_TRUE(DeleteDC(mem));
  ReleaseDC(nullptr, screen);
}

TEST(Cursors, SetShowClipAndPosition) {
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  SetCursor(hand);
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(SetCursor(nullptr), hand);
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);

  RECT clip{10, 20, 110, 220};
  ClipCursor(&clip);
  SetCursorPos(500, 5);
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 109);
  EXPECT_EQ(p.y, 20);
  RECT got{};
  GetClipCursor(&got);
  EXPECT_EQ(got.right, 110);
  ClipCursor(nullptr);
  SetCursorPos(500, 5);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 500);
}

// Accessibility settings keep a process copy: a set is read back, and nothing outside changes.
TEST(SystemParameters, AccessibilitySettingsRoundTrip) {
  STICKYKEYS sk{sizeof sk, 0};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof sk, &sk, 0));
  STICKYKEYS saved = sk;
  EXPECT_EQ(sk.dwFlags & SKF_STICKYKEYSON, 0u);
  sk.dwFlags &= ~(SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY);
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof sk, &sk, 0));
  STICKYKEYS back{sizeof back, 0};
  SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof back, &back, 0);
  EXPECT_EQ(back.dwFlags, sk.dwFlags);
  SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof saved, &saved, 0);

  FILTERKEYS fk{};
  fk.cbSize = sizeof fk;
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETFILTERKEYS, sizeof fk, &fk, 0));
  TOGGLEKEYS tk{4, 0};  // wrong size
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETTOGGLEKEYS, sizeof tk, &tk, 0));

  OSVERSIONINFOA va{};
  va.dwOSVersionInfoSize = sizeof va;
  ASSERT_TRUE(GetVersionExA(&va));
  EXPECT_EQ(va.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_GT(va.dwMajorVersion, 4u);
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED) & ES_CONTINUOUS, ES_CONTINUOUS);
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
}

TEST(MessageBox, WithoutADisplayTheTextGoesToStandardError) {
  ASSERT_FALSE(WinHasDisplay());
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"Cannot open file: Wrong file format.", u"Caption", MB_ICONERROR), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Cannot open file: Wrong file format.\n");
}

}  // namespace
