// Reads one stored scene object through the description registry, as a project load does.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "object_model/archive/registry.h"
#include "player/document/objects.h"
#include "tests/support/archive_writer.h"

namespace test_support {

// The object the bytes hold when it is a T (null otherwise); every byte must be read. The caller registers
// the readers first.
template <class T>
std::unique_ptr<T> ReadRegistered(const ArchiveWriter& w) {
  MemoryArchive in(w);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* read = dynamic_cast<T*>(object.get());
  if (read != nullptr) object.release();
  return std::unique_ptr<T>(read);
}

}  // namespace test_support
