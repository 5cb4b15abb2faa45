// The device: a thin front that records state (device.cpp), and a GL back end that applies, at each draw, only
// what changed since the last one (gl_backend.cpp).
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/ff_program.h"
#include "platform/d3d9/objects.h"
#include "platform/d3d9/shader_program.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace d3d9 {

class Direct3D;
class ProgramObject;
class ShaderObject;

// out = a x b; out may be a or b.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out);

// What a state change invalidates in the GL back end.
enum Dirty : std::uint32_t {
  kDirtyFramebuffer = 1u << 0,
  kDirtyViewport = 1u << 1,
  kDirtyScissor = 1u << 2,
  kDirtyBlend = 1u << 3,
  kDirtyDepthStencil = 1u << 4,
  kDirtyRaster = 1u << 5,
  kDirtyFfKey = 1u << 6,
  kDirtyVertexInput = 1u << 7,
  kDirtyIndices = 1u << 8,
  kDirtyTextures = 1u << 9,
  kDirtySamplers = 1u << 10,
  kDirtyProgram = 1u << 11,
  kDirtyShaderKey = 1u << 12,  // the fixed-function key a one-stage shader program is completed from
};

// Groups of fixed-function uniforms; each program remembers which version of a group it last received.
enum UniformGroup { kGroupTransforms, kGroupLighting, kGroupTexMatrices, kGroupPixelConstants, kGroupClipPlanes,
                    kGroupViewport, kGroupAlphaTest, kGroupFog, kGroupCount };

struct LightSlot {
  D3DLIGHT9 light{};
  bool enabled = false;
};

// Texture slots: the pixel stage's 8 stages, then the vertex stage's 4 samplers (D3DVERTEXTEXTURESAMPLER0..3), each
// on the GL texture unit of its slot's number, so the two stages never share a unit; then the displacement-map
// sampler, kept but never sampled.
constexpr int kVertexSamplers = kVertexSamplerCount;
constexpr int kTextureUnits = kMaxStages + kVertexSamplers;
static_assert(kVertexSamplerUnit == kMaxStages, "the vertex samplers' units follow the pixel stages'");
constexpr int kDmapSlot = kTextureUnits;
// The texture slot of a sampler number, -1 for a number the platform does not have.
int TextureSlot(DWORD sampler);
// Sampler-state slots: samplers 0..15, then the vertex samplers and the displacement-map sampler in the order of
// the texture slots past the pixel stages.
constexpr int kSamplerSlots = 16 + kVertexSamplers + 1;
int SamplerSlot(DWORD sampler);
// The sampler-state slot of a texture slot.
constexpr int SamplerSlotOfTexture(int slot) { return slot < kMaxStages ? slot : 16 + slot - kMaxStages; }

struct DeviceState {
  std::array<DWORD, 256> render{};
  std::array<std::array<DWORD, D3D_TEXTURESTAGESTATE_COUNT>, kMaxStages> stage{};
  std::array<std::array<DWORD, D3D_SAMPLERSTATE_COUNT>, kSamplerSlots> sampler{};
  D3DMATRIX world{}, view{}, projection{};
  std::array<D3DMATRIX, 255> blendWorld{};  // D3DTS_WORLDMATRIX(1..255), for vertex blending; no stage draws with them
  std::array<D3DMATRIX, kMaxStages> textureMatrix{};
  D3DVIEWPORT9 viewport{};
  RECT scissor{};
  D3DMATERIAL9 material{};
  std::map<DWORD, LightSlot> lights;
  float clipPlanes[kMaxClipPlanes][4] = {};
  DWORD fvf = 0;
  VertexBuffer* stream = nullptr;
  UINT streamOffset = 0, streamStride = 0;
  IndexBuffer* indices = nullptr;
  std::array<Texture*, kTextureUnits + 1> textures{};  // by texture slot
  Surface* renderTarget = nullptr;
  Surface* depthStencil = nullptr;
};

