// The GL back end of the device: at each draw it applies what the dirty bits say changed, and within that only
// the GL state that differs from what was last set.
#include "platform/d3d9/device.h"
#include "platform/d3d9/formats.h"

#include "platform/d3d9/direct3d.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/shader_program_impl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9 {

Device* g_currentDevice = nullptr;

namespace {

float BitsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

// Inverse transpose of the upper 3x3, for normals (row vectors: n' = n x (M^-1)^T).
D3DMATRIX NormalMatrix(const D3DMATRIX& m) {
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
  const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
  float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-20f) det = 1.f;
  const float k = 1.f / det;
  // Inverse = cofactor^T / det; its transpose is the cofactor matrix / det.
  D3DMATRIX r = {{{A * k, B * k, C * k, 0, D * k, E * k, F * k, 0, G * k, H * k, I * k, 0, 0, 0, 0, 1}}};
  return r;
}

unsigned GlCompare(DWORD func) { return (func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS) ? 0x01FF + func : GL_ALWAYS; }

unsigned GlBlend(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

unsigned GlBlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// The "both" factors set the destination factor too.
void BlendPair(DWORD src, DWORD dst, unsigned* glSrc, unsigned* glDst) {
  if (src == D3DBLEND_BOTHSRCALPHA) {
    *glSrc = GL_SRC_ALPHA;
    *glDst = GL_ONE_MINUS_SRC_ALPHA;
  } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
    *glSrc = GL_ONE_MINUS_SRC_ALPHA;
    *glDst = GL_SRC_ALPHA;
  } else {
    *glSrc = GlBlend(src);
    *glDst = GlBlend(dst);
  }
}

unsigned GlStencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

unsigned GlAddress(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

unsigned GlMode(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
  }
}

// Vertices a primitive count needs; 0 for an unknown type.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
  switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
  }
}

UINT TexCoordComponents(DWORD fvf, int set) {
  switch ((fvf >> (16 + set * 2)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;
  }
}

// Bytes one vertex of the format occupies.
UINT FvfSize(DWORD fvf) {
  UINT size = 0;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  if (position == D3DFVF_XYZRHW || position == D3DFVF_XYZW)
    size += 16;
  else if (position != 0)
    size += 12 + (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5 ? (position - D3DFVF_XYZ) / 2 * 4 : 0);
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  const int sets = std::min<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (int i = 0; i < sets; ++i) size += TexCoordComponents(fvf, i) * 4;
  return size;
}

constexpr UINT kMaxPrimitives = 0xFFFFF;  // the caps' MaxPrimitiveCount
constexpr std::uint64_t kMaxUserBytes = 256ull << 20;  // one draw's vertices from user memory

}  // namespace

bool SamplerKey::operator<(const SamplerKey& o) const { return std::memcmp(this, &o, sizeof(SamplerKey)) < 0; }

bool Device::InitialiseGl() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major < 4 || (major == 4 && minor < 5)) return false;
  KeepFreedBlocksInHeap();
  // Direct3D's depth range (0..1) and orientation: row 0 of every image is the top row.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex's colour
  // With the upper-left origin, a triangle clockwise on screen (Direct3D's front) is clockwise to GL too.
  glFrontFace(GL_CW);
  glCreateVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glCreateFramebuffers(1, &drawFbo_);
  glCreateFramebuffers(1, &readFbo_);
  glCreateFramebuffers(1, &blitFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
  glVertexAttrib4f(4, 1.f, 1.f, 1.f, 1.f);  // diffuse of a format without one
  glVertexAttrib4f(5, 0.f, 0.f, 0.f, 0.f);  // specular of a format without one
  glDisable(GL_DITHER);
  gl_ = GlShadow{};
  return true;
}

void Device::DestroyGl() {
  for (auto& entry : ffProgramsBySource_)
    if (entry.second->program) glDeleteProgram(entry.second->program);
  ffPrograms_.clear();
  ffProgramsBySource_.clear();
  for (auto& entry : shaderPrograms_)
    if (entry.second->linked.program) glDeleteProgram(entry.second->linked.program);
  shaderPrograms_.clear();
  for (auto& entry : releasedPrograms_) glDeleteProgram(entry.second.program);
  releasedPrograms_.clear();
  shaderProgram_ = nullptr;
  for (auto& entry : samplerObjects_) glDeleteSamplers(1, &entry.second);
  samplerObjects_.clear();
  for (StreamRing* ring : {&upVertices_, &upIndices_})
    if (ring->buffer) glDeleteBuffers(1, &ring->buffer);
  glDeleteFramebuffers(1, &drawFbo_);
  glDeleteFramebuffers(1, &readFbo_);
  glDeleteFramebuffers(1, &blitFbo_);
  glDeleteVertexArrays(1, &vao_);
}

void Device::ForgetGlObject(unsigned name, bool texture) {
  // GL reuses names: a cached binding of a deleted object must not match a new object that gets its name.
  if (texture) {
    for (unsigned& bound : gl_.textures)
      if (bound == name) bound = 0;
    if (gl_.colorAttachment == name) gl_.colorAttachment = 0, dirty_ |= kDirtyFramebuffer;
    if (gl_.depthAttachment == name) gl_.depthAttachment = 0, dirty_ |= kDirtyFramebuffer;
  } else {
    if (gl_.vertexBuffer == name) gl_.vertexBuffer = 0;
    if (gl_.elementBuffer == name) gl_.elementBuffer = 0;
    if (gl_.program == name) gl_.program = 0;
  }
}

void Device::MarkRenderTargetWritten() {
  if (state_.renderTarget) state_.renderTarget->image()->MarkGpuChanged(state_.renderTarget->level());
}

// ---- State application ----------------------------------------------------------------------------------------------------

