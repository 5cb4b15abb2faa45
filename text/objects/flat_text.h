// Texts the editor prepared as images: the abstract text object with its style, the runtime object that
// drives a text through a slide, and the flat text that draws its background, text, shadow and fill images
// over a four-cornered area, faded in and out in one of eight styles.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/params/colour_params.h"
#include "object_model/params/geometric_params.h"
#include "object_model/params/safe_ptr.h"
#include "object_model/params/scaled_params.h"
#include "platform/base/com_ref.h"
#include "player/document/document.h"
#include "player/render/render.h"
#include "player/resources/resources.h"
#include "text/text_style.h"

class DS_2D_Light;
class SVI_Timing;
struct ID3DXEffect;

// Base of the flat and the extruded text: the style, and the four operations its runtime object calls.
class SVI_Text : public DS_ABObj_Constructor {
 public:
  SVI_Text() = default;
  SVI_Text(const SVI_Text& other) : DS_ABObj_Constructor(other), style(other.style) {}

  // Builds the device state of a clone before its first frame.
  virtual void Prepare() = 0;
  virtual void Render(DS_2D_Light* renderer) = 0;
  virtual void Advance(float t) = 0;
  virtual SVI_Text* Clone() const = 0;

  // Clone, runtime object around it, Prepare and Reset of the clone.
  DS_ABObj* CreateRenderObject() override;

  TextStyle style;

 protected:
  // The "SVI_Text" block (class name and version read, not compared): the style, then the base block.
  bool ReadTextLevel(DS_IOF_Archive& ar);
};

// The runtime object of both text kinds: it owns the clone and forwards the frame to it.
class SVI_TextObj : public DS_ABObj {
 public:
  explicit SVI_TextObj(SVI_Text* text) : DS_ABObj(text), text(text) {}

  void Draw(DS_2D_Light* renderer) override { text->Render(renderer); }
  void Update(float localTime) override { text->Advance(localTime); }

  SVI_Text* text;
};

// The values a fade style moves between presence 0 (fully out) and presence 1.
struct TextFadeTable {
  float alpha[2] = {1.0f, 1.0f};
  D3DXVECTOR2 shift[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
  D3DXVECTOR2 position[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
};

// The fade values in force at one moment.
struct TextFade {
  float alpha = 1.0f;
  D3DXVECTOR2 shift{0.0f, 0.0f};
  D3DXVECTOR2 position{0.0f, 0.0f};
};

class SVI_2DTex : public SVI_Text {
 public:
  // The images link's order: text, decoration, background.
  enum ImageSlot { kTextImage = 0, kDecorationImage = 1, kBackgroundImage = 2, kImageSlots = 3 };
  // The fill image is asked for with D3DX's triangle filter.
  static constexpr DWORD kFillFilter = 4;

  SVI_2DTex();
  SVI_2DTex(const SVI_2DTex& other);
  ~SVI_2DTex() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  void Prepare() override;
  void Render(DS_2D_Light* renderer) override;
  void Advance(float t) override;
  SVI_Text* Clone() const override { return new SVI_2DTex(*this); }

  // The image records from the store, then Place.
  void Layout();
  // Everything placed from the records: the text factors, both grids and the fade tables. Without a
  // record nothing is placed.
  void Place();
  // The fade values of the current time line (alpha 1, no shift, no wipe while shown).
  TextFade CurrentFade();
  // True when the object has what drawing reads: three image records, an effect and a time line.
  bool CanDraw() const;

  // ---- Stored, in stored order ----
  DS_HLSLEffectFile effectFile;
  MediaQuad area;
  TextEffectLayer decorations[2];
  TextEffectLayer shadow;
  MediaParamT<unsigned int> extraValue{0u};
  MediaDirection shadowDirection;
  DS_NamedFileLink images;
  MediaParamT<int> fillMode{0};
  DS_NamedFileLink fillImage;
  UINTSclaleTo<float> fillScale{0.01f, 0.0f, 100};
  MediaSpeedParam fillSpeed;
  ColorAlphaParams storedColours[2];
  MediaParamT<unsigned int> storedValues[2] = {MediaParamT<unsigned int>{0u}, MediaParamT<unsigned int>{0u}};
  MediaParamT<int> fadeInStyle{0};
  MediaParamT<int> fadeOutStyle{0};

  // ---- Run-time state ----
  std::vector<ImageTexture> records;
  ImageTexture fillRecord;
  bool hasFillRecord = false;
  GridMesh textGrid;
  GridMesh backgroundGrid;
  ComRef<ID3DXEffect> effect;
  float w = 0.0f, h = 0.0f, offX = 0.0f, offY = 0.0f;
  DS_SafePtr<SVI_Timing> randomTimeLine;
  TextFadeTable fadeIn;
  TextFadeTable fadeOut;

 private:
  void BuildFadeTables();
  void SetColour(const char* name, COLORREF colour, unsigned char alpha);
};
