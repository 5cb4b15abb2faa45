// Swarms whose view lies partly or wholly off the canvas: the runtime's clone keeps the stored fractions
// although the pixel rectangle stops at 0, and its sprites start where the fractions say.
#include "tests/sprites_arrays/swarm_fixture.h"

using swarm_test::ReadSwarm;
using swarm_test::RuntimeOf;
using swarm_test::Spec;

namespace {

class OffCanvasView : public swarm_test::SwarmTest {};

struct Fractions {
  float left, right, top, bottom;
};

void ExpectFractions(const DS_ViewObjCtrl& view, const Fractions& f, const char* what) {
  EXPECT_EQ(view.viewLeft, f.left) << what;
  EXPECT_EQ(view.viewRight, f.right) << what;
  EXPECT_EQ(view.viewTop, f.top) << what;
  EXPECT_EQ(view.viewBottom, f.bottom) << what;
}

// A flow whose view lies left of the canvas and reaches below it, and rain whose view lies above it: every
// sprite of the clone starts off the canvas, inside the view the fractions give on the 800 x 600 canvas.
TEST_F(OffCanvasView, ClonesKeepNegativeFractionsAndStartTheirSpritesOffTheCanvas) {
  struct Case {
    SpriteArrayKind kind;
    Fractions view;
  };
  for (const Case& c : {Case{SpriteArrayKind::kFlow, {-0.5f, -0.125f, 0.25f, 1.5f}},
                        Case{SpriteArrayKind::kRain, {0.25f, 0.75f, -0.75f, -0.1f}}}) {
    SpriteArraySpec s = Spec(c.kind, 40);
    s.left = c.view.left, s.right = c.view.right, s.top = c.view.top, s.bottom = c.view.bottom;
    auto read = ReadSwarm<DS_FlowConstructor>(s);
    ASSERT_TRUE(read) << static_cast<int>(c.kind);
    auto runtime = RuntimeOf(*read);
    ASSERT_TRUE(runtime);
    DS_ParticleSystemCtrl& clone = *runtime->Settings();
    ExpectFractions(clone, c.view, "clone");
    ExpectFractions(*read, c.view, "description");
    // The pixel rectangle holds what it can: negative edges at 0, the rest as the fractions give.
    EXPECT_EQ(clone.viewRect.xMin.value, c.view.left < 0.0f ? 0 : static_cast<int>(c.view.left * 800.0f));
    EXPECT_EQ(clone.viewRect.yMax.value, c.view.bottom < 0.0f ? 0 : static_cast<int>(c.view.bottom * 600.0f));

    const float L = c.view.left * 800.0f, R = c.view.right * 800.0f;
    const float T = c.view.top * 600.0f, B = c.view.bottom * 600.0f;
    ASSERT_EQ(runtime->geometry.sprites.size(), 40u);
    for (const auto& sprite : runtime->geometry.sprites) {
      EXPECT_TRUE(sprite->centre.x < 0.0f || sprite->centre.y < 0.0f)
          << sprite->centre.x << ", " << sprite->centre.y;
      EXPECT_GE(sprite->centre.x, L);
      EXPECT_LE(sprite->centre.x, R);
      EXPECT_GE(sprite->centre.y, T);
      EXPECT_LE(sprite->centre.y, B);
    }
    // A clone of the clone, and a synchronisation on another canvas, keep the fractions too.
    std::unique_ptr<DS_ParticleSystemCtrl> again(clone.Clone());
    ExpectFractions(*again, c.view, "clone of the clone");
    GetDocCanvas().width = 1024;
    GetDocCanvas().height = 768;
    again->SyncViewRect();
    ExpectFractions(*again, c.view, "after a resize");
    GetDocCanvas().width = 800;
    GetDocCanvas().height = 600;
  }
}

// An edit of the pixel rectangle still moves a fraction that lay off the canvas.
TEST_F(OffCanvasView, AnEditedEdgeReplacesAnOffCanvasFraction) {
  SpriteArraySpec s = Spec(SpriteArrayKind::kFlow);
  s.left = -0.5f, s.top = -0.25f;
  auto flow = ReadSwarm<DS_FlowConstructor>(s);
  ASSERT_TRUE(flow);
  auto runtime = RuntimeOf(*flow);
  DS_ParticleSystemCtrl& clone = *runtime->Settings();
  clone.viewRect.xMin.Set(200);
  EXPECT_FLOAT_EQ(clone.viewLeft, 0.25f);
  EXPECT_EQ(clone.viewTop, -0.25f);
  clone.viewRect.yMin.Set(60);
  EXPECT_FLOAT_EQ(clone.viewTop, 0.1f);
}

}  // namespace