void Device::ApplyFramebuffer() {
  Surface* rt = state_.renderTarget;
  const unsigned colour = rt ? rt->image()->Texture() : 0;
  const unsigned level = rt ? rt->level() : 0;
  if (colour != gl_.colorAttachment || level != gl_.colorLevel) {
    GlSet(glNamedFramebufferTexture, drawFbo_, GLenum(GL_COLOR_ATTACHMENT0), colour, static_cast<GLint>(level));
    gl_.colorAttachment = colour;
    gl_.colorLevel = level;
  }
  // A depth buffer smaller than the target cannot serve it; draw without one rather than clip the target.
  Surface* ds = state_.depthStencil;
  unsigned depth = 0;
  bool stencil = false;
  if (ds && rt && ds->width() >= rt->width() && ds->height() >= rt->height()) {
    depth = ds->image()->Texture();
    stencil = ds->image()->info().internalFormat == GL_DEPTH24_STENCIL8;
  }
  if (depth != gl_.depthAttachment || stencil != gl_.depthHasStencil) {
    GlSet(glNamedFramebufferTexture, drawFbo_, GLenum(GL_DEPTH_STENCIL_ATTACHMENT), 0u, 0);
    GlSet(glNamedFramebufferTexture, drawFbo_, GLenum(GL_DEPTH_ATTACHMENT), 0u, 0);
    if (depth)
      GlSet(glNamedFramebufferTexture, drawFbo_, GLenum(stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT),
            depth, 0);
    gl_.depthAttachment = depth;
    gl_.depthHasStencil = stencil;
    dirty_ |= kDirtyDepthStencil;
  }
}

void Device::ApplyViewport() {
  const D3DVIEWPORT9& vp = state_.viewport;
  const int v[4] = {static_cast<int>(vp.X), static_cast<int>(vp.Y), static_cast<int>(vp.Width),
                    static_cast<int>(vp.Height)};
  if (std::memcmp(v, gl_.viewport, sizeof(v)) != 0) {
    GlSet(glViewport, v[0], v[1], v[2], v[3]);
    std::memcpy(gl_.viewport, v, sizeof(v));
  }
  if (gl_.depthRange[0] != vp.MinZ || gl_.depthRange[1] != vp.MaxZ) {
    GlSet(glDepthRangef, vp.MinZ, vp.MaxZ);
    gl_.depthRange[0] = vp.MinZ;
    gl_.depthRange[1] = vp.MaxZ;
  }
}

void Device::ApplyScissor() {
  const bool on = state_.render[D3DRS_SCISSORTESTENABLE] != FALSE;
  if (on != gl_.scissorTest) {
    GlEnable(GL_SCISSOR_TEST, on);
    gl_.scissorTest = on;
  }
  if (!on) return;
  const RECT& r = state_.scissor;
  const int s[4] = {r.left, r.top, std::max(0, static_cast<int>(r.right - r.left)),
                    std::max(0, static_cast<int>(r.bottom - r.top))};
  if (std::memcmp(s, gl_.scissor, sizeof(s)) != 0) {
    GlSet(glScissor, s[0], s[1], s[2], s[3]);
    std::memcpy(gl_.scissor, s, sizeof(s));
  }
}

void Device::ApplyBlend() {
  const auto& rs = state_.render;
  const bool on = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
  if (on != gl_.blend) {
    GlEnable(GL_BLEND, on);
    gl_.blend = on;
  }
  if (!on) return;
  unsigned src, dst, srcA, dstA;
  BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], &src, &dst);
  // A target without alpha (X8R8G8B8) reads as opaque, whatever its storage holds.
  const bool opaqueTarget = state_.renderTarget && state_.renderTarget->image()->info().swizzle[3] == GL_ONE;
  auto opaque = [&](unsigned factor) {
    if (!opaqueTarget) return factor;
    return factor == GL_DST_ALPHA ? GL_ONE : factor == GL_ONE_MINUS_DST_ALPHA ? GL_ZERO : factor;
  };
  unsigned eq = GlBlendOp(rs[D3DRS_BLENDOP]), eqA = eq;
  if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
    BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], &srcA, &dstA);
    eqA = GlBlendOp(rs[D3DRS_BLENDOPALPHA]);
  } else {
    srcA = src;
    dstA = dst;
  }
  src = opaque(src);
  dst = opaque(dst);
  srcA = opaque(srcA);
  dstA = opaque(dstA);
  if (src != gl_.srcRgb || dst != gl_.dstRgb || srcA != gl_.srcAlpha || dstA != gl_.dstAlpha) {
    GlSet(glBlendFuncSeparate, src, dst, srcA, dstA);
    gl_.srcRgb = src;
    gl_.dstRgb = dst;
    gl_.srcAlpha = srcA;
    gl_.dstAlpha = dstA;
  }
  if (eq != gl_.eqRgb || eqA != gl_.eqAlpha) {
    GlSet(glBlendEquationSeparate, eq, eqA);
    gl_.eqRgb = eq;
    gl_.eqAlpha = eqA;
  }
  if (rs[D3DRS_BLENDFACTOR] != gl_.blendFactor) {
    float c[4];
    ColorToFloats(rs[D3DRS_BLENDFACTOR], c);
    GlSet(glBlendColor, c[0], c[1], c[2], c[3]);
    gl_.blendFactor = rs[D3DRS_BLENDFACTOR];
  }
}

