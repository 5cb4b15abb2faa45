// Helpers of the document tests: a scene-object description of our own (read through the description
// registry under a stored class name), its runtime object that paints a rectangle or re-draws the
// picture below it, and writers of the slide, renderer, camera, show and store blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "player/document/document.h"
#include "player/render/render.h"
#include "tests/player/resources_fixture.h"
#include "tests/support/archive_writer.h"

namespace document_test {

// The description class name our fake family is stored under.
inline constexpr std::u16string_view kFakeClass = u"DS_FakeTestConstructor";  // no family registers it

class FakeObject;

// Own fields: colour (0 draws nothing), pre-pass steps, layer-reading flag, premultiplied flag, and a
// rectangle in image pixels (for a reader: the x shift of the picture it re-draws).
class FakeDescription : public DS_ABObj_Constructor {
 public:
  FakeDescription() = default;
  FakeDescription(const FakeDescription&) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version) {
    (void)version;
    ar.ReadUInt32(color);
    ar.ReadInt32(steps);
    ar.ReadByte(layer);
    ar.ReadByte(premultiplied);
    ar.ReadFloat(rect.x);
    ar.ReadFloat(rect.y);
    ar.ReadFloat(rect.w);
    ar.ReadFloat(rect.h);
    return DS_ABObj_Constructor::Read(ar, ar.ReadBaseHeader());
  }
  DS_ABObj* CreateRenderObject() override;
  void Reset() override { ++resets; }
  void OnLostDevice() override { ++lost; }

  std::uint32_t color = 0;
  std::int32_t steps = 0;
  std::uint8_t layer = 0;
  std::uint8_t premultiplied = 0;
  QuadRectF rect{0, 0, 0, 0};
  int resets = 0;
  int lost = 0;
};

class FakeObject : public DS_ABObj {
 public:
  explicit FakeObject(FakeDescription* d) : DS_ABObj(d), desc(d) { ++Live(); }
  ~FakeObject() override { --Live(); }
  static int& Live() {
    static int live = 0;
    return live;
  }

  void Update(float localTime) override { updates.push_back(localTime); }
  std::int32_t NeedsPrePass() override { return enabled ? desc->steps : 0; }
  bool ReadsLayerOnly() override { return desc->layer != 0; }
  bool DrawsPremultiplied() override { return desc->premultiplied != 0; }

  void Draw(DS_2D_Light* renderer) override {
    ++draws;
    seenSources.push_back(renderer ? renderer->sourceTexture : nullptr);
    IDirect3DDevice9* device = GetPlayerDevice();
    RenderContext* context = RenderContext::Current();
    if (!device || !context || !renderer) return;
    device->SetTransform(D3DTS_VIEW, &context->view);
    device->SetTransform(D3DTS_PROJECTION, &context->projection);
    if (desc->steps > 0 || desc->layer) {
      // Re-draws the picture it reads, shifted right by rect.x image pixels.
      D3DXMATRIX shift;
      D3DXMatrixTranslation(&shift, desc->rect.x, 0.0f, 0.0f);
      context->SetWorldTransform(shift);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      renderer->GetBackgroundQuad()->Draw(renderer->sourceTexture);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      return;
    }
    if ((desc->color >> 24) == 0) return;
    if (!quad.vb.buffer) quad.Create(desc->rect, desc->color);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    context->SetWorldTransform(identity);
    quad.DrawBlended();
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }

  FakeDescription* desc;
  ColorQuad quad;
  std::vector<float> updates;
  std::vector<IDirect3DTexture9*> seenSources;
  int draws = 0;
};

inline DS_ABObj* FakeDescription::CreateRenderObject() { return new FakeObject(new FakeDescription(*this)); }

// What the start-up registers, and the fake family's reader under kFakeClass.
inline void RegisterTestFamilies() {
  RegisterSceneFamilies();
  // Outside the stored format's class table, so placed in the registry directly.
  ReaderRegistry<DS_ABObj_Constructor>().try_emplace(svi_string(kFakeClass), StandardReader<DS_ABObj_Constructor, FakeDescription>());
}

// Tests that read blocks without a device.
class ReadingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterTestFamilies(); }
};

struct FakeSpec {
  std::uint32_t color = 0;
  std::int32_t steps = 0;
  bool layer = false;
  QuadRectF rect{0, 0, 0, 0};
  std::uint32_t depth = 100;
  GUID id{};
  bool premultiplied = false;
};

// A version 4 description of the fake family, with a continuous time line.
inline ArchiveWriter& Description(ArchiveWriter& w, const FakeSpec& s) {
  w.Class(kFakeClass, 1).U32(s.color).I32(s.steps).U8(s.layer ? 1 : 0).U8(s.premultiplied ? 1 : 0);
  w.Float(s.rect.x).Float(s.rect.y).Float(s.rect.w).Float(s.rect.h);
  w.Class(u"DS_ABObj_Constructor", 4).WString(u"fake").U32(s.depth);
  w.Class(u"SVI_RenderObjData", 2).Guid(s.id);
  w.Class(u"SVI_SmartTiming", 1).I32(0).I32(0).I32(0);
  w.Class(u"SVI_ContinuesTimeLine", 1).Class(u"SVI_Timing", 1);
  return w.U32(1);  // restart with the slide
}

