// Text sprites: a text image the editor rendered, kept in the store under a GUID, shown as the single sprite
// of a centred effect sprite system. A still text, a text repeated across its area at its own size (the
// scrolling text: its scroll positions step but nothing draws them), and a text link that shows the hand
// cursor under the mouse and moves the show to its slide when clicked.
#pragma once

#include <cstdint>

#include "object_model/archive/svi_string.h"
#include "platform/base/com_ref.h"
#include "platform/base/guid.h"
#include "sprites/arrays/sprite_arrays.h"
#include "text/text_style.h"

struct IDirect3DTexture9;

class DS_StaticTextConstructor : public DS_StatBaseFXCtrl {
 public:
  // A new image GUID, the sprite colour red (0x0000FF).
  DS_StaticTextConstructor();
  DS_StaticTextConstructor(const DS_StaticTextConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  DS_ParticleSystemCtrl* Clone() const override { return new DS_StaticTextConstructor(*this); }
  // The effect of the link, then the store's texture for the image GUID.
  void AcquireEffect() override;
  // Centre, half the area, the sprite colour at the record's opacity.
  void UpdateParticle(SpriteRecord& s) override;
  // Draws the sprite with "CommonVretexColor"; false, so nothing more is drawn.
  bool RenderFX(DS_2D_Light* renderer, ParticleGeomArray& geometry) override;

  // ---- Stored, not used in the player ----
  MediaParamT<int> firstInteger{0};
  MediaParamT<int> secondInteger{0};
  MediaParamT<svi_string> text;
  FontMediaParam font;
  // ---- The text image ----
  ComRef<IDirect3DTexture9> textTexture;
  GUID imageGuid{};
  svi_string imageName;
  std::uint8_t imageFlag = 1;

 protected:
  // Draws the sprite geometry with the effect's technique and the text texture as "Texture1".
  void DrawText(DS_2D_Light* renderer, ParticleGeomArray& geometry, const char* technique);
};

class DS_ScrollingTextConstructor : public DS_StaticTextConstructor {
 public:
  DS_ScrollingTextConstructor() = default;
  DS_ScrollingTextConstructor(const DS_ScrollingTextConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  DS_ParticleSystemCtrl* Clone() const override { return new DS_ScrollingTextConstructor(*this); }
  // The static update, the scroll positions stepped (both 0 while hidden), the texture range repeating the
  // image at its own size across the area.
  void UpdateParticle(SpriteRecord& s) override;
  // Draws the sprite with "ScrollText".
  bool RenderFX(DS_2D_Light* renderer, ParticleGeomArray& geometry) override;

  MediaParamT<unsigned int> divisor{0u};
  // 0 and 1 along x (adding, subtracting), 2 and 3 along y.
  MediaParamT<int> direction{0};
  // The text image's size in pixels; a version-1 block stores none (0).
  float imageHeight = 0.0f, imageWidth = 0.0f;
  // Stepped every frame, drawn by nothing: the text does not move.
  float scrollX = 0.0f, scrollY = 0.0f;
};

class DS_TextLinkConstructor : public DS_StaticTextConstructor {
 public:
  DS_TextLinkConstructor() = default;
  DS_TextLinkConstructor(const DS_TextLinkConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  DS_ParticleSystemCtrl* Clone() const override { return new DS_TextLinkConstructor(*this); }

  // The hand cursor over a shown link: 1 when it set it.
  std::int32_t OnHover(int x, int y) override;
  // A shown link under the point moves the show to its slide.
  void OnClick(int x, int y) override;
  // Whether the client point, mapped onto the canvas, lies in the area around the centre (edges inside).
  bool ContainsPoint(float x, float y) const override;

  // The slide to show, counted from 0.
  MediaParamT<unsigned int> targetSlide{0u};
};

// Registers "DS_StaticTextConstructor", "DS_ScrollingTextConstructor" and "DS_TextLinkConstructor".
void RegisterTextSpriteReaders();
