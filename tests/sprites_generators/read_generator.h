// Reads a whole stored sprite generator through the registry, as a project load does.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "object_model/archive/registry.h"
#include "sprites/generators/sprite_generators.h"
#include "tests/support/archive_writer.h"
#include "tools/sprite_writer.h"

namespace sprites_test {

// The object the bytes hold when it is a T (null otherwise); every byte must be read.
template <class T>
std::unique_ptr<T> ReadGenerator(const std::vector<std::uint8_t>& bytes) {
  RegisterSpriteGeneratorReaders();
  MemoryArchive in(bytes);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* read = dynamic_cast<T*>(object.get());
  if (read != nullptr) object.release();
  return std::unique_ptr<T>(read);
}

template <class T>
std::unique_ptr<T> ReadGenerator(const SpriteGeneratorSpec& desc) {
  return ReadGenerator<T>(SpriteGeneratorBytes(desc));
}

}  // namespace sprites_test
