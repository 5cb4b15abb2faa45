// The underwater background: the whole slide captured by the pre-pass every frame and drawn to the screen
// through an embedded underwater effect, a travelling wave distortion.
#pragma once

#include <cstdint>

#include "effects/effects.h"
#include "player/document/document.h"

class FakeUndervater : public DS_2D_Light {
 public:
  FakeUndervater() = default;
  ~FakeUndervater() override = default;

  // The embedded effect has no writer in the player: nothing is written.
  bool Write(DS_IOF_Archive&) const override { return false; }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  void CreateDeviceObjects() override;
  void RenderFinal(const RenderPass* pass) override;
  void Update(float slideTime) override;
  bool AppendImageRect(ScreenRectList& list) override { return AppendCanvasRect(list); }
  // Every frame, with or without scene objects.
  bool NeedsPrePass() override { return true; }

  DS_UnderwaterFX effect;
};
