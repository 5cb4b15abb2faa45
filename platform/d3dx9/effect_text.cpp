// Parser of the effect text form.
#include "platform/d3dx9/effect_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string_view>

namespace d3dx {

namespace {

constexpr char kMagic[] = "effect-text 1";
constexpr size_t kMaxArray = 4096;

enum class Family { Number, Bool, Blend, BlendOp, Cmp, Cull, Address, Filter, TexOp, TexArg, Fill, Shade, StencilOp };

struct StateInfo {
  const char* name;
  StateKind kind;
  DWORD state;
  Family family;
};

// States by name, with the platform's numbers.
const StateInfo kStates[] = {
    {"ZENABLE", StateKind::Render, 7, Family::Bool},
    {"FILLMODE", StateKind::Render, 8, Family::Fill},
    {"SHADEMODE", StateKind::Render, 9, Family::Shade},
    {"ZWRITEENABLE", StateKind::Render, 14, Family::Bool},
    {"ALPHATESTENABLE", StateKind::Render, 15, Family::Bool},
    {"SRCBLEND", StateKind::Render, 19, Family::Blend},
    {"DESTBLEND", StateKind::Render, 20, Family::Blend},
    {"CULLMODE", StateKind::Render, 22, Family::Cull},
    {"ZFUNC", StateKind::Render, 23, Family::Cmp},
    {"ALPHAREF", StateKind::Render, 24, Family::Number},
    {"ALPHAFUNC", StateKind::Render, 25, Family::Cmp},
    {"DITHERENABLE", StateKind::Render, 26, Family::Bool},
    {"ALPHABLENDENABLE", StateKind::Render, 27, Family::Bool},
    {"FOGENABLE", StateKind::Render, 28, Family::Bool},
    {"SPECULARENABLE", StateKind::Render, 29, Family::Bool},
    {"STENCILENABLE", StateKind::Render, 52, Family::Bool},
    {"STENCILFAIL", StateKind::Render, 53, Family::StencilOp},
    {"STENCILZFAIL", StateKind::Render, 54, Family::StencilOp},
    {"STENCILPASS", StateKind::Render, 55, Family::StencilOp},
    {"STENCILFUNC", StateKind::Render, 56, Family::Cmp},
    {"STENCILREF", StateKind::Render, 57, Family::Number},
    {"STENCILMASK", StateKind::Render, 58, Family::Number},
    {"STENCILWRITEMASK", StateKind::Render, 59, Family::Number},
    {"TEXTUREFACTOR", StateKind::Render, 60, Family::Number},
    {"LIGHTING", StateKind::Render, 137, Family::Bool},
    {"AMBIENT", StateKind::Render, 139, Family::Number},
    {"COLORVERTEX", StateKind::Render, 141, Family::Bool},
    {"NORMALIZENORMALS", StateKind::Render, 143, Family::Bool},
    {"COLORWRITEENABLE", StateKind::Render, 168, Family::Number},
    {"BLENDOP", StateKind::Render, 171, Family::BlendOp},
    {"SCISSORTESTENABLE", StateKind::Render, 174, Family::Bool},
    {"BLENDFACTOR", StateKind::Render, 193, Family::Number},
    {"SRGBWRITEENABLE", StateKind::Render, 194, Family::Bool},
    {"SEPARATEALPHABLENDENABLE", StateKind::Render, 206, Family::Bool},
    {"SRCBLENDALPHA", StateKind::Render, 207, Family::Blend},
    {"DESTBLENDALPHA", StateKind::Render, 208, Family::Blend},
    {"BLENDOPALPHA", StateKind::Render, 209, Family::BlendOp},
    {"COLOROP", StateKind::TextureStage, 1, Family::TexOp},
    {"COLORARG1", StateKind::TextureStage, 2, Family::TexArg},
    {"COLORARG2", StateKind::TextureStage, 3, Family::TexArg},
    {"ALPHAOP", StateKind::TextureStage, 4, Family::TexOp},
    {"ALPHAARG1", StateKind::TextureStage, 5, Family::TexArg},
    {"ALPHAARG2", StateKind::TextureStage, 6, Family::TexArg},
    {"TEXCOORDINDEX", StateKind::TextureStage, 11, Family::Number},
    {"TEXTURETRANSFORMFLAGS", StateKind::TextureStage, 24, Family::Number},
    {"COLORARG0", StateKind::TextureStage, 26, Family::TexArg},
    {"ALPHAARG0", StateKind::TextureStage, 27, Family::TexArg},
    {"RESULTARG", StateKind::TextureStage, 28, Family::TexArg},
    {"ADDRESSU", StateKind::Sampler, 1, Family::Address},
    {"ADDRESSV", StateKind::Sampler, 2, Family::Address},
    {"ADDRESSW", StateKind::Sampler, 3, Family::Address},
    {"BORDERCOLOR", StateKind::Sampler, 4, Family::Number},
    {"MAGFILTER", StateKind::Sampler, 5, Family::Filter},
    {"MINFILTER", StateKind::Sampler, 6, Family::Filter},
    {"MIPFILTER", StateKind::Sampler, 7, Family::Filter},
    {"MAXMIPLEVEL", StateKind::Sampler, 9, Family::Number},
    {"MAXANISOTROPY", StateKind::Sampler, 10, Family::Number},
    {"SRGBTEXTURE", StateKind::Sampler, 11, Family::Bool},
    {"TEXTURE", StateKind::Texture, 0, Family::Number},
};

struct Symbol {
  Family family;
  const char* name;
  DWORD value;
};

const Symbol kSymbols[] = {
    {Family::Bool, "FALSE", 0}, {Family::Bool, "TRUE", 1},
    {Family::Blend, "ZERO", 1}, {Family::Blend, "ONE", 2}, {Family::Blend, "SRCCOLOR", 3},
    {Family::Blend, "INVSRCCOLOR", 4}, {Family::Blend, "SRCALPHA", 5}, {Family::Blend, "INVSRCALPHA", 6},
    {Family::Blend, "DESTALPHA", 7}, {Family::Blend, "INVDESTALPHA", 8}, {Family::Blend, "DESTCOLOR", 9},
    {Family::Blend, "INVDESTCOLOR", 10}, {Family::Blend, "SRCALPHASAT", 11}, {Family::Blend, "BLENDFACTOR", 14},
    {Family::Blend, "INVBLENDFACTOR", 15},
    {Family::BlendOp, "ADD", 1}, {Family::BlendOp, "SUBTRACT", 2}, {Family::BlendOp, "REVSUBTRACT", 3},
    {Family::BlendOp, "MIN", 4}, {Family::BlendOp, "MAX", 5},
    {Family::Cmp, "NEVER", 1}, {Family::Cmp, "LESS", 2}, {Family::Cmp, "EQUAL", 3}, {Family::Cmp, "LESSEQUAL", 4},
    {Family::Cmp, "GREATER", 5}, {Family::Cmp, "NOTEQUAL", 6}, {Family::Cmp, "GREATEREQUAL", 7}, {Family::Cmp, "ALWAYS", 8},
    {Family::Cull, "NONE", 1}, {Family::Cull, "CW", 2}, {Family::Cull, "CCW", 3},
    {Family::Address, "WRAP", 1}, {Family::Address, "MIRROR", 2}, {Family::Address, "CLAMP", 3},
    {Family::Address, "BORDER", 4}, {Family::Address, "MIRRORONCE", 5},
    {Family::Filter, "NONE", 0}, {Family::Filter, "POINT", 1}, {Family::Filter, "LINEAR", 2}, {Family::Filter, "ANISOTROPIC", 3},
    {Family::Fill, "POINT", 1}, {Family::Fill, "WIREFRAME", 2}, {Family::Fill, "SOLID", 3},
    {Family::Shade, "FLAT", 1}, {Family::Shade, "GOURAUD", 2},
    {Family::StencilOp, "KEEP", 1}, {Family::StencilOp, "ZERO", 2}, {Family::StencilOp, "REPLACE", 3},
    {Family::StencilOp, "INCRSAT", 4}, {Family::StencilOp, "DECRSAT", 5}, {Family::StencilOp, "INVERT", 6},
    {Family::StencilOp, "INCR", 7}, {Family::StencilOp, "DECR", 8},
    {Family::TexOp, "DISABLE", 1}, {Family::TexOp, "SELECTARG1", 2}, {Family::TexOp, "SELECTARG2", 3},
    {Family::TexOp, "MODULATE", 4}, {Family::TexOp, "MODULATE2X", 5}, {Family::TexOp, "MODULATE4X", 6},
    {Family::TexOp, "ADD", 7}, {Family::TexOp, "ADDSIGNED", 8}, {Family::TexOp, "ADDSIGNED2X", 9},
    {Family::TexOp, "SUBTRACT", 10}, {Family::TexOp, "ADDSMOOTH", 11}, {Family::TexOp, "BLENDDIFFUSEALPHA", 12},
    {Family::TexOp, "BLENDTEXTUREALPHA", 13}, {Family::TexOp, "BLENDFACTORALPHA", 14},
    {Family::TexOp, "BLENDTEXTUREALPHAPM", 15}, {Family::TexOp, "BLENDCURRENTALPHA", 16},
    {Family::TexOp, "BUMPENVMAP", 22}, {Family::TexOp, "BUMPENVMAPLUMINANCE", 23}, {Family::TexOp, "DOTPRODUCT3", 24},
    {Family::TexOp, "MULTIPLYADD", 25}, {Family::TexOp, "LERP", 26},
    {Family::TexArg, "DIFFUSE", 0}, {Family::TexArg, "CURRENT", 1}, {Family::TexArg, "TEXTURE", 2},
    {Family::TexArg, "TFACTOR", 3}, {Family::TexArg, "SPECULAR", 4}, {Family::TexArg, "TEMP", 5},
    {Family::TexArg, "CONSTANT", 6}, {Family::TexArg, "COMPLEMENT", 0x10}, {Family::TexArg, "ALPHAREPLICATE", 0x20},
};

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

enum class T { Ident, Number, Glsl, Punct, End };

struct Tok {
  T type;
  std::string text;
  int line;
};

class Lexer {
 public:
  Lexer(const char* s, size_t n) : s_(s), n_(n) {}

