// Texture sources: their blocks, and the parameter that acquires, premultiplies and animates their images.
#include <cstring>

#include "platform/d3dx9/d3dx9.h"
#include "player/document/family.h"
#include "player/resources/texture_source.h"
#include "tests/player/resources_fixture.h"

namespace {

using namespace resources_test;

// The base block of every kind: header, then named link data of version 5 with the given links.
ArchiveWriter& Base(ArchiveWriter& w, const std::vector<std::pair<std::u16string, std::int64_t>>& links,
                    std::uint8_t flag = 0, std::int32_t frames = -1) {
  w.Class(u"SVI_TextureSRC", 1).WString(u"shown").U32(static_cast<std::uint32_t>(links.size()));
  for (const auto& [name, id] : links) w.WString(name).I64(id);
  return w.U32(5).I32(1).I32(1).WString(u"cur").I64(0).U8(flag).Float(0).Float(0).Float(0).I32(frames);
}

TEST(TextureSources, EveryKindReadsItsFieldsThenTheBase) {
  RegisterSceneFamilies();
  struct Case {
    std::u16string kind;
    void (*own)(ArchiveWriter&);
    bool generated, inDocument;
  };
  const Case cases[] = {
      {u"SVI_ResIDTex", [](ArchiveWriter&) {}, false, false},
      {u"SVI_ImgFileTex", [](ArchiveWriter&) {}, false, true},
      {u"SVI_CustomTexure", [](ArchiveWriter&) {}, true, true},
      {u"SVI_SoftCircleTex", [](ArchiveWriter& w) { w.U32(10).U32(20).I32(-3); }, true, true},
      {u"SVI_PolygonTex", [](ArchiveWriter& w) { w.U32(5).U32(6).U32(45).I32(7).I32(8); }, true, true},
      {u"SVI_TextTexure",
       [](ArchiveWriter& w) {
         w.WString(u"hello");
         w.I32(1).WString(u"style text").I32(1).WString(u"Arial").U32(48).I32(0).I32(0).U32(0xFF).U32(10);
         w.I32(1).I32(2);  // version 1: no third integer
         w.I32(1).U32(0x00FF00).U32(50).U32(3);
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind.begin(), c.kind.end()));
    ArchiveWriter w;
    w.Class(c.kind, 1);
    c.own(w);
    Base(w, {{u"a.png", 1}, {u"b.png", 2}});
    MemoryArchive in(w);
    std::unique_ptr<SVI_TextureSRC> source = ReadPolymorphic<SVI_TextureSRC>(in.ar());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_EQ(source->links.size(), 2u);  // the GUID-named link of construction is replaced
    EXPECT_EQ(source->links[1].name, u"b.png");
    EXPECT_EQ(source->currentName, u"cur");
    EXPECT_EQ(source->IsGenerated(), c.generated);
    EXPECT_EQ(source->IsInDocument(), c.inDocument);
    std::unique_ptr<SVI_TextureSRC> clone(source->Clone());
    EXPECT_EQ(typeid(*clone), typeid(*source));
    EXPECT_EQ(clone->links[0].name, u"a.png");
  }
}

TEST(TextureSources, KindValuesAndConstruction) {
  RegisterSceneFamilies();
  ArchiveWriter w;
  w.Class(u"SVI_PolygonTex", 1).U32(5).U32(6).U32(45).I32(7).I32(8);
  Base(w, {});
  MemoryArchive in(w);
  auto source = ReadPolymorphic<SVI_TextureSRC>(in.ar());
  auto* polygon = dynamic_cast<SVI_PolygonTex*>(source.get());
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->value2.value, 6u);
  EXPECT_FLOAT_EQ(polygon->scaled.scaled, 45.0f);  // assigned through its listeners
  EXPECT_EQ(polygon->value5.value, 8);
  std::unique_ptr<SVI_TextureSRC> copy(polygon->Clone());
  EXPECT_FLOAT_EQ(static_cast<SVI_PolygonTex*>(copy.get())->scaled.scaled, 45.0f);

