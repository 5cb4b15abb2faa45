// A node-graph object read from the blocks the node-graph writer stores and run on a headless device, and
// the contents of its draw records read back, for the tests of the nodes that fill their own meshes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "object_model/archive/registry.h"
#include "particles/graph/graph_object.h"
#include "player/document/family.h"
#include "player/render/device_utils.h"
#include "tests/support/archive_writer.h"
#include "tests/support/headless_device.h"
#include "tools/graph_writer.h"

namespace graph_test {

// The description the bytes hold, every byte read; null when they hold no node-graph object.
inline std::unique_ptr<SVI_PtclSys_Constructor> ReadGraph(const ArchiveWriter& w) {
  RegisterSceneFamilies();
  MemoryArchive in(w);
  auto object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  return std::unique_ptr<SVI_PtclSys_Constructor>(dynamic_cast<SVI_PtclSys_Constructor*>(object.release()));
}

inline std::unique_ptr<SVI_PtclSys_Constructor> ReadGraph(const ParticleGraphSpec& graph) {
  ArchiveWriter w;
  WriteParticleGraph(w, graph);
  return ReadGraph(w);
}

// The first n items of a vertex or index buffer; empty when it does not lock.
template <class T, class Buffer>
std::vector<T> BufferContents(Buffer* buffer, std::size_t n) {
  std::vector<T> out(n);
  void* data = nullptr;
  if (n == 0 || buffer == nullptr || FAILED(buffer->Lock(0, 0, &data, 0)) || data == nullptr) return {};
  std::memcpy(out.data(), data, n * sizeof(T));
  buffer->Unlock();
  return out;
}

class RunningGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = CreateHeadlessDevice(320, 180);
    ASSERT_NE(device_, nullptr) << "no headless device";
    SetPlayerDevice(device_);
  }
  void TearDown() override {
    object_.reset();
    description_.reset();
    if (device_ == nullptr) return;
    SetPlayerDevice(nullptr);
    device_->Release();
  }

  // The runtime object of the graph, not stepped yet.
  SVI_PtclSys_Obj& Create(const ParticleGraphSpec& graph) {
    description_ = ReadGraph(graph);
    object_.reset(static_cast<SVI_PtclSys_Obj*>(description_->CreateRenderObject()));
    return *object_;
  }
  // Steps the object twice (the first frame steps by 0).
  SVI_PtclSys_Obj& StepTwice() {
    object_->Update(0.0f);
    object_->Update(0.1f);
    return *object_;
  }
  SVI_PtclSys_Obj& Start(const ParticleGraphSpec& graph) {
    Create(graph);
    return StepTwice();
  }
  SVI_PtclSys_Node& Root() { return *object_->description->Root(); }

  IDirect3DDevice9* device_ = nullptr;
  std::unique_ptr<SVI_PtclSys_Constructor> description_;
  std::unique_ptr<SVI_PtclSys_Obj> object_;
};

}  // namespace graph_test
