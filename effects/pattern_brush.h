// The pattern brushes: a pattern image repeated over the slide, scaled against the slide's background image,
// rotated, mirrored and offset, its frames advancing when it has several.
#pragma once

#include <vector>

#include "effects/fx_base.h"

// "coord_transf" maps the canvas into pattern tiles (the background image over the pattern's size times the
// scale, then the rotation); "mix_color" fades with the time line when the presence mode is 1. A pattern of no
// width, height or scale draws nothing.
class DS_PatternBrush : public DS_FX_Constructor {
 public:
  DS_PatternBrush();
  // Shares the pattern's frame textures.
  DS_PatternBrush(const DS_PatternBrush& other);
  DS_PatternBrush& operator=(const DS_PatternBrush&) = delete;
  ~DS_PatternBrush() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The effect, and the pattern's frames: a module link's frame list (a plain image when it lists none), else
  // the link's image.
  void AcquireEffect(IDirect3DTexture9* mask) override;
  // The clock, then the next frame once the current one has lasted its duration.
  void Update(float t) override;
  void Apply(DS_2D_Light* renderer) override;
  // The captured picture is put back and the pattern laid over it.
  bool KeepsBackground() const override { return false; }
  DS_FX_Constructor* Clone() const override { return new DS_PatternBrush(*this); }

  DS_ImageFileLink pattern;
  MediaParamT<int> flipVertical{0};
  MediaParamT<int> flipHorizontal{0};
  MediaParamT<unsigned int> rotation{0u};
  UINTSclaleTo<float> patternScale{0.01f, 0.0f, 100};
  UINTSclaleTo<float> offsetX{-0.01f, 0.0f, 0};
  UINTSclaleTo<float> offsetY{0.01f, 0.0f, 0};
  // The pattern's frames.
  std::vector<ComRef<IDirect3DTexture9>> frames;
  std::vector<float> durations;
  UINT patternWidth = 0;
  UINT patternHeight = 0;
  std::size_t currentFrame = 0;
  float frameStart = 0.0f;
};

// The same brush stored under a second class name: its own empty block before the whole "DS_PatternBrush" block.
class DS_PatternBrushC : public DS_PatternBrush {
 public:
  DS_PatternBrushC() = default;
  DS_PatternBrushC(const DS_PatternBrushC& other);
  ~DS_PatternBrushC() override;
  // The "DS_PatternBrush" block, its header included.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  DS_FX_Constructor* Clone() const override { return new DS_PatternBrushC(*this); }
};
