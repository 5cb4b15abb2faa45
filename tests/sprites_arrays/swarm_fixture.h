// Reads stored swarms through the registry as a project load does, on a canvas of a chosen size, and
// steps their runtime without a device (the quads are built in the runtime's own vertex array).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "object_model/archive/registry.h"
#include "platform/base/random.h"
#include "sprites/arrays/sprite_arrays.h"
#include "tests/support/archive_writer.h"
#include "tools/sprite_array_writer.h"

namespace swarm_test {

// The process-wide canvas at 800 x 600 for the test, restored afterwards; the generator seeded.
class SwarmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSpriteArrayReaders();
    saved_ = GetDocCanvas();
    GetDocCanvas().width = 800;
    GetDocCanvas().height = 600;
    svi_srand(7);
  }
  void TearDown() override { GetDocCanvas() = saved_; }

 private:
  DocCanvas saved_;
};

// The object the bytes hold when it is a T (null otherwise); every byte must be read.
template <class T>
std::unique_ptr<T> ReadSwarm(const std::vector<std::uint8_t>& bytes) {
  MemoryArchive in(bytes);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* read = dynamic_cast<T*>(object.get());
  if (read != nullptr) object.release();
  return std::unique_ptr<T>(read);
}

template <class T>
std::unique_ptr<T> ReadSwarm(const SpriteArraySpec& desc) {
  return ReadSwarm<T>(SpriteArrayBytes(desc));
}

inline SpriteArraySpec Spec(SpriteArrayKind kind, std::uint32_t count = 1) {
  SpriteArraySpec s;
  s.kind = kind;
  s.count = count;
  return s;
}

// The runtime of a description (its clone inside).
inline std::unique_ptr<SpriteArray> RuntimeOf(DS_ParticleSystemCtrl& settings) {
  return std::unique_ptr<SpriteArray>(static_cast<SpriteArray*>(settings.CreateRenderObject()));
}

}  // namespace swarm_test
