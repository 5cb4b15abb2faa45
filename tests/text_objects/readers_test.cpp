// Readers of the flat, extruded and static texts fed writer bytes: every block reads back whole, version
// gates, and hostile mesh headers refused without reading out of step.
#include "tests/support/headless_device.h"
#include "tests/text_objects/text_fixture.h"

namespace text_test {
namespace {

TEST(FlatTextReader, ReadsWholeBlocks) {
  struct Case {
    std::int32_t styleVersion;
    bool random;
    int fillLinks;
  };
  for (const Case& c : {Case{2, false, 0}, Case{1, true, 1}, Case{2, true, 2}}) {
    FlatTextSpec desc;
    desc.left = 10, desc.top = 20, desc.right = 310, desc.bottom = 120;
    desc.images = Links(3);
    desc.fillImages = Links(c.fillLinks);
    desc.fillMode = 1;
    desc.fadeIn = 2, desc.fadeOut = 7;
    desc.shadowMode = 1, desc.shadowColour = 0x102030, desc.shadowDistance = 6, desc.shadowAngle = 90;
    desc.timing.random = c.random;
    desc.style.version = c.styleVersion;
    desc.style.horizontal = 2, desc.style.vertical = 0, desc.style.colour = 0x0000FF, desc.style.height = 40;
    std::unique_ptr<SVI_2DTex> text = ReadText<SVI_2DTex>(FlatTextBytes(desc));
    ASSERT_NE(text, nullptr) << c.styleVersion;
    EXPECT_EQ(text->area.corners[0].value, D3DXVECTOR3(10, 20, 0));
    EXPECT_EQ(text->area.corners[1].value, D3DXVECTOR3(10, 120, 0));
    EXPECT_EQ(text->area.corners[3].value, D3DXVECTOR3(310, 120, 0));
    EXPECT_EQ(text->images.value.links.size(), 3u);
    EXPECT_EQ(text->fillImage.value.links.size(), static_cast<std::size_t>(c.fillLinks));
    EXPECT_EQ(text->fadeInStyle.value, 2);
    EXPECT_EQ(text->fadeOutStyle.value, 7);
    EXPECT_EQ(text->shadow.mode.value, 1);
    EXPECT_EQ(text->shadow.colour.value, 0x102030u);
    EXPECT_EQ(text->shadow.amount.value, 6u);
    EXPECT_NEAR(text->shadowDirection.direction.y, 1.0f, 1e-6f);
    EXPECT_EQ(text->style.horizontal.value, 2);
    EXPECT_EQ(text->style.fill.colour.value, 0x0000FFu);
    EXPECT_EQ(text->style.fill.height.value, 40u);
    EXPECT_NE(text->randomTimeLine.get(), nullptr);
    EXPECT_EQ(text->timing.value, c.random ? 1 : 0);
  }
}

TEST(FlatTextReader, UnknownTimeLineLeavesNoLineAndNothingDrawn) {
  FlatTextSpec desc;
  desc.images = Links(3);
  desc.timeLineClass = u"SVI_NoSuchTimeLine";
  std::unique_ptr<SVI_2DTex> text = ReadText<SVI_2DTex>(FlatTextBytes(desc));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->randomTimeLine.get(), nullptr);
  EXPECT_EQ(text->style.text.value, u"Text");  // the text level still read in step
}

ExtrudedTextSpec TwoLetters() {
  ExtrudedTextSpec desc;
  desc.letters = {{0.0f, 0.0f, 0.5f, 0.7f}, {0.6f, 0.0f, 1.1f, 0.7f}};
  desc.arcAngle = 30;
  desc.arcDirection = 1;
  return desc;
}

TEST(ExtrudedTextReader, VersionGatesTheArc) {
  for (std::int32_t version : {1, 2}) {
    ExtrudedTextSpec desc = TwoLetters();
    desc.version = version;
    std::unique_ptr<SVI_3DTex> text = ReadText<SVI_3DTex>(ExtrudedTextBytes(desc));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->letterCount, 2u);
    ASSERT_EQ(text->letterQuads.size(), 2u);
    EXPECT_EQ(text->letterMatrices.size(), 2u);
    EXPECT_EQ(text->letterQuads[1].corners[3].value, D3DXVECTOR3(1.1f, 0.7f, 0.0f));
    EXPECT_EQ(text->bounds.corners[3].value, D3DXVECTOR3(1.1f, 0.7f, 0.0f));
    EXPECT_EQ(text->arcAngle.value, version > 1 ? 30u : 0u) << version;
    EXPECT_EQ(text->arcDirection.value, version > 1 ? 1 : 0) << version;
    EXPECT_FLOAT_EQ(text->depth.scaled, 50 * 0.004f + 0.001f);
  }
}