  bool Next(Tok* t, std::string* error) {
    SkipSpace();
    t->line = line_;
    t->text.clear();
    if (i_ >= n_) return t->type = T::End, true;
    const char c = s_[i_];
    if (Starts("\"\"\"")) {
      const size_t end = std::string_view(s_ + i_ + 3, n_ - i_ - 3).find("\"\"\"");
      if (end == std::string_view::npos) return *error = Where() + "unterminated \"\"\" block", false;
      t->type = T::Glsl;
      t->text.assign(s_ + i_ + 3, end);
      line_ += static_cast<int>(std::count(t->text.begin(), t->text.end(), '\n'));
      i_ += end + 6;
      return true;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      while (i_ < n_ && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) t->text += s_[i_++];
      return t->type = T::Ident, true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
      while (i_ < n_ && (std::isalnum(static_cast<unsigned char>(s_[i_])) || std::strchr(".+-", s_[i_]))) {
        // A sign only starts the number or follows an exponent.
        if ((s_[i_] == '-' || s_[i_] == '+') && !t->text.empty() && std::toupper(static_cast<unsigned char>(t->text.back())) != 'E') break;
        t->text += s_[i_++];
      }
      return t->type = T::Number, true;
    }
    if (std::strchr("{}[]=;,|", c)) {
      t->text = std::string(1, c);
      ++i_;
      return t->type = T::Punct, true;
    }
    return *error = Where() + "unexpected character '" + std::string(1, c) + "'", false;
  }

