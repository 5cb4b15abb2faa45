// Object descriptions and runtime objects: description block versions, GUID sharing when a slide
// prepares its objects, the GUID map, links, and the per-frame step. Slide block versions too.
#include <cstring>

#include "object_model/timing/time_lines.h"
#include "tests/player/document_fixture.h"

namespace document_test {
namespace {

GUID MakeGuid(std::uint8_t seed) {
  GUID g{};
  g.Data1 = 0x1000u + seed;
  g.Data4[7] = seed;
  return g;
}

class Descriptions : public ReadingTest {};
class Slides : public ReadingTest {};

std::unique_ptr<DS_ABObj_Constructor> ReadDescription(const ArchiveWriter& w, std::size_t* left = nullptr) {
  MemoryArchive in(w);
  auto d = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  if (left) *left = in.Remaining();
  return d;
}

TEST_F(Descriptions, BlockVersions) {
  const GUID stored = MakeGuid(7);
  // Version 1: the name only; continuous time line, depth 100, a new GUID at run time.
  ArchiveWriter v1;
  v1.Class(kFakeClass, 1).U32(0).I32(0).U8(0).U8(0).Float(0).Float(0).Float(0).Float(0);
  v1.Class(u"DS_ABObj_Constructor", 1).WString(u"one");
  // Version 3: name, depth, then a legacy time line (a manual one) in place of the base block.
  ArchiveWriter v3;
  v3.Class(kFakeClass, 1).U32(0).I32(0).U8(0).U8(0).Float(0).Float(0).Float(0).Float(0);
  v3.Class(u"DS_ABObj_Constructor", 3).WString(u"three").U32(40);
  v3.Class(u"DS_TimeLineControl", 1).I32(kKindManual).I32(2).U32(100).U32(100).U32(100).U32(100).U32(50).U32(50).U32(0);
  // Version 4: name, depth, the full base block with its GUID.
  ArchiveWriter v4;
  Description(v4, FakeSpec{.depth = 250, .id = stored});

  struct Case {
    const ArchiveWriter* bytes;
    const char16_t* name;
    unsigned depth;
    int kind;
    bool storedId;
  };
  const Case cases[] = {{&v1, u"one", 100, kKindContinuous, false},
                        {&v3, u"three", 40, kKindManual, false},
                        {&v4, u"fake", 250, kKindContinuous, true}};
  for (const Case& c : cases) {
    std::size_t left = 1;
    auto d = ReadDescription(*c.bytes, &left);
    ASSERT_NE(d, nullptr) << std::string(c.name, c.name + 3);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(d->name, c.name);
    EXPECT_EQ(d->depth.value, c.depth);
    EXPECT_EQ(d->timing.Kind(), c.kind);
    ASSERT_NE(d->CurrentTimeLine(), nullptr);
    EXPECT_EQ(IsNullGuid(d->id), !c.storedId);
    std::unique_ptr<DS_ABObj> object(d->CreateRenderObject());
    EXPECT_FALSE(IsNullGuid(object->owner->id));  // a GUID is given at run time when none was read
    if (c.storedId) {
      EXPECT_EQ(std::memcmp(&object->owner->id, &stored, sizeof(GUID)), 0);
    }
  }
}

TEST_F(Descriptions, SharedGuidsAndTheGuidMap) {
  const GUID shared = MakeGuid(1);
  SlideSpec slideSpec;
  slideSpec.objects = {FakeSpec{.id = shared}, FakeSpec{.id = shared}, FakeSpec{}, FakeSpec{}};
  slideSpec.extras = {FakeSpec{.id = shared}, FakeSpec{.id = shared}};
  ArchiveWriter w;
  Slide(w, slideSpec);
  MemoryArchive in(w);
  auto slide = ReadPolymorphic<DS_SlideContainer>(in.ar());
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_EQ(slide->descriptions.size(), 4u);
  slide->Prepare();
  EXPECT_TRUE(slide->descriptions.empty());
  ASSERT_EQ(slide->items.size(), 4u);
  EXPECT_EQ(slide->items[0].get(), slide->items[1].get());  // one runtime object in two places
  EXPECT_EQ(slide->items[0].use_count(), 2);                // the two holders; the cache is gone
  EXPECT_NE(slide->items[2].get(), slide->items[3].get());  // null GUIDs share nothing
  ASSERT_EQ(slide->extraItems.size(), 2u);
  EXPECT_NE(slide->extraItems[0].get(), slide->extraItems[1].get());

  // The map names the last object registered under the GUID; destroying either removes the entry.
  ASSERT_NE(GuidObjectMap(), nullptr);
  EXPECT_EQ(GuidObjectMap()->count(shared), 1u);
  slide->extraItems.pop_back();
  EXPECT_EQ(GuidObjectMap()->count(shared), 0u);
  const int live = FakeObject::Live();
  slide.reset();
  EXPECT_EQ(FakeObject::Live(), live - 4);
}

TEST_F(Descriptions, LinkedValues) {
  FakeDescription a;
  a.linkedId = MakeGuid(40);  // names no live object
  EXPECT_EQ(a.GetLinkedValue(), 0u);

  // Two objects linked to each other: the chain is followed and ends without recursing for ever.
  auto* first = new FakeDescription();
  auto* second = new FakeDescription();
  std::unique_ptr<DS_ABObj> one(first->CreateRenderObject());
  std::unique_ptr<DS_ABObj> two(second->CreateRenderObject());
  delete first;
  delete second;
  one->owner->linkedId = two->owner->id;
  two->owner->linkedId = one->owner->id;
  EXPECT_EQ(one->owner->GetLinkedValue(), 0u);
  ScreenRectList rects;
  EXPECT_TRUE(one->AppendScreenRects(rects));
  EXPECT_EQ(rects.size(), 1u);
  DS_ImageFileLink image;
  ObjectPreview preview{&image, 5, true, 3.0f};
  one->owner->GetPreview(preview, true);
  EXPECT_EQ(preview.image, nullptr);
  EXPECT_EQ(preview.kind, 0);
  EXPECT_FALSE(preview.flag);
  EXPECT_EQ(preview.scale, 1.0f);
  ImageUseList images;
  one->CollectImages(images);
  EXPECT_TRUE(images.empty());
  EXPECT_EQ(one->GetKind(), 3);
}

class HiddenLine : public SVI_ContinuesTimeLine {
 public:
  float GetPresence() override { return 0.0f; }
};

TEST(RuntimeObjects, TickStepsTheLocalClock) {
  struct Case {
    int timeMode;
    std::int32_t flags;
    bool hidden;
    std::vector<float> expected;  // local times handed to Update for t = 1, 1.5, 0.25 (a slide restart)
  };
  const Case cases[] = {
      {0, 0, false, {1.0f, 1.5f, 0.25f}},
      {2, 0, true, {0.0f, 0.0f, 0.0f}},                                   // hidden: the clock stands still
      {2, SVI_SmartTiming::kFlagNoPresenceScaling, true, {1.0f, 1.5f, 0.25f}},
      {2, 0, false, {1.0f, 1.5f, 0.25f}},
  };
  for (const Case& c : cases) {
    auto* d = new FakeDescription();
    d->timing.timeMode.value = c.timeMode;
    d->timing.flags = c.flags;
    if (c.hidden) d->timing.SetTimeLine(new HiddenLine());
    FakeObject object(d);
    for (float t : {1.0f, 1.5f, 0.25f}) object.Tick(t);
    EXPECT_EQ(object.updates, c.expected) << c.timeMode << " " << c.flags;
    object.Restart();
    EXPECT_EQ(d->localTime, 0.0f);
    EXPECT_EQ(d->lastTime, 0.0f);
  }
}

TEST(RuntimeObjects, RestartWithSlideFollowsTheFlag) {
  auto* d = new FakeDescription();
  FakeObject object(d);
  object.RestartWithSlide();
  EXPECT_EQ(d->resets, 1);
  d->restartWithSlide.value = 0;
  object.RestartWithSlide();
  EXPECT_EQ(d->resets, 1);
}

TEST_F(Slides, OlderBlockVersions) {
  // Version 4: durations as whole numbers, no mode, a period that reaches manual time lines.
  // Version 3: the period is in seconds.
  struct Case {
    std::int32_t version;
    std::uint32_t period;
    std::uint32_t expectedHundredths;
  };
  for (const Case& c : {Case{4, 700, 700}, Case{3, 7, 700}, Case{5, 250, 250}}) {
    ArchiveWriter w;
    w.Class(u"DS_SlideContainer", c.version);
    if (c.version >= 5)
      w.U32(1).Float(2.0f).Float(3.0f).Float(4.0f);
    else
      w.U32(2).U32(3).U32(4);
    w.U32(9).WString(u"n").U32(c.period);
    Renderer(w, u"bg.png", 1);
    w.U32(1);
    w.Class(kFakeClass, 1).U32(0).I32(0).U8(0).U8(0).Float(0).Float(0).Float(0).Float(0);
    w.Class(u"DS_ABObj_Constructor", 3).WString(u"m").U32(100);
    w.Class(u"DS_TimeLineControl", 1).I32(kKindManual).I32(0).U32(1).U32(1).U32(1).U32(1).U32(0).U32(0).U32(0);
    w.U32(0);  // extra descriptions
    MemoryArchive in(w);
    auto slide = ReadPolymorphic<DS_SlideContainer>(in.ar());
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(in.Remaining(), 0u) << c.version;
    EXPECT_EQ(slide->mode.value, c.version >= 5 ? 1 : 0);
    EXPECT_EQ(slide->fadeIn.value, 2.0f);
    EXPECT_EQ(slide->fadeOut.value, 3.0f);
    EXPECT_EQ(slide->showTime.value, 4.0f);
    EXPECT_EQ(slide->slideValue.value, 9);
    ASSERT_NE(slide->renderer.get(), nullptr);
    ASSERT_EQ(slide->descriptions.size(), 1u);
    auto* manual = dynamic_cast<SVI_ManualTimeLine*>(slide->descriptions.front()->CurrentTimeLine());
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->period.value, c.expectedHundredths) << c.version;
  }
}

TEST_F(Slides, UnknownClassesLeaveEmptyHolders) {
  ArchiveWriter w;
  w.Class(u"DS_SlideContainer", 6).U32(0).Float(1).Float(1).Float(1).U32(0).WString(u"");
  w.Class(u"NoSuchRenderer", 1);  // no renderer, nothing skipped
  w.U32(1).Class(u"NoSuchObject", 1);
  w.U32(0);
  MemoryArchive in(w);
  auto slide = ReadPolymorphic<DS_SlideContainer>(in.ar());
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->renderer.get(), nullptr);
  ASSERT_EQ(slide->descriptions.size(), 1u);
  EXPECT_EQ(slide->descriptions.front(), nullptr);
  slide->Prepare();  // empty entries are skipped
  EXPECT_TRUE(slide->items.empty());
  slide->OnLostDevice();
  slide->SetMode(1);
  slide->Render(slide->items, nullptr);
}

}  // namespace
}  // namespace document_test
