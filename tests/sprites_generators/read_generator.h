// Reads a whole stored sprite generator through the registry, as a project load does.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "object_model/archive/registry.h"
#include "sprites/generators/sprite_generators.h"
#include "tests/support/archive_writer.h"
#include "tests/support/cut_blocks.h"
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

// Distinctive values for the levels every textured generator ends with (the textured, the generator and the
// object levels), so that a test of cut blocks finds where each is stored.
inline void MarkTexturedLevels(SpriteGeneratorSpec& s) {
  s.images = {{u"a.png", 7001}, {u"b.png", 7002}};
  s.colour1 = 0x123456;
  s.emitters = {{123.25f, 456.5f, 7.75f}};
  s.name = u"cut sprites";
}

// Where those values end in `bytes`, and how to take them from a generator read.
template <class T>
std::vector<test_support::CutField<T>> TexturedLevelFields(const std::vector<std::uint8_t>& bytes) {
  using test_support::EndOfText;
  using test_support::EndOfValue;
  return {
      {"the last image's id", EndOfValue<std::int64_t>(bytes, 7002),
       [](const T& g) { return g.images.size() < 2 ? 0.0 : static_cast<double>(g.images[1].id); }, 7002},
      {"colour 1", EndOfValue<std::int32_t>(bytes, 0x123456),
       [](const T& g) { return static_cast<double>(g.colour1.colour.value); }, 0x123456},
      {"the emitter's z", EndOfValue(bytes, 7.75f),
       [](const T& g) { return g.emitters.empty() ? 0.0 : g.emitters.front().position.z; }, 7.75},
      {"the object's name", EndOfText(bytes, u"cut sprites"), [](const T& g) { return double(g.name.size()); }, 11},
  };
}

// The block of a generator marked by MarkTexturedLevels, cut after every length: its own `fields` and those of
// the textured levels keep what was read before the cut and their defaults after it.
template <class T>
void ExpectCutsKeepWhatWasRead(const std::vector<std::uint8_t>& bytes, std::vector<test_support::CutField<T>> fields) {
  for (test_support::CutField<T>& f : TexturedLevelFields<T>(bytes)) fields.push_back(std::move(f));
  RegisterSpriteGeneratorReaders();
  test_support::ExpectCutsKeepWhatWasRead(bytes, fields);
}

}  // namespace sprites_test
