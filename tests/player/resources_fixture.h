// Helpers of the resource-store tests: image files in memory, a store made current for one test, and a
// temporary folder for files and resource modules.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "player/resources/resource_store.h"
#include "tests/support/image_fixtures.h"
#include "tests/player/render_fixture.h"
#include "tests/support/archive_writer.h"
#include "tests/support/wide.h"
#include "tests/win/pe_resources_builder.h"

namespace resources_test {

// w x h pixels of one colour, RGBA bytes; `rgba` holds R in its low byte.
inline std::vector<BYTE> SolidRgba(int w, int h, std::uint32_t rgba) {
  std::vector<BYTE> pixels(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = static_cast<BYTE>(rgba);
    pixels[i + 1] = static_cast<BYTE>(rgba >> 8);
    pixels[i + 2] = static_cast<BYTE>(rgba >> 16);
    pixels[i + 3] = static_cast<BYTE>(rgba >> 24);
  }
  return pixels;
}

// A w x h PNG of one RGBA colour.
inline std::vector<BYTE> Png(int w, int h, std::uint32_t rgba = 0xFF204080) {
  return fixtures::Png(SolidRgba(w, h, rgba), w, h);
}

// A w x h GIF of one colour.
inline std::vector<BYTE> Gif(int w, int h, BYTE r = 200, BYTE g = 100, BYTE b = 50) {
  return fixtures::Gif(SolidRgba(w, h, 0xFF000000u | r | (g << 8) | (b << 16)), w, h);
}

// A frame list as the store block and the container hold it.
inline ArchiveWriter& FrameList(ArchiveWriter& w, const std::vector<std::pair<std::vector<BYTE>, float>>& frames) {
  w.U32(static_cast<std::uint32_t>(frames.size()));
  for (const auto& [bytes, duration] : frames) w.U32(1).U32(static_cast<std::uint32_t>(bytes.size())).Raw(bytes).Float(duration);
  return w;
}

// The multi-frame container: ":SVI:", a name, a frame list.
inline std::vector<BYTE> Container(const std::vector<std::pair<std::vector<BYTE>, float>>& frames,
                                   std::u16string_view name = u"IMG") {
  ArchiveWriter w;
  w.Raw({':', 'S', 'V', 'I', ':'}).WString(name);
  FrameList(w, frames);
  return w.Bytes();
}

inline std::string TempFolder() {
  const std::string folder = ::testing::TempDir() + "resources_test/";
  std::filesystem::create_directories(folder);
  return folder;
}

inline void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Writes a resource module (a PE file holding only resources) beside the project; returns its file name.
// Module names are kept for the whole process, so every test uses its own.
inline svi_string WriteModule(const std::string& fileName, const std::vector<pe_test::Resource>& resources) {
  SetResourceModuleFolder(TempFolder());
  WriteFile(TempFolder() + fileName, pe_test::BuildPe(resources));
  return Wide(fileName);
}

// A device as the player's, and a fresh store made current for each test.
class StoreTest : public render_test::RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    store_ = std::make_unique<DS_DocResManager>();
    SetCurrentDocResManager(store_.get());
  }
  void TearDown() override {
    SetCurrentDocResManager(nullptr);
    store_.reset();
    RenderDeviceTest::TearDown();
  }

  // Reads a store block body of the given version.
  void ReadBlock(const ArchiveWriter& w, std::uint32_t version) {
    MemoryArchive in(w);
    EXPECT_TRUE(store_->Read(in.ar(), version));
    EXPECT_EQ(in.Remaining(), 0u);
  }

  DocTables& Tables() { return *store_->tables; }

  std::unique_ptr<DS_DocResManager> store_;
};

}  // namespace resources_test
