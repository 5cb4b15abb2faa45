// Links to the resources an object uses: an image, a compiled effect or a mesh, named either by a module
// (a resource library ending in ".dll") and a resource id, or by a file path and a number that tells stored
// copies apart. The document resource store keys its tables by a link's name and id.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "object_model/archive/svi_string.h"
#include "object_model/params/media_param.h"

class DS_IOF_Archive;
struct StoredResource;

class DS_FileLink3 : public MediaParam {
 public:
  DS_FileLink3() = default;
  DS_FileLink3(svi_string name, std::int64_t id) : name(std::move(name)), id(id) {}
  DS_FileLink3(const DS_FileLink3& other) : MediaParam(), name(other.name), id(other.id) {}
  DS_FileLink3& operator=(const DS_FileLink3& other) {
    name = other.name;
    id = other.id;
    return *this;
  }

  // A link to a file on disk: the id is the file's last-modification time (seconds since 1970, UTC),
  // 0 when the file cannot be examined.
  static DS_FileLink3 FromPath(const svi_string& path);

  svi_string name;
  std::int64_t id = 0;
};

// A link to a compiled effect.
class DS_HLSLEffectFile : public DS_FileLink3 {
 public:
  using DS_FileLink3::DS_FileLink3;
};

// A link to an X-format mesh.
class DS_MeshFile : public DS_FileLink3 {
 public:
  using DS_FileLink3::DS_FileLink3;
};

// A link to an image, with its change-history control registered as its first listener.
class DS_ImageFileLink : public DS_FileLink3 {
 public:
  class UndoImage : public UndoCtrl {
   public:
    explicit UndoImage(DS_ImageFileLink* owner) : owner(owner) {}
    UndoImage(const UndoImage&) = delete;
    UndoImage& operator=(const UndoImage&) = delete;
    void Detach() override { owner = nullptr; }
    bool IsUndoExempt() const override { return false; }
    // Keeps the synchronised pair equal to the owner's name and id.
    void OnParamChanged(MediaControl* source) override;

    DS_ImageFileLink* owner;
    svi_string name;
    std::int64_t id = 0;
    std::vector<std::pair<svi_string, std::int64_t>> history;
    std::size_t position = 0;
  };

  DS_ImageFileLink() { Attach(); }
  // A module image: the id is the resource id sign-extended.
  DS_ImageFileLink(std::int32_t resourceId, const svi_string& name) : DS_FileLink3(name, resourceId) { Attach(); }
  DS_ImageFileLink(const svi_string& name, std::int64_t id) : DS_FileLink3(name, id) { Attach(); }
  explicit DS_ImageFileLink(const DS_FileLink3& link) : DS_FileLink3(link) { Attach(); }
  DS_ImageFileLink(const DS_ImageFileLink& other) : DS_FileLink3(other) { Attach(); }
  DS_ImageFileLink& operator=(const DS_ImageFileLink& other) {
    DS_FileLink3::operator=(other);
    return *this;
  }
  ~DS_ImageFileLink() override { RemoveControl(&undo); }

  // Its file-replacement path never receives a file.
  void ApplyCommand(int, MediaControl*) override {}

  UndoImage undo{this};

 private:
  void Attach() {
    AddControl(&undo);
    undo.OnParamChanged(nullptr);
  }
};

// The part of a name from its last "." to the end, with A to Z lower-cased; empty without a ".".
svi_string GetLinkExtension(const svi_string& name);
// False exactly for module links: names whose extension is ".dll" in any letter case.
bool IsFileLink(const DS_FileLink3& link);

// A link for a stored record: (module name, resource id) when the record has an id, else (its file name,
// the next value of a process-wide counter that starts at 0).
DS_FileLink3 MakeFileLink(const StoredResource& record);
// The record naming a module link's resource: the low 32 bits of its id, in the module the link names.
StoredResource MakeModuleRecord(const DS_FileLink3& link);

// A wide-string name then the id as 8 bytes, assigned without telling listeners.
void ReadFileLink(DS_IOF_Archive& ar, DS_FileLink3& link);
inline void ReadImageFileLink(DS_IOF_Archive& ar, DS_ImageFileLink& link) { ReadFileLink(ar, link); }
// A count, then that many image links; the old links go first.
void ReadImageLinks(DS_IOF_Archive& ar, std::vector<DS_ImageFileLink>& links);
void WriteFileLink(DS_IOF_Archive& ar, const DS_FileLink3& link);
void WriteImageLinks(DS_IOF_Archive& ar, const std::vector<DS_ImageFileLink>& links);

// A named list of image links with a current link and settings kept for their users.
struct DS_NamedFileLinkData {
  DS_NamedFileLinkData() = default;
  // The links copied; the display name is the file name of the first link's name.
  explicit DS_NamedFileLinkData(const std::vector<DS_ImageFileLink>& links);

  void Read(DS_IOF_Archive& ar);
  void Write(DS_IOF_Archive& ar) const;

  MediaParamTB<svi_string> name;
  std::vector<DS_ImageFileLink> links;
  std::int32_t setting1 = 1;
  std::int32_t setting2 = 1;
  svi_string currentName;
  std::int64_t currentId = 0;
  std::uint8_t flag = 0;
  MediaParamT<std::array<float, 3>> vector{std::array<float, 3>{0.0f, 0.0f, 0.0f}};
  // The frame setting of texture sources: 0 makes the frame speed the stored value itself.
  MediaParamT<int> frames{-1};
  std::uint32_t version = 5;
};

// The named list as a parameter with its change-history control.
using DS_NamedFileLink = MediaParamT<DS_NamedFileLinkData>;
