// The extra drawing passes of a picture node: an outer glow and a shadow drawn from a blurred capture of the
// node's quads, and a radial glow of one soft quad per particle from a draw record of its own. Each can be
// switched on and off; the trace node shares the on/off base.
#pragma once

#include <cstdint>

#include "object_model/params/colour_params.h"
#include "object_model/params/geometric_params.h"
#include "object_model/params/listeners.h"
#include "object_model/params/safe_ptr.h"
#include "particles/core/particle_core.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

class DS_IOF_Archive;
class DS_2D_Light;
struct ID3DXEffect;

class SVI_PtclSys_Option;
class SVI_PtclSysOption_Shadow;
class SVI_PtclSysOption_RadialGlow;
class SVI_PtclSysOption_Glow;

// Visits an option by its class (the editor's option pages).
class SVI_PtclSysOptionVisitor {
 public:
  virtual ~SVI_PtclSysOptionVisitor() = default;
  virtual void VisitTrace(SVI_PtclSys_Option&) {}
  virtual void VisitShadow(SVI_PtclSysOption_Shadow&) {}
  virtual void VisitRadialGlow(SVI_PtclSysOption_RadialGlow&) {}
  virtual void VisitOuterGlow(SVI_PtclSysOption_Glow&) {}
};

class SVI_PtclSys_Option {
 public:
  explicit SVI_PtclSys_Option(const char16_t* displayName) : name(displayName) {}
  virtual ~SVI_PtclSys_Option() = default;
  virtual void Accept(SVI_PtclSysOptionVisitor& visitor) = 0;

  bool IsOn() const { return onOff.value != 0; }

  MediaParamT<int> onOff{0};
  svi_string name;
  std::int32_t storedWord = 1;

 protected:
  // The option part of a block: its stored word (dropped), on/off and the name.
  void ReadOptionPart(DS_IOF_Archive& ar);
};

// Most quads one record of a picture or its radial glow holds (one 16-bit index range).
constexpr std::size_t kMaxPictureQuads = 16384;

// Gives `record` room for n quads when it holds fewer triangles than 2n or draws another count; false when the
// record has no vertex buffer afterwards.
bool SizeQuadRecord(DrawBatchRecord& record, std::size_t n);

// The effect of `link` from the current store, replacing (and releasing) the one in `slot`; none when the store
// cannot make it.
void LoadNodeEffect(const DS_HLSLEffectFile& link, ID3DXEffect*& slot);

// The blur surface of a glow or a shadow sized to the current picture, with the blur effect (module resource 202).
void PrepareBlurSurface(SVI_BlurSurface& surface);

class SVI_PtclSysOption_Glow : public SVI_PtclSys_Option {
 public:
  SVI_PtclSysOption_Glow();
  void Accept(SVI_PtclSysOptionVisitor& visitor) override { visitor.VisitOuterGlow(*this); }

  void Read(DS_IOF_Archive& ar);
  void PrepareDevice() { PrepareBlurSurface(surface); }
  // On, with a mode that reads the picture below (screen and the dodges): one pre-pass step of its node.
  bool CountsPrePass() const { return IsOn() && blendMode.value >= 1; }
  // The technique of the blend mode; the modes reading the picture below need a background.
  const char* Technique(bool hasBackground) const;
  // Starts the capture the node draws its quads into; false (nothing captured) without targets.
  bool BeginCapture(DS_2D_Light* renderer);
  // Blurs the capture and lays the glow over the target.
  void Compose(DS_2D_Light* renderer);

  MediaParamT<int> blendMode{3};
  MediaParamT<int> blurPasses{1};
  SmartCOLORREF colour{0x00FFFF};
  UINTSclaleTo<float> brightness{0.02f, 0.0f, 100};
  SVI_BlurSurface surface;
  std::int32_t glowWord = 2;

 private:
  std::uint32_t savedWriteMask_ = 0;
};

class SVI_PtclSysOption_RadialGlow : public SVI_PtclSys_Option {
 public:
  SVI_PtclSysOption_RadialGlow();
  ~SVI_PtclSysOption_RadialGlow() override;
  void Accept(SVI_PtclSysOptionVisitor& visitor) override { visitor.VisitRadialGlow(*this); }

  void Read(DS_IOF_Archive& ar);
  // The radial-glow effect (module resource 185), then the texture's frames.
  void PrepareDevice();
  // Acquires and prepares the texture's frames (also on every change of the texture).
  void PrepareTextures();
  // One quad of size × pictureSize per particle into `record` (nothing when off or without a record).
  void Build(DrawBatchRecord* record, const ParticleCells& particles, float pictureSize);
  // Draws the record filled by Build with the option's texture and the technique of its blend mode; nothing
  // without a frame texture.
  void Draw(DrawBatchRecord& record);
  const char* Technique() const { return blendMode.value == 1 ? "BlendSum" : "BlendNormal_AlphaPM"; }

  UINTSclaleTo<float> size{0.01f, 0.0f, 50};
  MediaParamT<int> blendMode{0};
  ColorAlphaParams colour;
  DS_SafePtr<SVI_AlerterTextureSRC> texture;
  ID3DXEffect* effect = nullptr;
  OwnedControlList<SVI_PtclSysOption_RadialGlow> controls;
  std::int32_t radialWord = 1;
};

class SVI_PtclSysOption_Blur : public SVI_PtclSys_Option {
 public:
  using SVI_PtclSys_Option::SVI_PtclSys_Option;

  SmartCOLORREF colour{0};
  MediaParamT<int> blurPasses{0};
  UINTSclaleTo<float> opacity{0.01f, 0.0f, 50};
  SVI_BlurSurface surface;
  std::int32_t blurWord = 1;
};

class SVI_PtclSysOption_Shadow : public SVI_PtclSysOption_Blur {
 public:
  SVI_PtclSysOption_Shadow();
  void Accept(SVI_PtclSysOptionVisitor& visitor) override { visitor.VisitShadow(*this); }

  void Read(DS_IOF_Archive& ar);
  void PrepareDevice() { PrepareBlurSurface(surface); }
  // The offset of the shadow copy: distance (graph at 0 × constancy × value) along the direction.
  D3DXVECTOR3 Offset() const;
  // Draws the record moved by the offset into the blur capture with the node's effect, puts the record's
  // world matrix back, blurs, and lays the shadow over the target. Nothing when off.
  void Draw(DS_2D_Light* renderer, DrawBatchRecord& record, ID3DXEffect* nodeEffect);

  GraphedFloatPair distance;
  SVI_SmartAngle direction;
  std::int32_t shadowWord = 1;
};

// The three options of a picture node, glow first.
struct SVI_PtclSysOptionGroup {
  SVI_PtclSysOption_Glow glow;
  SVI_PtclSysOption_RadialGlow radialGlow;
  SVI_PtclSysOption_Shadow shadow;

  void PrepareDevice() {
    glow.PrepareDevice();
    radialGlow.PrepareDevice();
    shadow.PrepareDevice();
  }
};
