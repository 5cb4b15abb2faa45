// Text objects as the editor stores them: flat texts over a background image with their fades, shadow and
// fill, extruded texts with their ready-made letter mesh, and static texts, scrolling texts and text links on
// the classic single quad. Used by the project writer and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/project_writer.h"

class ArchiveWriter;

// The resource id of the flat-text effect the embedded project links.
inline constexpr std::int64_t kFlatTextEffectId = 1302;
inline constexpr std::int64_t kStaticTextEffectId = 198;

// A time line: continuous, or random with these times in seconds (stored in hundredths).
struct TextTimeLineSpec {
  bool random = false;
  float hidden = 1.0f, shown = 2.0f, fadeIn = 0.5f, fadeOut = 0.5f;
};

// The style block: its version (1 stores no third integer), text, body font and colour, alignments.
struct TextStyleSpec {
  std::int32_t version = 2;
  std::u16string text = u"Text";
  std::u16string face = u"DejaVu Sans";
  std::uint32_t height = 48;
  std::uint32_t colour = 0xFFFFFF, transparency = 0;
  std::int32_t vertical = 1, horizontal = 1;
};

struct FlatTextSpec {
  ImageLinkSpec effect{u"assetpack.dll", kFlatTextEffectId};
  // The area: left, top, right, bottom in canvas pixels.
  float left = 0.0f, top = 0.0f, right = 200.0f, bottom = 100.0f;
  std::int32_t shadowMode = 0;
  std::uint32_t shadowColour = 0, shadowTransparency = 0, shadowDistance = 4, shadowAngle = 315;
  // Text, decoration and background images, in that order (tests may store fewer).
  std::vector<ImageLinkSpec> images;
  std::int32_t fillMode = 0;
  std::vector<ImageLinkSpec> fillImages;
  std::uint32_t fillScale = 100, fillSpeed = 100;
  std::int32_t fadeIn = 0, fadeOut = 0;
  // The time line read with the text; with `timing.random` the object runs on it.
  TextTimeLineSpec timing;
  // A class without a reader in place of the time line (bad input).
  std::u16string timeLineClass;
  TextStyleSpec style;
  // The image files the description names, linked by the project writer: text, decoration, background, fill.
  std::string files[4];
};

// One letter of an extruded text: its quad from (x0, y0) to (x1, y1) in glyph units (y up), and its shape:
// the face as triangles (three points each) and the closed contours whose walls are extruded `depth` deep (the
// filled side on the right of each). Without a face the letter is a box filling its quad.
struct ExtrudedLetterSpec {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.5f, y1 = 1.0f;
  std::vector<std::array<float, 2>> face;
  std::vector<std::vector<std::array<float, 2>>> contours;
};

struct ExtrudedTextSpec {
  std::int32_t version = 2;
  float x = 400.0f, y = 300.0f, z = 0.0f;
  std::uint32_t depth = 50;  // x 0.004 + 0.001 glyph units
  std::uint32_t ambient = 64, elevation = 90, azimuth = 90;
  std::int32_t axis = 1, textAnimation = 0;
  std::uint32_t swing = 20, turnSpeed = 0;
  std::int32_t letterAnimation = 0, letterRepeat = 0;
  std::uint32_t letterAmplitude = 50, letterSpeed = 100, letterDelay = 100, letterPeriod = 10;
  std::uint32_t arcAngle = 0;
  std::int32_t arcDirection = 0;
  // Letters written as boxes with their letter quads; the mesh header may be overridden (bad input).
  std::vector<ExtrudedLetterSpec> letters;
  bool overrideHeader = false;
  std::uint32_t faces = 0, vertices = 0, options = 0, fvf = 0, stride = 0;
  TextTimeLineSpec timing;
  TextStyleSpec style;
};

enum class StaticTextKind { kStatic, kScrolling, kLink };

struct StaticTextSpec {
  StaticTextKind kind = StaticTextKind::kStatic;
  float left = 0.0f, top = 0.0f, right = 200.0f, bottom = 100.0f;
  // The text image, then the background (a scrolling text draws no background, but stores one).
  ImageLinkSpec text, background;
  std::int32_t shadowMode = 0;
  std::uint32_t shadowColour = 0, shadowTransparency = 0, shadowDistance = 4, shadowAngle = 315;
  std::int32_t direction = 0;     // scrolling
  std::uint32_t targetSlide = 0;  // link
  std::uint32_t colour = 0xFFFFFF;
  TextTimeLineSpec timing;
  std::string textFile, backgroundFile;
};

// The "DS_ABObj_Constructor" block of a text object with its time line.
void WriteTextObjectBase(ArchiveWriter& w, std::u16string_view name, const TextTimeLineSpec& timing);
void WriteTextStyle(ArchiveWriter& w, const TextStyleSpec& style);
void WriteFlatText(ArchiveWriter& w, const FlatTextSpec& text);
void WriteExtrudedText(ArchiveWriter& w, const ExtrudedTextSpec& text);
void WriteStaticText(ArchiveWriter& w, const StaticTextSpec& text);
std::vector<std::uint8_t> FlatTextBytes(const FlatTextSpec& text);
std::vector<std::uint8_t> ExtrudedTextBytes(const ExtrudedTextSpec& text);
std::vector<std::uint8_t> StaticTextBytes(const StaticTextSpec& text);

// True for the description words of these objects: flattext, text3d, statictext, scrolltext, textlink.
bool IsTextObjectWord(std::string_view key);

// How a text line reaches the project's images: a file beside the description, or an image made here (the
// rendered text) stored under a name.
struct TextImageHooks {
  std::function<bool(const std::string& file, ImageLinkSpec* link)> linkFile;
  std::function<ImageLinkSpec(const std::string& name, std::vector<std::uint8_t> png)> storeImage;
};

// A line's words (KIND ... [KEY VALUE]... : WORDS...) as the object's block, its text images rendered with
// the tools' font; false with the reason.
bool ParseTextObjectLine(const std::vector<std::string>& words, const TextImageHooks& hooks,
                         std::vector<std::uint8_t>* block, std::string* why);
