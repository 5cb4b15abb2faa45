#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <tuple>

#include "sound/audio_file.h"
#include "sound/temp_files.h"
#include "platform/base/process_temp.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/archive_writer.h"
#include "tests/support/wide.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<DS_AudioFile> Track(const Bytes& bytes, std::u16string_view path) {
  ArchiveWriter w;
  w.Class(u"DS_AudioFile", 3).WString(u"track").Embedded(bytes, path).U32(100).Float(0).Float(0);
  MemoryArchive in(w);
  return std::unique_ptr<DS_AudioFile>(ReadAudioFile(in.ar()));
}

TEST(AudioFile, ReadsEveryStoredVersion) {
  struct Case {
    std::int32_t version;
    float gain;
    float first, second;
  } cases[] = {{1, 1.0f, 0.0f, 0.0f}, {2, 0.5f, 0.0f, 0.0f}, {3, 0.5f, 1.5f, -2.0f}};
  for (const Case& c : cases) {
    ArchiveWriter w;
    w.Class(u"DS_AudioFile", c.version).WString(u"Song").Embedded({1, 2, 3}, u"C:\\music\\song.mp3");
    if (c.version > 1) w.U32(50);
    if (c.version > 2) w.Float(1.5f).Float(-2.0f);
    MemoryArchive in(w);
    std::unique_ptr<DS_AudioFile> track(ReadAudioFile(in.ar()));
    EXPECT_EQ(in.Remaining(), 0u) << c.version;
    EXPECT_EQ(track->name, u"Song");
    EXPECT_EQ(track->Path(), u"C:\\music\\song.mp3");
    EXPECT_EQ(track->file.size, 3u);
    EXPECT_FLOAT_EQ(track->Gain(), c.gain) << c.version;
    EXPECT_FLOAT_EQ(track->firstValue.value, c.first) << c.version;
    EXPECT_FLOAT_EQ(track->secondValue.value, c.second) << c.version;
  }
}

TEST(AudioFile, DefaultsAndATruncatedBlock) {
  DS_AudioFile fresh;
  EXPECT_EQ(fresh.volume.value, 100u);
  EXPECT_FLOAT_EQ(fresh.Gain(), 1.0f);
  ArchiveWriter w;
  w.Class(u"DS_AudioFile", 3).WString(u"Cut").U32(1000);  // claims 1000 bytes that are not there
  MemoryArchive in(w);
  std::unique_ptr<DS_AudioFile> track(ReadAudioFile(in.ar()));
  EXPECT_EQ(track->file.size, 0u);
  EXPECT_FLOAT_EQ(track->Gain(), 1.0f);
}

