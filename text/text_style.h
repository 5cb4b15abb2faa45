// The records that say how a text looks: a font description (FontData), its body font and colour (TextStyleFill), the whole style of a
// text object (TextStyle) and one decoration such as a shadow (TextEffectLayer). Text objects, text
// figures, text particles and the text texture source hold, copy, read and write them.
//
// The player never lays out or rasterises text from these records: every text on screen is an image
// stored in the project. Of their values only the alignments, the fill colour and a shadow layer's mode,
// colour and amount steer drawing; the rest is read and kept so that the archive stays in step.
#pragma once

#include <cstdint>
#include <utility>

#include "object_model/archive/svi_string.h"
#include "object_model/params/colour_params.h"
#include "object_model/params/scaled_params.h"

class DS_IOF_Archive;

struct TextStyleFill {
  // Reads the stored block into `fill`: every value is assigned without notification except the
  // transparency, which notifies (and recomputes its alpha byte) only when it changes.
  static DS_IOF_Archive& Read(DS_IOF_Archive& ar, TextStyleFill& fill);
  static DS_IOF_Archive& Write(DS_IOF_Archive& ar, const TextStyleFill& fill);

  std::int32_t version = 1;
  MediaParamT<svi_string> face;
  MediaParamT<unsigned int> height{0u};
  MediaParamT<int> style1{0};
  MediaParamT<int> style2{0};
  SmartCOLORREF colour{0xFFFFFF};
  // Percent; `scaled` is the alpha byte, 255 minus percent x 2.55.
  UINTSclaleTo<unsigned char> transparency{-2.55f, 255.0f};
};

struct TextStyle {
  // Reads the stored block into `style`. A block stored before version 2 holds no third integer and
  // leaves it as it was; the record's own version is not changed.
  static DS_IOF_Archive& Read(DS_IOF_Archive& ar, TextStyle& style);
  // Always writes all three integers.
  static DS_IOF_Archive& Write(DS_IOF_Archive& ar, const TextStyle& style);

  std::int32_t version = 2;
  MediaParamT<svi_string> text;
  TextStyleFill fill;
  // 0, 1 or 2: the text image at the start, the middle or the end of its quad (multiples of one half).
  MediaParamT<int> vertical{0};
  MediaParamT<int> horizontal{0};
  MediaParamT<int> third{0};
};

// One decoration of a text; mode 0 is off. It has no version, and its owners write it field by field.
struct TextEffectLayer {
  // The colour is assigned without notification, the transparency as in the fill.
  static DS_IOF_Archive& Read(DS_IOF_Archive& ar, TextEffectLayer& layer);

  MediaParamT<int> mode{0};
  SmartCOLORREF colour{0};
  UINTSclaleTo<unsigned char> transparency{-2.55f, 255.0f};
  // Size of the decoration in pixels; for a shadow its distance from the text.
  MediaParamT<unsigned int> amount{0u};
};

// A font description held by the text sprite constructors. Its owners store it inline: int32 height,
// uint32 weight, int32 third integer, wide-string face name.
struct FontData {
  std::int32_t height = 32;
  std::uint32_t weight = 700;
  std::int32_t third = 0;
  svi_string face = u"Arial";

  void swap(FontData& other) noexcept {
    std::swap(height, other.height);
    std::swap(weight, other.weight);
    std::swap(third, other.third);
    face.swap(other.face);
  }
  friend bool operator==(const FontData&, const FontData&) = default;
};

// The font parameter of a text sprite constructor: setting an equal font changes nothing.
class FontMediaParam : public MediaParamT<FontData> {
 public:
  using MediaParamT<FontData>::MediaParamT;
};
