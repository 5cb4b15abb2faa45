// Writing a classic system and reading it back through the readers' registry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "player/document/objects.h"
#include "tests/support/archive_writer.h"
#include "tests/support/recording_stream.h"

namespace classic_test {

// The system written, then read back through the readers' registry as a new object; null when it does not
// read back as an S or leaves bytes unread.
template <class S>
std::unique_ptr<S> WrittenAndReadBack(const S& system) {
  ArchiveWriter written;
  {
    DS_IOF_Archive out(std::make_unique<RecordingStream>(written));
    EXPECT_TRUE(system.Write(out));
  }
  MemoryArchive in(written);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* read = dynamic_cast<S*>(object.get());
  if (read != nullptr) object.release();
  return std::unique_ptr<S>(read);
}

}  // namespace classic_test