  std::string Where() const { return "line " + std::to_string(line_) + ": "; }

 private:
  bool Starts(const char* p) const { return std::string_view(s_ + i_, n_ - i_).substr(0, std::strlen(p)) == p; }
  void SkipSpace() {
    while (i_ < n_) {
      if (s_[i_] == '\n') {
        ++line_, ++i_;
      } else if (std::isspace(static_cast<unsigned char>(s_[i_]))) {
        ++i_;
      } else if (Starts("//")) {
        while (i_ < n_ && s_[i_] != '\n') ++i_;
      } else if (Starts("/*")) {
        const size_t end = std::string_view(s_ + i_ + 2, n_ - i_ - 2).find("*/");
        const size_t stop = end == std::string_view::npos ? n_ : i_ + 2 + end + 2;
        for (; i_ < stop; ++i_) line_ += s_[i_] == '\n';
      } else {
        break;
      }
    }
  }

  const char* s_;
  size_t n_;
  size_t i_ = 0;
  int line_ = 1;
};

class Parser {
 public:
  Parser(const char* s, size_t n, EffectDesc* out) : lex_(s, n), out_(out) {}

  bool Run(std::string* error) {
    if (!Advance()) return Done(error);
    while (tok_.type != T::End) {
      if (tok_.type != T::Ident) return Fail("declaration expected"), Done(error);
      const std::string kw = tok_.text;
      bool ok;
      if (kw == "technique") ok = Technique();
      else if (kw == "sampler") ok = Sampler();
      else if (kw == "vertexshader" || kw == "pixelshader") ok = Shader(kw == "vertexshader");
      else ok = Parameter();
      if (!ok) return Done(error);
    }
    return Done(error);
  }

