// The slide camera: the view size per mode, the random drift, the path swing, degenerate paths and
// zooms, and the camera block versions.
#include <cmath>

#include "platform/base/random.h"

#include "tests/player/document_fixture.h"

namespace document_test {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RenderContext::SetCurrent(&context_);
    image_.width = 600;
    image_.height = 400;
    image_.aspect = 400.0f / 600.0f;
    dest_.SetRect(0, 0, 600, 400);
  }
  void TearDown() override { RenderContext::SetCurrent(nullptr); }

  void AddPoint(float x, float y, float time, unsigned zoom) {
    auto* p = new DX_CamPathPnt();
    p->value = D3DXVECTOR3(x, y, 0);
    p->transitionTime.value = time;
    p->zoom.value = zoom;
    camera_.path.points.emplace_back(p);
  }

  // Slide start, then frames every 0.1 s from 0 to `until`; returns the offsets seen at whole seconds.
  std::vector<D3DXVECTOR2> Run(float until) {
    camera_.SetViewport(dest_, image_, 1, false);
    camera_.Reset(true);
    camera_.SetViewport(dest_, image_, 1, false);
    std::vector<D3DXVECTOR2> offsets;
    for (int i = 0; i <= static_cast<int>(until * 10 + 0.5f); ++i) {
      camera_.Update(static_cast<float>(i) * 0.1f);
      EXPECT_TRUE(Finite()) << "frame " << i;
      if (i % 10 == 0) offsets.emplace_back(context_.cameraOffset.x, context_.cameraOffset.y);
    }
    return offsets;
  }

  bool Finite() const {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (!std::isfinite(context_.cameraMatrix.m[r][c])) return false;
    return std::isfinite(context_.cameraOffset.x) && std::isfinite(context_.cameraOffset.y) &&
           std::isfinite(context_.viewWidth) && std::isfinite(context_.viewHeight);
  }

  RenderContext context_;
  DSM_Camera camera_;
  TextureInfo image_;
  QuadVerts dest_;
};

TEST_F(CameraTest, ViewSizePerMode) {
  struct Case {
    int mode;
    unsigned zoom;
    int enabled;
    int fitMode;
    float viewWidth, viewHeight;
  };
  const Case cases[] = {
      {0, 120, 1, 1, 600, 400},  // no camera: the whole image
      {1, 120, 0, 1, 600, 400},  // not yet started
      {1, 120, 1, 1, 500, 333},  // 1 / 1.2 of each side
      {1, 120, 1, 3, 600, 400},  // raw fit ignores the camera
      {1, 0, 1, 1, 600, 400},    // a stored zoom of 0 means no zoom
      {2, 120, 1, 1, 320, 200},  // the path's own view size
  };
  camera_.pathViewWidth.value = 320;
  camera_.pathViewHeight.value = 200;
  for (const Case& c : cases) {
    camera_.mode.value = c.mode;
    camera_.zoom.Set(c.zoom);
    camera_.enabled.value = c.enabled;
    camera_.SetViewport(dest_, image_, c.fitMode, false);
    EXPECT_EQ(context_.viewWidth, c.viewWidth) << c.mode << "/" << c.zoom << "/" << c.enabled << "/" << c.fitMode;
    EXPECT_EQ(context_.viewHeight, c.viewHeight);
    EXPECT_TRUE(Finite());
  }
}

TEST_F(CameraTest, InactiveCameraLeavesTheFlagClear) {
  camera_.mode.value = 1;
  camera_.enabled.value = 0;
  camera_.Update(1.0f);
  EXPECT_FALSE(context_.cameraActive);
  camera_.mode.value = 0;
  camera_.enabled.value = 1;
  camera_.Update(2.0f);
  EXPECT_FALSE(context_.cameraActive);
}

TEST_F(CameraTest, RandomDriftStaysInsideTheImage) {
  camera_.mode.value = 1;
  camera_.zoom.Set(100);  // factor 1: every target is the centre, the camera never moves
  for (const D3DXVECTOR2& o : Run(20.0f)) {
    EXPECT_FLOAT_EQ(o.x, 0.0f);
    EXPECT_FLOAT_EQ(o.y, 0.0f);
  }
  EXPECT_TRUE(context_.cameraActive);

  camera_.zoom.Set(200);  // half of each side visible: the centre keeps a quarter image from the edges
  svi_srand(5);
  for (const D3DXVECTOR2& o : Run(60.0f)) {
    EXPECT_LE(std::fabs(o.x), 150.0f + 1e-3f);
    EXPECT_LE(std::fabs(o.y), 100.0f + 1e-3f);
  }
}

