// Static texts on the classic single-quad object: a text image over a background image with an optional
// shadow, a text scrolled once across its quad during each shown period of its time line, and a text link
// that shows the hand cursor under the mouse and moves the show to its slide when clicked. All draw with the
// shared library's static-text effect, whatever effect the project stored.
#pragma once

#include <cstdint>

#include "object_model/archive/svi_string.h"
#include "object_model/params/colour_params.h"
#include "object_model/params/geometric_params.h"
#include "particles/classic/particle_classic.h"

class DS_StaticText : public SVI_StaticObject {
 public:
  // The effect every static text draws with: "assetpack.dll" 198.
  static constexpr std::int64_t kEffectId = 198;
  // The engine's image links: the text image, then the background.
  enum ImageSlot { kTextImage = 0, kBackgroundImage = 1, kImageSlots = 2 };

  DS_StaticText() = default;
  DS_StaticText(const DS_StaticText& other) = default;
  ~DS_StaticText() override = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The effect link forced to 198, the base binding, one quad at the corners.
  void BindMech(SVI_ParticleSystemMech* runtime) override;
  // The background, then the text with its shadow.
  void Render(DS_2D_Light* renderer, std::int32_t* pendingPrePass) override;
  SVI_ParticleSystemCtrl* Clone() const override { return new DS_StaticText(*this); }
  // Rebuilds the engine's image records from its links.
  virtual void ReloadImages() { engine.LoadTextures(); }

  // True when drawing has its two image records and the effect.
  bool CanDraw() const;

  // ---- Stored, not used in drawing ----
  svi_string text;
  svi_string face;
  std::uint32_t height = 0;
  std::int32_t styles[2] = {0, 0};
  COLORREF textColour = 0;
  std::int32_t integers[3] = {0, 0, 0};
  COLORREF colour = 0;
  std::uint32_t values[2] = {0, 0};
  std::int32_t integer = 0;
  COLORREF secondColour = 0;
  std::uint32_t value = 0;
  // ---- The shadow ----
  MediaParamT<int> shadowMode{0};
  ColorAlphaParams shadowColour;
  MediaParamT<unsigned int> shadowDistance{0u};
  MediaDirection shadowDirection;
  // ---- Stored, not used ----
  ColorAlphaParams storedColours[2];
  MediaParamT<unsigned int> storedValues[2] = {MediaParamT<unsigned int>{0u}, MediaParamT<unsigned int>{0u}};

 protected:
  // The text image drawn with shift (sx, sy): its shadow when the mode asks, then the text.
  void DrawText(float sx, float sy);
};

class DS_ScrollingTex : public DS_StaticText {
 public:
  DS_ScrollingTex() = default;
  DS_ScrollingTex(const DS_ScrollingTex& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The static binding, then the quad's texture coordinates for scrolling.
  void BindMech(SVI_ParticleSystemMech* runtime) override;
  // The base pre-run, then the scroll position back at its start.
  void Reset() override;
  // Speed clock, presence colour, and the scroll position: across the quad once per visible period.
  void Advance(float t) override;
  // The text only, shifted by the scroll position.
  void Render(DS_2D_Light* renderer, std::int32_t* pendingPrePass) override;
  SVI_ParticleSystemCtrl* Clone() const override { return new DS_ScrollingTex(*this); }

  // One image pixel per quad pixel along the scroll axis; sets the wrap length.
  void BuildQuad();
  // Directions 0 and 2 start at the wrap length, 1 at minus the image's v share, 3 at minus its u share.
  void ResetScroll();

  // 0 and 1 scroll along the quad's height, 2 and 3 along its width.
  MediaParamT<int> direction{0};
  float scrollPosition = 0.0f;
  float scrollSpeed = 0.0f;
  float wrapLength = 0.0f;
};

class DS_TextLink : public DS_StaticText {
 public:
  DS_TextLink() = default;
  DS_TextLink(const DS_TextLink& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  SVI_ParticleSystemCtrl* Clone() const override { return new DS_TextLink(*this); }

  // The hand cursor over a shown link: 1 when it set it.
  std::int32_t OnHover(int x, int y) override;
  // A shown link under the point moves the show to its slide.
  void OnClick(int x, int y) override;
  // Whether the client point, mapped back to the canvas, lies on the quad (edges inside).
  bool HitTest(int x, int y) const;

  // The slide to show, counted from 0.
  MediaParamT<unsigned int> targetSlide{0u};
};

// Registers "DS_StaticText", "DS_ScrollingTex" and "DS_TextLink".
void RegisterStaticTextReaders();
