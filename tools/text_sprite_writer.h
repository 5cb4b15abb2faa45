// Text sprites as the editor stores them: a still text, a text repeated across its area and a text link,
// each a centred effect sprite showing a text image the project keeps under a GUID. Used by the project
// writer and the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/guid.h"
#include "tools/sprite_array_writer.h"

// The resource id of the text-sprite effect the embedded project links.
inline constexpr std::int64_t kTextSpriteEffectId = 345;

enum class TextSpriteKind { kStatic, kScrolling, kLink };

struct TextSpriteSpec {
  TextSpriteSpec();

  TextSpriteKind kind = TextSpriteKind::kStatic;
  std::uint32_t staticVersion = 3, scrollVersion = 2;
  std::int32_t firstInteger = 0, secondInteger = 0;
  std::u16string text = u"Text";
  std::int32_t fontHeight = 32;
  std::uint32_t fontWeight = 700;
  std::int32_t fontThird = 0;
  std::u16string face = u"DejaVu Sans";
  // Version 1 only: fade-in, fade-out, show and pause in milliseconds.
  std::uint32_t legacyTiming[4] = {0, 0, 0, 0};
  // Version 3 only: the key of the text image.
  GUID image{};
  std::u16string imageName;
  std::uint8_t imageFlag = 1;
  // Scrolling text; the image size is stored from version 2.
  std::uint32_t divisor = 100;
  std::int32_t direction = 0;
  float imageHeight = 0.0f, imageWidth = 0.0f;
  // Link.
  std::uint32_t targetSlide = 0;
  // The centre, the area (areaWidth, areaHeight), the effect link, the sprite settings and the time line:
  // one sprite with the text-sprite effect unless changed.
  SpriteArraySpec sprite;
};

void WriteTextSprite(ArchiveWriter& w, const TextSpriteSpec& s);
std::vector<std::uint8_t> TextSpriteBytes(const TextSpriteSpec& s);

// True for the description word of these objects: textsprite.
bool IsTextSpriteWord(std::string_view key);
// A line's words (textsprite static|scroll|link X Y W H [KEY VALUE]... : WORDS) as the object's block, its text
// image rendered with the tools' font and handed to `storeImage`, which answers the GUID it is kept under;
// false with the reason.
bool ParseTextSpriteLine(const std::vector<std::string>& words,
                         const std::function<GUID(std::vector<std::uint8_t> png)>& storeImage,
                         std::vector<std::uint8_t>* block, std::string* why);