// A linked GL program with the locations of the uniforms the device feeds.
struct LinkedProgram {
  unsigned program = 0;
  std::array<std::uint64_t, kGroupCount> versions{};  // uniform group versions last uploaded
  int viewport = -1, depthRange = -1, halfPixel = -1, worldViewProj = -1;
  int worldView = -1, projection = -1, world = -1, normalMatrix = -1, texMatrix = -1, clipPlane = -1;
  int lightDir = -1, lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1;
  int matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1, globalAmbient = -1;
  int normalize = -1;
  int tfactor = -1, stageConst = -1, bumpMat = -1, bumpLum = -1, alphaFunc = -1, alphaRef = -1;
  int fogMode = -1, fogParams = -1, fogColor = -1, fogVertexMode = -1, fogRange = -1;
  unsigned clipDistances = 0;  // the clip distances the vertex stage writes
  bool application = false;    // an application's GLSL program: it sets its own uniforms
  void FindLocations();
};

// The constant registers of one shader stage, each with the clock value of its last change, so a program receives
// only the registers that changed since it last drew.
struct ShaderConstants {
  std::array<std::array<float, 4>, 256> f{};
  std::array<std::array<int, 4>, 16> i{};
  std::array<BOOL, 16> b{};
  std::array<std::uint64_t, 256> fChanged{};
  std::array<std::uint64_t, 16> iChanged{}, bChanged{};
};

// A program linked from shader objects, the fixed-function pipeline standing in for a stage without one.
struct ShaderProgramKey {
  std::uint64_t vertex = 0, pixel = 0;  // shader serial numbers, 0 for none
  FfKey ff{};                           // all zero when both stages are shaders
  bool operator==(const ShaderProgramKey& o) const {
    return vertex == o.vertex && pixel == o.pixel && ff == o.ff;
  }
};
struct ShaderProgramKeyHash {
  std::size_t operator()(const ShaderProgramKey& key) const {
    return FfKeyHash{}(key.ff) ^ (key.vertex * 0x9E3779B97F4A7C15ull) ^ (key.pixel * 0xC2B2AE3D27D4EB4Full);
  }
};
struct ShaderLink {
  LinkedProgram linked;
  std::string sources;  // what was linked: both stages' text and how they were joined
  const ShaderObject* vertex = nullptr;
  const ShaderObject* pixel = nullptr;
  std::uint64_t constantsSeen = 0;  // the constant clock at the last upload
};

// GL state as last set, so unchanged state is never set again.
struct GlShadow {
  bool blend = false;
  unsigned srcRgb = 1, dstRgb = 0, srcAlpha = 1, dstAlpha = 0, eqRgb = 0x8006, eqAlpha = 0x8006;
  DWORD blendFactor = 0xFFFFFFFF;
  bool depthTest = false, depthMask = true;
  unsigned depthFunc = 0x0201;
  bool stencil = false;
  bool cull = false;
  unsigned cullFace = 0x0405;  // GL_BACK
  unsigned colorMask = 0xF;
  unsigned clipDistances = 0;
  unsigned polygonMode = 0x1B02;
  bool scissorTest = false;
  int viewport[4] = {-1, -1, -1, -1};
  float depthRange[2] = {0.f, 1.f};
  int scissor[4] = {-1, -1, -1, -1};
  std::array<unsigned, kTextureUnits> textures{};
  std::array<unsigned, kTextureUnits> samplers{};
  unsigned program = 0;
  unsigned colorAttachment = 0, colorLevel = 0, depthAttachment = 0;
  bool depthHasStencil = false;
  unsigned vertexBuffer = 0, elementBuffer = 0;
  UINT vertexOffset = 0, vertexStride = 0;
  DWORD fvf = 0xFFFFFFFF;
};

struct SamplerKey {
  DWORD addressU, addressV, addressW, border, mag, min, mip, maxMip, lodBias;
  bool operator<(const SamplerKey& o) const;
};

// A GL buffer that draws from user memory append to, renewed when full.
struct StreamRing {
  unsigned buffer = 0;
  UINT capacity = 0, cursor = 0;
};

