// Image links into textures: frames from the project, module resources and files; containers; record lists.
#include <cstring>

#include "platform/d3dx9/d3dx9.h"
#include "platform/win/win_layer.h"
#include "platform/win/windows.h"
#include "player/resources/resource_tables.h"
#include "tests/player/resources_fixture.h"

namespace {

using namespace resources_test;

D3DFORMAT FormatOf(IDirect3DTexture9* texture) {
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  return desc.Format;
}

TEST(ImageContainer, ReadsOnlyContainersNamedImg) {
  const auto png = Png(2, 2);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool read;
    std::size_t frames;
  };
  auto cut = Container({{png, 0.1f}, {png, 0.2f}});
  cut.resize(cut.size() - 6);  // the second frame loses its last bytes
  const Case cases[] = {
      {"three frames", Container({{png, 0.1f}, {png, 0.2f}, {png, 0.3f}}), true, 3},
      {"another name", Container({{png, 0.1f}}, u"IMX"), false, 9},
      {"a longer name", Container({{png, 0.1f}}, u"IMGS"), false, 9},
      {"no magic", Png(2, 2), false, 9},
      {"magic only", {':', 'S', 'V', 'I', ':'}, false, 9},
      {"cut inside the second frame", cut, true, 1},
      {"hostile frame count", [] {
         ArchiveWriter w;
         w.Raw({':', 'S', 'V', 'I', ':'}).WString(u"IMG").U32(0xFFFFFFFF);
         return w.Bytes();
       }(), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ImageFrame> frames(9);
    EXPECT_EQ(ReadImageContainer(c.bytes.data(), c.bytes.size(), frames), c.read);
    EXPECT_EQ(frames.size(), c.frames);
  }
}

TEST(ImageContainer, RandomDamageKeepsWholeFramesOnly) {
  const auto good = Container({{Png(2, 2), 0.1f}, {std::vector<BYTE>(40, 7), 0.2f}, {{1, 2, 3}, 0.3f}});
  std::uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    auto bytes = good;
    bytes[5 + next() % (bytes.size() - 5)] = static_cast<BYTE>(next() >> 24);
    if (next() % 4 == 0) bytes.resize(5 + next() % (bytes.size() - 5));
    std::vector<ImageFrame> frames;
    if (ReadImageContainer(bytes.data(), bytes.size(), frames)) {
      std::size_t total = 0;
      for (const auto& frame : frames) total += frame.bytes.size();
      EXPECT_LE(total, bytes.size());
    }
  }
}

TEST_F(StoreTest, FilterDecidesTheScaleOfTheImageInItsTexture) {
  struct Case {
    DWORD filter;
    float u, v;
  };
  const Case cases[] = {{1, 0.78125f, 0.78125f}, {4, 1.0f, 1.0f}, {D3DX_DEFAULT, 1.0f, 1.0f}};
  std::int64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    const DS_ImageFileLink link(u"photo.png", ++id);
    ImageFrame frame;
    const auto png = Png(100, 50);
    frame.bytes.Allocate(static_cast<UINT>(png.size()));
    std::copy(png.begin(), png.end(), frame.bytes.data());
    frame.duration = 0.5f;
    store_->frames[LinkKey(link)].push_back(frame);
    const ImageTexture& image = store_->GetImageTexture(link, c.filter);
    ASSERT_EQ(image.textures.size(), 1u);
    EXPECT_EQ(image.textureWidth, 128u);
    EXPECT_EQ(image.textureHeight, 64u);
    EXPECT_EQ(image.imageWidth, 100u);
    EXPECT_FLOAT_EQ(image.uScale, c.u);
    EXPECT_FLOAT_EQ(image.vScale, c.v);
    EXPECT_FLOAT_EQ(image.aspect, 0.5f);
    EXPECT_EQ(image.durations, std::vector<float>{0.5f});
    // Made once: another filter later gets the same record.
    EXPECT_EQ(&store_->GetImageTexture(link, 4), &image);
    EXPECT_FLOAT_EQ(store_->GetImageTexture(link, 4).uScale, c.u);
  }
}

