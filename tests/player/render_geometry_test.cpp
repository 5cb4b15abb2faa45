// Render utilities that need no device: transform nodes, the fit, world transforms, the image view,
// quad rectangles, vertex colours, blur sizes and the device-bound registry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "object_model/params/geometric_params.h"
#include "player/render/render.h"

namespace {

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

bool Finite(const D3DXMATRIX& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m.m[r][c])) return false;
  return true;
}

// ---- Transform node -----------------------------------------------------------------------------------------

TEST(RenderFrame, WithoutControllerOrParentWorldIsLocal) {
  SVI_Frame node;
  node.local = Translation(4, 5, 6);
  node.UpdateWorld(nullptr);
  EXPECT_EQ(node.world, node.local);
}

TEST(RenderFrame, ThreeNodeChainAddsTranslations) {
  SVI_Frame root, child, grandchild;
  for (SVI_Frame* n : {&root, &child, &grandchild}) n->local = Translation(1, 0, 0);
  root.children.push_back(&child);
  child.children.push_back(&grandchild);
  root.UpdateWorld(nullptr);
  EXPECT_FLOAT_EQ(grandchild.world._41, 3.0f);
  EXPECT_FLOAT_EQ(grandchild.world._42, 0.0f);
  EXPECT_FLOAT_EQ(child.world._41, 2.0f);
}

struct MoveTo : FrameController {
  explicit MoveTo(int* deaths) : deaths(deaths) {}
  ~MoveTo() override { ++*deaths; }
  void UpdateWorld(SVI_Frame* frame) override { frame->world = Translation(7, 0, 0); }
  int* deaths;
};

TEST(RenderFrame, ControllerWritesWorldAndHasOneOwnerAcrossCopies) {
  int deaths = 0;
  {
    auto child = std::make_unique<SVI_Frame>();
    SVI_Frame node;
    node.SetController(new MoveTo(&deaths));
    node.children.push_back(child.get());
    const D3DXMATRIX parent = Translation(0, 2, 0);
    node.UpdateWorld(&parent);
    EXPECT_FLOAT_EQ(node.world._41, 7.0f);
    EXPECT_FLOAT_EQ(node.world._42, 2.0f);

    SVI_Frame copy(node);
    SVI_Frame assigned;
    assigned = node;
    EXPECT_EQ(copy.controller, nullptr);
    EXPECT_EQ(assigned.controller, nullptr);
    EXPECT_EQ(copy.children, node.children);  // the copy lists the same children
    EXPECT_EQ(copy.world, node.world);
  }
  // Destroying the nodes deleted the controller once and left the child to its owner.
  EXPECT_EQ(deaths, 1);
}

// ---- Fit ----------------------------------------------------------------------------------------------------

struct FitCase {
  const char* name;
  FitRect dest;
  float viewW, viewH;
  int mode;
  float scaleX, scaleY, offsetX, offsetY, destRight, destBottom;
};

