#include "tools/text_sprite_writer.h"

#include <map>

#include "platform/base/utf16.h"
#include "tests/support/archive_writer.h"
#include "tools/project_writer.h"
#include "tools/text_writer.h"

TextSpriteSpec::TextSpriteSpec() {
  sprite.count = 1;
  sprite.effectName = u"assetpack.dll";
  sprite.effectId = kTextSpriteEffectId;
}

namespace {

void WriteStaticLevel(ArchiveWriter& w, const TextSpriteSpec& s) {
  const std::uint32_t v = s.staticVersion;
  w.Class(u"DS_StaticTextConstructor", static_cast<std::int32_t>(v));
  w.I32(s.firstInteger).I32(s.secondInteger).WString(s.text);
  w.I32(s.fontHeight).U32(s.fontWeight).I32(s.fontThird).WString(s.face);
  if (v < 2)
    for (std::uint32_t t : s.legacyTiming) w.U32(t);
  if (v > 2) w.Guid(s.image).WString(s.imageName).U8(s.imageFlag);
  WriteStatLevel(w, s.sprite);
}

// Keys: height (font pixels), colour, transparency, random HIDDEN,SHOWN,FADE, direction, divisor, slide.
bool SetValue(TextSpriteSpec& s, std::uint32_t& height, const std::string& key, const std::string& value) {
  const std::map<std::string, std::uint32_t*> words = {
      {"height", &height},        {"colour", &s.sprite.colour}, {"transparency", &s.sprite.transparency},
      {"divisor", &s.divisor},    {"slide", &s.targetSlide}};
  if (const auto it = words.find(key); it != words.end()) return ToUInt(value, it->second);
  if (key == "direction") return ToInt(value, &s.direction);
  std::vector<float> f;
  if (key == "random" && ToFloats(value, &f, 3)) {
    s.sprite.timeLineKind = 1;
    s.sprite.hidden = f[0], s.sprite.shown = f[1], s.sprite.fade = f[2];
    return true;
  }
  return false;
}

}  // namespace

void WriteTextSprite(ArchiveWriter& w, const TextSpriteSpec& s) {
  if (s.kind == TextSpriteKind::kScrolling) {
    w.Class(u"DS_ScrollingTextConstructor", static_cast<std::int32_t>(s.scrollVersion)).U32(s.divisor).I32(s.direction);
    if (s.scrollVersion > 1) w.Float(s.imageHeight).Float(s.imageWidth);
  } else if (s.kind == TextSpriteKind::kLink) {
    w.Class(u"DS_TextLinkConstructor", 1).U32(s.targetSlide);
  }
  WriteStaticLevel(w, s);
}

std::vector<std::uint8_t> TextSpriteBytes(const TextSpriteSpec& s) {
  ArchiveWriter w;
  WriteTextSprite(w, s);
  return w.Bytes();
}

bool IsTextSpriteWord(std::string_view key) { return key == "textsprite"; }

bool ParseTextSpriteLine(const std::vector<std::string>& w,
                         const std::function<GUID(std::vector<std::uint8_t> png)>& storeImage,
                         std::vector<std::uint8_t>* block, std::string* why) {
  std::size_t colon = 0;
  while (colon < w.size() && w[colon] != ":") ++colon;
  std::string text;
  for (std::size_t i = colon + 1; i < w.size(); ++i) text += (text.empty() ? "" : " ") + w[i];
  TextSpriteSpec s;
  const std::map<std::string, TextSpriteKind> kinds = {
      {"static", TextSpriteKind::kStatic}, {"scroll", TextSpriteKind::kScrolling}, {"link", TextSpriteKind::kLink}};
  const auto kind = w.size() > 1 ? kinds.find(w[1]) : kinds.end();
  float box[4];
  bool numbers = colon >= 6;
  for (int i = 0; numbers && i < 4; ++i) numbers = ToFloat(w[static_cast<std::size_t>(i) + 2], &box[i]);
  if (kind == kinds.end() || !numbers || (colon - 6) % 2 != 0 || text.empty() || box[2] < 1.0f || box[3] < 1.0f)
    return (*why = "textsprite needs static|scroll|link X Y WIDTH HEIGHT, KEY VALUE pairs and ': WORDS'", false);
  s.kind = kind->second;
  s.sprite.centre[0] = box[0], s.sprite.centre[1] = box[1];
  s.sprite.areaWidth = static_cast<std::uint32_t>(box[2]), s.sprite.areaHeight = static_cast<std::uint32_t>(box[3]);
  std::uint32_t height = 32;
  for (std::size_t i = 6; i + 1 < colon; i += 2)
    if (!SetValue(s, height, w[i], w[i + 1])) return (*why = "textsprite: bad setting '" + w[i] + "'", false);
  // A still text or a link fills its area with its image; a scrolling text repeats it at its own size.
  int iw = static_cast<int>(box[2]), ih = static_cast<int>(box[3]);
  if (s.kind == TextSpriteKind::kScrolling) iw = ih = 0;
  std::vector<std::uint8_t> png;
  if (!RenderTextImage(text, height, 4, &png, &iw, &ih, why)) return false;
  s.imageWidth = static_cast<float>(iw), s.imageHeight = static_cast<float>(ih);
  s.image = storeImage(std::move(png));
  s.text = utf16::FromUtf8(text);
  s.fontHeight = static_cast<std::int32_t>(height);
  *block = TextSpriteBytes(s);
  return true;
}