void Device::ApplyDepthStencil() {
  const auto& rs = state_.render;
  const bool test = rs[D3DRS_ZENABLE] != D3DZB_FALSE && gl_.depthAttachment != 0;
  if (test != gl_.depthTest) {
    GlEnable(GL_DEPTH_TEST, test);
    gl_.depthTest = test;
  }
  const bool mask = rs[D3DRS_ZWRITEENABLE] != FALSE;
  if (mask != gl_.depthMask) {
    GlSet(glDepthMask, GLboolean(mask ? GL_TRUE : GL_FALSE));
    gl_.depthMask = mask;
  }
  const unsigned func = GlCompare(rs[D3DRS_ZFUNC]);
  if (func != gl_.depthFunc) {
    GlSet(glDepthFunc, func);
    gl_.depthFunc = func;
  }
  const bool stencil = rs[D3DRS_STENCILENABLE] != FALSE && gl_.depthHasStencil;
  if (stencil != gl_.stencil) {
    GlEnable(GL_STENCIL_TEST, stencil);
    gl_.stencil = stencil;
  }
  if (stencil) {
    // Rarely used: set in full whenever any stencil state changed.
    const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
    const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != FALSE;
    const unsigned cwFace = GL_FRONT, ccwFace = GL_BACK;  // see ApplyRaster
    const GLuint readMask = rs[D3DRS_STENCILMASK];
    GlSet(glStencilFuncSeparate, cwFace, GlCompare(rs[D3DRS_STENCILFUNC]), ref, readMask);
    GlSet(glStencilOpSeparate, cwFace, GlStencilOp(rs[D3DRS_STENCILFAIL]), GlStencilOp(rs[D3DRS_STENCILZFAIL]),
          GlStencilOp(rs[D3DRS_STENCILPASS]));
    const D3DRENDERSTATETYPE f = twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC;
    GlSet(glStencilFuncSeparate, ccwFace, GlCompare(rs[f]), ref, readMask);
    GlSet(glStencilOpSeparate, ccwFace, GlStencilOp(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
          GlStencilOp(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
          GlStencilOp(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    GlSet(glStencilMask, GLuint(rs[D3DRS_STENCILWRITEMASK]));
  }
}

void Device::ApplyRaster() {
  const auto& rs = state_.render;
  const DWORD cull = rs[D3DRS_CULLMODE];
  const bool cullOn = cull == D3DCULL_CW || cull == D3DCULL_CCW;
  if (cullOn != gl_.cull) {
    GlEnable(GL_CULL_FACE, cullOn);
    gl_.cull = cullOn;
  }
  if (cullOn) {
    // Triangles clockwise on screen are GL's front faces (glFrontFace(GL_CW), set once).
    const unsigned face = cull == D3DCULL_CW ? GL_FRONT : GL_BACK;
    if (face != gl_.cullFace) {
      GlSet(glCullFace, face);
      gl_.cullFace = face;
    }
  }
  const DWORD fill = rs[D3DRS_FILLMODE];
  const unsigned mode = fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
  if (mode != gl_.polygonMode) {
    GlSet(glPolygonMode, GLenum(GL_FRONT_AND_BACK), mode);
    gl_.polygonMode = mode;
  }
  const unsigned mask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
  if (mask != gl_.colorMask) {
    GlSet(glColorMask, GLboolean(mask & 1), GLboolean((mask >> 1) & 1), GLboolean((mask >> 2) & 1),
          GLboolean((mask >> 3) & 1));
    gl_.colorMask = mask;
  }
}

void Device::ApplyClipDistances(unsigned mask) {
  if (mask == gl_.clipDistances) return;
  for (int i = 0; i < kMaxClipPlanes; ++i) {
    const unsigned bit = 1u << i;
    if ((mask ^ gl_.clipDistances) & bit) GlEnable(GL_CLIP_DISTANCE0 + i, (mask & bit) != 0);
  }
  gl_.clipDistances = mask;
}

void Device::GlEnable(unsigned capability, bool on) { GlSet(on ? glEnable : glDisable, GLenum(capability)); }

void Device::ApplyElementBuffer(unsigned buffer) {
  if (buffer == gl_.elementBuffer) return;
  GlSet(glVertexArrayElementBuffer, vao_, buffer);
  gl_.elementBuffer = buffer;
}

void Device::ApplyTextures() {
  for (int s = 0; s < kTextureUnits; ++s) {
    Texture* t = state_.textures[s];
    const unsigned name = t ? t->image()->Texture() : 0;  // uploads levels changed since the last use
    if (name != gl_.textures[s]) {
      GlSet(glBindTextureUnit, static_cast<GLuint>(s), name);
      gl_.textures[s] = name;
    }
  }
}

unsigned Device::SamplerFor(DWORD slot) {
  const auto& ss = state_.sampler[slot];
  SamplerKey key{ss[D3DSAMP_ADDRESSU], ss[D3DSAMP_ADDRESSV], ss[D3DSAMP_ADDRESSW], ss[D3DSAMP_BORDERCOLOR],
                 ss[D3DSAMP_MAGFILTER], ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER], ss[D3DSAMP_MAXMIPLEVEL],
                 ss[D3DSAMP_MIPMAPLODBIAS]};
  auto it = samplerObjects_.find(key);
  if (it != samplerObjects_.end()) return it->second;
  unsigned sampler = 0;
  glCreateSamplers(1, &sampler);
  const bool magLinear = key.mag >= D3DTEXF_LINEAR, minLinear = key.min >= D3DTEXF_LINEAR;
  unsigned minFilter;
  if (key.mip == D3DTEXF_NONE)
    minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
  else if (key.mip == D3DTEXF_POINT)
    minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else
    minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(GlAddress(key.addressU)));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(GlAddress(key.addressV)));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(GlAddress(key.addressW)));
  float border[4];
  ColorToFloats(key.border, border);
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
  glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(key.maxMip));
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, BitsFloat(key.lodBias));
  samplerObjects_.emplace(key, sampler);
  return sampler;
}

void Device::ApplySamplers() {
  for (int s = 0; s < kTextureUnits; ++s) {
    if (!state_.textures[s]) continue;
    const unsigned sampler = SamplerFor(static_cast<DWORD>(SamplerSlotOfTexture(s)));
    if (sampler != gl_.samplers[s]) {
      GlSet(glBindSampler, static_cast<GLuint>(s), sampler);
      gl_.samplers[s] = sampler;
    }
  }
}