// The colour of texel (x, y) of level 0 as 0xAARRGGBB, read through a lock.
D3DCOLOR Texel(IDirect3DTexture9* texture, int x, int y) {
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0;
  D3DCOLOR c = 0;
  std::memcpy(&c, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
  texture->UnlockRect(0);
  return c;
}

TEST_F(StoreTest, ImagesWiderThanTheDeviceAllowsAreScaledDownWhole) {
  D3DCAPS9 caps{};
  ASSERT_EQ(GetPlayerDevice()->GetDeviceCaps(&caps), D3D_OK);
  ASSERT_EQ(caps.MaxTextureWidth, 8192u);
  // 9000 x 4: red on the left half, blue on the right. Rounded up it would be 16384 wide.
  std::vector<BYTE> pixels = SolidRgba(9000, 4, 0xFF0000FF);
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    if ((i / 4) % 9000 >= 4500) pixels[i] = 0, pixels[i + 2] = 0xFF;
  const auto png = fixtures::Png(pixels, 9000, 4);
  TextureInfo info = ResourceCache::TextureFromBytes(png.data(), static_cast<UINT>(png.size()));
  ASSERT_NE(info.texture, nullptr);
  EXPECT_EQ(info.width, 9000u);  // the image's own size
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(info.texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 8192u);
  EXPECT_EQ(desc.Height, 4u);
  // The whole image is in the texture, not its left part only.
  EXPECT_EQ(Texel(info.texture, 100, 1), 0xFFFF0000u);
  EXPECT_EQ(Texel(info.texture, 8000, 1), 0xFF0000FFu);
  SafeRelease(info.texture);
}

TEST_F(StoreTest, ALoadedTextureKeepsItsPixelsOnceDrawn) {
  // Drawing hands the pixels to the device, which then holds them alone; a later lock reads them back.
  const auto png = Png(16, 8, 0xFF00FF00);
  TextureInfo info = ResourceCache::TextureFromBytes(png.data(), static_cast<UINT>(png.size()));
  ASSERT_NE(info.texture, nullptr);
  IDirect3DDevice9* device = GetPlayerDevice();
  ASSERT_EQ(device->SetTexture(0, info.texture), D3D_OK);
  const float quad[4][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
  device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
  device->SetTexture(0, nullptr);
  EXPECT_EQ(Texel(info.texture, 3, 5), 0xFF00FF00u);
  // A write after that reaches the device too.
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(info.texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  std::memset(locked.pBits, 0xFF, 4);
  info.texture->UnlockRect(0);
  ASSERT_EQ(device->SetTexture(0, info.texture), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
  device->SetTexture(0, nullptr);
  EXPECT_EQ(Texel(info.texture, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Texel(info.texture, 1, 0), 0xFF00FF00u);
  SafeRelease(info.texture);
}

TEST_F(StoreTest, GifLinksUseOnlyStoredFramesAndBecomeDxt1) {
  const std::string folder = TempFolder();
  WriteFile(folder + "Photo.GIF", Gif(4, 4));
  const DS_ImageFileLink onDisk(Wide(folder + "Photo.GIF"), 1);
  EXPECT_TRUE(store_->GetImageTexture(onDisk, 4).textures.empty());  // never read from disk

  const DS_ImageFileLink stored(u"Photo.GIF", 2);
  ImageFrame frame;
  const auto gif = Gif(4, 4);
  frame.bytes.Allocate(static_cast<UINT>(gif.size()));
  std::copy(gif.begin(), gif.end(), frame.bytes.data());
  store_->frames[LinkKey(stored)].push_back(frame);
  const ImageTexture& image = store_->GetImageTexture(stored, 4);
  ASSERT_EQ(image.textures.size(), 1u);
  ASSERT_NE(image.textures[0].get(), nullptr);
  EXPECT_EQ(FormatOf(image.textures[0].get()), D3DFMT_DXT1);
}

TEST_F(StoreTest, FileLinksReadWholeFilesOfSixBytesOrMore) {
  const std::string folder = TempFolder();
  struct Case {
    const char* file;
    std::vector<BYTE> bytes;
    std::size_t frames;
  };
  const Case cases[] = {
      {"five.bin", {1, 2, 3, 4, 5}, 0},
      {"six.bin", {1, 2, 3, 4, 5, 6}, 1},
      {"image.png", Png(8, 8), 1},
      {"anim.img", Container({{Png(2, 2), 0.1f}, {Png(4, 2), 0.2f}}), 2},
      {"missing.png", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = folder + c.file;
    std::remove(path.c_str());
    if (!c.bytes.empty()) WriteFile(path, c.bytes);
    std::vector<ImageFrame> frames;
    EXPECT_TRUE(store_->LoadImageBytes(DS_ImageFileLink(Wide(path), 0), frames));
    EXPECT_EQ(frames.size(), c.frames);
  }
  // A failed image leaves no textures and unit scales, never a division by zero.
  const DS_ImageFileLink six(Wide(folder + "six.bin"), 0);
  const ImageTexture& image = store_->GetImageTexture(six, 1);
  ASSERT_EQ(image.textures.size(), 1u);
  EXPECT_EQ(image.textures[0].get(), nullptr);
  EXPECT_FLOAT_EQ(image.uScale, 1.0f);
  EXPECT_FLOAT_EQ(image.aspect, 1.0f);
}

TEST_F(StoreTest, ModuleImagesAndTheirContainers) {
  const auto three = Container({{Png(2, 2), 0.1f}, {Png(4, 4), 0.2f}, {Png(8, 2), 0.3f}});
  const svi_string module = WriteModule("images_module.dll", {{u"DDS", 0, 7, three},
                                                               {u"DDS", 0, 8, Png(16, 8)},
                                                               {u"DDS", 0, 9, Container({{Png(2, 2), 1.0f}}, u"XYZ")}});
  const ImageTexture& anim = store_->GetImageTexture(DS_ImageFileLink(7, module), 4);
  EXPECT_EQ(anim.textures.size(), 3u);
  EXPECT_EQ(anim.durations, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(anim.imageWidth, 8u);  // the last frame's size
  EXPECT_EQ(anim.imageHeight, 2u);

  std::vector<ImageFrame> single;
  store_->LoadImageBytes(DS_ImageFileLink(0x10008, u"C:\\x\\" + module), single);  // low 16 bits of the id
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].name, module);

  std::vector<ImageFrame> none;
  store_->LoadImageBytes(DS_ImageFileLink(9, module), none);
  EXPECT_TRUE(none.empty());
  store_->LoadImageBytes(DS_ImageFileLink(4401, u"absent_module.dll"), none);  // the player's own: nothing
  EXPECT_TRUE(none.empty());
  // Without the module, the player's own "DDS" resource of that id answers.
  static const auto own = Png(4, 4);
  RegisterEmbeddedResource(u"DDS", MAKEINTRESOURCEW(4400), own.data(), static_cast<DWORD>(own.size()));
  EXPECT_EQ(store_->GetImageTexture(DS_ImageFileLink(4400, u"absent_module.dll"), 4).imageWidth, 4u);
}

TEST_F(StoreTest, LinkTexturesFromModulesRecordListsAndImports) {
  ArchiveWriter list;
  list.U32(2).Float(0.5f).Float(0.25f).U32(2).Stored(0, u"", Png(4, 2), u"a").Stored(0, u"", Png(8, 8), u"b");
  const svi_string module =
      WriteModule("lists_module.dll", {{u"DDS", 0, 3, list.Bytes()}, {u"DDS", 0, 4, Png(16, 4)}});

  const LinkTextures& records = store_->GetTextureList(DS_FileLink3(module, 3));
  EXPECT_EQ(records.textures.size(), 2u);
  EXPECT_EQ(records.durations, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(records.width, 8u);
  EXPECT_EQ(Tables().storedByteRecords[LinkKey(module, 3)].size(), 2u);

  const LinkTextures& single = store_->GetLinkTexture(DS_FileLink3(module, 4));
  ASSERT_EQ(single.textures.size(), 1u);
  EXPECT_NE(single.textures[0].get(), nullptr);
  EXPECT_EQ(single.width, 16u);
  TextureInfo first = single.First();
  EXPECT_EQ(first.texture, single.textures[0].get());
  EXPECT_FLOAT_EQ(first.aspect, 0.25f);
  SafeRelease(first.texture);

  const LinkTextures& file = store_->GetLinkTexture(DS_FileLink3(u"C:\\pictures\\a.png", 12));
  EXPECT_TRUE(file.textures.empty());
  EXPECT_EQ(Tables().storedByteRecords.count(LinkKey(u"C:\\pictures\\a.png", 12)), 1u);

  StoredResource record;
  record.name = u"imported.png";
  record.SetData(Png(4, 4).data(), static_cast<DWORD>(Png(4, 4).size()));
  const DS_ImageFileLink imported = store_->ImportResource(record);
  EXPECT_EQ(imported.name, u"imported.png");
  EXPECT_EQ(Tables().linkTextures[LinkKey(imported)].textures.size(), 1u);

  std::vector<StoredResource> two(2, record);
  const DS_ImageFileLink listed = store_->ImportResourceList(two, {0.1f, 0.2f});
  EXPECT_EQ(Tables().linkTextures[LinkKey(listed)].textures.size(), 2u);
  EXPECT_EQ(Tables().storedByteRecords[LinkKey(listed)].size(), 2u);
  EXPECT_EQ(store_->ImportResourceList({}, {}).name, u"");
}

TEST_F(StoreTest, CacheSourcesAndFallbacks) {
  ResourceCache& cache = *store_->cache;
  static const auto png = Png(8, 4);  // registered resources are not copied: they live as long as the process
  // The player's own resources answer for an empty module name.
  RegisterEmbeddedResource(u"DDS", MAKEINTRESOURCEW(4321), png.data(), static_cast<DWORD>(png.size()));
  StoredResource own;
  own.resourceId = 4321;
  TextureInfo a = cache.GetTexture(own), b = cache.GetTexture(own);
  ASSERT_NE(a.texture, nullptr);
  EXPECT_EQ(a.texture, b.texture);  // cached
  EXPECT_EQ(a.width, 8u);
  SafeRelease(a.texture);
  SafeRelease(b.texture);
  ComRef<IDirect3DTexture9> builtin = cache.GetResourceTexture(4321);
  EXPECT_NE(builtin.get(), nullptr);

  // A module that cannot be opened: the stored bytes, else the player's own image of the id, else 800 x 600
  // without a texture.
  StoredResource absent;
  absent.moduleName = u"never_there.dll";
  absent.resourceId = 4321;
  TextureInfo fromOwn = cache.GetTexture(absent);
  ASSERT_NE(fromOwn.texture, nullptr);
  EXPECT_EQ(fromOwn.width, 8u);
  EXPECT_EQ(fromOwn.height, 4u);
  SafeRelease(fromOwn.texture);
  absent.resourceId = 4322;
  TextureInfo failed = cache.GetTexture(absent);
  EXPECT_EQ(failed.texture, nullptr);
  EXPECT_EQ(failed.width, 800u);
  EXPECT_FLOAT_EQ(failed.aspect, 0.75f);
  absent.resourceId = 6;
  absent.SetData(png.data(), static_cast<DWORD>(png.size()));
  TextureInfo stored = cache.GetTexture(absent);
  EXPECT_NE(stored.texture, nullptr);
  SafeRelease(stored.texture);

  // Two paths with one file name share the module but not the cache's entry.
  const svi_string module = WriteModule("shared_module.dll", {{u"DDS", 0, 1, Png(2, 2)}});
  ResourceModule m1 = nullptr, m2 = nullptr;
  EXPECT_TRUE(cache.GetModule(module, &m1));
  EXPECT_TRUE(cache.GetModule(u"D:\\elsewhere\\" + module, &m2));
  EXPECT_EQ(m1, m2);
  EXPECT_NE(m1, nullptr);
  ResourceModule none = nullptr;
  EXPECT_FALSE(cache.GetModule(u"missing_module.dll", &none));
  // Module names ignore letter case, as on the platform the projects were made on.
  WriteModule("Mixed_Case.DLL", {{u"DDS", 0, 1, Png(2, 2)}});
  EXPECT_NE(GetResourceModule(u"C:\\assets\\mixed_case.dll"), nullptr);
  EXPECT_EQ(GetResourceModule(u"MIXED_CASE.dll"), GetResourceModule(u"mixed_case.DLL"));
}

}  // namespace
