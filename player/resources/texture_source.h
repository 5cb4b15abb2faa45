// Texture sources: serialisable objects naming the images a particle object draws with, and the parameter
// that holds one and turns its image links into textures whose frames play by their durations.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/archive/registry.h"
#include "object_model/params/collection_params.h"
#include "object_model/params/scaled_params.h"
#include "player/resources/file_link.h"
#include "player/resources/resource_cache.h"
#include "text/text_style.h"

class SVI_TextureSRC : public DS_IOF_Item, public DS_NamedFileLinkData {
 public:
  // Named by a new GUID: one image link with that name becomes the current link.
  SVI_TextureSRC();
  SVI_TextureSRC(const SVI_TextureSRC&) = default;

  bool Write(DS_IOF_Archive& ar) const override;
  virtual void Configure(int, int) {}
  virtual void Configure(int) {}
  virtual bool Edit(int, int) { return false; }
  // False for the built-in and the file image kinds.
  virtual bool IsGenerated() const { return true; }
  // False for the built-in image kind.
  virtual bool IsInDocument() const { return true; }
  virtual SVI_TextureSRC* Clone() const = 0;

  // The base block: its header, then the file-link data.
  void ReadBase(DS_IOF_Archive& ar);

 protected:
  void WriteBase(DS_IOF_Archive& ar) const;
};

class SVI_ResIDTex final : public SVI_TextureSRC {
 public:
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool Write(DS_IOF_Archive& ar) const override;
  bool IsGenerated() const override { return false; }
  bool IsInDocument() const override { return false; }
  SVI_TextureSRC* Clone() const override { return new SVI_ResIDTex(*this); }
};

class SVI_ImgFileTex final : public SVI_TextureSRC {
 public:
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool Write(DS_IOF_Archive& ar) const override;
  bool IsGenerated() const override { return false; }
  SVI_TextureSRC* Clone() const override { return new SVI_ImgFileTex(*this); }
};

class SVI_CustomTexure final : public SVI_TextureSRC {
 public:
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool Write(DS_IOF_Archive& ar) const override;
  SVI_TextureSRC* Clone() const override { return new SVI_CustomTexure(*this); }
};

class SVI_SoftCircleTex final : public SVI_TextureSRC {
 public:
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool Write(DS_IOF_Archive& ar) const override;
  SVI_TextureSRC* Clone() const override { return new SVI_SoftCircleTex(*this); }

  MediaParamTB<std::uint32_t> size1;
  MediaParamTB<std::uint32_t> size2;
  MediaParamTB<std::int32_t> softness;
};

class SVI_PolygonTex final : public SVI_TextureSRC {
 public:
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool Write(DS_IOF_Archive& ar) const override;
  SVI_TextureSRC* Clone() const override { return new SVI_PolygonTex(*this); }

  MediaParamTB<unsigned int> value1;
  MediaParamTB<unsigned int> value2;
  UINTSclaleTo<float> scaled{1.0f, 0.0f, 0};
  MediaParamTB<int> value4;
  MediaParamTB<int> value5;
};

class SVI_TextTexure final : public SVI_TextureSRC {
 public:
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  bool Write(DS_IOF_Archive& ar) const override;
  SVI_TextureSRC* Clone() const override { return new SVI_TextTexure(*this); }

  MediaParamTB<svi_string> text;
  // The look of the text, read so the archive stays in step; the image is drawn as stored.
  TextStyle style;
  TextEffectLayer layer;
};

// The parameter holding an object's texture source, with the frame clock of its images.
class SVI_AlerterTextureSRC : public MediaParamT<DS_SafePtr<SVI_TextureSRC>> {
 public:
  SVI_AlerterTextureSRC();

  SVI_TextureSRC* source() const { return value.get(); }

  // The store's textures for every image link of the source, made with the D3DX filter.
  void AcquireTextures(DWORD filter);
  // Premultiplies each texture's alpha once (a private-data marker records it), unless the source's flag
  // byte says the images are premultiplied already.
  void PrepareTextures();
  // Steps the frame phase by speed × min(dt, 0.2) and every image's frame sequence with it.
  void Advance(float dt);
  // A copy of the record at `index`, sharing its frame textures; an empty record past the last one.
  ImageTexture ImageTextureAt(std::size_t index) const;

  MediaSpeedParam frameSpeed;
  MediaParamT<int> reverse{0};
  std::vector<ImageTexture> textures;
};

// Registers the readers of the six texture sources (a second call changes nothing).
void RegisterTextureSourceReaders();

// A source block read through the texture-source registry, then the frame speed and the reverse flag.
void ReadAlerterTextureSRC(DS_IOF_Archive& ar, SVI_AlerterTextureSRC& param);

// The GUID under which textures carry their premultiplied marker.
extern const GUID kPremultipliedMarkerGuid;
