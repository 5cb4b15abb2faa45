#include "platform/d3d9/shader_program_impl.h"

#include "platform/d3d9/gl.h"

#include <regex>
#include <string>

namespace d3d9 {
namespace {

// Puts the prelude after the source's own #version line, or after ours when it has none. With an epilogue, the
// source's main is renamed d3d9_main and the epilogue's main runs it.
std::string WithPrelude(const char* body, bool vertexStage, const std::string* epilogue = nullptr) {
  std::string source(body);
  std::string version = "#version 450 core\n";
  std::size_t start = source.find_first_not_of(" \t\r\n");
  if (start != std::string::npos && source.compare(start, 8, "#version") == 0) {
    std::size_t end = source.find('\n', start);
    version = source.substr(0, end == std::string::npos ? source.size() : end + 1);
    if (end == std::string::npos) version += "\n";
    source = end == std::string::npos ? std::string() : source.substr(end + 1);
  }
  if (!epilogue) return version + ProgramPrelude(vertexStage) + "#line 1\n" + source;
  return version + ProgramPrelude(vertexStage) + "#define main d3d9_main\n#line 1\n" + source + "\n" + *epilogue;
}

unsigned Compile(unsigned type, const std::string& source, std::string* log) {
  unsigned shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    if (log) {
      GLint length = 0;
      glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
      std::string message(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
      glGetShaderInfoLog(shader, length, nullptr, message.data());
      *log = (type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + std::string(message.c_str());
    }
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The name of the program's colour output (location 0), empty when it writes none.
std::string ColourOutput(unsigned program) {
  GLint count = 0;
  glGetProgramInterfaceiv(program, GL_PROGRAM_OUTPUT, GL_ACTIVE_RESOURCES, &count);
  for (GLint i = 0; i < count; ++i) {
    const GLenum property = GL_LOCATION;
    GLint location = -1;
    glGetProgramResourceiv(program, GL_PROGRAM_OUTPUT, static_cast<GLuint>(i), 1, &property, 1, nullptr, &location);
    if (location != 0) continue;
    char name[256] = {};
    glGetProgramResourceName(program, GL_PROGRAM_OUTPUT, static_cast<GLuint>(i), sizeof(name), nullptr, name);
    return name;
  }
  return {};
}

unsigned Link(const std::string& vertexSource, const std::string& fragmentSource, std::string* log) {
  unsigned vs = Compile(GL_VERTEX_SHADER, vertexSource, log);
  if (!vs) return 0;
  unsigned fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, log);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  unsigned program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    if (log) {
      GLint length = 0;
      glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
      std::string message(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
      glGetProgramInfoLog(program, length, nullptr, message.data());
      *log = "link: " + std::string(message.c_str());
    }
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The name of the first plain `out vec4 NAME;` declaration of a fragment body, empty when it has none: the
// likeliest colour output, before GL has been asked.
std::string DeclaredColourOutput(const char* fragmentBody) {
  static const std::regex kDeclaration(R"((?:^|[\s;)}])out\s+(?:(?:highp|mediump|lowp)\s+)?vec4\s+([A-Za-z_]\w*)\s*;)");
  std::cmatch match;
  return std::regex_search(fragmentBody, match, kDeclaration) ? match[1].str() : std::string();
}

// An application program, given the epilogues that give it the device's alpha test and user clip planes, as
// fixed-function draws have them. Linking costs most of a program's making, so the usual program, whose colour
// output is declared plainly, is linked once with the epilogues for that output and kept when GL confirms it is the
// location-0 output. Any other program, or one that fails, is linked as written first (its errors and line numbers
// are the author's and GL names its output), then again with the epilogues.
unsigned LinkApplicationProgram(const char* vertexBody, const char* fragmentBody, std::string* log) {
  const auto withEpilogues = [&](const std::string& output, std::string* message) {
    const std::string vertexEpilogue = ProgramEpilogue(true, output), fragmentEpilogue = ProgramEpilogue(false, output);
    return Link(WithPrelude(vertexBody, true, &vertexEpilogue), WithPrelude(fragmentBody, false, &fragmentEpilogue),
                message);
  };
  if (const std::string declared = DeclaredColourOutput(fragmentBody); !declared.empty()) {
    if (const unsigned once = withEpilogues(declared, nullptr)) {
      if (ColourOutput(once) == declared) return once;
      glDeleteProgram(once);
    }
  }
  const unsigned plain = LinkProgram(vertexBody, fragmentBody, log);
  if (!plain) return 0;
  const std::string output = ColourOutput(plain);
  glDeleteProgram(plain);
  return withEpilogues(output, log);
}

}  // namespace

unsigned LinkShaderStages(const std::string& vertexBody, bool vertexTranslated, const std::string& fragmentBody,
                          bool fragmentTranslated, bool fragmentFog, std::string* log) {
  const std::string vertexEpilogue = ProgramEpilogue(true, {});
  const std::string fragmentEpilogue = ProgramEpilogue(false, "d3d9_Color", fragmentFog);
  return Link(WithPrelude(vertexBody.c_str(), true, vertexTranslated ? &vertexEpilogue : nullptr),
              WithPrelude(fragmentBody.c_str(), false, fragmentTranslated ? &fragmentEpilogue : nullptr), log);
}

unsigned LinkProgram(const char* vertexBody, const char* fragmentBody, std::string* log) {
  return Link(WithPrelude(vertexBody, true), WithPrelude(fragmentBody, false), log);
}

void LinkedProgram::FindLocations() {
  auto at = [this](const char* name) { return glGetUniformLocation(program, name); };
  viewport = at("d3d9_Viewport");
  depthRange = at("d3d9_DepthRange");
  halfPixel = at("d3d9_HalfPixel");
  worldViewProj = at("d3d9_WorldViewProj");
  worldView = at("ff_WorldView");
  projection = at("ff_Projection");
  world = at("ff_World");
  normalMatrix = at("ff_NormalMatrix");
  texMatrix = at("ff_TexMatrix");
  clipPlane = at("d3d9_ClipPlane");
  lightDir = at("ff_LightDir");
  lightDiffuse = at("ff_LightDiffuse");
  lightSpecular = at("ff_LightSpecular");
  lightAmbient = at("ff_LightAmbient");
  matDiffuse = at("ff_MatDiffuse");
  matAmbient = at("ff_MatAmbient");
  matSpecular = at("ff_MatSpecular");
  matEmissive = at("ff_MatEmissive");
  matPower = at("ff_MatPower");
  normalize = at("ff_Normalize");
  globalAmbient = at("ff_GlobalAmbient");
  tfactor = at("ff_TFactor");
  stageConst = at("ff_StageConst");
  bumpMat = at("ff_BumpMat");
  bumpLum = at("ff_BumpLum");
  alphaFunc = at("d3d9_AlphaFunc");
  alphaRef = at("d3d9_AlphaRef");
  fogMode = at("d3d9_FogMode");
  fogParams = at("d3d9_FogParams");
  fogColor = at("d3d9_FogColor");
  fogVertexMode = at("ff_FogVertexMode");
  fogRange = at("ff_FogRange");
}

ProgramObject::ProgramObject(Device* device, unsigned program) : DeviceChild(device, D3DPOOL_MANAGED, false) {
  linked_.program = program;
  linked_.clipDistances = (1u << kMaxClipPlanes) - 1;  // the epilogue writes them all
  linked_.application = true;
  linked_.FindLocations();
}

ProgramObject::~ProgramObject() {
  device()->ForgetGlObject(linked_.program, false);
  if (device()->MakeCurrent()) glDeleteProgram(linked_.program);
}

int ProgramObject::UniformLocation(const char* name) const {
  if (!name || !device()->MakeCurrent()) return -1;
  return glGetUniformLocation(linked_.program, name);
}

void ProgramObject::SetFloats(int location, const float* values, UINT count) {
  if (location < 0 || !values || !device()->MakeCurrent()) return;
  device()->GlSend(&BackendCounters::uniformUploads, glProgramUniform1fv, linked_.program, location, static_cast<GLsizei>(count), values);
}

void ProgramObject::SetVec2s(int location, const float* values, UINT count) {
  if (location < 0 || !values || !device()->MakeCurrent()) return;
  device()->GlSend(&BackendCounters::uniformUploads, glProgramUniform2fv, linked_.program, location, static_cast<GLsizei>(count), values);
}

void ProgramObject::SetVec3s(int location, const float* values, UINT count) {
  if (location < 0 || !values || !device()->MakeCurrent()) return;
  device()->GlSend(&BackendCounters::uniformUploads, glProgramUniform3fv, linked_.program, location, static_cast<GLsizei>(count), values);
}

void ProgramObject::SetVec4s(int location, const float* values, UINT count) {
  if (location < 0 || !values || !device()->MakeCurrent()) return;
  device()->GlSend(&BackendCounters::uniformUploads, glProgramUniform4fv, linked_.program, location, static_cast<GLsizei>(count), values);
}

void ProgramObject::SetInts(int location, const int* values, UINT count) {
  if (location < 0 || !values || !device()->MakeCurrent()) return;
  device()->GlSend(&BackendCounters::uniformUploads, glProgramUniform1iv, linked_.program, location, static_cast<GLsizei>(count), values);
}

void ProgramObject::SetMatrices(int location, const D3DMATRIX* matrices, UINT count) {
  if (location < 0 || !matrices || !device()->MakeCurrent()) return;
  // Row-major data read with transpose: the GLSL value equals the matrix, so `v * m` is p x M.
  device()->GlSend(&BackendCounters::uniformUploads, glProgramUniformMatrix4fv, linked_.program, location, static_cast<GLsizei>(count), GL_TRUE, &matrices[0].m[0][0]);
}

void ProgramObject::SetSampler(int location, UINT stage) {
  if (location < 0 || stage >= static_cast<UINT>(kMaxStages) || !device()->MakeCurrent()) return;
  device()->GlSend(&BackendCounters::uniformUploads, glProgramUniform1i, linked_.program, location, static_cast<GLint>(stage));
}

}  // namespace d3d9

HRESULT CreateGlslProgram(IDirect3DDevice9* device, const char* vertexSource, const char* fragmentSource,
                          GlslProgram** program, std::string* errorLog) {
  if (program) *program = nullptr;
  auto* impl = dynamic_cast<d3d9::Device*>(device);
  if (!impl || !vertexSource || !fragmentSource || !program) return E_INVALIDARG;
  if (!impl->MakeCurrent()) return D3DERR_DEVICELOST;
  unsigned linked = d3d9::LinkApplicationProgram(vertexSource, fragmentSource, errorLog);
  if (!linked) return E_FAIL;
  ++impl->counters().applicationPrograms;
  *program = new d3d9::ProgramObject(impl, linked);
  return S_OK;
}

HRESULT SetGlslProgram(IDirect3DDevice9* device, GlslProgram* program) {
  auto* impl = dynamic_cast<d3d9::Device*>(device);
  if (!impl) return E_INVALIDARG;
  d3d9::ProgramObject* object = nullptr;
  if (program) {
    object = dynamic_cast<d3d9::ProgramObject*>(program);
    if (!object || object->device() != impl) return E_INVALIDARG;
  }
  impl->SetProgram(object);
  return S_OK;
}

GlslProgram* GetGlslProgram(IDirect3DDevice9* device) {
  auto* impl = dynamic_cast<d3d9::Device*>(device);
  return impl ? impl->program() : nullptr;
}
