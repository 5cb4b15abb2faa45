// The background copy: another object of the slide, found by the GUID of its description, drawn into a target
// of the copy's own and laid over the slide through the copy's effect, shifted and mirrored.
#pragma once

#include <memory>

#include "effects/fx_base.h"
#include "object_model/params/geometric_params.h"

class SlideTargets;

// "offset" = the rectangle's two values over the renderer's image size, plus 1 for each flag set. Without a
// source GUID the captured scene is passed instead. The target belongs to the slide like the blur's; when it
// cannot be made the copy is skipped. While the copy draws its source the slide's pre-pass is held, and a copy
// reached again while it draws (itself, or copies naming each other) draws nothing, so its copy is empty.
class DS_BackgroundCopy : public DS_FX_Constructor {
 public:
  DS_BackgroundCopy();
  // A copy holds no target until it acquires its effect.
  DS_BackgroundCopy(const DS_BackgroundCopy& other);
  DS_BackgroundCopy& operator=(const DS_BackgroundCopy&) = delete;
  ~DS_BackgroundCopy() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The effect and, when a source is named, a target registered with the slide being prepared.
  void AcquireEffect(IDirect3DTexture9* mask) override;
  void Apply(DS_2D_Light* renderer) override;
  bool UsesOffset() const override { return true; }
  // The captured picture is put back and the copy laid over it.
  bool KeepsBackground() const override { return false; }
  DS_FX_Constructor* Clone() const override { return new DS_BackgroundCopy(*this); }
  // Releases the target (the slide's start or a reset makes it again).
  void OnLostDevice() override;
  // Makes the target again when acquired.
  void RestoreDeviceObjects();
  bool HasTarget() const;

  MediaRectangle rectangle;
  MediaParamT<int> verticalFlag{0};
  MediaParamT<int> horizontalFlag{0};
  MediaParamT<GUID> source{GUID{}};

 private:
  // Draws the source into the target; false when there is no target to draw into.
  bool DrawSource(DS_2D_Light* renderer);

  std::unique_ptr<SlideTargets> targets_;
  bool drawing_ = false;
};
