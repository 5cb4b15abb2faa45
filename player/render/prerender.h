// Render-target objects the particle and glow families draw through: a single off-screen surface and a
// separable Gaussian blur with two ping-pong targets (a quality-sized surface and an inner glow with a
// third target of the view size). All are device-bound objects.
#pragma once

#include <cstdint>

#include "object_model/params/listeners.h"
#include "object_model/params/media_param.h"
#include "player/render/losable.h"

struct IDirect3DTexture9;
struct IDirect3DSurface9;
struct ID3DXEffect;

// What the blur needs of the slide renderer while it draws: the state stack for drawing at its own size,
// the full-image quad drawn with an effect, and the composition flags.
class PrerenderHost {
 public:
  virtual void PushState(int width, int height, int fitMode) = 0;
  virtual void PopState() = 0;
  // The renderer's background quad drawn with the effect's passes (its DrawTexMesh).
  virtual void DrawBackgroundWithEffect(ID3DXEffect** effect) = 0;
  virtual std::uint32_t& RenderFlagsRef() = 0;

 protected:
  ~PrerenderHost() = default;
};

// Most extra vertical-plus-horizontal pass pairs one blur runs.
constexpr int kMaxBlurIterations = 16;

// Set in the renderer's flags while an object draws into a blur target.
constexpr std::uint32_t kRenderFlagBlurCapture = 4;

class SVI_PrerenderSurface : public SVI_LosableObj {
 public:
  SVI_PrerenderSurface() = default;
  ~SVI_PrerenderSurface() override;

  void OnLostDevice() override;
  // A target in use is kept while it has the asked size and made again when not (or when a lost device
  // released it); a surface never drawn into makes none.
  void OnResetDevice() override;
  // The target at width x height, made on first use (an object makes it when it first draws through it, not
  // when it is loaded); true when it exists.
  bool EnsureTarget();

  std::int32_t width = 0;
  std::int32_t height = 0;
  IDirect3DTexture9* target = nullptr;
  IDirect3DSurface9* surface = nullptr;
  IDirect3DSurface9* depth = nullptr;

 private:
  bool used_ = false;
};

class SVI_PrerenderEffect : public SVI_LosableObj {
 public:
  SVI_PrerenderEffect() = default;
  ~SVI_PrerenderEffect() override;

  // Sets the blur-capture flag and saves render target 0 and the depth-stencil surface.
  void Begin(PrerenderHost* renderer);
  // Puts the saved surfaces back and releases them.
  void RestoreTargets();
  // Takes a reference to the effect with the blur techniques (the previous one released).
  void SetEffect(ID3DXEffect* e);

  std::int32_t baseWidth = 0, baseHeight = 0;
  std::int32_t workWidth = 0, workHeight = 0;
  IDirect3DSurface9* savedTarget = nullptr;
  IDirect3DSurface9* savedDepth = nullptr;
  ID3DXEffect* effect = nullptr;
};

class SVI_BlurEffect : public SVI_PrerenderEffect {
 public:
  SVI_BlurEffect() = default;
  ~SVI_BlurEffect() override;

  void OnLostDevice() override;
  void OnResetDevice() override;

  // False when the working size is 0; else both targets made again at the working size.
  bool CreateTargets();
  // Both targets made at the working size when either is missing (an object makes them when it first draws
  // through them, not when it is loaded); true when both exist.
  bool EnsureTargets();
  void ReleaseTargets();
  // The work size from the base size and the quality (limited to 80 percent, at least 1 pixel a side).
  void ComputeSize();
  // Blurs targetA in 2 + 2n passes (n limited to 0..kMaxBlurIterations), then returns to the saved target
  // and pops the renderer's state.
  // Does nothing unless a capture is open; passes are skipped without both targets and an effect.
  void Blur(PrerenderHost* renderer, int n);

  MediaParamT<int> quality;
  IDirect3DTexture9* targetA = nullptr;
  IDirect3DTexture9* targetB = nullptr;

 protected:
  void Pass(PrerenderHost* renderer, const char* technique, IDirect3DTexture9* source,
            IDirect3DTexture9* destination);
  // Targets in use are kept while they have the working size and made again when they do not (or were released
  // with a lost device); targets never made wait for their first use.
  void RefreshTargets();
  // Set by a capture that began (saved targets, one state pushed) until Blur ends it.
  bool capturing_ = false;

 private:
  // The size the targets were last made at (0 while never made).
  std::int32_t madeWidth_ = 0, madeHeight_ = 0;
};

class SVI_BlurSurface : public SVI_BlurEffect {
 public:
  SVI_BlurSurface();
  ~SVI_BlurSurface() override;

  void OnResetDevice() override;
  void OnResize() override;
  // The quality listener: new size, targets made again.
  void RebuildTargets();
  // Starts drawing what is to be blurred into targetA at the working size, making the targets on first use.
  // False (nothing changed) when they cannot be made.
  bool BeginCapture(PrerenderHost* renderer);

  SmartCalbackCtrl<SVI_BlurSurface> qualityCtrl{&SVI_BlurSurface::RebuildTargets, this, &quality};
};

class SVI_InnerGlowEffect : public SVI_BlurEffect {
 public:
  SVI_InnerGlowEffect() = default;
  ~SVI_InnerGlowEffect() override;

  // The blur targets and the scene target: a device reset succeeds only once all are released.
  void OnLostDevice() override;
  // The blur targets when the base size is known, and the scene target at its last size.
  void OnResetDevice() override;
  void OnResize() override { Resize(); }
  // Base size from the current render context's image, blur targets, then the scene target at the
  // view size; false (scene target untouched) when the base size is zero.
  bool Resize();

  // The inner glow's passes over a mask of what glows. BeginMask saves the scene's targets and makes the
  // cleared mask target the one drawn into at the base size; false (nothing changed) without the targets or
  // the effect. BlurMask copies the mask into the first blur target with "InnerGlowFirstStep", blurs it in
  // `n` extra pass pairs and puts the scene's targets back. Compose draws the blurred mask over the scene in
  // `rgba`, kept inside the mask, with "MaskedNormalEffect".
  bool BeginMask(PrerenderHost* renderer);
  void BlurMask(PrerenderHost* renderer, int n);
  void Compose(PrerenderHost* renderer, const float rgba[4]);

  IDirect3DTexture9* sceneTarget = nullptr;
  std::int32_t sceneWidth = 0, sceneHeight = 0;

 private:
  // The channels the scene writes, kept while the mask and blur write all four.
  std::uint32_t savedWriteMask_ = 0xF;
};