void Device::ApplyVertexInput(unsigned buffer, UINT offset, UINT stride) {
  const DWORD fvf = state_.fvf;
  if (fvf != gl_.fvf) {
    // Attribute layout of the format, at the locations published in shader_program.h.
    bool enabled[16] = {};
    auto attrib = [&](GLuint location, GLint size, GLenum type, GLboolean normalised, GLuint at) {
      GlSet(glVertexArrayAttribFormat, vao_, location, size, type, normalised, at);
      GlSet(glVertexArrayAttribBinding, vao_, location, 0u);
      enabled[location] = true;
    };
    UINT at = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW || position == D3DFVF_XYZW) {
      attrib(0, 4, GL_FLOAT, GL_FALSE, at);
      at += 16;
    } else if (position != 0) {
      attrib(0, 3, GL_FLOAT, GL_FALSE, at);
      at += 12;
      if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5) {
        const UINT betas = (position - D3DFVF_XYZ) / 2;
        attrib(1, static_cast<GLint>(std::min<UINT>(betas, 4)), GL_FLOAT, GL_FALSE, at);
        at += betas * 4;
      }
    }
    if (fvf & D3DFVF_NORMAL) {
      attrib(2, 3, GL_FLOAT, GL_FALSE, at);
      at += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
      attrib(3, 1, GL_FLOAT, GL_FALSE, at);
      at += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
      attrib(4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, at);  // D3DCOLOR bytes are B, G, R, A
      at += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
      attrib(5, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, at);
      at += 4;
    }
    const int sets = std::min<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (int i = 0; i < sets; ++i) {
      const UINT n = TexCoordComponents(fvf, i);
      attrib(static_cast<GLuint>(8 + i), static_cast<GLint>(n), GL_FLOAT, GL_FALSE, at);
      at += n * 4;
    }
    for (GLuint location = 0; location < 16; ++location)
      GlSet(enabled[location] ? glEnableVertexArrayAttrib : glDisableVertexArrayAttrib, vao_, location);
    gl_.fvf = fvf;
  }
  if (buffer != gl_.vertexBuffer || offset != gl_.vertexOffset || stride != gl_.vertexStride) {
    GlSet(glVertexArrayVertexBuffer, vao_, 0u, buffer, static_cast<GLintptr>(offset), static_cast<GLsizei>(stride));
    gl_.vertexBuffer = buffer;
    gl_.vertexOffset = offset;
    gl_.vertexStride = stride;
  }
}

// ---- Programs ----------------------------------------------------------------------------------------------------------------

FfKey Device::BuildFfKey(bool pixelShader) const {
  FfKey key;
  std::memset(&key, 0, sizeof(key));
  const auto& rs = state_.render;
  const DWORD fvf = state_.fvf;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  key.position = position == D3DFVF_XYZRHW ? 1 : position == D3DFVF_XYZW ? 2 : 0;
  key.normal = (fvf & D3DFVF_NORMAL) ? 1 : 0;
  key.diffuse = (fvf & D3DFVF_DIFFUSE) ? 1 : 0;
  key.specular = (fvf & D3DFVF_SPECULAR) ? 1 : 0;
  key.texCoordCount = static_cast<std::uint8_t>(std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8));
  for (int i = 0; i < key.texCoordCount; ++i) key.texCoordSize[i] = static_cast<std::uint8_t>(TexCoordComponents(fvf, i));
  const bool pretransformed = key.position == 1;
  key.lighting = (rs[D3DRS_LIGHTING] && !pretransformed) ? 1 : 0;
  if (key.lighting) {
    for (const auto& entry : state_.lights)
      if (entry.second.enabled && entry.second.light.Type == D3DLIGHT_DIRECTIONAL && key.lightCount < kMaxLights)
        ++key.lightCount;
    key.localViewer = rs[D3DRS_LOCALVIEWER] ? 1 : 0;
    const bool colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    key.diffuseSource = static_cast<std::uint8_t>(colorVertex ? rs[D3DRS_DIFFUSEMATERIALSOURCE] & 3 : 0);
    key.ambientSource = static_cast<std::uint8_t>(colorVertex ? rs[D3DRS_AMBIENTMATERIALSOURCE] & 3 : 0);
    key.specularSource = static_cast<std::uint8_t>(colorVertex ? rs[D3DRS_SPECULARMATERIALSOURCE] & 3 : 0);
    key.emissiveSource = static_cast<std::uint8_t>(colorVertex ? rs[D3DRS_EMISSIVEMATERIALSOURCE] & 3 : 0);
  }
  key.specularEnable = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
  key.alphaTest = rs[D3DRS_ALPHATESTENABLE] ? 1 : 0;
  key.flatShade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? 1 : 0;
  key.clipPlanes = pretransformed ? 0 : static_cast<std::uint8_t>(rs[D3DRS_CLIPPLANEENABLE] & 0x3F);
  int count = 0;
  while (count < kMaxStages && (pixelShader || state_.stage[count][D3DTSS_COLOROP] != D3DTOP_DISABLE)) ++count;
  key.stageCount = static_cast<std::uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    const auto& st = state_.stage[i];
    FfStageKey& k = key.stages[i];
    k.colorOp = static_cast<std::uint8_t>(st[D3DTSS_COLOROP]);
    k.colorArg[0] = static_cast<std::uint8_t>(st[D3DTSS_COLORARG0]);
    k.colorArg[1] = static_cast<std::uint8_t>(st[D3DTSS_COLORARG1]);
    k.colorArg[2] = static_cast<std::uint8_t>(st[D3DTSS_COLORARG2]);
    k.alphaOp = static_cast<std::uint8_t>(st[D3DTSS_ALPHAOP]);
    k.alphaArg[0] = static_cast<std::uint8_t>(st[D3DTSS_ALPHAARG0]);
    k.alphaArg[1] = static_cast<std::uint8_t>(st[D3DTSS_ALPHAARG1]);
    k.alphaArg[2] = static_cast<std::uint8_t>(st[D3DTSS_ALPHAARG2]);
    k.resultTemp = (st[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP ? 1 : 0;
    k.textured = state_.textures[i] ? 1 : 0;
    k.texCoordIndex = static_cast<std::uint8_t>(st[D3DTSS_TEXCOORDINDEX] & 7);
    k.texGen = pretransformed ? 0 : static_cast<std::uint8_t>((st[D3DTSS_TEXCOORDINDEX] >> 16) & 0xF);
    const DWORD flags = st[D3DTSS_TEXTURETRANSFORMFLAGS];
    k.transformCount = pretransformed ? 0 : static_cast<std::uint8_t>(std::min<DWORD>(flags & 0xFF, 4));
    k.projected = (flags & D3DTTFF_PROJECTED) ? 1 : 0;
  }
  return key;
}

