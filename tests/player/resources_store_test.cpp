// The store block by version, first-entry rules, GUID images and the canvas.
#include "object_model/archive/archive.h"
#include "platform/base/guid.h"
#include "player/resources/doc_canvas.h"
#include "player/resources/resource_tables.h"
#include "tests/player/resources_fixture.h"

namespace {

using resources_test::Png;
using resources_test::StoreTest;

const GUID kGuidA = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
const GUID kGuidB = {0x99999999, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};

// Sections 1 to 4 of a store block, each written only up to `sections`.
ArchiveWriter Block(int sections) {
  const auto png = Png(4, 2);
  ArchiveWriter w;
  // 1: two entries with the same key (the first stays), one with two records, and their durations.
  w.U32(3);
  w.WString(u"img.png").I64(1).U32(1).Stored(0, u"", png, u"first.png");
  w.WString(u"img.png").I64(1).U32(2).Stored(0, u"", png, u"x").Stored(0, u"", png, u"y");
  w.WString(u"anim.png").I64(2).U32(2).Stored(0, u"", png, u"a0").Stored(0, u"", png, u"a1");
  w.U32(2);
  w.WString(u"anim.png").I64(2).U32(2).Float(0.25f).Float(0.5f);
  w.WString(u"img.png").I64(1).U32(1).Float(9.0f);
  if (sections < 2) return w;
  // 2: a key section 1 stored (kept) and a new one.
  w.U32(2);
  w.WString(u"img.png").I64(1).U32(1).Stored(7, u"m.dll", {1, 2}, u"second.png");
  w.WString(u"fx").I64(3).U32(1).Stored(3, u"m.dll", {9}, u"");
  if (sections < 3) return w;
  // 3: a GUID image.
  w.U32(1).Guid(kGuidA).WString(u"guid image").U8(1).Embedded(png, u"g.png");
  if (sections < 4) return w;
  // 4: frames of a new key, and of the GUID image's key (ignored: the GUID image stays).
  w.U32(2);
  w.WString(u"frames.gif").I64(4);
  resources_test::FrameList(w, {{png, 0.1f}, {png, 0.2f}});
  w.WString(GuidText(kGuidA)).I64(0);
  resources_test::FrameList(w, {{{1}, 0.1f}, {{2}, 0.2f}});
  return w;
}

TEST_F(StoreTest, BlockSectionsByVersion) {
  struct Case {
    std::uint32_t version;
    int sections;
  };
  const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 4}, {5, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    store_ = std::make_unique<DS_DocResManager>();
    SetCurrentDocResManager(store_.get());
    ReadBlock(Block(c.sections), c.version);
    DocTables& t = Tables();
    // Section 1 always: the first entry of a key stays; link textures from each record.
    ASSERT_EQ(t.storedByteRecords[LinkKey(u"img.png", 1)].size(), 1u);
    EXPECT_EQ(t.storedByteRecords[LinkKey(u"img.png", 1)][0].name, u"first.png");
    const LinkTextures& img = t.linkTextures[LinkKey(u"img.png", 1)];
    ASSERT_EQ(img.textures.size(), 1u);
    EXPECT_NE(img.textures[0].get(), nullptr);
    EXPECT_EQ(img.width, 4u);
    EXPECT_EQ(img.height, 2u);
    EXPECT_FLOAT_EQ(img.aspect, 0.5f);
    EXPECT_TRUE(img.durations.empty());  // one record: no durations
    const LinkTextures& anim = t.linkTextures[LinkKey(u"anim.png", 2)];
    EXPECT_EQ(anim.textures.size(), 2u);
    EXPECT_EQ(anim.durations, (std::vector<float>{0.25f, 0.5f}));
    EXPECT_TRUE(t.pendingImageRecords.empty());

    EXPECT_EQ(t.storedByteRecords.count(LinkKey(u"fx", 3)), c.sections >= 2 ? 1u : 0u);
    EXPECT_EQ(t.pendingByteRecords.size(), (c.sections == 2 || c.sections == 3) ? 2u : 0u);
    EXPECT_EQ(t.frameDurations.size(), c.sections < 4 ? 2u : 0u);
    EXPECT_EQ(t.guidTextures.size(), c.sections >= 3 ? 1u : 0u);
    EXPECT_TRUE(t.pendingGuidImages.empty());
    EXPECT_TRUE(store_->pendingFrames.empty());
    EXPECT_EQ(store_->frames.count(LinkKey(u"frames.gif", 4)), c.sections == 4 ? 1u : 0u);
    if (c.sections >= 3) {
      // The GUID image's own frame stays: section 4's entry for its text is ignored.
      const auto& frames = store_->frames[GuidToString(kGuidA)];
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_GT(frames[0].bytes.size(), 8u);
      EXPECT_TRUE(frames[0].name.empty());
      EXPECT_NE(store_->GetGuidTexture(GuidKey(kGuidA)), nullptr);
    }
  }
}

