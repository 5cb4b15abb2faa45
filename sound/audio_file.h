// One track of the project's music play list: the path of a music file, optionally the whole file
// carried inside the project, and a volume in percent whose derived value is the track's gain.
#pragma once

#include <cstdint>
#include <filesystem>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"

class DS_AudioFile : public DS_IOF_Item {
 public:
  static constexpr std::int32_t kVersion = 3;

  DS_AudioFile();
  // Deletes the temporary copy this track made, and only that one.
  ~DS_AudioFile() override;
  DS_AudioFile(const DS_AudioFile&) = delete;
  DS_AudioFile& operator=(const DS_AudioFile&) = delete;

  bool Write(DS_IOF_Archive& ar) const override;
  // The block's fields after its class name and version.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // Makes the track playable from disk: carried bytes are written to a temporary file of the track's
  // own and the path points at it, unless the stored path still names a file.
  void ExtractEmbedded();

  const svi_string& Path() const { return file.name; }
  float Gain() const { return volume.scaled; }

  UINTSclaleTo<float> volume;       // percent; derived: the gain
  MediaParamT<float> firstValue{};  // stored from version 3, not used by the player
  MediaParamT<float> secondValue{};
  svi_string name;
  EmbeddedFile file;

 private:
  std::filesystem::path extracted_;  // the temporary copy written by ExtractEmbedded
};

// Reads a whole track block (class name, version, fields) into a new track.
DS_AudioFile* ReadAudioFile(DS_IOF_Archive& ar);
