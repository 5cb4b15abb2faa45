// The slide renderer: shows a slide's background image through the slide camera, composes the
// slide's scene objects over it (with the off-screen pre-pass for objects that read the picture
// below them), masks the area outside the fitted picture and draws the slide-transition quad. The
// special background renderers derive from DS_2D_Light and replace some of its operations.
#pragma once

#include <cstdint>
#include <vector>

#include "object_model/archive/registry.h"
#include "object_model/params/listeners.h"
#include "player/document/camera.h"
#include "player/document/family.h"
#include "player/document/objects.h"
#include "player/render/prerender.h"
#include "player/render/quads.h"
#include "player/render/render_target_set.h"
#include "player/resources/file_link.h"

struct IDirect3DDevice9;
struct IDirect3DTexture9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct ID3DXEffect;
struct GridMesh;
struct ScreenQuad;

// The pass argument the show hands down a frame's drawing (the renderer's background and final passes and
// the prepared meshes drawn in them). The player hands none; the base ignores it and an override that
// calls the base hands it on unchanged.
struct RenderPass;

// The parts of a mesh record that the draw services use.
struct MeshDraw {
  const SVI_Frame* frame = nullptr;  // world matrix; identity when null
  IDirect3DVertexBuffer9* vertexBuffer = nullptr;
  IDirect3DIndexBuffer9* indexBuffer = nullptr;
  UINT vertexCount = 0;
  UINT primitiveType = D3DPT_TRIANGLESTRIP;
  UINT primitiveCount = 0;         // non-indexed drawing
  UINT indexedPrimitiveCount = 0;  // indexed drawing

  static MeshDraw Of(const GridMesh& mesh);
  static MeshDraw Of(const QuadMeshLayer& layer);
  static MeshDraw Of(const BackgroundQuad& quad);
};

// A mesh drawn once per instance frame.
struct InstancedMesh {
  struct Instance {
    const SVI_Frame* frame = nullptr;
    bool mirrored = false;
  };
  MeshDraw mesh;
  IDirect3DTexture9* texture = nullptr;
  bool twoSided = false;
  std::vector<Instance> instances;
};

// A mesh object that sets its own world and texture transforms before it is drawn.
class PreparedMesh {
 public:
  virtual ~PreparedMesh() = default;
  // Sets the object's world and texture transforms on the device, for the pass being drawn.
  virtual void Prepare(const RenderPass* pass) = 0;
  MeshDraw mesh;
  IDirect3DTexture9* texture = nullptr;
};

// What the sprite-array draw service reads of a sprite-array object.
class DS_SpriteArrayObj : public DS_ABObj {
 public:
  using DS_ABObj::DS_ABObj;
  virtual MeshDraw GeometryMesh() = 0;
  // The texture of the current frame of the multi-frame texture (null allowed).
  virtual IDirect3DTexture9* CurrentFrameTexture() = 0;
  virtual IDirect3DTexture9* GlowTexture() = 0;
  // The description's blend mode: 0 alpha blending, otherwise additive without a glow texture;
  // 1 makes the glow pass additive.
  virtual std::int32_t BlendMode() = 0;
  virtual std::int32_t SpriteCount() = 0;
};

class DS_ABRender : public DS_IOF_Item {};

// Composition flags of renderFlags.
enum RenderFlagBits : std::uint32_t {
  kRenderFlagCapturing = 1,
  kRenderFlagFreshTarget = 2,
  kRenderFlagLayerPremultiplied = 8,
  kRenderFlagPremultipliedSource = 16,
};

class DS_2D_Light : public DS_ABRender, public PrerenderHost {
 public:
  DS_2D_Light();
  DS_2D_Light(const DS_2D_Light&) = delete;
  DS_2D_Light& operator=(const DS_2D_Light&) = delete;
  ~DS_2D_Light() override;

  bool Write(DS_IOF_Archive& ar) const override;
  // The "DS_2D_Light" block after its class name and version (also the base block of the
  // special renderers).
  void ReadBody(DS_IOF_Archive& ar, std::uint32_t version);
  void Read(DS_IOF_Archive& ar, std::uint32_t version) { ReadBody(ar, version); }
  // The "DS_2D_Light" block that ends a special renderer's block: its class name (not compared), its version
  // and its body.
  void ReadBaseBlock(DS_IOF_Archive& ar);
  // The same block written: class name, version 3 and body.
  bool WriteBaseBlock(DS_IOF_Archive& ar) const;

  // State stack for objects that draw into targets of their own size.
  void PushState(int width, int height, int fitMode) override;
  // Restores the last pushed state; with nothing pushed, changes nothing.
  void PopState() override;

