// Shader objects made from Direct3D 9 bytecode, their constant registers, and the programs the device links from
// them: both stages translated, or one translated and the fixed-function pipeline for the other.
#include "platform/d3d9/device.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/shader_program_impl.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace d3d9 {
namespace {

// The platform's creation calls take no length: tokens are read up to the end token, and no further than this.
constexpr std::size_t kMaxShaderTokens = 1u << 20;

// The inputs of a pixel shader's body that the vertex body does not write (usages the fixed-function stages do not
// name, "in vec4 v_u<usage>_<index>;"), declared as outputs of the vertex body so the pair links: the platform leaves
// such inputs undefined, and the program reads them as whatever the driver gives an unwritten output.
std::string WithPixelInputs(std::string vertexBody, const std::string& pixelBody) {
  const std::string in = "in vec4 v_u";
  for (std::size_t at = pixelBody.find(in); at != std::string::npos; at = pixelBody.find(in, at + 1)) {
    if (at > 0 && pixelBody[at - 1] != '\n') continue;
    const std::size_t end = pixelBody.find(';', at);
    if (end == std::string::npos) break;
    const std::string output = "out vec4 " + pixelBody.substr(at + 8, end - at - 8) + ";\n";
    if (vertexBody.find(output) == std::string::npos) vertexBody = output + vertexBody;
  }
  return vertexBody;
}

// Flat shading (D3DRS_SHADEMODE flat) gives a primitive its first vertex's colours, for shaders as for the fixed-function
// stages: a translated body's colour varyings become flat.
std::string WithFlatColours(std::string body) {
  for (const char* declaration : {"out vec4 v_diffuse;", "out vec4 v_specular;", "in vec4 v_diffuse;", "in vec4 v_specular;"}) {
    const std::size_t at = body.find(declaration);
    if (at != std::string::npos && (at == 0 || body[at - 1] == '\n')) body.insert(at, "flat ");
  }
  return body;
}

std::uint64_t NextSerial() {
  static std::uint64_t serial = 0;
  return ++serial;
}

template <class T>
HRESULT SetConstants(T* file, std::uint64_t* changed, UINT limit, UINT start, const T* data, UINT count,
                     std::uint64_t* clock) {
  if (!data || start > limit || count > limit - start) return D3DERR_INVALIDCALL;
  for (UINT r = 0; r < count; ++r) {
    if (std::memcmp(&file[start + r], &data[r], sizeof(T)) == 0) continue;  // unchanged: nothing to send
    std::memcpy(&file[start + r], &data[r], sizeof(T));
    changed[start + r] = ++*clock;
  }
  return D3D_OK;
}

template <class T>
HRESULT GetConstants(const T* file, UINT limit, UINT start, T* data, UINT count) {
  if (!data || start > limit || count > limit - start) return D3DERR_INVALIDCALL;
  std::memcpy(data, &file[start], sizeof(T) * count);
  return D3D_OK;
}

using Vec4 = std::array<float, 4>;
using IVec4 = std::array<int, 4>;

}  // namespace

ShaderObject::ShaderObject(Device* device, ShaderTranslation translation, const DWORD* tokens, std::uint64_t serial)
    : DeviceChild(device, D3DPOOL_MANAGED, false),
      translation_(std::move(translation)),
      tokens_(tokens, tokens + translation_.tokenCount),
      serial_(serial) {}

ShaderObject::~ShaderObject() { device()->ForgetShader(this); }

HRESULT ShaderObject::Function(void* data, UINT* size) const {
  if (!size) return D3DERR_INVALIDCALL;
  const UINT bytes = static_cast<UINT>(tokens_.size() * sizeof(DWORD));
  if (!data) {
    *size = bytes;
    return D3D_OK;
  }
  if (*size < bytes) return D3DERR_INVALIDCALL;
  std::memcpy(data, tokens_.data(), bytes);
  *size = bytes;
  return D3D_OK;
}

template <class Interface>
HRESULT ShaderFront<Interface>::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  const IID& own = std::is_same_v<Interface, IDirect3DVertexShader9> ? IID_IDirect3DVertexShader9
                                                                      : IID_IDirect3DPixelShader9;
  if (riid == IID_IUnknown || riid == own) {
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

template <class Interface>
HRESULT ShaderFront<Interface>::GetDevice(IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  device()->AddRef();
  *out = device();
  return D3D_OK;
}

template class ShaderFront<IDirect3DVertexShader9>;
template class ShaderFront<IDirect3DPixelShader9>;

// ---- Device: creation and binding ------------------------------------------------------------------------------------

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  if (!function) return D3DERR_INVALIDCALL;
  ShaderTranslation translation;
  if (!TranslateShader(function, kMaxShaderTokens, &translation) || !translation.vertex) return D3DERR_INVALIDCALL;
  *shader = new VertexShaderObject(this, std::move(translation), function, NextSerial());
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  if (!function) return D3DERR_INVALIDCALL;
  ShaderTranslation translation;
  if (!TranslateShader(function, kMaxShaderTokens, &translation) || translation.vertex) return D3DERR_INVALIDCALL;
  *shader = new PixelShaderObject(this, std::move(translation), function, NextSerial());
  return D3D_OK;
}