TEST_F(StoreTest, TwoRecordsWithoutDurationsGetAnEmptyVector) {
  const auto png = Png(2, 2);
  ArchiveWriter w;
  w.U32(1).WString(u"k").I64(0).U32(2).Stored(0, u"", png, u"a").Stored(0, u"", png, u"b");
  w.U32(0);
  ReadBlock(w, 1);
  EXPECT_EQ(Tables().linkTextures[LinkKey(u"k", 0)].textures.size(), 2u);
  EXPECT_TRUE(Tables().linkTextures[LinkKey(u"k", 0)].durations.empty());
  EXPECT_EQ(Tables().frameDurations.count(LinkKey(u"k", 0)), 1u);  // the lookup made the empty entry
}

TEST_F(StoreTest, GuidTextureNeedsExactlyOneFrame) {
  const auto png = Png(2, 2);
  ArchiveWriter w;
  w.U32(0).U32(0).U32(0).U32(0).U32(2);
  w.WString(GuidText(kGuidA)).I64(0);
  resources_test::FrameList(w, {{png, 0.1f}, {png, 0.1f}});
  w.WString(GuidText(kGuidB)).I64(0);
  resources_test::FrameList(w, {{png, 0.1f}});
  ReadBlock(w, 4);
  EXPECT_EQ(store_->GetGuidTexture(GuidKey(kGuidA)), nullptr);
  IDirect3DTexture9* b = store_->GetGuidTexture(GuidKey(kGuidB));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(store_->GetGuidTexture(GuidKey(kGuidB)), b);  // made once
  RenderTargetSet* set = store_->GetGuidTargetSet(GuidKey(kGuidB));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(store_->GetGuidTargetSet(GuidKey(kGuidB)), set);
  EXPECT_EQ(set->width, 512u);
  store_->OnResetDevice();  // the set is rebuilt at its own size
  EXPECT_EQ(set->width, 512u);
  EXPECT_NE(set->current, nullptr);
}

// Render-target sets live in the default pool: the store's lost path lets the device reset, and the reset
// path at the next slide start makes them again.
TEST_F(StoreTest, LostPathLetsTheDeviceResetAndTheResetPathRebuilds) {
  const auto png = Png(2, 2);
  ArchiveWriter w;
  w.U32(0).U32(0).U32(0).U32(0).U32(1).WString(GuidText(kGuidB)).I64(0);
  resources_test::FrameList(w, {{png, 0.1f}});
  ReadBlock(w, 4);
  RenderTargetSet* set = store_->GetGuidTargetSet(GuidKey(kGuidB));
  ASSERT_NE(set->current, nullptr);
  EXPECT_NE(device_->Reset(&params_), D3D_OK);  // refused while the targets are alive
  store_->OnLostDevice();
  store_->OnLostDevice();  // twice is harmless
  EXPECT_EQ(set->current, nullptr);
  ASSERT_EQ(device_->Reset(&params_), D3D_OK);
  Plain2D();
  store_->OnResetDevice();
  EXPECT_NE(set->current, nullptr);
  EXPECT_EQ(set->width, 512u);
}

TEST_F(StoreTest, TruncatedBlocksKeepWhatWasWhole) {
  const auto png = Png(2, 2);
  ArchiveWriter w;
  w.U32(0).U32(0).U32(0).U32(0).U32(2).WString(u"cut").I64(0);
  w.U32(3).U32(1).U32(static_cast<std::uint32_t>(png.size())).Raw(png).Float(0.5f);  // one whole frame
  w.U32(1).U32(0x7FFFFFF0);                                                          // a length past the end
  w.WString(u"after").I64(0).U32(0);                                                 // never reached
  MemoryArchive in(w);
  EXPECT_TRUE(store_->Read(in.ar(), 4));
  EXPECT_EQ(store_->frames.size(), 1u);  // nothing made up after the cut
  ASSERT_EQ(store_->frames[LinkKey(u"cut", 0)].size(), 1u);
  EXPECT_FLOAT_EQ(store_->frames[LinkKey(u"cut", 0)][0].duration, 0.5f);

  // A hostile entry count ends with the data.
  ArchiveWriter hostile;
  hostile.U32(0xFFFFFFF0u).WString(u"k").I64(0).U32(0);
  MemoryArchive in2(hostile);
  EXPECT_TRUE(store_->Read(in2.ar(), 4));
}

