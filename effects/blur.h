// The blur: the slide (or the background image in mode 0) blurred down and across in targets of its own,
// then laid over the slide.
#pragma once

#include <memory>

#include "effects/fx_base.h"

class SlideTargets;

// "Radius" = radius x presence x (0.5 + 0.5 x wave(shape + 1)); each pass steps one pixel of the renderer's
// image ("PixelSize"). The targets are the back buffer's size times the first of 3, 2, 1 that can be made;
// they belong to the slide: made when it starts and after a reset, released when it is left. Without them
// the effect draws nothing.
class DS_BlureFX : public DS_FX_Constructor {
 public:
  DS_BlureFX();
  // A copy holds no targets until it acquires its effect.
  DS_BlureFX(const DS_BlureFX& other);
  DS_BlureFX& operator=(const DS_BlureFX&) = delete;
  ~DS_BlureFX() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The effect, and targets registered with the current slide (made when it starts).
  void AcquireEffect(IDirect3DTexture9* mask) override;
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_BlureFX(*this); }
  // Releases the targets (the slide's start or a reset makes them again).
  void OnLostDevice() override;
  // Makes the targets again when acquired.
  void RestoreDeviceObjects();

  MediaParamT<unsigned int> radius{0u};
  MediaParamT<int> shape{0};

 private:
  std::unique_ptr<SlideTargets> targets_;
};

// Makes `set` at k times the recorded back buffer for k from the recorded scale down to 1; false when none
// could be made (or the scale is 0).
bool CreateScaledTargets(RenderTargetSet& set);

// Targets of an effect made by CreateScaledTargets, registered with the slide being prepared: released when
// the device is lost or the show leaves the slide, made again when the slide starts and after a reset.
class SlideTargets : public SVI_LosableObj {
 public:
  void OnLostDevice() override { set.Release(); }
  void OnResetDevice() override { CreateScaledTargets(set); }

  RenderTargetSet set;
};