  // Draw services.
  virtual void DrawIndexedTexMesh(const MeshDraw& mesh, ID3DXEffect** effect);
  virtual void DrawTexMesh(const MeshDraw& mesh, ID3DXEffect** effect);
  virtual void DrawQuadRange(const MeshDraw& mesh, ID3DXEffect** effect, int firstQuad, int quadCount);
  virtual void DrawIndexedColorTexMesh(const MeshDraw& mesh, ID3DXEffect** effect);
  virtual void DrawMeshInstances(const InstancedMesh& mesh);
  virtual void DrawSpriteArray(DS_SpriteArrayObj* sprites);
  virtual void DrawMeshTwoSided(const InstancedMesh& mesh);
  virtual void DrawPreparedMesh(PreparedMesh* mesh, const RenderPass* pass);
  // One pre-pass step (see the composition); none while the pre-pass is held.
  virtual void AdvancePrePass(std::int32_t* remaining, bool nextConsumes);
  // Holds the pre-pass (or lets it go again) while an object draws another one into a target of its own, so
  // that what the other object would capture does not end the slide's pre-pass there. Holds nest.
  void HoldPrePass(bool hold) { prePassHolds += hold ? 1 : -1; }
  bool PrePassHeld() const { return prePassHolds > 0; }
  virtual void DrawMeshTechnique(const MeshDraw& mesh, ID3DXEffect** effect, const char* technique,
                                 int primitiveCount);
  virtual void DrawTexMeshForward(const MeshDraw& mesh, ID3DXEffect** effect) { DrawTexMesh(mesh, effect); }

  virtual IDirect3DTexture9** GetSourceTextureSlot() { return &sourceTexture; }
  virtual BackgroundQuad* GetBackgroundQuad() { return &background; }
  virtual UINT GetImageWidth() const { return background.imageInfo.width; }
  virtual UINT GetImageHeight() const { return background.imageInfo.height; }

  virtual void CreateDeviceObjects();
  virtual void SetDeviceStates();
  virtual void ReleaseDeviceObjects();
  // The letterbox bars of the current render context.
  virtual void RenderFinal(const RenderPass* pass);
  // The background image through the camera, over an opaque black clear.
  virtual void RenderBackground(const RenderPass* pass);
  virtual void Update(float slideTime);
  virtual void SetViewportRect(const QuadVerts& dest);
  virtual void SetMode(int fitMode);
  virtual bool IsCameraEnabled() const { return camera.IsEnabled(); }
  virtual void DrawFadeQuad(ScreenQuad* quad);
  virtual void DrawTexturedQuad(ScreenQuad* quad);
  // Composes the slide's objects over the background.
  virtual void RenderItems(const RuntimeObjectList& objects, std::int32_t prePassCount);
  virtual bool AppendImageRect(ScreenRectList&) { return false; }
  virtual void BeginPrePass();
  virtual IDirect3DTexture9** SwapPrePassTarget(bool clear);
  virtual IDirect3DTexture9** EndPrePass(bool clear);
  virtual bool StartSlide(bool enableCamera);
  virtual bool NeedsPrePass() { return false; }
  virtual void OnImageChanged();
  // imageInfo's texture with a reference added (null allowed).
  virtual void GetBackgroundTexture(IDirect3DTexture9** out);

  // PrerenderHost.
  void DrawBackgroundWithEffect(ID3DXEffect** effect) override { DrawTexMesh(MeshDraw::Of(background), effect); }
  std::uint32_t& RenderFlagsRef() override { return renderFlags; }

  // Whether a pre-pass is open (its targets hold the picture being composed).
  bool InPrePass() const { return preTargets.IsRendering(); }
  std::size_t StateDepth() const { return savedDests.size(); }
  // Ends a pre-pass left open (its picture drawn as the background), so the frame returns to the
  // back buffer.
  void ClosePrePass();

  std::uint32_t renderFlags = 0;
  int prePassHolds = 0;
  DS_ImageFileLink image{5, u"assetpack.dll"};
  DSM_Camera camera;
  BackgroundQuad background;
  IDirect3DTexture9* sourceTexture = nullptr;
  std::int32_t savedFitMode = 1;
  RenderTargetSet preTargets;
  SmartCalbackCtrl<DS_2D_Light> imageCtrl{&DS_2D_Light::OnImageChanged, this, &image};
  QuadVerts destQuad;
  std::uint8_t keepDestSize = 0;
  std::vector<std::uint8_t> savedKeepFlags;
  std::vector<std::int32_t> savedFitModes;
  std::vector<QuadVerts> savedDests;
  // The objects of the frame being composed (empty between frames).
  RuntimeObjectList drawList;

 protected:
  // Loads the background texture and sizes the quad (device-object creation's texture step).
  void LoadBackground();
  // The pre-pass targets at k times the back buffer, k from the render-target scale down to 1, the first
  // size that can be made.
  void CreatePrePassTargets();
  // {0, 0, canvas width, canvas height} of the current render context, as every special renderer answers.
  static bool AppendCanvasRect(ScreenRectList& list);
  void SetContextTransforms();
  // The set-up every mesh draw shares: the context's transforms, the mesh's world, the vertex format and
  // the mesh's vertex stream. Null, with nothing set, without a device or a vertex buffer.
  IDirect3DDevice9* BeginMeshDraw(const MeshDraw& mesh, DWORD fvf, UINT stride);
  void SetReplaceBlend();
  // The effect's passes around `draw`; with `blend` the composition's blend override follows
  // every BeginPass.
  template <class Draw>
  void RunPasses(ID3DXEffect* effect, bool blend, Draw&& draw);
};

// The plain renderer's family entry: its reader under "DS_2D_Light".
extern const SceneFamily kSlideRendererFamily;