TEST(RenderContextFit, ModesTable) {
  const FitCase cases[] = {
      {"same aspect letterbox", {0, 0, 800, 600}, 400, 300, 1, 2, 2, 0, 0, 400, 300},
      {"same aspect fill", {0, 0, 800, 600}, 400, 300, 2, 2, 2, 0, 0, 400, 300},
      {"wide view letterbox", {0, 0, 400, 600}, 800, 400, 1, 0.5f, 0.5f, 0, 200, 800, 800},
      {"wide view fill", {0, 0, 400, 600}, 800, 400, 2, 1.5f, 1.5f, -400, 0, 533.3333f, 400},
      {"tall view letterbox", {10, 20, 800, 400}, 100, 100, 1, 4, 4, 200, 0, 150, 100},
      {"raw stretches", {0, 0, 400, 600}, 800, 400, 3, 0.5f, 1.5f, 0, 0, 800, 400},
      {"other mode stretches", {0, 0, 400, 600}, 800, 400, 0, 0.5f, 1.5f, 0, 0, 800, 400},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    RenderContext context;
    context.ComputeFit(c.dest, {0, 0, c.viewW, c.viewH}, c.mode);
    EXPECT_FLOAT_EQ(context.view._11, c.scaleX);
    EXPECT_FLOAT_EQ(context.view._22, c.scaleY);
    EXPECT_FLOAT_EQ(context.view._41, c.dest.x + c.offsetX);
    EXPECT_FLOAT_EQ(context.view._42, c.dest.y + c.offsetY);
    EXPECT_FLOAT_EQ(context.localView._41, c.offsetX);
    EXPECT_FLOAT_EQ(context.localView._42, c.offsetY);
    EXPECT_NEAR(context.destRightInView, c.destRight, 1e-3);
    EXPECT_NEAR(context.destBottomInView, c.destBottom, 1e-3);
    EXPECT_EQ(context.fitMode, c.mode);
    // inverseView takes the destination's corner back to the view origin.
    const D3DXVECTOR3 origin = context.TargetToView(c.dest.x + c.offsetX, c.dest.y + c.offsetY);
    EXPECT_NEAR(origin.x, 0.0f, 1e-3);
    EXPECT_NEAR(origin.y, 0.0f, 1e-3);
  }
}

TEST(RenderContextFit, ZeroSizesGiveFiniteMatrices) {
  const FitRect views[] = {{0, 0, 0, 0}, {0, 0, 400, 0}, {0, 0, 0, 300}};
  for (const FitRect& v : views) {
    RenderContext context;
    context.ComputeFit({0, 0, 800, 600}, v, 1);
    EXPECT_TRUE(Finite(context.view));
    EXPECT_TRUE(Finite(context.inverseView));
    EXPECT_TRUE(Finite(context.localView));
    EXPECT_TRUE(Finite(context.projection));
    EXPECT_TRUE(std::isfinite(context.destRightInView));
  }
  RenderContext context;
  context.ComputeFit({0, 0, 0, 0}, {0, 0, 400, 300}, 2);
  EXPECT_TRUE(Finite(context.view));

  // The image view of a failed image (no size) stays finite as well.
  ViewObject view;
  view.Setup(800, 600, TextureInfo{}, 3, true);
  view.Setup(0, 0, TextureInfo{}, 2, true);
  EXPECT_TRUE(Finite(view.imageToScreen));
  EXPECT_TRUE(Finite(view.stretch));
  EXPECT_TRUE(std::isfinite(view.screenPerFitX) && std::isfinite(view.imageScale));
}

