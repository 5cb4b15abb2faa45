// What a show holds of the device's video memory: only the slide on screen keeps its pre-pass targets and its
// device-bound objects' targets, the next slide's are served from the device's pool, and under a small budget the
// pre-pass targets fall back to smaller factors as on a full card.
#include "platform/d3d9/device.h"
#include "tests/player/document_fixture.h"

namespace document_test {
namespace {

using resources_test::Png;

const FakeSpec kReader{.steps = 1, .rect = {4, 0, 0, 0}};

SlideSpec ReaderSlide() {
  SlideSpec s;
  s.image = u"red.png";
  s.objects = {kReader};
  return s;
}

std::vector<StoredImage> Images() { return {{u"red.png", 1, Png(16, 12, 0xFF0000FF)}}; }

class CountingLosable : public SVI_LosableObj {
 public:
  void OnLostDevice() override { ++lost; }
  void OnResetDevice() override { ++resets; }
  int lost = 0, resets = 0;
};

class ShowMemory : public ShowTest {
 protected:
  d3d9::Device& Impl() { return *dynamic_cast<d3d9::Device*>(device_); }
  RenderTargetSet& Targets(std::size_t slide) { return show_->slides[slide]->Renderer()->preTargets; }
};

// Slides of 12 s (1 s fades), changed by the first frame past their end.
TEST_F(ShowMemory, OnlyTheSlideOnScreenHoldsItsTargets) {
  Load(Project({ReaderSlide(), ReaderSlide(), ReaderSlide()}, Images()));
  // A device-bound object made for each slide (as its objects make them while it is prepared).
  std::vector<std::unique_ptr<CountingLosable>> objects;
  for (auto& slide : show_->slides) {
    CurrentDocStore()->losables.SetOwner(slide.get());
    objects.push_back(std::make_unique<CountingLosable>());
  }
  Frame(0.0f);
  const std::uint64_t oneSlide = Impl().videoMemoryInUse();
  EXPECT_EQ(oneSlide - 2u * kWidth * kHeight * 4, 3u * (3 * kWidth) * (3 * kHeight) * 4);  // three targets at 3 x
  EXPECT_EQ(objects[0]->resets, 1);
  EXPECT_EQ(objects[1]->resets, 0);

  for (int i = 1; i <= 7; ++i) {  // 12.5 s apart: each frame past the slide before's end
    const std::uint64_t reuses = Impl().counters().pooledReuses;
    Frame(12.5f * static_cast<float>(i));
    const std::size_t on = static_cast<std::size_t>(i) % 3, left = static_cast<std::size_t>(i - 1) % 3;
    SCOPED_TRACE(i);
    EXPECT_EQ(Impl().videoMemoryInUse(), oneSlide);  // flat however many slides were shown
    // The left slide's targets serve the next one (but the one its last frame drew from, still set on the device).
    EXPECT_GE(Impl().counters().pooledReuses, reuses + 2);
    EXPECT_EQ(Targets(left).current, nullptr);
    EXPECT_EQ(Targets(left).Slot(0), nullptr);
    EXPECT_NE(Targets(on).current, nullptr);
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_EQ(objects[k]->resets - objects[k]->lost, k == on ? 1 : 0) << "object of slide " << k;
  }
  // The picture is still composed: the reader re-draws the red picture over itself.
  const CapturedImage frame = Frame(96.5f);
  EXPECT_TRUE(render_test::Near(frame.Pixel(32, 24) & 0xFFFFFF, 0xFF0000, 3));
  objects.clear();
}

// Three targets at 3, 2 or 1 x the back buffer, as the budget leaves room for; none, and the slide still shows,
// when not even 1 x fits.
TEST_F(ShowMemory, PrePassTargetsFallBackUnderASmallBudget) {
  struct Case {
    std::uint64_t room;
    UINT width;
  };
  const std::uint64_t target = std::uint64_t{kWidth} * kHeight * 4;
  for (const Case& c : {Case{27 * target, 3 * kWidth}, Case{26 * target, 2 * kWidth}, Case{12 * target, 2 * kWidth},
                        Case{11 * target, kWidth}, Case{3 * target, kWidth}, Case{2 * target, 0}}) {
    SCOPED_TRACE(c.room / target);
    Load(Project({ReaderSlide()}, Images()));
    D3D9_SetVideoMemoryBudget(device_, Impl().videoMemoryInUse() + c.room);
    const CapturedImage frame = Frame(1.0f);
    const RenderTargetSet& set = Targets(0);
    if (c.width == 0) {
      EXPECT_EQ(set.current, nullptr);
    } else {
      ASSERT_NE(set.current, nullptr);
      EXPECT_EQ(set.width, c.width);
    }
    EXPECT_TRUE(render_test::Near(frame.Pixel(32, 24) & 0xFFFFFF, 0xFF0000, 3));
    show_.reset();
    DestroyCurrentDocStore();
    Impl().EvictManagedResources();  // the next case starts with an empty pool
  }
}

}  // namespace
}  // namespace document_test