void Device::SetShader(ShaderObject*& slot, ShaderObject* shader) {
  if (slot == shader) return;
  if (shader) shader->Bind();
  ShaderObject* old = slot;
  slot = shader;
  MarkDirty(kDirtyProgram);
  if (old) old->Unbind();  // last: it may delete the object, which forgets its programs
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  auto* object = shader ? dynamic_cast<VertexShaderObject*>(shader) : nullptr;
  if (shader && (!object || object->device() != this)) return D3DERR_INVALIDCALL;
  SetShader(vertexShader_, object);
  return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = vertexShader_ ? static_cast<VertexShaderObject*>(vertexShader_) : nullptr;
  if (*shader) (*shader)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
  auto* object = shader ? dynamic_cast<PixelShaderObject*>(shader) : nullptr;
  if (shader && (!object || object->device() != this)) return D3DERR_INVALIDCALL;
  SetShader(pixelShader_, object);
  return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = pixelShader_ ? static_cast<PixelShaderObject*>(pixelShader_) : nullptr;
  if (*shader) (*shader)->AddRef();
  return D3D_OK;
}

// ---- Device: constant registers ----------------------------------------------------------------------------------------

HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  return SetConstants(vsConstants_.f.data(), vsConstants_.fChanged.data(), kVsFloatRegisters, start,
                      reinterpret_cast<const Vec4*>(data), count, &constantClock_);
}
HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
  return GetConstants(vsConstants_.f.data(), kVsFloatRegisters, start, reinterpret_cast<Vec4*>(data), count);
}
HRESULT Device::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
  return SetConstants(vsConstants_.i.data(), vsConstants_.iChanged.data(), kIntRegisters, start,
                      reinterpret_cast<const IVec4*>(data), count, &constantClock_);
}
HRESULT Device::GetVertexShaderConstantI(UINT start, int* data, UINT count) {
  return GetConstants(vsConstants_.i.data(), kIntRegisters, start, reinterpret_cast<IVec4*>(data), count);
}
HRESULT Device::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
  return SetConstants(vsConstants_.b.data(), vsConstants_.bChanged.data(), kBoolRegisters, start, data, count,
                      &constantClock_);
}
HRESULT Device::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) {
  return GetConstants(vsConstants_.b.data(), kBoolRegisters, start, data, count);
}
HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  return SetConstants(psConstants_.f.data(), psConstants_.fChanged.data(), kPsFloatRegisters, start,
                      reinterpret_cast<const Vec4*>(data), count, &constantClock_);
}
HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
  return GetConstants(psConstants_.f.data(), kPsFloatRegisters, start, reinterpret_cast<Vec4*>(data), count);
}
HRESULT Device::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
  return SetConstants(psConstants_.i.data(), psConstants_.iChanged.data(), kIntRegisters, start,
                      reinterpret_cast<const IVec4*>(data), count, &constantClock_);
}
HRESULT Device::GetPixelShaderConstantI(UINT start, int* data, UINT count) {
  return GetConstants(psConstants_.i.data(), kIntRegisters, start, reinterpret_cast<IVec4*>(data), count);
}
HRESULT Device::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
  return SetConstants(psConstants_.b.data(), psConstants_.bChanged.data(), kBoolRegisters, start, data, count,
                      &constantClock_);
}
HRESULT Device::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) {
  return GetConstants(psConstants_.b.data(), kBoolRegisters, start, data, count);
}

// ---- Device: programs --------------------------------------------------------------------------------------------------

void Device::ForgetShader(const ShaderObject* shader) {
  const bool current = MakeCurrent();  // without the context, its programs are left for the context to free
  for (auto it = shaderPrograms_.begin(); it != shaderPrograms_.end();) {
    ShaderLink& link = *it->second;
    if (link.vertex != shader && link.pixel != shader) {
      ++it;
      continue;
    }
    if (shaderProgram_ == &link) shaderProgram_ = nullptr;
    if (link.linked.program && current) {
      releasedPrograms_.emplace_back(std::move(link.sources), link.linked);
      if (releasedPrograms_.size() > kReleasedPrograms) {
        ForgetGlObject(releasedPrograms_.front().second.program, false);
        glDeleteProgram(releasedPrograms_.front().second.program);
        releasedPrograms_.erase(releasedPrograms_.begin());
      }
    } else if (link.linked.program) {
      ForgetGlObject(link.linked.program, false);
    }
    it = shaderPrograms_.erase(it);
  }
}

