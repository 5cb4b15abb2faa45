#include "player/resources/file_link.h"

#include <sys/stat.h>

#include "object_model/archive/archive.h"
#include "object_model/archive/string_utils.h"
#include "platform/base/files.h"

void DS_ImageFileLink::UndoImage::OnParamChanged(MediaControl*) {
  if (!owner) return;
  if (owner->name != name || owner->id != id) {
    name = owner->name;
    id = owner->id;
  }
}

DS_FileLink3 DS_FileLink3::FromPath(const svi_string& path) {
  DS_FileLink3 link(path, 0);
  struct stat st {};
  if (::stat(NativePath(path).c_str(), &st) == 0) link.id = static_cast<std::int64_t>(st.st_mtime);
  return link;
}

svi_string GetLinkExtension(const svi_string& name) { return PathExtension(name); }

bool IsFileLink(const DS_FileLink3& link) { return GetLinkExtension(link.name) != u".dll"; }

DS_FileLink3 MakeFileLink(const StoredResource& record) {
  static std::int64_t counter = 0;
  if (record.resourceId != 0) return DS_FileLink3(record.moduleName, static_cast<std::int64_t>(record.resourceId));
  return DS_FileLink3(record.name, counter++);
}

StoredResource MakeModuleRecord(const DS_FileLink3& link) {
  StoredResource record;
  record.resourceId = static_cast<DWORD>(static_cast<std::uint64_t>(link.id) & 0xFFFFFFFFu);
  record.moduleName = link.name;
  return record;
}

void ReadFileLink(DS_IOF_Archive& ar, DS_FileLink3& link) {
  ar.ReadWString(link.name);
  ar.ReadInt64(link.id);
}

void ReadImageLinks(DS_IOF_Archive& ar, std::vector<DS_ImageFileLink>& links) {
  links.clear();
  // A link holds at least its name's length and its 8-byte id.
  const std::uint32_t count = ar.ReadCount(1 + 8);
  links.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    DS_FileLink3 read;
    ReadFileLink(ar, read);
    links.emplace_back(read);
  }
}

void WriteFileLink(DS_IOF_Archive& ar, const DS_FileLink3& link) {
  ar.WriteWString(link.name);
  ar.WriteInt64(link.id);
}

void WriteImageLinks(DS_IOF_Archive& ar, const std::vector<DS_ImageFileLink>& links) {
  ar.WriteUInt32(static_cast<std::uint32_t>(links.size()));
  for (const auto& link : links) WriteFileLink(ar, link);
}

DS_NamedFileLinkData::DS_NamedFileLinkData(const std::vector<DS_ImageFileLink>& source) : links(source) {
  if (!links.empty()) name.value = PathFileName(links.front().name);
}

void DS_NamedFileLinkData::Read(DS_IOF_Archive& ar) {
  ar.ReadWString(name.value);
  ReadImageLinks(ar, links);
  std::uint32_t v = 0;
  ar.ReadUInt32(v);
  if (v != 0) {
    ar.ReadInt32(setting1);
    ar.ReadInt32(setting2);
  }
  if (v < 2) {
    if (!links.empty()) {
      currentName = links.front().name;
      currentId = links.front().id;
    }
  } else {
    ar.ReadWString(currentName);
    ar.ReadInt64(currentId);
  }
  if (v > 2) ar.ReadByte(flag);
  if (v > 3)
    for (float& f : vector.value) ar.ReadFloat(f);
  if (v > 4) ar.ReadInt32(frames.value);
}

void DS_NamedFileLinkData::Write(DS_IOF_Archive& ar) const {
  ar.WriteWString(name.value);
  WriteImageLinks(ar, links);
  ar.WriteUInt32(version);
  ar.WriteInt32(setting1);
  ar.WriteInt32(setting2);
  ar.WriteWString(currentName);
  ar.WriteInt64(currentId);
  ar.WriteByte(flag);
  for (float f : vector.value) ar.WriteFloat(f);
  ar.WriteInt32(frames.value);
}
