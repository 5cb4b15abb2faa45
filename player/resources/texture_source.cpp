#include "player/resources/texture_source.h"

#include <algorithm>

#include "platform/base/guid.h"
#include "platform/d3d9/d3d9.h"
#include "player/render/device_utils.h"
#include "player/resources/resource_store.h"

// {6E1A4C52-3B7D-4F0E-9A61-2C58D0B4E7A3}
const GUID kPremultipliedMarkerGuid = {0x6E1A4C52, 0x3B7D, 0x4F0E, {0x9A, 0x61, 0x2C, 0x58, 0xD0, 0xB4, 0xE7, 0xA3}};

void RegisterTextureSourceReaders() {
  RegisterStandardReader<SVI_TextureSRC, SVI_ResIDTex>(u"SVI_ResIDTex");
  RegisterStandardReader<SVI_TextureSRC, SVI_ImgFileTex>(u"SVI_ImgFileTex");
  RegisterStandardReader<SVI_TextureSRC, SVI_CustomTexure>(u"SVI_CustomTexure");
  RegisterStandardReader<SVI_TextureSRC, SVI_SoftCircleTex>(u"SVI_SoftCircleTex");
  RegisterStandardReader<SVI_TextureSRC, SVI_PolygonTex>(u"SVI_PolygonTex");
  RegisterStandardReader<SVI_TextureSRC, SVI_TextTexure>(u"SVI_TextTexure");
}

namespace {

void WriteHeader(DS_IOF_Archive& ar, std::u16string_view name) {
  ar.WriteWString(svi_string(name));
  ar.WriteInt32(1);
}

}  // namespace

// ---- Sources ---------------------------------------------------------------------------------------------------

SVI_TextureSRC::SVI_TextureSRC() {
  GUID guid{};
  CoCreateGuid(&guid);
  WCHAR text[64] = {};
  StringFromGUID2(guid, text, 64);
  links.emplace_back(svi_string(text), std::int64_t{0});
  currentName = links.back().name;
  currentId = links.back().id;
}

void SVI_TextureSRC::ReadBase(DS_IOF_Archive& ar) {
  ar.ReadBaseHeader();
  DS_NamedFileLinkData::Read(ar);
}

void SVI_TextureSRC::WriteBase(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_TextureSRC");
  DS_NamedFileLinkData::Write(ar);
}

bool SVI_TextureSRC::Write(DS_IOF_Archive& ar) const {
  WriteBase(ar);
  return true;
}

void SVI_ResIDTex::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadBase(ar); }
void SVI_ImgFileTex::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadBase(ar); }
void SVI_CustomTexure::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadBase(ar); }

bool SVI_ResIDTex::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_ResIDTex");
  WriteBase(ar);
  return true;
}
bool SVI_ImgFileTex::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_ImgFileTex");
  WriteBase(ar);
  return true;
}
bool SVI_CustomTexure::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_CustomTexure");
  WriteBase(ar);
  return true;
}

void SVI_SoftCircleTex::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(size1.value);
  ar.ReadUInt32(size2.value);
  ar.ReadInt32(softness.value);
  ReadBase(ar);
}

bool SVI_SoftCircleTex::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_SoftCircleTex");
  ar.WriteUInt32(size1.value);
  ar.WriteUInt32(size2.value);
  ar.WriteInt32(softness.value);
  WriteBase(ar);
  return true;
}

void SVI_PolygonTex::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(value1.value);
  ar.ReadUInt32(value2.value);
  std::uint32_t v = scaled.value;
  ar.ReadUInt32(v);
  scaled.Set(v);
  ar.ReadInt32(value4.value);
  ar.ReadInt32(value5.value);
  ReadBase(ar);
}

bool SVI_PolygonTex::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_PolygonTex");
  ar.WriteUInt32(value1.value);
  ar.WriteUInt32(value2.value);
  ar.WriteUInt32(scaled.value);
  ar.WriteInt32(value4.value);
  ar.WriteInt32(value5.value);
  WriteBase(ar);
  return true;
}

