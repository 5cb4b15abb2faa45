// Reading projects: the file loader's refusals, the memory loader, show and track versions, the store
// made current, and truncated or hostile bytes.
#include <filesystem>
#include <fstream>

#include "sound/audio_file.h"
#include "tests/player/document_fixture.h"
#include "tests/support/wide.h"

namespace document_test {
namespace {

std::string Folder() {
  const std::string folder = ::testing::TempDir() + "document_project_test/";
  std::filesystem::create_directories(folder + "my.dir");
  return folder;
}

std::string WriteProject(const std::string& name, const std::vector<BYTE>& bytes) {
  const std::string path = Folder() + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

class LoaderTest : public ReadingTest {
 protected:
  void TearDown() override { DestroyCurrentDocStore(); }
};

enum class Outcome { Loaded, OpenFailure, Unsupported, Outdated };

Outcome Load(const std::string& path) {
  try {
    std::unique_ptr<DS_SlideShow_Light> show(LoadProjectFile(Wide(path).c_str()));
    return show ? Outcome::Loaded : Outcome::OpenFailure;
  } catch (std::int32_t code) {
    EXPECT_EQ(code, kOpenFailure);
    return Outcome::OpenFailure;
  } catch (const DS_Error& e) {
    if (e.message == kUnsupportedFormatMessage) return Outcome::Unsupported;
    EXPECT_EQ(e.message, kOutdatedFormatMessage);
    return Outcome::Outdated;
  }
}

TEST_F(LoaderTest, FileLoaderRefusals) {
  const std::vector<BYTE> good = Project({SlideSpec{}}, {});
  struct Case {
    std::string name;
    std::vector<BYTE> bytes;
    bool write;
    Outcome outcome;
  };
  const Case cases[] = {
      {"a.vlr", good, true, Outcome::Unsupported},
      {"b.VlR", good, true, Outcome::Unsupported},
      {"missing.vlr", good, false, Outcome::OpenFailure},  // opened before the extension is looked at
      {"missing.svs", good, false, Outcome::OpenFailure},
      {"c.vlr2", good, true, Outcome::Loaded},
      {"d.vl", good, true, Outcome::Loaded},
      {"my.dir/show", good, true, Outcome::Loaded},
      {"e.svs", Project({SlideSpec{}}, {}, u"qtr v 5.0.0"), true, Outcome::Outdated},
      {"f.svs", Project({SlideSpec{}}, {}, u"QTR v 5.0.01"), true, Outcome::Outdated},
      {"g.svs", Project({SlideSpec{}}, {}, u"QTR v 5.0."), true, Outcome::Outdated},
      {"h.svs", {}, true, Outcome::Outdated},  // an empty file has no magic
  };
  for (const Case& c : cases) {
    const std::string path = c.write ? WriteProject(c.name, c.bytes) : Folder() + c.name;
    EXPECT_EQ(Load(path), c.outcome) << c.name;
  }
}

TEST_F(LoaderTest, ShowVersionsTracksAndTheCurrentStore) {
  ArchiveWriter w;
  w.WString(u"any magic").I32(-5).Class(u"DS_SlideShow_Light", 2).U32(0).U32(3);
  w.Class(u"DS_AudioFile", 1).WString(u"one").Embedded({}, u"C:\\music\\a.mp3");
  w.Class(u"DS_AudioFile", 2).WString(u"two").Embedded({1, 2, 3}, u"b.flac").U32(50);
  w.Class(u"DS_AudioFile", 3).WString(u"three").Embedded({}, u"c.ogg").U32(250).Float(1.5f).Float(2.5f);
  w.U32(7);
  Store(w, {});
  std::unique_ptr<DS_SlideShow_Light> show(LoadProjectFromMemory(w.Bytes().data(), w.Size()));
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->setting.value, 7);
  ASSERT_EQ(show->playlist.size(), 3u);
  EXPECT_EQ(show->playlist[0]->Path(), u"C:\\music\\a.mp3");
  EXPECT_FLOAT_EQ(show->playlist[0]->Gain(), 1.0f);
  EXPECT_EQ(show->playlist[0]->secondValue.value, 0.0f);
  EXPECT_FLOAT_EQ(show->playlist[1]->Gain(), 0.5f);
  EXPECT_EQ(show->playlist[1]->file.size, 3u);
  EXPECT_EQ(show->playlist[1]->firstValue.value, 0.0f);
  EXPECT_EQ(show->playlist[2]->volume.value, 250u);
  EXPECT_EQ(show->playlist[2]->secondValue.value, 2.5f);
  DS_DocResManager* first = CurrentDocStore();
  ASSERT_NE(first, nullptr);

  // Version 1: the block ends after the tracks; the setting stays 1. The previous store is replaced.
  ArchiveWriter v1;
  v1.WString(u"QTR v 5.0.0").I32(1).Class(u"DS_SlideShow_Light", 1).U32(0).U32(0);
  Store(v1, {});
  std::unique_ptr<DS_SlideShow_Light> old(LoadProjectFromMemory(v1.Bytes().data(), v1.Size()));
  EXPECT_EQ(old->setting.value, 1);
  EXPECT_TRUE(old->playlist.empty());
  EXPECT_NE(CurrentDocStore(), nullptr);
}

// Blocks carry no lengths: an object of a family this build lacks yields an empty entry, and its fields are
// then read as the blocks that follow. The objects before it stay; the rest of the project (later objects
// and slides, the play list, the stored images) is read out of step and lost, without harm.
TEST_F(LoaderTest, AnUnregisteredObjectClassPutsTheRestOfTheProjectOutOfStep) {
  const FakeSpec before{.color = 0xFFFF0000u}, after{.color = 0xFF00FF00u};
  for (bool unknown : {false, true}) {
    SCOPED_TRACE(unknown ? "with an object of an unbuilt family" : "all objects of built families");
    ArchiveWriter w;
    w.WString(u"QTR v 5.0.0").I32(1).Class(u"DS_SlideShow_Light", 2).U32(2);
    w.Class(u"DS_SlideContainer", 6).U32(0).Float(1).Float(1).Float(10).U32(0).WString(u"first");
    Renderer(w, u"bg.png", 1);
    w.U32(unknown ? 3 : 2);
    Description(w, before);
    if (unknown) {
      w.Class(u"DS_UnbuiltFX", 2).U32(7).Float(0.5f).WString(u"unbuilt");
      w.Class(u"DS_ABObj_Constructor", 1).WString(u"unbuilt");
    }
    Description(w, after);
    w.U32(0);
    Slide(w, SlideSpec{.objects = {after}});
    w.U32(1).Class(u"DS_AudioFile", 1).WString(u"tune").Embedded({}, u"tune.mp3");
    w.U32(1);
    Store(w, {{u"bg.png", 1, resources_test::Png(2, 2)}});

    std::unique_ptr<DS_SlideShow_Light> show(LoadProjectFromMemory(w.Bytes().data(), w.Size()));
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->slides.size(), 2u);
    ASSERT_NE(show->slides[0].get(), nullptr);
    const auto& objects = show->slides[0]->descriptions;
    ASSERT_EQ(objects.size(), unknown ? 3u : 2u);
    auto* first = dynamic_cast<FakeDescription*>(objects.front().get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->color, before.color);
    auto* last = dynamic_cast<FakeDescription*>(objects.back().get());
    DS_DocResManager* store = CurrentDocStore();
    ASSERT_NE(store, nullptr);
    const bool imageStored = !store->StoredRecords(DS_FileLink3(u"bg.png", 1)).empty();
    if (!unknown) {
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(last->color, after.color);
      EXPECT_NE(show->slides[1].get(), nullptr);
      EXPECT_EQ(show->playlist.size(), 1u);
      EXPECT_TRUE(imageStored);
      continue;
    }
    // The unknown entry and every entry after it in the list are empty.
    for (auto it = std::next(objects.begin()); it != objects.end(); ++it) EXPECT_EQ(it->get(), nullptr);
    EXPECT_EQ(show->slides[1].get(), nullptr);
    EXPECT_TRUE(show->playlist.empty());
    EXPECT_FALSE(imageStored);
  }
}

TEST_F(LoaderTest, TruncatedAndHostileBytesLoadWithoutHarm) {
  SlideSpec slide;
  slide.objects = {FakeSpec{.color = 0xFFFF0000, .rect = {1, 2, 3, 4}}, FakeSpec{.steps = 1}};
  slide.camera = CameraSpec{.mode = 2, .points = {{1, 1, 1, 100}, {2, 2, 2, 100}}};
  const std::vector<BYTE> full = Project({slide, slide}, {{u"bg.png", 1, resources_test::Png(2, 2)}});
  for (std::size_t size = 0; size <= full.size(); ++size) {
    std::unique_ptr<DS_SlideShow_Light> show(LoadProjectFromMemory(full.data(), size));
    ASSERT_NE(show, nullptr) << size;
    for (auto& s : show->slides)
      if (s) s->Prepare();
    show->Update(1.0f);
    show->Update(30.0f);
  }
  // Counts far beyond the data end the reading at once.
  ArchiveWriter hostile;
  hostile.WString(u"QTR v 5.0.0").I32(1).Class(u"DS_SlideShow_Light", 2).U32(0x7FFFFFFF);
  hostile.Class(u"DS_SlideContainer", 6).U32(0).Float(1).Float(1).Float(1).U32(0).WString(u"");
  hostile.Class(u"DS_2D_Light", 3).WString(u"x").I64(1).Class(u"DSM_Camera", 3).I32(2).I32(1).I32(1).U32(0xFFFFFFF0);
  std::unique_ptr<DS_SlideShow_Light> show(LoadProjectFromMemory(hostile.Bytes().data(), hostile.Size()));
  ASSERT_NE(show, nullptr);
  EXPECT_LE(show->slides.size(), hostile.Size() / 8);
  show->Update(1.0f);
}

}  // namespace
}  // namespace document_test