LinkedProgram* Device::CurrentShaderProgram() {
  const bool oneStage = !vertexShader_ || !pixelShader_;
  if (shaderProgram_ && !(dirty_ & (kDirtyProgram | kDirtyShaderKey)) && shaderProgram_->vertex == vertexShader_ &&
      shaderProgram_->pixel == pixelShader_)
    return shaderProgram_->linked.program ? &shaderProgram_->linked : nullptr;
  ShaderProgramKey key;
  std::memset(&key.ff, 0, sizeof(key.ff));
  key.vertex = vertexShader_ ? vertexShader_->serial() : 0;
  key.pixel = pixelShader_ ? pixelShader_->serial() : 0;
  // Both stages translated: of the fixed-function states, only the shading mode changes the program.
  if (oneStage) key.ff = BuildFfKey(pixelShader_ != nullptr);
  else key.ff.flatShade = state_.render[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? 1 : 0;
  dirty_ &= ~kDirtyShaderKey;
  auto it = shaderPrograms_.find(key);
  if (it == shaderPrograms_.end()) {
    auto link = std::make_unique<ShaderLink>();
    link->vertex = vertexShader_;
    link->pixel = pixelShader_;
    auto translated = [&](const ShaderObject* shader) {
      return key.ff.flatShade ? WithFlatColours(shader->translation().body) : shader->translation().body;
    };
    const std::string fs = pixelShader_ ? translated(pixelShader_) : FfFragmentSource(key.ff);
    const std::string vs = WithPixelInputs(vertexShader_ ? translated(vertexShader_) : FfVertexSource(key.ff), fs);
    const bool fog = pixelShader_ && (pixelShader_->translation().version & 0xFF00) < 0x0300;
    link->sources = vs + '\0' + fs + '\0' + (vertexShader_ ? 'v' : '-') + (pixelShader_ ? 'p' : '-') + (fog ? 'f' : '-');
    auto released = std::find_if(releasedPrograms_.rbegin(), releasedPrograms_.rend(),
                                 [&](const auto& entry) { return entry.first == link->sources; });
    if (released != releasedPrograms_.rend()) {
      link->linked = released->second;
      link->linked.versions = {};  // the device's uniforms are all sent again, as the constants are
      releasedPrograms_.erase(std::next(released).base());
    } else {
      std::string log;
      link->linked.program = LinkShaderStages(vs, vertexShader_ != nullptr, fs, pixelShader_ != nullptr, fog, &log);
      ++counters_.programLinks;
      link->linked.clipDistances = vertexShader_ ? (1u << kMaxClipPlanes) - 1 : key.ff.clipPlanes;
      if (link->linked.program)
        link->linked.FindLocations();
      else
        SDL_Log("shader program failed: %s", log.c_str());  // kept, so it is not retried at every draw
    }
    it = shaderPrograms_.emplace(key, std::move(link)).first;
  }
  shaderProgram_ = it->second.get();
  return shaderProgram_->linked.program ? &shaderProgram_->linked : nullptr;
}

void Device::UploadShaderConstants(ShaderLink& link) {
  if (link.constantsSeen == constantClock_) return;
  const unsigned program = link.linked.program;
  const std::uint64_t seen = link.constantsSeen;
  // Sends the runs of registers the stage reads that changed since the program last drew.
  auto runs = [&](auto used, const std::uint64_t* changed, int count, auto send) {
    for (int r = 0; r < count;) {
      if (!used(r) || changed[r] <= seen) {
        ++r;
        continue;
      }
      int end = r + 1;
      while (end < count && used(end) && changed[end] > seen) ++end;
      send(r, end - r);
      r = end;
    }
  };
  auto stage = [&](const ShaderObject* shader, const ShaderConstants& c, int floats, int ints, int bools) {
    if (!shader) return;
    const ShaderTranslation& t = shader->translation();
    runs([&](int r) { return t.floatConstants.test(static_cast<std::size_t>(r)); }, c.fChanged.data(), 256,
         [&](int r, int n) {
           GlSend(&BackendCounters::uniformUploads, glProgramUniform4fv, program, floats + r, n, c.f[r].data());
         });
    runs([&](int r) { return ((t.intConstants >> r) & 1) != 0; }, c.iChanged.data(), kIntRegisters,
         [&](int r, int n) {
           GlSend(&BackendCounters::uniformUploads, glProgramUniform4iv, program, ints + r, n, c.i[r].data());
         });
    runs([&](int r) { return ((t.boolConstants >> r) & 1) != 0; }, c.bChanged.data(), kBoolRegisters,
         [&](int r, int n) {
           GlSend(&BackendCounters::uniformUploads, glProgramUniform1iv, program, bools + r, n, &c.b[r]);
         });
  };
  stage(link.vertex, vsConstants_, kVsFloatLocation, kVsIntLocation, kVsBoolLocation);
  stage(link.pixel, psConstants_, kPsFloatLocation, kPsIntLocation, kPsBoolLocation);
  link.constantsSeen = constantClock_;
}

}  // namespace d3d9