  SVI_CustomTexure fresh;
  ASSERT_EQ(fresh.links.size(), 1u);
  EXPECT_EQ(fresh.links[0].name.size(), 38u);  // the braced text of a new GUID
  EXPECT_EQ(fresh.currentName, fresh.links[0].name);
}

TEST(TextureSources, ParameterBlockAndUnknownKinds) {
  RegisterSceneFamilies();
  ArchiveWriter w;
  w.Class(u"SVI_ImgFileTex", 1);
  Base(w, {{u"a.png", 1}});
  w.U32(250).I32(1);
  w.Class(u"SVI_NoSuchTex", 1).U32(77).I32(0);  // unknown: an empty cell, the rest read out of step
  MemoryArchive in(w);
  SVI_AlerterTextureSRC param;
  EXPECT_FLOAT_EQ(param.frameSpeed.scaled, 1.0f);
  ReadAlerterTextureSRC(in.ar(), param);
  ASSERT_NE(param.source(), nullptr);
  EXPECT_EQ(param.frameSpeed.value, 250u);
  EXPECT_FLOAT_EQ(param.frameSpeed.scaled, 2.5f);
  EXPECT_EQ(param.reverse.value, 1);
  ReadAlerterTextureSRC(in.ar(), param);
  EXPECT_EQ(param.source(), nullptr);
  EXPECT_EQ(param.frameSpeed.value, 77u);
}

// A store whose frames for "a.png" are one image of (B, G, R, A) = (255, 128, 10, 255), or three frames.
class SourceTest : public StoreTest {
 protected:
  void StoreFrames(const svi_string& name, int count, std::uint32_t rgba) {
    for (int i = 0; i < count; ++i) {
      ImageFrame frame;
      const auto png = Png(2, 2, rgba);
      frame.bytes.Allocate(static_cast<UINT>(png.size()));
      std::copy(png.begin(), png.end(), frame.bytes.data());
      frame.duration = 0.5f;
      store_->frames[LinkKey(name, 0)].push_back(frame);
    }
  }
  void Hold(SVI_AlerterTextureSRC& param, const svi_string& link, std::int32_t frames, std::uint8_t flag = 0) {
    auto* source = new SVI_ImgFileTex();
    source->links.assign(1, DS_ImageFileLink(link, 0));
    source->frames.value = frames;
    source->flag = flag;
    param.value = DS_SafePtr<SVI_TextureSRC>(source);
  }
  static std::uint32_t Texel(IDirect3DTexture9* texture) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::uint32_t texel = 0;
    std::memcpy(&texel, locked.pBits, 4);
    texture->UnlockRect(0);
    return texel;
  }
};

TEST_F(SourceTest, SpeedFollowsTheFrameSettingAndTheStepCap) {
  StoreFrames(u"a.png", 3, 0xFFFFFFFF);
  struct Case {
    std::int32_t frameSetting;
    float dt, phase;
  };
  const Case cases[] = {{1, 0.1f, 0.1f}, {1, 1.0f, 0.2f}, {0, 0.1f, 10.0f}, {0, 1.0f, 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameSetting);
    SVI_AlerterTextureSRC param;
    Hold(param, u"a.png", c.frameSetting);
    param.AcquireTextures(4);
    ASSERT_EQ(param.textures.size(), 1u);
    EXPECT_EQ(param.textures[0].textures.size(), 3u);
    param.Advance(c.dt);
    EXPECT_FLOAT_EQ(param.frameSpeed.time, c.phase);
    EXPECT_FLOAT_EQ(param.frameSpeed.lastStep, c.phase);
  }
  SVI_AlerterTextureSRC backwards;
  Hold(backwards, u"a.png", 1);
  backwards.reverse.value = 1;
  backwards.AcquireTextures(4);
  backwards.Advance(0.1f);
  for (int i = 0; i < 5; ++i) backwards.Advance(0.1f);  // phase 0.6: the first 0.5 s frame is over
  EXPECT_EQ(backwards.textures[0].frameIndex, 2u);

  SVI_AlerterTextureSRC empty;
  empty.AcquireTextures(4);  // no source: nothing
  EXPECT_TRUE(empty.textures.empty());
  SetCurrentDocResManager(nullptr);
  Hold(empty, u"a.png", 1);
  empty.AcquireTextures(4);  // no current store: nothing
  EXPECT_TRUE(empty.textures.empty());
}