// What the back end did, for tests that check unchanged state costs nothing.
struct BackendCounters {
  std::uint64_t stateChanges = 0;   // GL state setter calls (blend, depth, raster, viewport, bindings, program, ...)
  std::uint64_t bufferUploads = 0;  // vertex or index data sent to GL
  std::uint64_t textureUploads = 0; // texture levels sent to GL
  std::uint64_t programLinks = 0;   // fixed-function programs generated
  std::uint64_t uniformUploads = 0; // uniform values sent through an application program's setters
  std::uint64_t pooledReuses = 0;   // default-pool images served again from the pool of released ones
  std::uint64_t renderTargetsMade = 0;  // render-target images made or served again from the pool
  std::uint64_t texturesMade = 0;  // GL textures made: an image gets its own at its first use
  std::uint64_t applicationPrograms = 0;  // application programs linked (CreateGlslProgram)
};

// The size of a default-pool image, by which a released one may serve a new creation.
struct ImageKey {
  const FormatInfo* info = nullptr;
  UINT width = 0, height = 0, levels = 0;
  DWORD usage = 0;
  bool operator==(const ImageKey&) const = default;
};

class Device final : public IDirect3DDevice9 {
 public:
  Device(Direct3D* d3d, SDL_Window* window, void* context, HWND focus, DWORD flags,
         const D3DPRESENT_PARAMETERS& params);
  ~Device();
  // Creates the back buffer, depth buffer and GL objects; false when the GL context is unusable.
  bool Initialise();

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // IDirect3DDevice9
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT EvictManagedResources() override;
  HRESULT GetDirect3D(IDirect3D9** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT SetCursorProperties(UINT hotSpotX, UINT hotSpotY, IDirect3DSurface9* cursorBitmap) override;
  void SetCursorPosition(int x, int y, DWORD flags) override;
  BOOL ShowCursor(BOOL show) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* presentParameters) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
  HRESULT GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) override;
  HRESULT SetDialogBoxMode(BOOL) override { return D3D_OK; }
  void SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) override {}
  void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* sharedHandle) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                            HANDLE* sharedHandle) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                             HANDLE* sharedHandle) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    DWORD multisampleQuality, BOOL discard, IDirect3DSurface9** surface,
                                    HANDLE* sharedHandle) override;
  HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const POINT* destPoint) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;
  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* sharedHandle) override;

  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* depthStencil) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** depthStencil) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT GetMaterial(D3DMATERIAL9* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT ValidateDevice(DWORD* passes) override;
  HRESULT SetScissorRect(const RECT* rect) override;
  HRESULT GetScissorRect(RECT* rect) override;
  HRESULT SetSoftwareVertexProcessing(BOOL software) override;
  BOOL GetSoftwareVertexProcessing() override { return softwareVertexProcessing_; }

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                          UINT vertexStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                 UINT vertexStride) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override;
  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
  HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
  HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override;
  HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
  HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override;
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
  HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
  HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override;
  HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
  HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;

  // Layer services.
  BackendCounters& counters() { return counters_; }
  // Every GL call that sends data (uniform values, vertex and index bytes, texture levels) goes through here, so
  // each is counted once whoever makes it: the device's own draws, its user-memory streams or an application
  // program's setters.
  template <class Fn, class... Args>
  void GlSend(std::uint64_t BackendCounters::*counter, Fn fn, Args... args) {
    fn(args...);
    ++(counters_.*counter);
  }
  // Makes the device's GL context current. False when SDL cannot: no GL call may follow (it would reach
  // whatever context is current instead), and the device is lost until a Reset makes it current again.
  [[nodiscard]] bool MakeCurrent();
  // A GL texture (or buffer or program) is being deleted: drop cached bindings of its name.
  void ForgetGlObject(unsigned name, bool texture);
  void SimulateLoss(UINT lostPolls);
  void ChildPublicRefChanged(const DeviceChild& child, bool nowHeld);
  void SetProgram(ProgramObject* program);
  // A shader object is going: the programs linked from it go too.
  void ForgetShader(const ShaderObject* shader);
  ProgramObject* program() const { return program_; }
  // Reads a surface as RGBA, top row first.
  HRESULT ReadSurface(Surface* surface, UINT* width, UINT* height, std::vector<std::uint8_t>* rgba);

  // Video memory (video_memory.cpp). Default-pool images (textures, render targets, depth surfaces) are counted
  // against a budget, as a card's memory: a creation beyond it fails with D3DERR_OUTOFVIDEOMEMORY. A released
  // image waits in a small pool, still counted, and serves the next creation of the same key; the pool gives way
  // first when a creation needs room. Beyond `kPoolScreens` back buffers' worth of bytes, it lets go of what no
  // creation took within `kPoolPresents` presents (about a slide's life, so the targets of one slide serve the
  // next slide that makes them, with others between), oldest first; within that, images wait for the slide that
  // makes them again (a slide's pre-pass targets and its effects' are up to 32 screens, and fresh memory is dear).
  // A new default-pool image, from the pool when one of the key waits there; null with *result set on failure.
  std::unique_ptr<ImageStorage> NewDefaultImage(const ImageKey& key, HRESULT* result);
  static constexpr std::uint64_t kPoolPresents = 300;
  static constexpr std::uint64_t kPoolScreens = 32;
  // A released default-pool image enters the pool.
  void RecycleImage(std::unique_ptr<ImageStorage> image, DWORD usage);
  void RefundVideoMemory(std::uint64_t bytes);
  std::uint64_t videoMemoryBudget() const { return budget_; }
  void set_video_memory_budget(std::uint64_t bytes);
  std::uint64_t videoMemoryInUse() const { return charged_ - pooledBytes_; }
  std::uint64_t pooledBytes() const { return pooledBytes_; }

 private:
  friend class ProgramObject;
  void ResetState();
  void ApplySwapInterval();
  bool CreateSwapChainSurfaces();
  std::unique_ptr<ImageStorage> SwapChainImage(const FormatInfo& info);
  void ReleaseBindings();
  void MarkDirty(std::uint32_t bits) { dirty_ |= bits | ((bits & kDirtyFfKey) ? kDirtyShaderKey : 0u); }
  void Touch(UniformGroup group) { groupVersions_[group] = ++versionCounter_; }
  void MarkRenderTargetWritten();
  // Counts `bytes` against the budget, freeing pooled images when they are in the way; `force` (the swap chain)
  // never fails.
  bool ChargeVideoMemory(std::uint64_t bytes, bool force);
  void EvictPooled(std::size_t index);
  void ClearPool();
  // Called at each present: beyond the pool's floor, images no creation took for a slide's life are freed.
  void AgePool();

  // GL back end (gl_backend.cpp).
  bool InitialiseGl();
  void DestroyGl();
  bool PrepareDraw();
  void ApplyFramebuffer();
  void ApplyViewport();
  void ApplyScissor();
  void ApplyBlend();
  void ApplyDepthStencil();
  void ApplyRaster();
  void ApplyTextures();
  void ApplySamplers();
  void ApplyVertexInput(unsigned buffer, UINT offset, UINT stride);
  void ApplyElementBuffer(unsigned buffer);
  LinkedProgram* CurrentProgram();
  // Shader objects (shader_objects.cpp).
  LinkedProgram* CurrentShaderProgram();
  void UploadShaderConstants(ShaderLink& link);
  void SetShader(ShaderObject*& slot, ShaderObject* shader);
  // With `pixelShader`, every stage's coordinates pass through, whatever its colour operation.
  FfKey BuildFfKey(bool pixelShader = false) const;
  void UploadUniforms(LinkedProgram& program);
  unsigned SamplerFor(DWORD slot);  // a sampler-state slot's GL sampler object
  void ApplyClipDistances(unsigned mask);
  // Every GL state setter of the back end goes through here, so each call is counted once.
  template <class Fn, class... Args>
  void GlSet(Fn fn, Args... args) {
    fn(args...);
    ++counters_.stateChanges;
  }
  void GlEnable(unsigned capability, bool on);
  HRESULT CheckDrawRange(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed, INT baseVertex, UINT startIndex,
                         UINT startVertex, UINT* count);
  HRESULT DrawCommon(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed, INT baseVertex, UINT startIndex,
                     UINT startVertex);
  // Appends data to the ring at a multiple of `align` and answers its offset.
  UINT StreamUpload(StreamRing& ring, const void* data, UINT size, UINT align);

  ULONG refs_ = 1;
  Direct3D* d3d_;
  SDL_Window* window_;
  void* context_;
  HWND focus_;
  DWORD flags_;
  D3DPRESENT_PARAMETERS params_;
  bool inScene_ = false;
  bool softwareVertexProcessing_ = false;
  UINT lostPolls_ = 0;
  bool lost_ = false;
  UINT liveDefaultResources_ = 0;

  DeviceState state_;
  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  ProgramObject* program_ = nullptr;
  ShaderObject* vertexShader_ = nullptr;
  ShaderObject* pixelShader_ = nullptr;
  ShaderConstants vsConstants_, psConstants_;
  std::uint64_t constantClock_ = 0;
  std::unordered_map<ShaderProgramKey, std::unique_ptr<ShaderLink>, ShaderProgramKeyHash> shaderPrograms_;
  ShaderLink* shaderProgram_ = nullptr;  // the program of the last shader draw
  // Programs of released shaders, oldest first, by their sources: shaders made again from the same code (an object
  // that makes its shaders at every slide start) take their program back instead of linking it again.
  std::vector<std::pair<std::string, LinkedProgram>> releasedPrograms_;
  static constexpr std::size_t kReleasedPrograms = 32;

  // Back-end state.
  std::uint32_t dirty_ = ~0u;
  std::array<std::uint64_t, kGroupCount> groupVersions_{};
  std::uint64_t versionCounter_ = 1;
  GlShadow gl_;
  unsigned vao_ = 0, drawFbo_ = 0, readFbo_ = 0, blitFbo_ = 0;
  StreamRing upVertices_, upIndices_;
  // Keys that differ only in states the generated code ignores give the same sources: they share one program.
  std::unordered_map<FfKey, LinkedProgram*, FfKeyHash> ffPrograms_;
  std::unordered_map<std::string, std::unique_ptr<LinkedProgram>> ffProgramsBySource_;
  LinkedProgram* ffProgram_ = nullptr;
  std::map<SamplerKey, unsigned> samplerObjects_;
  BackendCounters counters_;
  void* cursor_ = nullptr;
  void* cursorSurface_ = nullptr;

  struct PooledImage {
    ImageKey key;
    std::unique_ptr<ImageStorage> image;
    std::uint64_t bytes = 0;
    std::uint64_t releasedAt = 0;  // the present count when it entered the pool
  };
  std::uint64_t budget_;
  std::uint64_t charged_ = 0;      // live and pooled default-pool images
  std::uint64_t pooledBytes_ = 0;
  std::uint64_t presents_ = 0;
  std::vector<PooledImage> pool_;  // oldest first
};

