// Reads a special renderer's block, as the slide reader does, from the writer's bytes followed by the
// "DS_2D_Light" block and a marker that must be the next thing left.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "player/document/family.h"
#include "slide_renderers/slide_renderers.h"
#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"

namespace slide_test {

constexpr std::int32_t kMarker = 0x5A5A1234;

template <class Renderer>
std::unique_ptr<Renderer> ReadRenderer(const std::vector<std::uint8_t>& own, std::int64_t imageId = 7) {
  RegisterSceneFamilies();
  ArchiveWriter w;
  w.Raw(own);
  w.Class(u"DS_2D_Light", 3).WString(u"picture.png").I64(imageId);
  WriteCamera(w, CameraSpec{});
  w.I32(kMarker);
  MemoryArchive in(w);
  std::unique_ptr<DS_2D_Light> read = ReadPolymorphic<DS_2D_Light>(in.ar());
  std::int32_t marker = 0;
  in.ar().ReadInt32(marker);
  EXPECT_EQ(marker, kMarker) << "the block did not read back whole";
  EXPECT_EQ(in.Remaining(), 0u);
  auto* typed = dynamic_cast<Renderer*>(read.get());
  EXPECT_NE(typed, nullptr);
  if (typed) {
    read.release();
    EXPECT_EQ(typed->image.id, imageId) << "the DS_2D_Light block follows";
  }
  return std::unique_ptr<Renderer>(typed);
}

}  // namespace slide_test