LinkedProgram* Device::CurrentProgram() {
  if (program_) return &program_->linked();
  if (vertexShader_ || pixelShader_) return CurrentShaderProgram();
  if (ffProgram_ && !(dirty_ & kDirtyFfKey)) return ffProgram_;
  const FfKey key = BuildFfKey();
  auto it = ffPrograms_.find(key);
  if (it == ffPrograms_.end()) {
    const std::string vs = FfVertexSource(key), fs = FfFragmentSource(key);
    std::string sources = vs;
    sources += '\0';
    sources += fs;
    std::unique_ptr<LinkedProgram>& linked = ffProgramsBySource_[std::move(sources)];
    if (!linked) {
      std::string log;
      linked = std::make_unique<LinkedProgram>();
      linked->program = LinkProgram(vs.c_str(), fs.c_str(), &log);
      ++counters_.programLinks;
      linked->clipDistances = key.clipPlanes;
      if (linked->program)
        linked->FindLocations();
      else
        SDL_Log("fixed-function program failed: %s", log.c_str());  // kept, so it is not retried at every draw
    }
    it = ffPrograms_.emplace(key, linked.get()).first;
  }
  dirty_ &= ~kDirtyFfKey;
  ffProgram_ = it->second->program ? it->second : nullptr;
  return ffProgram_;
}