 private:
  bool Done(std::string* error) {
    *error = error_;
    return error_.empty();
  }
  bool Fail(const std::string& msg) {
    if (error_.empty()) error_ = "line " + std::to_string(tok_.line) + ": " + msg;
    return false;
  }
  bool Advance() {
    std::string e;
    if (!lex_.Next(&tok_, &e)) {
      if (error_.empty()) error_ = e;
      return false;
    }
    return true;
  }
  bool Is(const char* punct) const { return tok_.type == T::Punct && tok_.text == punct; }
  bool Expect(const char* punct) {
    if (!Is(punct)) return Fail(std::string("'") + punct + "' expected");
    return Advance();
  }
  bool Name(std::string* name) {
    if (tok_.type != T::Ident) return Fail("name expected");
    *name = tok_.text;
    return Advance();
  }
  bool Number(double* v) {
    if (tok_.type != T::Number) return Fail("number expected");
    char* end = nullptr;
    const std::string& s = tok_.text;
    *v = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? static_cast<double>(std::strtoul(s.c_str(), &end, 16))
                                                                       : std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return Fail("bad number '" + s + "'");
    return Advance();
  }

  const EffectParam* FindParam(const std::string& name) const {
    for (const auto& p : out_->parameters)
      if (p.name == name) return &p;
    return nullptr;
  }
  bool Declared(const std::string& name) const {
    if (FindParam(name) || shaders_[0].count(name) || shaders_[1].count(name)) return true;
    for (const auto& s : out_->samplers)
      if (s.name == name) return true;
    return false;
  }

