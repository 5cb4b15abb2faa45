// The background copy in a loaded show: its target belongs to the slide on screen, is released with the
// device and made again by the reset, and the frame after a loss and reset is the frame before it.
#include <fstream>
#include <iterator>
#include <string>

#include "effects/effects.h"
#include "tests/player/app_fixture.h"
#include "tests/player/document_fixture.h"
#include "tools/effect_writer.h"
#include "tools/project_writer.h"

namespace {

std::vector<std::uint8_t> EffectText(const char* file) {
  std::ifstream in(std::string(SCENE_EFFECTS_DIR) + "/" + file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CopyShow : public document_test::ShowTest {
 protected:
  static void SetUpTestSuite() {
    ShowTest::SetUpTestSuite();
    RegisterImageEffectReaders();
  }

  // A red 64 x 48 slide whose quad (8, 8)-(24, 24) is darkened, copied 32 pixels to the right.
  static std::vector<std::uint8_t> Project() {
    ImageEffectSpec night;
    night.kind = ImageEffectKind::kDayToNight;
    night.left = night.top = 8.0f;
    night.right = night.bottom = 24.0f;
    night.speed = 1;
    night.multiply = 0x402020;
    night.softLight[3] = 0.0f;
    night.id = ObjectGuid(1);
    ImageEffectSpec copy;
    copy.kind = ImageEffectKind::kCopy;
    copy.source = ObjectGuid(1);
    copy.shiftX = 32;
    ProjectSpec project;
    SlideSpec slide;
    slide.imageName = u"ground.bmp";
    slide.imageBytes = app_test::SolidBmp(64, 48, 200, 40, 40);
    slide.mode = 1;
    slide.descriptions = {ImageEffectBytes(copy), ImageEffectBytes(night)};
    project.slides.push_back(std::move(slide));
    project.moduleCopies.push_back({u"assetpack.dll", 75, EffectText("background_copy.fxt")});
    project.moduleCopies.push_back({u"assetpack.dll", 312, EffectText("day_to_night.fxt")});
    return ProjectBytes(project);
  }
};

}  // namespace

TEST_F(CopyShow, TheFrameAfterALossAndResetIsTheFrameBeforeIt) {
  Load(Project());
  const CapturedImage before = Frame(1.0f);
  const D3DCOLOR source = before.Pixel(16, 16) & 0xFFFFFF;
  EXPECT_LT((source >> 16) & 0xFF, 100u);                                        // darkened
  EXPECT_TRUE(render_test::Near(before.Pixel(48, 16) & 0xFFFFFF, source, 6));    // its copy
  EXPECT_TRUE(render_test::Near(before.Pixel(32, 16) & 0xFFFFFF, 0xC82828, 6));  // the slide between
  show_->OnLostDevice();
  show_->OnResetDevice();
  const CapturedImage after = Frame(1.1f);
  for (auto [x, y] : {std::pair{16, 16}, std::pair{48, 16}, std::pair{32, 16}, std::pair{48, 40}})
    EXPECT_TRUE(render_test::Near(after.Pixel(x, y), before.Pixel(x, y), 3)) << x << "," << y;
}