// A headless device for the test, the player's device restored afterwards.
class DeviceScope {
 public:
  DeviceScope() : saved_(GetPlayerDevice()), device_(CreateHeadlessDevice(64, 64)) { SetPlayerDevice(device_); }
  ~DeviceScope() {
    SetPlayerDevice(saved_);
    if (device_ != nullptr) device_->Release();
  }
  IDirect3DDevice9* device() const { return device_; }

 private:
  IDirect3DDevice9* saved_;
  IDirect3DDevice9* device_;
};

TEST(ExtrudedTextReader, HostileMeshHeadersAreRefusedAndSkipped) {
  DeviceScope scope;
  ASSERT_NE(scope.device(), nullptr);
  constexpr std::uint32_t kFvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  struct Case {
    const char* what;
    std::uint32_t options, fvf;
    bool made;
  };
  // The header announces the bytes actually stored (24 faces, 72 vertices of 24 bytes), so skipping them
  // keeps the letters and the text level in step.
  for (const Case& c : {Case{"sound", 0, kFvf, true}, Case{"stride not the FVF's", 0, D3DFVF_XYZ, false},
                        Case{"32-bit indices", D3DXMESH_32BIT, kFvf, false}}) {
    ExtrudedTextSpec desc = TwoLetters();
    desc.overrideHeader = true;
    desc.faces = 24, desc.vertices = 72, desc.options = c.options, desc.fvf = c.fvf, desc.stride = 24;
    std::unique_ptr<SVI_3DTex> text = ReadText<SVI_3DTex>(ExtrudedTextBytes(desc));
    ASSERT_NE(text, nullptr) << c.what;
    EXPECT_EQ(static_cast<bool>(text->mesh), c.made) << c.what;
    if (text->mesh) EXPECT_EQ(text->mesh->GetNumFaces(), 24u);
    EXPECT_EQ(text->letterCount, 2u) << c.what;
  }
  // Counts beyond the data: nothing is allocated for them and the read ends without harm.
  ExtrudedTextSpec desc = TwoLetters();
  desc.overrideHeader = true;
  desc.faces = 0x40000000u, desc.vertices = 0x40000000u, desc.fvf = kFvf, desc.stride = 24;
  RegisterTextObjectReaders();
  MemoryArchive in(ExtrudedTextBytes(desc));
  std::unique_ptr<DS_ABObj_Constructor> read = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  auto* text = dynamic_cast<SVI_3DTex*>(read.get());
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(text->mesh);
  EXPECT_EQ(text->letterCount, 0u);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(StaticTextReader, ReadsEveryKindWhole) {
  for (StaticTextKind kind : {StaticTextKind::kStatic, StaticTextKind::kScrolling, StaticTextKind::kLink}) {
    StaticTextSpec desc;
    desc.kind = kind;
    desc.left = 5, desc.top = 6, desc.right = 105, desc.bottom = 56;
    desc.text = {u"text.png", 7};
    desc.background = {u"back.png", 8};
    desc.shadowMode = 1, desc.shadowDistance = 3, desc.shadowTransparency = 50;
    desc.direction = 3;
    desc.targetSlide = 4;
    desc.timing.random = true;
    std::unique_ptr<DS_StaticText> text = ReadText<DS_StaticText>(StaticTextBytes(desc));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->corners.corners[0].value, D3DXVECTOR3(5, 6, 0));
    EXPECT_EQ(text->corners.corners[3].value, D3DXVECTOR3(105, 56, 0));
    ASSERT_EQ(text->engine.image.value.links.size(), 2u);
    EXPECT_EQ(text->engine.image.value.links[1].name, u"back.png");
    EXPECT_EQ(text->shadowMode.value, 1);
    EXPECT_EQ(text->shadowDistance.value, 3u);
    EXPECT_EQ(text->shadowColour.alpha.scaled, 127);
    EXPECT_EQ(text->timing.value, 1);
    if (auto* scroll = dynamic_cast<DS_ScrollingTex*>(text.get())) EXPECT_EQ(scroll->direction.value, 3);
    if (auto* link = dynamic_cast<DS_TextLink*>(text.get())) EXPECT_EQ(link->targetSlide.value, 4u);
    EXPECT_EQ(dynamic_cast<DS_ScrollingTex*>(text.get()) != nullptr, kind == StaticTextKind::kScrolling);
    EXPECT_EQ(dynamic_cast<DS_TextLink*>(text.get()) != nullptr, kind == StaticTextKind::kLink);
  }
}

}  // namespace
}  // namespace text_test