  // Parameter: type name [N] = value ;
  bool Parameter() {
    EffectParam p;
    const std::string type = tok_.text;
    if (type == "texture") {
      p.kind = ParamKind::Texture;
    } else if (type == "int") {
      p.kind = ParamKind::Int;
    } else if (type == "bool") {
      p.kind = ParamKind::Bool;
    } else if (type.rfind("float", 0) == 0) {
      const std::string dims = type.substr(5);
      if (dims.size() == 1 && dims[0] >= '1' && dims[0] <= '4') {
        p.columns = dims[0] - '0';
      } else if (dims == "4x4") {  // the one matrix shape a program uniform (mat4) takes
        p.rows = p.columns = 4;
      } else if (!dims.empty()) {
        return Fail("unknown type '" + type + "'");
      }
    } else {
      return Fail("unknown keyword or type '" + type + "'");
    }
    if (!Advance() || !Name(&p.name)) return false;
    if (Declared(p.name)) return Fail("'" + p.name + "' declared twice");
    if (Is("[")) {
      double n;
      if (!Advance() || !Number(&n)) return false;
      if (n < 1 || n > kMaxArray || n != static_cast<UINT>(n)) return Fail("bad array length");
      p.elements = static_cast<UINT>(n);
      if (!Expect("]")) return false;
    }
    p.value.assign(p.kind == ParamKind::Texture ? 0 : p.Count(), 0.0f);
    if (Is("=")) {
      if (p.kind == ParamKind::Texture) return Fail("a texture has no initial value");
      if (!Advance() || !Values(&p)) return false;
    }
    if (!Expect(";")) return false;
    out_->parameters.push_back(std::move(p));
    return true;
  }

  bool Values(EffectParam* p) {
    std::vector<float> v;
    auto one = [&] {
      double d;
      if (tok_.type == T::Ident && (SameText(tok_.text, "true") || SameText(tok_.text, "false"))) {
        v.push_back(SameText(tok_.text, "true") ? 1.0f : 0.0f);
        return Advance();
      }
      if (!Number(&d)) return false;
      v.push_back(static_cast<float>(d));
      return true;
    };
    if (Is("{")) {
      if (!Advance()) return false;
      while (!Is("}")) {
        if (!one()) return false;
        if (Is(",") && !Advance()) return false;
      }
      if (!Advance()) return false;
    } else if (!one()) {
      return false;
    }
    if (v.size() != p->value.size() && v.size() != 1) return Fail("'" + p->name + "' needs " + std::to_string(p->value.size()) + " values");
    if (v.size() == 1) std::fill(p->value.begin(), p->value.end(), v[0]);
    else p->value = v;
    return true;
  }

  bool Shader(bool vertex) {
    std::string name;
    if (!Advance() || !Name(&name)) return false;
    if (Declared(name)) return Fail("'" + name + "' declared twice");
    if (tok_.type != T::Glsl) return Fail("\"\"\" block expected");
    shaders_[vertex ? 0 : 1][name] = tok_.text;
    if (!Advance()) return false;
    if (Is(";")) return Advance();
    return true;
  }

  const StateInfo* FindState(const std::string& name) const {
    for (const auto& s : kStates)
      if (SameText(name, s.name)) return &s;
    return nullptr;
  }

  // value := term ('|' term)*, term := number | symbol of the family
  bool StateValue(Family family, DWORD* out) {
    *out = 0;
    for (;;) {
      if (tok_.type == T::Number) {
        double d;
        if (!Number(&d)) return false;
        *out |= static_cast<DWORD>(static_cast<long long>(d));
      } else if (tok_.type == T::Ident) {
        const Symbol* found = nullptr;
        for (const auto& s : kSymbols)
          if (s.family == family && SameText(tok_.text, s.name)) found = &s;
        if (!found) return Fail("unknown value '" + tok_.text + "'");
        *out |= found->value;
        if (!Advance()) return false;
      } else {
        return Fail("value expected");
      }
      if (!Is("|")) return true;
      if (!Advance()) return false;
    }
  }

  bool TextureParam(std::string* name) {
    if (!Name(name)) return false;
    const EffectParam* p = FindParam(*name);
    if (!p || p->kind != ParamKind::Texture) return Fail("'" + *name + "' is not a texture parameter");
    return true;
  }