TEST(RenderContextWorld, CameraAndParallaxByFitMode) {
  struct Case {
    int mode;
    bool active;
    float x, y;  // translation of the resulting world matrix
  } cases[] = {
      {1, true, 1 + 10 + 100, 0}, {1, false, 1, 0}, {3, true, 1 + 100, 0}, {3, false, 1, 0}, {2, true, 111, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RenderContext context;
    context.fitMode = c.mode;
    context.cameraActive = c.active;
    context.cameraMatrix = Translation(10, 0, 0);
    context.parallaxMatrix = Translation(100, 0, 0);
    const D3DXMATRIX w = context.WorldOf(Translation(1, 0, 0));
    EXPECT_FLOAT_EQ(w._41, c.x);
    D3DXMATRIX wvp;
    context.GetWorldViewProj(&wvp, Translation(1, 0, 0));
    EXPECT_EQ(wvp, w * context.view * context.projection);
  }
}

TEST(RenderContextCurrent, SlotFallsBackToTheDefault) {
  RenderContext::SetCurrent(nullptr);
  EXPECT_EQ(RenderContext::Current(), RenderContext::Default());
  ASSERT_NE(RenderContext::Default()->viewObject, nullptr);
  RenderContext mine;
  RenderContext::SetCurrent(&mine);
  EXPECT_EQ(RenderContext::Current(), &mine);
  RenderContext::SetCurrent(nullptr);
}

TEST(RenderContextHitTest, EdgesCountAsInside) {
  RenderContext context;
  context.ComputeFit({0, 0, 200, 200}, {0, 0, 100, 100}, 1);  // view = target / 2
  RenderContext::SetCurrent(&context);
  MediaRectangle rect;
  rect.xMin.value = 10;
  rect.xMax.value = 20;
  rect.yMin.value = 30;
  rect.yMax.value = 40;
  const struct {
    float x, y;
    bool inside;
  } points[] = {{20, 60, true}, {40, 80, true}, {30, 70, true}, {19.9f, 70, false}, {30, 80.2f, false}};
  for (const auto& p : points) EXPECT_EQ(MediaRectangleHitTest(rect, p.x, p.y), p.inside) << p.x << "," << p.y;
  RenderContext::SetCurrent(nullptr);
}

// ---- Image view ---------------------------------------------------------------------------------------------

TEST(RenderViewObject, SetupTable) {
  TextureInfo image;
  image.width = 400;
  image.height = 200;
  image.aspect = 0.5f;
  const struct {
    int mode;
    float sx, sy, offsetY;
  } cases[] = {{1, 1, 1, 0}, {3, 1, 1.5f, (1 - 1.5f) * 0.5f * 200 / 1.5f}, {2, 1.5f, 1.5f, (1 - 1.5f) * 0.5f * 200 / 1.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ViewObject view;
    view.Setup(800, 600, image, c.mode, true);
    EXPECT_EQ(view.fitLeft, 0);
    EXPECT_EQ(view.fitTop, 100);
    EXPECT_EQ(view.fitRight, 800);
    EXPECT_EQ(view.fitBottom, 500);
    EXPECT_FLOAT_EQ(view.imageScale, 0.5f);
    EXPECT_FLOAT_EQ(view.screenPerFitX, 1.0f);
    EXPECT_FLOAT_EQ(view.screenPerFitY, 1.5f);
    EXPECT_FLOAT_EQ(view.imageToScreen._11, 2.0f);
    EXPECT_FLOAT_EQ(view.imageToScreen._42, 100.0f);
    EXPECT_FLOAT_EQ(view.invStretchX, 1.0f / c.sx);
    EXPECT_FLOAT_EQ(view.invStretchY, 1.0f / c.sy);
    EXPECT_NEAR(view.stretchOffsetY, c.offsetY, 1e-4);
    EXPECT_EQ(view.imageWidth, 400u);
    EXPECT_EQ(view.fitMode, c.mode);
  }
}

// ---- Quad rectangles and colours ----------------------------------------------------------------------------

TEST(RenderQuadVerts, FitImageCentresTheImageAspect) {
  const struct {
    float aspect;
    int w, h;
    float left, top, right, bottom;
  } cases[] = {{0.75f, 800, 600, 0, 0, 800, 600},
               {0.5f, 800, 600, 0, 100, 800, 500},
               {1.0f, 800, 600, 100, 0, 700, 600}};
  for (const auto& c : cases) {
    TextureInfo image;
    image.aspect = c.aspect;
    const QuadVerts r = QuadVerts::FitImage(image, c.w, c.h);
    EXPECT_FLOAT_EQ(r.Left(), c.left);
    EXPECT_FLOAT_EQ(r.Top(), c.top);
    EXPECT_FLOAT_EQ(r.Right(), c.right);
    EXPECT_FLOAT_EQ(r.Bottom(), c.bottom);
    EXPECT_FLOAT_EQ(r.v[0].v, 1.0f);  // vertex 0 is bottom-left
    EXPECT_FLOAT_EQ(r.v[0].z, 1.0f);
  }
}

TEST(RenderQuadColors, QuadVertexColorTable) {
  const struct {
    COLORREF color;
    float alpha;
    D3DCOLOR expected;
  } cases[] = {{RGB(255, 0, 10), 255, 0xFFFF000A},
               {RGB(1, 2, 3), 300, 0xFF010203},
               {RGB(1, 2, 3), -5, 0x00010203},
               {RGB(128, 64, 0), 127.6f, 0x80804000},
               {RGB(0, 0, 0), 255 * 0.5f, 0x80000000}};  // opacity 0.5: 127.5 + 0.5 = 128
  for (const auto& c : cases) EXPECT_EQ(QuadVertexColor(c.color, c.alpha), c.expected) << c.alpha;
  QuadMeshLayer::Vertex vertices[4] = {};
  SetQuadVertexColors(RGB(255, 0, 10), vertices, 255);
  for (const auto& v : vertices) EXPECT_EQ(v.color, 0xFFFF000Au);
}

// ---- Blur sizes ---------------------------------------------------------------------------------------------

TEST(RenderBlur, ComputeSizeTable) {
  const struct {
    int quality, baseW, baseH, workW, workH;
  } cases[] = {{0, 200, 100, 200, 100}, {50, 200, 100, 100, 50}, {95, 200, 100, 40, 20},
               {-1, 200, 100, 40, 20},  {80, 3, 3, 1, 1},         {10, 0, 0, 1, 1}};
  for (const auto& c : cases) {
    SVI_BlurEffect blur;
    blur.quality.value = c.quality;
    blur.baseWidth = c.baseW;
    blur.baseHeight = c.baseH;
    blur.ComputeSize();
    EXPECT_EQ(blur.workWidth, c.workW) << c.quality;
    EXPECT_EQ(blur.workHeight, c.workH) << c.quality;
  }
}

TEST(RenderBlur, ZeroBaseSizeMakesNoTargets) {
  SVI_BlurSurface surface;
  surface.quality.Set(50);  // the listener rebuilds, but there is no base size
  surface.OnResetDevice();
  EXPECT_EQ(surface.targetA, nullptr);
  EXPECT_EQ(surface.targetB, nullptr);
  EXPECT_FALSE(surface.BeginCapture(nullptr));
  SVI_InnerGlowEffect glow;
  RenderContext context;
  RenderContext::SetCurrent(&context);
  EXPECT_FALSE(glow.Resize());
  RenderContext::SetCurrent(nullptr);
}

// ---- Device-bound registry ----------------------------------------------------------------------------------

struct Probe : SVI_LosableObj {
  explicit Probe(std::string* log, char tag) : log(log), tag(tag) {}
  void OnLostDevice() override { log->push_back('L'), log->push_back(tag); }
  void OnResetDevice() override { log->push_back('R'), log->push_back(tag); }
  std::string* log;
  char tag;
};

TEST(RenderLosable, RegistersWithTheCurrentRegistryOnly) {
  std::string log;
  Probe outside(&log, 'o');  // no registry current: never called
  EXPECT_EQ(outside.name().size(), 38u);
  EXPECT_EQ(outside.name().front(), u'{');
  EXPECT_EQ(outside.id(), 0u);

  LosableRegistry registry;
  SetCurrentLosableRegistry(&registry);
  {
    Probe a(&log, 'a');
    auto b = std::make_unique<Probe>(&log, 'b');
    EXPECT_NE(a.name(), b->name());
    EXPECT_EQ(registry.Size(), 2u);
    EXPECT_EQ(registry.Find(a.name()), &a);
    registry.ResetAll();
    registry.LoseAll();
    EXPECT_EQ(log.size(), 8u);
    EXPECT_EQ(log.find('o'), std::string::npos);
    b.reset();
    EXPECT_EQ(registry.Size(), 1u);
    // A name already present keeps its entry.
    Probe other(&log, 'x');
    registry.Set(a.name(), &other);
    EXPECT_EQ(registry.Find(a.name()), &a);
  }
  EXPECT_EQ(registry.Size(), 0u);
  SetCurrentLosableRegistry(nullptr);
}

TEST(RenderLosable, ObjectOutlivingItsRegistryIsSafe) {
  std::string log;
  auto registry = std::make_unique<LosableRegistry>();
  SetCurrentLosableRegistry(registry.get());
  Probe probe(&log, 'p');
  registry.reset();
  EXPECT_EQ(CurrentLosableRegistry(), nullptr);
}

}  // namespace
