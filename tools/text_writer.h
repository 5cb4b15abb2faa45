// Texts of node-graph particle systems as the authoring tool stores them: the text laid out in lines of glyphs,
// the glyph atlas and the glyph texture the editor renders (the player never rasterises text), the text
// physics with its type effects and its random time line, and the crawling text that runs along a curve.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ArchiveWriter;

// How glyphs come in or go: smooth is the opacity ramp alone (stored as a slide over no distance).
enum class TextEffectKind { kFade, kSmooth, kSlide, kFly, kZoom };

struct TextEffectSpec {
  TextEffectKind kind = TextEffectKind::kFade;
  std::uint32_t duration = 50;     // hundredths of a second
  std::uint32_t direction = 180;   // slide, degrees
  std::uint32_t distance = 100;    // slide and fly
  std::uint32_t angle = 90, spread = 360, spin = 100;  // fly: base angle, spread (degrees), spin (x 4 degrees)
  std::int32_t spinMode = 2;
  std::uint32_t startScale = 10, pivotX = 50, pivotY = 25;  // zoom, percent
  std::int32_t scaleX = 1, scaleY = 1;
};

// One glyph of a laid-out line: its character code, its box within the line and whether it shows ink.
struct TextGlyphBox {
  std::uint32_t code = 0;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  bool visible = true;
};

struct TextLineBox {
  float x = 0.0f, y = 0.0f;
  float width = 0.0f, height = 0.0f, baseline = 0.0f;
  std::vector<TextGlyphBox> glyphs;
};

// A character's window of the glyph texture (fractions of the texture).
struct TextAtlasRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

struct TextLayout {
  std::vector<TextLineBox> lines;
  std::map<std::uint32_t, TextAtlasRect> atlas;
  std::vector<std::uint8_t> png;  // the glyph texture: white, the ink in the alpha channel
};

struct GraphTextSpec {
  std::string text;            // UTF-8; '|' breaks a line
  std::uint32_t height = 40;   // line height in pixels
  std::uint32_t colour = 0xFFFFFF, transparency = 0;
  std::int32_t appearOrder = 0, disappearOrder = 1;  // 0 all glyphs, 1 visible glyphs, 2 none
  TextEffectSpec appear, disappear;
  // The text's random time line, hundredths of a second: hidden, fading in, shown, fading out.
  std::uint32_t hidden = 100, fadeIn = 300, shown = 400, fadeOut = 200;
  // A crawling text: speed (x 2 pixels a second), the gap before it comes round again, direction 1 reverses.
  bool crawl = false;
  std::uint32_t crawlSpeed = 50, gap = 100;
  std::int32_t crawlDirection = 0;
  std::vector<float> curve;  // the crawl's polyline: x, y pairs relative to the parent particle
  TextLayout layout;
};

// Lays the text out and renders its glyph texture with the system font; lines are centred on the origin (a
// crawling text's one line starts at it). False with a reason when the font cannot be read.
bool LayOutText(GraphTextSpec& text, std::string* why);
// The glyph images of a one-line text as the editor renders a glyph picture: one PNG per distinct inked
// character (white, the ink in alpha, its advance wide and the line high) and the inked characters in reading
// order with their places along the line.
struct GlyphPictureLayout {
  std::map<std::uint32_t, std::vector<std::uint8_t>> images;
  std::vector<std::pair<std::uint32_t, float>> placed;
  float width = 0.0f, height = 0.0f;
};
bool RenderGlyphImages(const std::string& text, std::uint32_t height, GlyphPictureLayout* out, std::string* why);
// The text or crawling-text physics block down to its constant-group level, which the caller writes with
// the figure the glyphs are placed on and cut by.
void WriteTextLevels(ArchiveWriter& w, const GraphTextSpec& text);
// One type-effect block.
void WriteTextEffect(ArchiveWriter& w, const TextEffectSpec& effect);
// One KEY VALUE setting of a text line of a project description: height, colour, fade, effect and out
// (fade, smooth, slide, fly, zoom), duration (hundredths), distance, direction, spin, zoom_start, order,
// out_order, timeline HIDDEN,IN,SHOWN,OUT (hundredths), crawl_speed, gap, reverse. False for another key or a
// bad value.
bool SetTextValue(GraphTextSpec& text, const std::string& key, const std::string& value);

// A line of text rendered with the tools' font as a PNG of `width` x `height` pixels (0: the text's own size
// with `margin` clear pixels around it), the line centred: white, the coverage in alpha. The image's size
// comes back in width and height. False with a reason when the font cannot be read.
bool RenderTextImage(const std::string& text, std::uint32_t pixelHeight, int margin, std::vector<std::uint8_t>* png,
                     int* width, int* height, std::string* why);

// The outline of each inked character of a line in em units, y up from the baseline, characters placed by
// their advances: its contours (curves flattened, closed, the filled side on the right of each as the font
// stores them), its face as triangles (three points each, from the GLU tessellator, non-zero winding) and its
// bounding box.
struct GlyphOutline {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  std::vector<std::vector<std::array<float, 2>>> contours;
  std::vector<std::array<float, 2>> triangles;
};
bool TextGlyphOutlines(const std::string& text, std::vector<GlyphOutline>* out, std::string* why);