struct CameraPoint {
  float x, y, time;
  std::int32_t zoom;
};

struct CameraSpec {
  std::int32_t mode = 0;
  std::int32_t viewWidth = 0, viewHeight = 0;
  std::vector<CameraPoint> points;
  std::int32_t zoom = 120;
  std::int32_t speed = 50;
};

inline ArchiveWriter& CameraBody(ArchiveWriter& w, const CameraSpec& c) {
  w.I32(c.mode).I32(c.viewWidth).I32(c.viewHeight).U32(static_cast<std::uint32_t>(c.points.size()));
  for (const CameraPoint& p : c.points) w.I32(1).Float(p.x).Float(p.y).Float(0.0f).Float(p.time).I32(p.zoom);
  return w.I32(c.zoom).I32(c.speed).WString(u"assetpack.dll").I64(6);
}

// A plain renderer showing the stored image (name, id) with the camera.
inline ArchiveWriter& Renderer(ArchiveWriter& w, std::u16string_view image, std::int64_t id,
                               const CameraSpec& camera = {}) {
  w.Class(u"DS_2D_Light", 3).WString(image).I64(id).Class(u"DSM_Camera", 3);
  return CameraBody(w, camera);
}

struct SlideSpec {
  std::u16string image = u"bg.png";
  std::int64_t imageId = 1;
  float fadeIn = 1.0f, fadeOut = 1.0f, showTime = 10.0f;
  std::int32_t mode = 0;
  std::vector<FakeSpec> objects;
  std::vector<FakeSpec> extras;
  CameraSpec camera;
};

// A version 6 slide block with its header.
inline ArchiveWriter& Slide(ArchiveWriter& w, const SlideSpec& s) {
  w.Class(u"DS_SlideContainer", 6).U32(static_cast<std::uint32_t>(s.mode)).Float(s.fadeIn).Float(s.fadeOut);
  w.Float(s.showTime).U32(0).WString(u"slide");
  Renderer(w, s.image, s.imageId, s.camera);
  w.U32(static_cast<std::uint32_t>(s.objects.size()));
  for (const FakeSpec& o : s.objects) Description(w, o);
  w.U32(static_cast<std::uint32_t>(s.extras.size()));
  for (const FakeSpec& o : s.extras) Description(w, o);
  return w;
}

struct StoredImage {
  std::u16string name;
  std::int64_t id;
  std::vector<BYTE> bytes;
};

// A version 1 store block with its header: one record list per image, no frame durations.
inline ArchiveWriter& Store(ArchiveWriter& w, const std::vector<StoredImage>& images) {
  w.Class(u"DS_DocResManager", 1).U32(static_cast<std::uint32_t>(images.size()));
  for (const StoredImage& image : images) w.WString(image.name).I64(image.id).U32(1).Stored(0, u"", image.bytes, image.name);
  return w.U32(0);
}

// A whole project: header, show (version 2, no tracks), store.
inline std::vector<BYTE> Project(const std::vector<SlideSpec>& slides, const std::vector<StoredImage>& images,
                                 std::u16string_view magic = u"QTR v 5.0.0") {
  ArchiveWriter w;
  w.WString(magic).I32(1).Class(u"DS_SlideShow_Light", 2).U32(static_cast<std::uint32_t>(slides.size()));
  for (const SlideSpec& s : slides) Slide(w, s);
  w.U32(0).U32(1);
  Store(w, images);
  return w.Bytes();
}

// A device, a render context and a loaded show played the way the application plays it.
class ShowTest : public render_test::RenderDeviceTest {
 protected:
  static void SetUpTestSuite() { RegisterTestFamilies(); }

  void TearDown() override {
    show_.reset();
    DestroyCurrentDocStore();
    RenderDeviceTest::TearDown();
  }

  // Loads the project bytes and prepares every slide as the play-list start does.
  void Load(const std::vector<BYTE>& bytes) {
    show_.reset(LoadProjectFromMemory(bytes.data(), bytes.size()));
    ASSERT_NE(show_, nullptr);
    for (auto& slide : show_->slides)
      if (slide) slide->Prepare();
    for (auto& slide : show_->slides)
      if (slide) slide->SetMode(1);
  }

  // One frame at show time t: update, clear to black, render.
  CapturedImage Frame(float t) {
    show_->Update(t);
    Clear(0xFF000000);
    show_->Render(nullptr);
    return Capture();
  }

  std::unique_ptr<DS_SlideShow_Light> show_;
};

}  // namespace document_test
