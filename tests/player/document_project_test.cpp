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

class LoaderTest : public ::testing::Test {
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