  bool Sampler() {
    EffectSampler s;
    if (!Advance() || !Name(&s.name)) return false;
    if (Declared(s.name)) return Fail("'" + s.name + "' declared twice");
    if (!Expect("{")) return false;
    while (!Is("}")) {
      std::string stateName;
      if (!Name(&stateName) || !Expect("=")) return false;
      const StateInfo* st = FindState(stateName);
      if (st && st->kind == StateKind::Texture) {
        if (!TextureParam(&s.texture)) return false;
      } else if (st && st->kind == StateKind::Sampler) {
        DWORD v;
        if (!StateValue(st->family, &v)) return false;
        s.states.emplace_back(st->state, v);
      } else {
        return Fail("'" + stateName + "' is not a sampler state");
      }
      if (!Expect(";")) return false;
    }
    out_->samplers.push_back(std::move(s));
    if (!Advance()) return false;
    return !Is(";") || Advance();
  }

  bool Technique() {
    EffectTechnique t;
    if (!Advance() || !Name(&t.name)) return false;
    for (const auto& other : out_->techniques)
      if (other.name == t.name) return Fail("technique '" + t.name + "' declared twice");
    if (!Expect("{")) return false;
    while (!Is("}")) {
      if (tok_.type != T::Ident || tok_.text != "pass") return Fail("'pass' expected");
      EffectPass p;
      if (!Advance()) return false;
      if (tok_.type == T::Ident && !Name(&p.name)) return false;
      if (!Pass(&p)) return false;
      t.passes.push_back(std::move(p));
    }
    if (!Advance()) return false;
    if (Is(";") && !Advance()) return false;
    out_->techniques.push_back(std::move(t));
    return true;
  }

  bool Pass(EffectPass* p) {
    if (!Expect("{")) return false;
    while (!Is("}")) {
      std::string stateName;
      if (!Name(&stateName)) return false;
      DWORD index = 0;
      bool indexed = false;
      if (Is("[")) {
        double d;
        if (!Advance() || !Number(&d) || !Expect("]")) return false;
        if (d < 0 || d > 15) return Fail("stage out of range");
        index = static_cast<DWORD>(d);
        indexed = true;
      }
      if (!Expect("=")) return false;
      if (SameText(stateName, "VertexShader") || SameText(stateName, "PixelShader")) {
        const int which = SameText(stateName, "VertexShader") ? 0 : 1;
        std::string name;
        if (!Name(&name)) return false;
        auto it = shaders_[which].find(name);
        if (it == shaders_[which].end()) return Fail("unknown shader '" + name + "'");
        (which == 0 ? p->vertexShader : p->pixelShader) = it->second;
      } else {
        const StateInfo* st = FindState(stateName);
        if (!st) return Fail("unknown state '" + stateName + "'");
        if (st->kind != StateKind::Render && !indexed) return Fail("'" + stateName + "' needs a stage in brackets");
        if (st->kind == StateKind::Render && indexed) return Fail("'" + stateName + "' takes no stage");
        EffectState s{st->kind, index, st->state, 0, {}};
        if (st->kind == StateKind::Texture) {
          if (!TextureParam(&s.parameter)) return false;
        } else if (!StateValue(st->family, &s.value)) {
          return false;
        }
        p->states.push_back(std::move(s));
      }
      if (!Expect(";")) return false;
    }
    if (p->vertexShader.empty() != p->pixelShader.empty()) return Fail("a pass needs both shaders or neither");
    return Advance();
  }

  Lexer lex_;
  EffectDesc* out_;
  Tok tok_{T::End, {}, 1};
  std::string error_;
  std::map<std::string, std::string> shaders_[2];
};

}  // namespace

bool IsEffectText(const void* data, size_t size) {
  const char* s = static_cast<const char*>(data);
  const size_t n = sizeof kMagic - 1;
  if (!s || size < n || std::memcmp(s, kMagic, n) != 0) return false;
  return size == n || s[n] == '\n' || s[n] == '\r';
}

bool ParseEffectText(const void* data, size_t size, EffectDesc* out, std::string* error) {
  *out = EffectDesc{};
  if (!IsEffectText(data, size)) return *error = "not an effect in the text form", false;
  const char* s = static_cast<const char*>(data);
  const size_t skip = sizeof kMagic - 1;
  Parser parser(s + skip, size - skip, out);
  return parser.Run(error);
}

}  // namespace d3dx
