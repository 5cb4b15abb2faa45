#include "sound/audio_file.h"

#include <memory>
#include <system_error>

#include "sound/temp_files.h"

DS_AudioFile::DS_AudioFile() {
  volume.factor = 0.01f;
  volume.offset = 0.0f;
  volume.Recompute();
  volume.Set(100);
}

DS_AudioFile::~DS_AudioFile() {
  if (!extracted_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(extracted_, ignored);
  }
}

bool DS_AudioFile::Write(DS_IOF_Archive& ar) const {
  ar.WriteWString(u"DS_AudioFile");
  ar.WriteInt32(kVersion);
  ar.WriteWString(name);
  ar.WriteEmbeddedFile(file);
  ar.WriteUInt32(volume.value);
  ar.WriteFloat(firstValue.value);
  ar.WriteFloat(secondValue.value);
  return true;
}

void DS_AudioFile::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadWString(name);
  ar.ReadEmbeddedFile(file);
  if (version > 1) {
    std::uint32_t percent = volume.value;
    ar.ReadUInt32(percent);
    volume.Set(percent);  // the gain follows through the parameter's own listener
  }
  if (version > 2) {
    ar.ReadFloat(firstValue.value);
    ar.ReadFloat(secondValue.value);
  }
}

void DS_AudioFile::ExtractEmbedded() {
  if (file.size == 0 || file.data == nullptr) return;
  std::error_code error;
  if (!file.name.empty() && std::filesystem::is_regular_file(NativeFromWide(file.name), error)) {
    file.Clear();  // the stored file is still there: play it
    return;
  }
  // A copy of this track's own: two tracks with the same stored file name keep their own music.
  std::optional<std::filesystem::path> copy = WriteUniqueTempFile(file.name, file.data.get(), file.size);
  if (!copy) return;  // the bytes stay, so nothing is lost
  const svi_string copyPath = WideFromNative(*copy);
  if (copyPath.empty()) {
    std::filesystem::remove(*copy, error);
    return;
  }
  if (!extracted_.empty()) std::filesystem::remove(extracted_, error);
  extracted_ = *copy;
  file.SetPath(copyPath);
}

DS_AudioFile* ReadAudioFile(DS_IOF_Archive& ar) {
  DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  auto track = std::make_unique<DS_AudioFile>();
  track->Read(ar, version);
  return track.release();
}