TEST_F(SourceTest, SharedTexturesArePremultipliedOnceIntoACopyOfTheirOwn) {
  StoreFrames(u"p.png", 1, 0xFF0A80FF);  // R 255, G 128, B 10 in the PNG's RGBA order
  StoreFrames(u"q.png", 1, 0x000A80FF);  // alpha 0
  SVI_AlerterTextureSRC first, second, flagged;
  Hold(first, u"p.png", 1);
  Hold(second, u"p.png", 1);
  first.AcquireTextures(4);
  second.AcquireTextures(4);
  IDirect3DTexture9* texture = first.textures[0].textures[0].get();
  ASSERT_EQ(texture, second.textures[0].textures[0].get());
  first.PrepareTextures();
  second.PrepareTextures();
  first.PrepareTextures();
  // Both draw one premultiplied copy, made once; the store's texture stays straight for the objects that blend
  // it so. Stored as B, G, R, A: (10, 128, 255, 255) becomes (9, 127, 254, 255).
  IDirect3DTexture9* premultiplied = first.textures[0].textures[0].get();
  ASSERT_NE(premultiplied, texture);
  EXPECT_EQ(premultiplied, second.textures[0].textures[0].get());
  EXPECT_EQ(Texel(premultiplied), 0xFFFE7F09u);
  EXPECT_EQ(Texel(texture), 0xFFFF800Au);
  EXPECT_EQ(store_->GetImageTexture(DS_ImageFileLink(u"p.png", 0), 4).textures[0].get(), texture);

  Hold(flagged, u"q.png", 1, 1);  // the flag says premultiplied already
  flagged.AcquireTextures(4);
  flagged.PrepareTextures();
  EXPECT_EQ(Texel(flagged.textures[0].textures[0].get()) & 0x00FFFFFFu, 0x00FF800Au);
  SVI_AlerterTextureSRC unflagged;
  Hold(unflagged, u"q.png", 1);
  unflagged.AcquireTextures(4);
  unflagged.PrepareTextures();  // marked by the flagged one: left alone
  EXPECT_EQ(Texel(unflagged.textures[0].textures[0].get()) & 0x00FFFFFFu, 0x00FF800Au);
}

TEST_F(SourceTest, RecordCopiesShareTexturesAndPastTheEndIsEmpty) {
  StoreFrames(u"a.png", 3, 0xFFFFFFFF);
  SVI_AlerterTextureSRC param;
  Hold(param, u"a.png", 1);
  param.AcquireTextures(4);
  IDirect3DTexture9* texture = param.textures[0].textures[1].get();
  texture->AddRef();
  const ULONG before = texture->Release();
  {
    ImageTexture copy = param.ImageTextureAt(0);
    EXPECT_EQ(copy.textures.size(), 3u);
    texture->AddRef();
    EXPECT_EQ(texture->Release(), before + 1);
  }
  texture->AddRef();
  EXPECT_EQ(texture->Release(), before);
  ImageTexture kept = param.ImageTextureAt(0);
  param.AcquireTextures(4);
  param.textures.clear();
  EXPECT_EQ(kept.textures[1].get(), texture);  // still alive through the copy
  const ImageTexture past = param.ImageTextureAt(5);
  EXPECT_TRUE(past.textures.empty());
  EXPECT_EQ(past.CurrentTexture(), nullptr);
}

}  // namespace