void SVI_TextTexure::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadWString(text.value);
  TextStyle::Read(ar, style);
  TextEffectLayer::Read(ar, layer);
  ReadBase(ar);
}

bool SVI_TextTexure::Write(DS_IOF_Archive& ar) const {
  WriteHeader(ar, u"SVI_TextTexure");
  ar.WriteWString(text.value);
  TextStyle::Write(ar, style);
  ar.WriteInt32(layer.mode.value);
  ar.WriteDWord(layer.colour.value);
  ar.WriteUInt32(layer.transparency.value);
  ar.WriteUInt32(layer.amount.value);
  WriteBase(ar);
  return true;
}

// ---- The parameter ---------------------------------------------------------------------------------------------

SVI_AlerterTextureSRC::SVI_AlerterTextureSRC() {
  frameSpeed.factor = 0.01f;
  frameSpeed.Recompute();
  frameSpeed.Set(100);
}

void SVI_AlerterTextureSRC::AcquireTextures(DWORD filter) {
  textures.clear();
  SVI_TextureSRC* src = source();
  DS_DocResManager* store = CurrentDocStore();
  if (!src || !store) return;
  for (const DS_ImageFileLink& link : src->links) {
    const DS_ImageFileLink copy(link);
    textures.push_back(store->GetImageTexture(copy, filter));
  }
  if (src->frames.value == 0) {
    frameSpeed.factor = 1.0f;
    frameSpeed.offset = 0.0f;
    frameSpeed.Recompute();
  }
}

void SVI_AlerterTextureSRC::PrepareTextures() {
  SVI_TextureSRC* src = source();
  if (!src) return;
  DS_DocResManager* store = CurrentDocStore();
  const std::uint16_t done = 1;
  for (auto& image : textures) {
    for (auto& texture : image.textures) {
      if (!texture) continue;
      if (src->flag == 0) {
        std::uint16_t marker = 0;
        DWORD size = sizeof marker;
        if (FAILED(texture->GetPrivateData(kPremultipliedMarkerGuid, &marker, &size)) || size != sizeof marker)
          marker = 0;
        if (marker == 1) continue;
        // The store's texture stays straight for the objects that blend it so; this source draws the store's
        // premultiplied form of it. A format that cannot be premultiplied stays as it is, unmarked.
        ComRef<IDirect3DTexture9> premultiplied =
            store ? store->GetPremultipliedTexture(texture.get()) : ComRef<IDirect3DTexture9>();
        if (!premultiplied) continue;
        texture = std::move(premultiplied);
      }
      texture->SetPrivateData(kPremultipliedMarkerGuid, &done, sizeof done, 0);
    }
  }
}

void SVI_AlerterTextureSRC::Advance(float dt) {
  const float step = frameSpeed.scaled * std::min(dt, 0.2f);
  frameSpeed.lastStep = step;
  frameSpeed.time += step;
  for (auto& image : textures) {
    if (reverse.value != 0)
      image.StepReverse(frameSpeed.time);
    else
      image.StepLoop(frameSpeed.time);
  }
}

ImageTexture SVI_AlerterTextureSRC::ImageTextureAt(std::size_t index) const {
  if (index >= textures.size()) return ImageTexture();
  return textures[index];
}

void ReadAlerterTextureSRC(DS_IOF_Archive& ar, SVI_AlerterTextureSRC& param) {
  std::unique_ptr<SVI_TextureSRC> source = ReadPolymorphic<SVI_TextureSRC>(ar);
  param.value = DS_SafePtr<SVI_TextureSRC>(source.release());
  param.undo.OnParamChanged(nullptr);
  std::uint32_t speed = param.frameSpeed.value;
  ar.ReadUInt32(speed);
  param.frameSpeed.Set(speed);
  ar.ReadInt32(param.reverse.value);
}