void Device::UploadUniforms(LinkedProgram& p) {
  const unsigned prog = p.program;
  auto stale = [&](UniformGroup g) {
    if (p.versions[g] == groupVersions_[g]) return false;
    p.versions[g] = groupVersions_[g];
    return true;
  };
  auto mat = [&](int location, const D3DMATRIX* m, int count) {
    if (location >= 0) GlSend(&BackendCounters::uniformUploads, glProgramUniformMatrix4fv, prog, location, count, GL_TRUE, &m[0].m[0][0]);
  };
  auto vec4 = [&](int location, const float* v, int count) {
    if (location >= 0) GlSend(&BackendCounters::uniformUploads, glProgramUniform4fv, prog, location, count, v);
  };
  if (stale(kGroupViewport)) {
    const D3DVIEWPORT9& vp = state_.viewport;
    const float viewport[4] = {float(vp.X), float(vp.Y), float(vp.Width), float(vp.Height)};
    const float depth[4] = {vp.MinZ, vp.MaxZ, 0.f, 0.f};
    vec4(p.viewport, viewport, 1);
    vec4(p.depthRange, depth, 1);
    // Half a pixel, less 1/256: an edge that falls exactly on a pixel centre then covers it on the left and top
    // and not on the right and bottom, Direct3D's rule, whatever rule the GL rasteriser breaks ties with.
    const float shift = 1.f - 2.f / 256.f;
    if (p.halfPixel >= 0) GlSend(&BackendCounters::uniformUploads, glProgramUniform2f, prog, p.halfPixel, shift / float(vp.Width), -shift / float(vp.Height));
  }
  // Alpha test and user clip planes apply to every draw, fixed-function or program.
  if (stale(kGroupAlphaTest)) {
    const DWORD func = state_.render[D3DRS_ALPHATESTENABLE] ? state_.render[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS;
    if (p.alphaFunc >= 0) GlSend(&BackendCounters::uniformUploads, glProgramUniform1i, prog, p.alphaFunc, static_cast<GLint>(func));
    if (p.alphaRef >= 0) GlSend(&BackendCounters::uniformUploads, glProgramUniform1f, prog, p.alphaRef, float(state_.render[D3DRS_ALPHAREF] & 0xFF));
  }
  if (stale(kGroupFog)) {
    const auto& rs = state_.render;
    const bool on = rs[D3DRS_FOGENABLE] != FALSE;
    const DWORD table = rs[D3DRS_FOGTABLEMODE] <= D3DFOG_LINEAR ? rs[D3DRS_FOGTABLEMODE] : D3DFOG_NONE;
    const DWORD vertex = rs[D3DRS_FOGVERTEXMODE] <= D3DFOG_LINEAR ? rs[D3DRS_FOGVERTEXMODE] : D3DFOG_NONE;
    // Pixel fog follows w under a perspective projection, z otherwise.
    const bool wFog = state_.projection._34 != 0.f && state_.projection._44 == 0.f;
    const float params[4] = {BitsFloat(rs[D3DRS_FOGSTART]), BitsFloat(rs[D3DRS_FOGEND]), BitsFloat(rs[D3DRS_FOGDENSITY]),
                             wFog ? 1.f : 0.f};
    float colour[4];
    ColorToFloats(rs[D3DRS_FOGCOLOR], colour);
    const GLint mode = !on ? -1 : static_cast<GLint>(table);
    const GLint vertexMode = on && table == D3DFOG_NONE ? static_cast<GLint>(vertex) : 0;
    if (p.fogMode >= 0) GlSend(&BackendCounters::uniformUploads, glProgramUniform1i, prog, p.fogMode, mode);
    vec4(p.fogParams, params, 1);
    vec4(p.fogColor, colour, 1);
    if (p.fogVertexMode >= 0)
      GlSend(&BackendCounters::uniformUploads, glProgramUniform1i, prog, p.fogVertexMode, vertexMode);
    if (p.fogRange >= 0)
      GlSend(&BackendCounters::uniformUploads, glProgramUniform1i, prog, p.fogRange, GLint(rs[D3DRS_RANGEFOGENABLE] != FALSE));
  }
  if (stale(kGroupClipPlanes)) {
    // A disabled plane is sent as zero: its distance is 0 and never clips, whatever the driver makes of a distance
    // the program writes while its clip distance is disabled.
    float planes[kMaxClipPlanes][4] = {};
    for (int i = 0; i < kMaxClipPlanes; ++i)
      if (state_.render[D3DRS_CLIPPLANEENABLE] & (1u << i)) std::memcpy(planes[i], state_.clipPlanes[i], sizeof(planes[i]));
    vec4(p.clipPlane, planes[0], kMaxClipPlanes);
  }
  if (p.application) {
    // Application programs set their own uniforms, but for the device's combined transform.
    if (p.worldViewProj >= 0 && stale(kGroupTransforms)) {
      D3DMATRIX worldView, worldViewProj;
      Multiply(state_.world, state_.view, &worldView);
      Multiply(worldView, state_.projection, &worldViewProj);
      mat(p.worldViewProj, &worldViewProj, 1);
    }
    return;
  }
  if (stale(kGroupTransforms)) {
    D3DMATRIX worldView;
    Multiply(state_.world, state_.view, &worldView);
    const D3DMATRIX normal = NormalMatrix(worldView);
    mat(p.worldView, &worldView, 1);
    mat(p.projection, &state_.projection, 1);
    mat(p.world, &state_.world, 1);
    mat(p.normalMatrix, &normal, 1);
  }
  if (stale(kGroupTexMatrices)) mat(p.texMatrix, state_.textureMatrix.data(), kMaxStages);
  if (stale(kGroupLighting)) {
    float dir[kMaxLights][4] = {}, diffuse[kMaxLights][4] = {}, specular[kMaxLights][4] = {}, ambient[kMaxLights][4] = {};
    int n = 0;
    const D3DMATRIX& v = state_.view;
    for (const auto& entry : state_.lights) {
      const D3DLIGHT9& l = entry.second.light;
      if (!entry.second.enabled || l.Type != D3DLIGHT_DIRECTIONAL || n >= kMaxLights) continue;
      // Towards the light, in camera space.
      float x = -(l.Direction.x * v._11 + l.Direction.y * v._21 + l.Direction.z * v._31);
      float y = -(l.Direction.x * v._12 + l.Direction.y * v._22 + l.Direction.z * v._32);
      float z = -(l.Direction.x * v._13 + l.Direction.y * v._23 + l.Direction.z * v._33);
      float len = std::sqrt(x * x + y * y + z * z);
      if (len > 0.f) {
        x /= len;
        y /= len;
        z /= len;
      }
      const float d[4] = {x, y, z, 0.f};
      std::memcpy(dir[n], d, sizeof(d));
      std::memcpy(diffuse[n], &l.Diffuse, 16);
      std::memcpy(specular[n], &l.Specular, 16);
      std::memcpy(ambient[n], &l.Ambient, 16);
      ++n;
    }
    vec4(p.lightDir, dir[0], kMaxLights);
    vec4(p.lightDiffuse, diffuse[0], kMaxLights);
    vec4(p.lightSpecular, specular[0], kMaxLights);
    vec4(p.lightAmbient, ambient[0], kMaxLights);
    const D3DMATERIAL9& m = state_.material;
    vec4(p.matDiffuse, &m.Diffuse.r, 1);
    vec4(p.matAmbient, &m.Ambient.r, 1);
    vec4(p.matSpecular, &m.Specular.r, 1);
    vec4(p.matEmissive, &m.Emissive.r, 1);
    if (p.matPower >= 0) GlSend(&BackendCounters::uniformUploads, glProgramUniform1f, prog, p.matPower, m.Power);
    if (p.normalize >= 0)
      GlSend(&BackendCounters::uniformUploads, glProgramUniform1i, prog, p.normalize,
             GLint{state_.render[D3DRS_NORMALIZENORMALS] != FALSE});
    float global[4];
    ColorToFloats(state_.render[D3DRS_AMBIENT], global);
    vec4(p.globalAmbient, global, 1);
  }
  if (stale(kGroupPixelConstants)) {
    float tfactor[4];
    ColorToFloats(state_.render[D3DRS_TEXTUREFACTOR], tfactor);
    vec4(p.tfactor, tfactor, 1);
    float constants[kMaxStages][4], bump[kMaxStages][4], lum[kMaxStages][4];
    for (int s = 0; s < kMaxStages; ++s) {
      const auto& st = state_.stage[s];
      ColorToFloats(st[D3DTSS_CONSTANT], constants[s]);
      bump[s][0] = BitsFloat(st[D3DTSS_BUMPENVMAT00]);
      bump[s][1] = BitsFloat(st[D3DTSS_BUMPENVMAT01]);
      bump[s][2] = BitsFloat(st[D3DTSS_BUMPENVMAT10]);
      bump[s][3] = BitsFloat(st[D3DTSS_BUMPENVMAT11]);
      lum[s][0] = BitsFloat(st[D3DTSS_BUMPENVLSCALE]);
      lum[s][1] = BitsFloat(st[D3DTSS_BUMPENVLOFFSET]);
      lum[s][2] = lum[s][3] = 0.f;
    }
    vec4(p.stageConst, constants[0], kMaxStages);
    vec4(p.bumpMat, bump[0], kMaxStages);
    vec4(p.bumpLum, lum[0], kMaxStages);
  }
}

// ---- Drawing ------------------------------------------------------------------------------------------------------------------

bool Device::PrepareDraw() {
  if (!state_.renderTarget) return false;
  const std::uint32_t dirty = dirty_;
  if (dirty & kDirtyFramebuffer) ApplyFramebuffer();
  if (dirty & kDirtyViewport) ApplyViewport();
  if (dirty & kDirtyScissor) ApplyScissor();
  if (dirty & kDirtyBlend) ApplyBlend();
  if (dirty_ & kDirtyDepthStencil) ApplyDepthStencil();
  if (dirty & kDirtyRaster) ApplyRaster();
  ApplyTextures();  // every draw: a bound texture may have been locked and changed
  if (dirty & (kDirtySamplers | kDirtyTextures)) ApplySamplers();
  LinkedProgram* program = CurrentProgram();
  if (!program) return false;
  if (program->program != gl_.program) {
    GlSet(glUseProgram, program->program);
    gl_.program = program->program;
  }
  ApplyClipDistances(state_.render[D3DRS_CLIPPLANEENABLE] & program->clipDistances);
  UploadUniforms(*program);
  if (shaderProgram_ && program == &shaderProgram_->linked) UploadShaderConstants(*shaderProgram_);
  dirty_ &= kDirtyFfKey | kDirtyShaderKey | kDirtyVertexInput | kDirtyIndices;
  return true;
}

HRESULT Device::CheckDrawRange(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed, INT baseVertex,
                               UINT startIndex, UINT startVertex, UINT* count) {
  *count = VertexCount(type, primitiveCount);
  if ((*count == 0 && primitiveCount) || primitiveCount > kMaxPrimitives) return D3DERR_INVALIDCALL;
  VertexBuffer* vb = state_.stream;
  if (!vb || state_.streamStride == 0) return D3DERR_INVALIDCALL;
  // Whole vertices only: the format's attributes of the last one must lie inside the buffer too.
  const std::uint64_t size = vb->storage().size();
  const std::uint64_t vertexSize = std::max<UINT>(FvfSize(state_.fvf), 1);
  if (std::uint64_t(state_.streamOffset) + vertexSize > size) return D3DERR_INVALIDCALL;
  const std::uint64_t vertices = (size - state_.streamOffset - vertexSize) / state_.streamStride + 1;
  if (!indexed) return std::uint64_t(startVertex) + *count <= vertices ? D3D_OK : D3DERR_INVALIDCALL;
  IndexBuffer* ib = state_.indices;
  if (!ib) return D3DERR_INVALIDCALL;
  const std::uint64_t indexCount = ib->storage().size() / ib->IndexSize();
  if (std::uint64_t(startIndex) + *count > indexCount) return D3DERR_INVALIDCALL;
  // Indices that reach past the vertex buffer would read outside it: refuse the draw.
  const std::int64_t highest = std::int64_t(baseVertex) + ib->MaxIndex(startIndex, *count);
  if (baseVertex < 0 || highest >= std::int64_t(vertices)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::DrawCommon(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed, INT baseVertex, UINT startIndex,
                           UINT startVertex) {
  if (primitiveCount == 0) return D3D_OK;  // nothing to draw, whatever is bound
  UINT count = 0;
  HRESULT hr = CheckDrawRange(type, primitiveCount, indexed, baseVertex, startIndex, startVertex, &count);
  if (FAILED(hr)) return hr;
  if (lost_ || count == 0 || !MakeCurrent()) return D3D_OK;
  if (!PrepareDraw()) return D3D_OK;
  // The current copy of a streamed buffer is reached through the draw's first vertex, so the binding stays put
  // (a binding that moves costs the driver far more than the draw).
  const UINT stride = state_.streamStride;
  BufferStorage& vertices = state_.stream->storage();
  const unsigned vertexBuffer = vertices.Buffer(stride);  // uploads first: a discard moves to the next copy
  UINT bindingOffset = state_.streamOffset, firstVertex = 0;
  if (vertices.base() % stride == 0)
    firstVertex = vertices.base() / stride;
  else
    bindingOffset += vertices.base();
  ApplyVertexInput(vertexBuffer, bindingOffset, stride);
  if (indexed) {
    IndexBuffer* ib = state_.indices;
    const UINT size = ib->IndexSize();
    ApplyElementBuffer(ib->storage().Buffer(size));
    const std::uintptr_t at = ib->storage().base() + static_cast<std::uintptr_t>(startIndex) * size;
    glDrawElementsBaseVertex(GlMode(type), static_cast<GLsizei>(count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(at), baseVertex + static_cast<GLint>(firstVertex));
  } else {
    glDrawArrays(GlMode(type), static_cast<GLint>(startVertex + firstVertex), static_cast<GLsizei>(count));
  }
  dirty_ &= ~(kDirtyVertexInput | kDirtyIndices);
  MarkRenderTargetWritten();
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  return DrawCommon(type, primitiveCount, false, 0, 0, startVertex);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT, UINT startIndex,
                                     UINT primitiveCount) {
  return DrawCommon(type, primitiveCount, true, baseVertexIndex, startIndex, 0);
}

UINT Device::StreamUpload(StreamRing& ring, const void* data, UINT size, UINT align) {
  constexpr UINT kInitialBytes = 1u << 20;
  if (!ring.buffer) glCreateBuffers(1, &ring.buffer);
  UINT at = (ring.cursor + align - 1) / align * align;
  if (size > ring.capacity || at > ring.capacity - size) {
    // Full (or too small): fresh storage, so no draw still reading the earlier data has to finish first.
    ring.capacity = std::max({ring.capacity, size, kInitialBytes});
    glNamedBufferData(ring.buffer, ring.capacity, nullptr, GL_STREAM_DRAW);
    at = 0;
  }
  GlSend(&BackendCounters::bufferUploads, glNamedBufferSubData, ring.buffer, static_cast<GLintptr>(at),
         static_cast<GLsizeiptr>(size), data);
  ring.cursor = at + size;
  return at;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                UINT vertexStride) {
  const UINT count = VertexCount(type, primitiveCount);
  if (!vertexData || vertexStride == 0 || (count == 0 && primitiveCount) || primitiveCount > kMaxPrimitives)
    return D3DERR_INVALIDCALL;
  if (std::uint64_t(count) * vertexStride > kMaxUserBytes) return D3DERR_INVALIDCALL;
  // The platform leaves stream 0 unset after a draw from user memory.
  SetStreamSource(0, nullptr, 0, 0);
  if (lost_ || count == 0 || !MakeCurrent()) return D3D_OK;
  if (!PrepareDraw()) return D3D_OK;
  // Vertices start at a whole number of strides into the stream, so the binding stays put and the draw's first
  // vertex says where.
  const UINT at = StreamUpload(upVertices_, vertexData, count * vertexStride, vertexStride);
  ApplyVertexInput(upVertices_.buffer, 0, vertexStride);
  glDrawArrays(GlMode(type), static_cast<GLint>(at / vertexStride), static_cast<GLsizei>(count));
  MarkRenderTargetWritten();
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                       const void* vertexData, UINT vertexStride) {
  const UINT count = VertexCount(type, primitiveCount);
  if (!vertexData || !indexData || vertexStride == 0 || (count == 0 && primitiveCount) ||
      primitiveCount > kMaxPrimitives || numVertices > 0xFFFFFF || minVertexIndex > 0xFFFFFF ||
      (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  const UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  const UINT vertices = minVertexIndex + numVertices;
  if (std::uint64_t(vertices) * vertexStride > kMaxUserBytes) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < count; ++i) {
    UINT index;
    if (indexSize == 4) {
      std::uint32_t v;
      std::memcpy(&v, static_cast<const std::uint8_t*>(indexData) + i * 4, 4);
      index = v;
    } else {
      std::uint16_t v;
      std::memcpy(&v, static_cast<const std::uint8_t*>(indexData) + i * 2, 2);
      index = v;
    }
    if (index >= vertices) return D3DERR_INVALIDCALL;
  }
  SetStreamSource(0, nullptr, 0, 0);
  SetIndices(nullptr);
  if (lost_ || count == 0 || !MakeCurrent()) return D3D_OK;
  if (!PrepareDraw()) return D3D_OK;
  const UINT vertexAt = StreamUpload(upVertices_, vertexData, vertices * vertexStride, vertexStride);
  const UINT indexAt = StreamUpload(upIndices_, indexData, count * indexSize, indexSize);
  ApplyVertexInput(upVertices_.buffer, 0, vertexStride);
  ApplyElementBuffer(upIndices_.buffer);
  glDrawElementsBaseVertex(GlMode(type), static_cast<GLsizei>(count),
                           indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(indexAt)),
                           static_cast<GLint>(vertexAt / vertexStride));
  MarkRenderTargetWritten();
  return D3D_OK;
}

// ---- Clear and present ---------------------------------------------------------------------------------------------------------

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if ((count && !rects) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !state_.depthStencil) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && state_.depthStencil->image()->info().internalFormat != GL_DEPTH24_STENCIL8)
    return D3DERR_INVALIDCALL;
  if (lost_ || !state_.renderTarget || !MakeCurrent()) return D3D_OK;
  // The cleared area: the viewport, within the scissor rectangle when that test is on, within each rectangle given.
  const D3DVIEWPORT9& vp = state_.viewport;
  RECT area{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
            static_cast<LONG>(vp.Y + vp.Height)};
  if (state_.render[D3DRS_SCISSORTESTENABLE]) {
    area.left = std::max(area.left, state_.scissor.left);
    area.top = std::max(area.top, state_.scissor.top);
    area.right = std::min(area.right, state_.scissor.right);
    area.bottom = std::min(area.bottom, state_.scissor.bottom);
  }
  // A clear of the whole target makes the clear a pooled target still owes needless.
  Surface* target = state_.renderTarget;
  if ((flags & D3DCLEAR_TARGET) && count == 0 && target->level() == 0 && area.left <= 0 && area.top <= 0 &&
      area.right >= static_cast<LONG>(target->image()->Width(0)) &&
      area.bottom >= static_cast<LONG>(target->image()->Height(0)))
    target->image()->WillBeOverwritten();
  ApplyFramebuffer();
  if (!gl_.scissorTest) {
    GlEnable(GL_SCISSOR_TEST, true);
    gl_.scissorTest = true;
  }
  if (gl_.colorMask != 0xF) {
    GlSet(glColorMask, GLboolean(GL_TRUE), GLboolean(GL_TRUE), GLboolean(GL_TRUE), GLboolean(GL_TRUE));
    gl_.colorMask = 0xF;
  }
  if ((flags & D3DCLEAR_ZBUFFER) && !gl_.depthMask) {
    GlSet(glDepthMask, GLboolean(GL_TRUE));
    gl_.depthMask = true;
  }
  if (flags & D3DCLEAR_STENCIL) GlSet(glStencilMask, 0xFFu);
  float rgba[4];
  ColorToFloats(color, rgba);
  const float depth = std::clamp(z, 0.f, 1.f);
  const DWORD pieces = count ? count : 1;
  for (DWORD i = 0; i < pieces; ++i) {
    RECT r = area;
    if (count) {
      r.left = std::max<LONG>(r.left, rects[i].x1);
      r.top = std::max<LONG>(r.top, rects[i].y1);
      r.right = std::min<LONG>(r.right, rects[i].x2);
      r.bottom = std::min<LONG>(r.bottom, rects[i].y2);
    }
    if (r.right <= r.left || r.bottom <= r.top) continue;
    GlSet(glScissor, GLint(r.left), GLint(r.top), GLsizei(r.right - r.left), GLsizei(r.bottom - r.top));
    if (flags & D3DCLEAR_TARGET) glClearNamedFramebufferfv(drawFbo_, GL_COLOR, 0, rgba);
    if (gl_.depthAttachment) {
      if ((flags & D3DCLEAR_ZBUFFER) && (flags & D3DCLEAR_STENCIL))
        glClearNamedFramebufferfi(drawFbo_, GL_DEPTH_STENCIL, 0, depth, static_cast<GLint>(stencil & 0xFF));
      else if (flags & D3DCLEAR_ZBUFFER)
        glClearNamedFramebufferfv(drawFbo_, GL_DEPTH, 0, &depth);
      else if (flags & D3DCLEAR_STENCIL) {
        const GLint s = static_cast<GLint>(stencil & 0xFF);
        glClearNamedFramebufferiv(drawFbo_, GL_STENCIL, 0, &s);
      }
    }
  }
  std::fill(std::begin(gl_.scissor), std::end(gl_.scissor), -1);
  dirty_ |= kDirtyScissor | kDirtyRaster | kDirtyDepthStencil;
  if (flags & D3DCLEAR_TARGET) MarkRenderTargetWritten();
  return D3D_OK;
}

HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const void*) {
  if (lost_ || !MakeCurrent()) return D3DERR_DEVICELOST;
  int w = 0, h = 0;
  SDL_Window* window = destWindowOverride ? WindowFor(destWindowOverride) : window_;
  if (!window) window = window_;
  SDL_GL_GetDrawableSize(window, &w, &h);
  const int bw = static_cast<int>(backBuffer_->width()), bh = static_cast<int>(backBuffer_->height());
  RECT src = sourceRect ? *sourceRect : RECT{0, 0, bw, bh};
  RECT dst = destRect ? *destRect : RECT{0, 0, w, h};
  if (w > 0 && h > 0) {
    GlSet(glNamedFramebufferTexture, readFbo_, GLenum(GL_COLOR_ATTACHMENT0), backBuffer_->image()->Texture(), 0);
    if (gl_.scissorTest) {
      GlEnable(GL_SCISSOR_TEST, false);
      gl_.scissorTest = false;
      dirty_ |= kDirtyScissor;
    }
    // The window's row 0 is its bottom row; the back buffer's is its top row.
    glBlitNamedFramebuffer(readFbo_, 0, src.left, src.top, src.right, src.bottom, dst.left, h - dst.top, dst.right,
                           h - dst.bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
  }
  AgePool();
  return D3D_OK;
}

}  // namespace d3d9