// The budget a new device starts with: SCENE_VIDEO_MEMORY_MB when set, else 1 GiB or a quarter of the physical
// memory when that is smaller.
std::uint64_t DefaultVideoMemoryBudget();
// The software rasteriser frees and takes again large blocks every frame (a streamed vertex buffer's fresh
// storage, its per-draw vertex arrays). Keeps such blocks in the C library's heap instead of handing them back to
// the system at each free, so that the next frame does not fault in fresh pages for them: blocks under 8 MiB come
// from the heap, and up to 128 MiB of free heap is kept. Once per process; larger blocks (images) still go back.
void KeepFreedBlocksInHeap();
// The bytes of an image of the key (every level).
std::uint64_t ImageBytes(const ImageKey& key);

// Links vertex and fragment bodies with the device prelude; 0 and a message on failure.
unsigned LinkProgram(const char* vertexBody, const char* fragmentBody, std::string* log);
// Links stages translated from shader bytecode, each with the device's epilogue (clip planes, alpha test), or a
// fixed-function stage (which has its own) where `translated` says not. With `fragmentFog` the translated fragment
// stage is fogged as the device's fog states say (pixel shaders below 3.0).
unsigned LinkShaderStages(const std::string& vertexBody, bool vertexTranslated, const std::string& fragmentBody,
                          bool fragmentTranslated, bool fragmentFog, std::string* log);

// The device whose GL context is current on this thread.
extern Device* g_currentDevice;

}  // namespace d3d9
