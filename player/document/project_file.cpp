#include "player/document/project_file.h"

#include <memory>

#include "object_model/archive/archive.h"
#include "object_model/archive/string_utils.h"
#include "platform/base/files.h"
#include "player/document/slide_show.h"
#include "player/resources/resource_cache.h"
#include "player/resources/resource_store.h"
#include "sound/audio_file.h"

void DestroyCurrentDocStore() {
  DS_DocResManager* store = CurrentDocStore();
  if (store == nullptr) return;
  SetCurrentDocResManager(nullptr);
  delete store;
}

DS_DocResManager* ReadDocResManager(DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  auto store = std::make_unique<DS_DocResManager>();
  store->Read(ar, version);
  return store.release();
}

DS_SlideShow_Light* ReadSlideShow(DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  auto show = std::make_unique<DS_SlideShow_Light>();
  ReadSlideList(ar, show->slides);
  // A track holds at least its class name, version, name and file headers.
  const std::uint32_t tracks = ar.ReadCount(4 * 5);
  for (std::uint32_t i = 0; i < tracks; ++i) show->playlist.emplace_back(ReadAudioFile(ar));
  if (version >= 2) {
    std::uint32_t setting = static_cast<std::uint32_t>(show->setting.value);
    ar.ReadUInt32(setting);
    show->setting.value = static_cast<int>(setting);
  }
  return show.release();
}

DS_SlideShow_Light* ReadProjectBlocks(DS_IOF_Archive& ar) {
  std::unique_ptr<DS_SlideShow_Light> show(ReadSlideShow(ar));
  DestroyCurrentDocStore();
  if (DS_DocResManager* store = ReadDocResManager(ar)) SetCurrentDocResManager(store);
  return show.release();
}

DS_SlideShow_Light* LoadProjectFromMemory(const void* data, std::size_t size) {
  ResourceBuffer buffer;
  buffer.SetMemory(data, size);
  DS_IOF_Archive ar(buffer);
  svi_string magic;
  ar.ReadWString(magic);
  std::int32_t header = 0;
  ar.ReadInt32(header);
  return ReadProjectBlocks(ar);
}

DS_SlideShow_Light* LoadProjectFile(const char16_t* path) {
  const svi_string widePath = path ? svi_string(path) : svi_string();
  ResourceBuffer buffer;
  if (widePath.empty() || !buffer.OpenFile(widePath)) throw kOpenFailure;
  if (PathExtension(widePath) == u".vlr") {
    buffer.Close();
    throw DS_Error(kUnsupportedFormatMessage);
  }
  // Resource modules named by the project are looked for beside it first.
  const std::string native = NativePath(widePath);
  const std::size_t slash = native.find_last_of('/');
  SetResourceModuleFolder(slash == std::string::npos ? std::string(".") : native.substr(0, slash));
  DS_IOF_Archive ar(buffer);
  svi_string magic;
  ar.ReadWString(magic);
  if (magic != kProjectMagic) throw DS_Error(kOutdatedFormatMessage);
  std::int32_t header = 0;
  ar.ReadInt32(header);
  DS_SlideShow_Light* show = ReadProjectBlocks(ar);
  buffer.Close();
  return show;
}
