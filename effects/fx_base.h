// The image-effect base: a description that draws one compiled effect on its own quad (mode 0) or over the
// whole slide from the picture drawn before it (full-screen modes), and the runtime brush that drives it.
#pragma once

#include <cstdint>

#include "object_model/params/params.h"
#include "platform/d3dx9/d3dx9math.h"
#include "player/document/document.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

struct IDirect3DTexture9;
struct ID3DXEffect;

class DS_FX_Constructor : public DS_ABObj_Constructor {
 public:
  DS_FX_Constructor();
  // Shares the mask, the effect and the grid's buffers (a reference added to each).
  DS_FX_Constructor(const DS_FX_Constructor& other);
  DS_FX_Constructor& operator=(const DS_FX_Constructor& other);
  ~DS_FX_Constructor() override;

  // The fields of a "DS_FX_Constructor" block after its class name and version, then the base block.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  void Reset() override;
  // One rectangle {x0, y0, x3 - x0, y3 - y0} of the quad's corners 0 and 3; false.
  bool AppendScreenRects(ScreenRectList& list) override;
  DS_ABObj* CreateRenderObject() override;
  std::int32_t GetKind() const override { return 4; }

  // The effect of the link from the current store, and the mask.
  virtual void AcquireEffect(IDirect3DTexture9* mask);
  // Refills the grid from the quad (screen-mapped texture coordinates) when the grid has its buffer.
  virtual void RebuildQuad();
  IDirect3DTexture9** GetMask() { return &maskTexture; }
  // Steps the clock: phase += speed x min(t - previous, 0.2).
  virtual void Update(float t);
  // Sets the parameters and draws; only called with an effect.
  virtual void Apply(DS_2D_Light* renderer) = 0;
  virtual bool IsFullScreen() const { return mode.value > 0; }
  // Mode 1 asks for the capture; a mode above 2 is full-screen too and is taken as 1, so that the pre-pass
  // its full-screen answer opens is stepped.
  virtual bool CapturesBackground() const { return mode.value == 1 || mode.value > 2; }
  virtual bool IsRendererCaptured() const { return mode.value == 2; }
  virtual bool KeepsBackground() const { return true; }
  void SetOffset(float x, float y, float z) { offset = D3DXVECTOR3(x, y, z); }
  virtual bool UsesOffset() const { return false; }
  // Holds `texture` in place of the mask (references moved accordingly).
  void SetMaskTexture(IDirect3DTexture9* texture);
  virtual DS_FX_Constructor* Clone() const = 0;

  // A new mask key whose texture is made from the single image stored under the current key.
  void ReloadMask();
  // Drops the mask texture and starts a new key.
  void ResetMask();

  // Helpers of the concrete effects' Apply.
  void SetMaskPosition(DS_2D_Light* renderer);
  void SetSharedParams(DS_2D_Light* renderer);
  void ApplyAndDraw(DS_2D_Light* renderer);
  // The same with `background` bound as "Background" in place of the renderer's picture.
  void ApplyAndDraw(DS_2D_Light* renderer, IDirect3DTexture9* background);
  void DrawShape(DS_2D_Light* renderer);
  // A periodic shape at the current phase plus the angle: 2 triangle, 3 sine, 4 noise, 5 double sine, else 0.
  float WaveValue(int kind) const;
  // The presence of the current time line (1 without one).
  float Presence() const;
  float Phase() const { return speed.time; }
  const char* Technique() const { return IsFullScreen() ? "MainFX" : "Main"; }
  void SetEffect(ID3DXEffect* e);  // holds a reference of its own

  MediaSpeedParam speed;
  MediaParamT<int> mode{0};
  DS_HLSLEffectFile effectLink;
  UINTSclaleTo<float> scale{0.02f, 0.0f, 50};
  MediaQuad quad;
  MediaParamTB<int> quadState{0};
  UINTSclaleTo<float> angle{0.06283186f, 0.0f, 0};
  GUID maskGuid{};
  svi_string maskName;
  std::uint8_t maskFlag = 1;
  IDirect3DTexture9* maskTexture = nullptr;
  D3DXVECTOR3 offset{0.0f, 0.0f, 0.0f};
  ID3DXEffect* effect = nullptr;
  GridMesh grid;

 protected:
  // Image width and height of the renderer as floats (1 for a zero size, so ratios stay finite).
  static float ImageWidth(DS_2D_Light* renderer);
  static float ImageHeight(DS_2D_Light* renderer);
  void DrawCanvas(DS_2D_Light* renderer);
  // The clock's state and the shared mask and effect of `other`.
  void CopyShared(const DS_FX_Constructor& other);
  void DrawGrid(DS_2D_Light* renderer);
};

// The runtime object of every image effect: forwards the frame's update, draw and queries to its own copy
// of the description.
class DS_BrushObj : public DS_ABObj {
 public:
  explicit DS_BrushObj(DS_FX_Constructor* description) : DS_ABObj(description), fx(description) {}

  // Nothing is drawn without an effect.
  void Draw(DS_2D_Light* renderer) override;
  // Mode 1 steps the pre-pass itself (its picture kept for the effect); in mode 2 the composition steps it.
  void Render(DS_2D_Light* renderer, std::int32_t* prePassCount) override;
  // 1 while enabled and full-screen with an effect to draw.
  std::int32_t NeedsPrePass() override;
  bool ReadsLayerOnly() override;
  void SetPosition(float x, float y, float z) override { fx->SetOffset(x, y, z); }
  void Update(float localTime) override { fx->Update(localTime); }
  std::int32_t GetKind() override { return 4; }

  DS_FX_Constructor* fx;
};

// Holds `next` in `slot`: a reference added to it, the one held before released.
template <class T>
void HoldRef(T*& slot, T* next) {
  if (slot == next) return;
  if (next) next->AddRef();
  if (slot) slot->Release();
  slot = next;
}

// Reads the "DS_FX_Constructor" block header, then the block.
bool ReadFxBase(DS_FX_Constructor& fx, DS_IOF_Archive& ar);
// A float stored in the stream that replaces `target` only when finite.
void ReadFiniteFloat(DS_IOF_Archive& ar, float& target);
// The current texture of a link's images in the current store; null when it has none.
IDirect3DTexture9* StoreLinkTexture(const DS_ImageFileLink& link);
// The effect's float parameters by name (a name the effect does not declare is not set).
void SetFloats(ID3DXEffect* effect, const char* name, std::initializer_list<float> values);