TEST_F(CameraTest, PathSwingsBetweenTwoPoints) {
  camera_.mode.value = 2;
  camera_.pathViewWidth.value = 600;
  camera_.pathViewHeight.value = 400;
  AddPoint(100, 100, 2.0f, 100);
  AddPoint(300, 200, 5.0f, 200);  // its own travel time is never used with two points
  const std::vector<D3DXVECTOR2> offsets = Run(8.0f);
  // Image centre (300, 200): at point 0 the offset is (200, 100), at point 1 (0, 0); a leg takes 2 s.
  const D3DXVECTOR2 expected[] = {{200, 100}, {100, 50}, {0, 0}, {100, 50}, {200, 100},
                                  {100, 50},  {0, 0},    {100, 50}, {200, 100}};
  ASSERT_EQ(offsets.size(), std::size(expected));
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_NEAR(offsets[i].x, expected[i].x, 0.5f) << "t=" << i;
    EXPECT_NEAR(offsets[i].y, expected[i].y, 0.5f) << "t=" << i;
  }
}

TEST_F(CameraTest, DegeneratePathsGiveFiniteMatrices) {
  camera_.mode.value = 2;
  camera_.pathViewWidth.value = 300;
  camera_.pathViewHeight.value = 200;
  AddPoint(100, 100, 0.0f, 0);  // no travel time, no zoom
  AddPoint(300, 200, 0.0f, 100);
  AddPoint(500, 300, 1.0f, 0);
  Run(5.0f);
  EXPECT_TRUE(context_.cameraActive);

  camera_.path.points.resize(1);  // one point: the camera rests on it
  const auto offsets = Run(2.0f);
  EXPECT_FLOAT_EQ(offsets.back().x, 200.0f);
  EXPECT_FLOAT_EQ(offsets.back().y, 100.0f);
}

TEST(CameraBlock, Versions) {
  RegisterSceneFamilies();
  {
    ArchiveWriter w;
    CameraBody(w, CameraSpec{.mode = 2, .viewWidth = 320, .viewHeight = 240,
                             .points = {{1, 2, 3, 150}, {4, 5, 6, 50}}, .zoom = 120, .speed = 100});
    MemoryArchive in(w);
    DSM_Camera camera;
    camera.ReadBody(in.ar(), 3);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(camera.mode.value, 2);
    EXPECT_EQ(camera.pathViewWidth.value, 320);
    ASSERT_EQ(camera.path.points.size(), 2u);
    EXPECT_EQ(camera.path.points[1]->value.x, 4.0f);
    EXPECT_EQ(camera.path.points[1]->transitionTime.value, 6.0f);
    EXPECT_EQ(camera.path.points[1]->zoom.value, 50u);
    EXPECT_FLOAT_EQ(camera.speed.scaled, 2.0f);  // the derived values follow
    EXPECT_FLOAT_EQ(camera.zoom.scaled, 1.2f);
  }
  for (std::int32_t on : {0, 7}) {
    ArchiveWriter w;
    w.I32(on).I32(150).I32(50).WString(u"pic.png").I64(9);
    MemoryArchive in(w);
    DSM_Camera camera;
    camera.ReadBody(in.ar(), 2);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(camera.mode.value, on ? 1 : 0);
    EXPECT_TRUE(camera.path.points.empty());
    EXPECT_FLOAT_EQ(camera.zoom.scaled, 1.5f);
    EXPECT_EQ(camera.image.name, u"pic.png");
    EXPECT_EQ(camera.image.id, 9);
  }
  // Renderer blocks: version 1 keeps the default image and camera; version 2 reads only the image.
  for (std::int32_t version : {1, 2}) {
    ArchiveWriter w;
    w.Class(u"DS_2D_Light", version);
    if (version == 2) w.WString(u"b.png").I64(3);
    MemoryArchive in(w);
    auto renderer = ReadPolymorphic<DS_2D_Light>(in.ar());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(renderer->image.name, version == 1 ? u"assetpack.dll" : u"b.png");
    EXPECT_EQ(renderer->image.id, version == 1 ? 5 : 3);
    EXPECT_EQ(renderer->camera.mode.value, 0);
    EXPECT_EQ(renderer->camera.image.id, 6);
  }
}

}  // namespace
}  // namespace document_test