TEST(AudioFile, PlainFileNames) {
  struct Case {
    const char16_t* stored;
    const char16_t* expected;
  } cases[] = {
      {u"C:\\music\\song.mp3", u"song.mp3"}, {u"song.ogg", u"song.ogg"},      {u"/home/a/b.flac", u"b.flac"},
      {u"..\\..\\evil.wav", u"evil.wav"},    {u"C:\\music\\..", u"music"},     {u"C:\\music\\", u"music"},
      {u"", u"music"},                       {u"a/b/../..", u"music"},         {u"C:\\x\\.mp3", u"music.mp3"},
      {u"C:a:b.mp3", u"C_a_b.mp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainFileName(c.stored), svi_string(c.expected));
}

TEST(AudioFile, TracksWithTheSameStoredNameKeepTheirOwnMusic) {
  auto a = Track({1, 1, 1}, u"C:\\one\\song.mp3");
  auto b = Track({2, 2}, u"D:\\two\\song.mp3");
  a->ExtractEmbedded();
  b->ExtractEmbedded();
  const std::filesystem::path pa = NativeFromWide(a->Path()), pb = NativeFromWide(b->Path());
  EXPECT_NE(pa, pb);
  EXPECT_EQ(ReadAll(pa), (Bytes{1, 1, 1}));
  EXPECT_EQ(ReadAll(pb), (Bytes{2, 2}));
  for (const auto& p : {pa, pb}) {
    EXPECT_EQ(p.parent_path(), std::filesystem::path(ProcessTempFolder()));
    EXPECT_EQ(std::filesystem::status(p).permissions(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(p.extension(), ".mp3");
    EXPECT_EQ(p.filename().string().rfind("song", 0), 0u);
  }
  EXPECT_EQ(a->file.size, 0u);
  EXPECT_EQ(a->file.data, nullptr);
  a.reset();  // deletes its own copy, not the other track's
  EXPECT_FALSE(std::filesystem::exists(pa));
  EXPECT_TRUE(std::filesystem::exists(pb));
  b.reset();
  EXPECT_FALSE(std::filesystem::exists(pb));
}

TEST(AudioFile, StoredPathWithoutAFolderStillGetsAFile) {
  auto track = Track({7}, u"song.ogg");
  track->ExtractEmbedded();
  const std::filesystem::path p = NativeFromWide(track->Path());
  EXPECT_EQ(p.extension(), ".ogg");
  EXPECT_EQ(ReadAll(p), Bytes{7});
}

TEST(AudioFile, ExistingFileIsPlayedAndNeverDeleted) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteFile(dir / "here.mp3", {9, 9}));
  auto track = Track({1, 2, 3}, Wide(dir / "here.mp3"));
  track->ExtractEmbedded();
  EXPECT_EQ(track->Path(), Wide(dir / "here.mp3"));
  EXPECT_EQ(track->file.size, 0u);
  track.reset();
  EXPECT_TRUE(std::filesystem::exists(dir / "here.mp3"));

  auto plain = Track({}, u"C:\\nowhere\\x.mp3");  // no bytes: left alone
  plain->ExtractEmbedded();
  EXPECT_EQ(plain->Path(), u"C:\\nowhere\\x.mp3");
}

TEST(AudioFile, FailedWriteKeepsTheBytes) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", "/nonexistent-folder-for-audio-tests", 1);
  auto track = Track({4, 5}, u"C:\\m\\song.mp3");
  track->ExtractEmbedded();
  if (old != nullptr) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_EQ(track->Path(), u"C:\\m\\song.mp3");
  EXPECT_EQ(track->file.size, 2u);
  track->ExtractEmbedded();  // a later attempt can still succeed
  EXPECT_EQ(ReadAll(NativeFromWide(track->Path())), (Bytes{4, 5}));
}

TEST(TempFiles, OnlyRegularFilesAreCopiedAndOnlyForThisUser) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteFile(dir / "song.mp3", {1, 2, 3, 4}));
  const auto copy = CopyToUniqueTempFile(u"C:\\music\\song.mp3", dir / "song.mp3");
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(ReadAll(*copy), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(copy->parent_path(), std::filesystem::path(ProcessTempFolder()));
  EXPECT_EQ(std::filesystem::status(*copy).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::status(copy->parent_path()).permissions(), std::filesystem::perms::owner_all);
  std::filesystem::remove(*copy);
  // A device that never ends, a pipe nobody writes, a folder, nothing at all: no copy, and no wait.
  ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
  for (const std::filesystem::path& source : {std::filesystem::path("/dev/zero"), dir / "pipe.mp3", dir.Path(),
                                              dir / "missing.mp3"})
    EXPECT_FALSE(CopyToUniqueTempFile(u"x.mp3", source).has_value()) << source;
}

// A local file beyond the largest the player plays is refused before a byte is read; one at the limit's side
// of it is copied whole. Sparse files: neither costs the disk anything.
TEST(TempFiles, AFileLargerThanAnySoundIsNotCopied) {
  fixtures::TempDir dir;
  for (const auto& [name, size, copied] : {std::tuple{"huge.mp3", kMaxSoundFileBytes + 1, false},
                                           std::tuple{"long.mp3", std::uint64_t{3} << 20, true}}) {
    {
      std::ofstream make(dir / name, std::ios::binary);
    }
    std::filesystem::resize_file(dir / name, size);
    const auto copy = CopyToUniqueTempFile(u"x.mp3", dir / name);
    EXPECT_EQ(copy.has_value(), copied) << name;
    if (copy) {
      EXPECT_EQ(std::filesystem::file_size(*copy), size);
      std::filesystem::remove(*copy);
    }
  }
}

}  // namespace
