// Reads stored text objects through the registry as a project load does, and builds image records by hand
// for the runtime steps that run without a device.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "object_model/archive/registry.h"
#include "tests/support/archive_writer.h"
#include "text/objects/text_objects.h"
#include "tools/text_object_writer.h"

namespace text_test {

// The object the bytes hold when it is a T (null otherwise); every byte must be read.
template <class T>
std::unique_ptr<T> ReadText(const std::vector<std::uint8_t>& bytes) {
  RegisterTextObjectReaders();
  MemoryArchive in(bytes);
  std::unique_ptr<DS_ABObj_Constructor> object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  EXPECT_EQ(in.Remaining(), 0u);
  auto* read = dynamic_cast<T*>(object.get());
  if (read != nullptr) object.release();
  return std::unique_ptr<T>(read);
}

// An image record of an image w x h in a power-of-two texture.
inline ImageTexture Record(UINT w, UINT h, UINT texW, UINT texH) {
  ImageTexture r;
  r.imageWidth = w;
  r.imageHeight = h;
  r.textureWidth = texW;
  r.textureHeight = texH;
  r.uScale = static_cast<float>(w) / static_cast<float>(texW);
  r.vScale = static_cast<float>(h) / static_cast<float>(texH);
  return r;
}

inline std::vector<ImageLinkSpec> Links(int n) {
  std::vector<ImageLinkSpec> links;
  for (int i = 0; i < n; ++i) links.push_back({u"image" + std::u16string(1, static_cast<char16_t>(u'0' + i)), i + 1});
  return links;
}

}  // namespace text_test