TEST_F(StoreTest, DamagedBlocksReadWithoutHarm) {
  const auto good = Block(4).Bytes();
  std::uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 60; ++round) {
    auto bytes = good;
    for (int e = 0; e < 3; ++e) bytes[next() % bytes.size()] = static_cast<BYTE>(next() >> 24);
    if (round % 3 == 0) bytes.resize(next() % bytes.size());
    store_ = std::make_unique<DS_DocResManager>();
    SetCurrentDocResManager(store_.get());
    MemoryArchive in(bytes);
    EXPECT_TRUE(store_->Read(in.ar(), 4));
    for (const auto& [key, frames] : store_->frames)
      for (const auto& frame : frames) EXPECT_LE(frame.bytes.size(), bytes.size());
  }
}

TEST_F(StoreTest, CanvasOfTheCurrentStoreOrTheDefault) {
  EXPECT_EQ(&GetDocCanvas(), store_->canvas.get());
  EXPECT_EQ(GetDocCanvas().width, 0u);
  SetCurrentDocResManager(nullptr);
  DocCanvas& fallback = GetDocCanvas();
  EXPECT_EQ(&GetDocCanvas(), &fallback);
  EXPECT_NE(&fallback, store_->canvas.get());
  EXPECT_EQ(CurrentDocStore(), nullptr);
}

TEST_F(StoreTest, NewestStoreCacheIsCurrentUntilItGoes) {
  EXPECT_EQ(ResourceCache::Current(), store_->cache.get());
  auto second = std::make_unique<DS_DocResManager>();
  EXPECT_EQ(ResourceCache::Current(), second->cache.get());
  second.reset();
  EXPECT_EQ(ResourceCache::Current(), nullptr);
}

}  // namespace

namespace {

class CountingLosable : public SVI_LosableObj {
 public:
  explicit CountingLosable(std::vector<std::string>* log) : log_(log) {}
  void OnLostDevice() override { log_->push_back("lost"); }
  void OnResetDevice() override { log_->push_back("reset"); }

 private:
  std::vector<std::string>* log_;
};

TEST_F(StoreTest, DeviceBoundObjectsResetAtSlideStartAndLostWithTheStore) {
  std::vector<std::string> log;
  auto object = std::make_unique<CountingLosable>(&log);  // registers with the current store
  EXPECT_EQ(store_->losables.Size(), 1u);
  store_->OnResetDevice();
  EXPECT_EQ(log, std::vector<std::string>{"reset"});
  SetCurrentDocResManager(nullptr);
  store_.reset();  // the destructor tells them the device is lost
  EXPECT_EQ(log, (std::vector<std::string>{"reset", "lost"}));
  object.reset();  // after its registry went: no crash
}

// Objects and render-target sets belong to the slide current when they were made: a slide start resets only its
// own (and those of no slide), and leaving a slide releases its own.
TEST_F(StoreTest, ASlideOffScreenKeepsNoTargets) {
  const auto png = Png(2, 2);
  ArchiveWriter w;
  w.U32(0).U32(0).U32(0).U32(0).U32(1).WString(GuidText(kGuidB)).I64(0);
  resources_test::FrameList(w, {{png, 0.1f}});
  ReadBlock(w, 4);
  const int slideA = 0, slideB = 0;
  std::vector<std::string> logA, logB, logNone;
  auto none = std::make_unique<CountingLosable>(&logNone);
  store_->losables.SetOwner(&slideA);
  auto a = std::make_unique<CountingLosable>(&logA);
  RenderTargetSet* set = store_->GetGuidTargetSet(GuidKey(kGuidB));
  ASSERT_NE(set->current, nullptr);
  store_->losables.SetOwner(&slideB);
  auto b = std::make_unique<CountingLosable>(&logB);

  store_->OnSlideLeft(&slideA);
  EXPECT_EQ(logA, std::vector<std::string>{"lost"});
  EXPECT_EQ(set->current, nullptr);
  store_->OnResetDevice();  // slide B starts
  EXPECT_EQ(logA, std::vector<std::string>{"lost"});
  EXPECT_EQ(logB, std::vector<std::string>{"reset"});
  EXPECT_EQ(logNone, std::vector<std::string>{"reset"});
  EXPECT_EQ(set->current, nullptr);

  store_->OnSlideLeft(&slideB);
  store_->losables.SetOwner(&slideA);
  store_->OnResetDevice();  // slide A again
  EXPECT_EQ(logA, (std::vector<std::string>{"lost", "reset"}));
  EXPECT_EQ(logB, (std::vector<std::string>{"reset", "lost"}));
  EXPECT_NE(set->current, nullptr);
  store_->OnSlideLeft(nullptr);  // no slide: nothing is released
  EXPECT_NE(set->current, nullptr);
  EXPECT_EQ(logNone, (std::vector<std::string>{"reset", "reset"}));
}

}  // namespace
