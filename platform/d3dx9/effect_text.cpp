// Parser of the effect text form.
#include "platform/d3dx9/effect_text.h"

#include "platform/d3d9/d3d9types.h"
#include "platform/d3dx9/parsed_number.h"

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

// States by their platform names without the prefix.
const StateInfo kStates[] = {
    {"ZENABLE", StateKind::Render, D3DRS_ZENABLE, Family::Bool},
    {"FILLMODE", StateKind::Render, D3DRS_FILLMODE, Family::Fill},
    {"SHADEMODE", StateKind::Render, D3DRS_SHADEMODE, Family::Shade},
    {"ZWRITEENABLE", StateKind::Render, D3DRS_ZWRITEENABLE, Family::Bool},
    {"ALPHATESTENABLE", StateKind::Render, D3DRS_ALPHATESTENABLE, Family::Bool},
    {"SRCBLEND", StateKind::Render, D3DRS_SRCBLEND, Family::Blend},
    {"DESTBLEND", StateKind::Render, D3DRS_DESTBLEND, Family::Blend},
    {"CULLMODE", StateKind::Render, D3DRS_CULLMODE, Family::Cull},
    {"ZFUNC", StateKind::Render, D3DRS_ZFUNC, Family::Cmp},
    {"ALPHAREF", StateKind::Render, D3DRS_ALPHAREF, Family::Number},
    {"ALPHAFUNC", StateKind::Render, D3DRS_ALPHAFUNC, Family::Cmp},
    {"DITHERENABLE", StateKind::Render, D3DRS_DITHERENABLE, Family::Bool},
    {"ALPHABLENDENABLE", StateKind::Render, D3DRS_ALPHABLENDENABLE, Family::Bool},
    {"FOGENABLE", StateKind::Render, D3DRS_FOGENABLE, Family::Bool},
    {"SPECULARENABLE", StateKind::Render, D3DRS_SPECULARENABLE, Family::Bool},
    {"STENCILENABLE", StateKind::Render, D3DRS_STENCILENABLE, Family::Bool},
    {"STENCILFAIL", StateKind::Render, D3DRS_STENCILFAIL, Family::StencilOp},
    {"STENCILZFAIL", StateKind::Render, D3DRS_STENCILZFAIL, Family::StencilOp},
    {"STENCILPASS", StateKind::Render, D3DRS_STENCILPASS, Family::StencilOp},
    {"STENCILFUNC", StateKind::Render, D3DRS_STENCILFUNC, Family::Cmp},
    {"STENCILREF", StateKind::Render, D3DRS_STENCILREF, Family::Number},
    {"STENCILMASK", StateKind::Render, D3DRS_STENCILMASK, Family::Number},
    {"STENCILWRITEMASK", StateKind::Render, D3DRS_STENCILWRITEMASK, Family::Number},
    {"TEXTUREFACTOR", StateKind::Render, D3DRS_TEXTUREFACTOR, Family::Number},
    {"LIGHTING", StateKind::Render, D3DRS_LIGHTING, Family::Bool},
    {"AMBIENT", StateKind::Render, D3DRS_AMBIENT, Family::Number},
    {"COLORVERTEX", StateKind::Render, D3DRS_COLORVERTEX, Family::Bool},
    {"NORMALIZENORMALS", StateKind::Render, D3DRS_NORMALIZENORMALS, Family::Bool},
    {"COLORWRITEENABLE", StateKind::Render, D3DRS_COLORWRITEENABLE, Family::Number},
    {"BLENDOP", StateKind::Render, D3DRS_BLENDOP, Family::BlendOp},
    {"SCISSORTESTENABLE", StateKind::Render, D3DRS_SCISSORTESTENABLE, Family::Bool},
    {"BLENDFACTOR", StateKind::Render, D3DRS_BLENDFACTOR, Family::Number},
    {"SRGBWRITEENABLE", StateKind::Render, D3DRS_SRGBWRITEENABLE, Family::Bool},
    {"SEPARATEALPHABLENDENABLE", StateKind::Render, D3DRS_SEPARATEALPHABLENDENABLE, Family::Bool},
    {"SRCBLENDALPHA", StateKind::Render, D3DRS_SRCBLENDALPHA, Family::Blend},
    {"DESTBLENDALPHA", StateKind::Render, D3DRS_DESTBLENDALPHA, Family::Blend},
    {"BLENDOPALPHA", StateKind::Render, D3DRS_BLENDOPALPHA, Family::BlendOp},
    {"COLOROP", StateKind::TextureStage, D3DTSS_COLOROP, Family::TexOp},
    {"COLORARG1", StateKind::TextureStage, D3DTSS_COLORARG1, Family::TexArg},
    {"COLORARG2", StateKind::TextureStage, D3DTSS_COLORARG2, Family::TexArg},
    {"ALPHAOP", StateKind::TextureStage, D3DTSS_ALPHAOP, Family::TexOp},
    {"ALPHAARG1", StateKind::TextureStage, D3DTSS_ALPHAARG1, Family::TexArg},
    {"ALPHAARG2", StateKind::TextureStage, D3DTSS_ALPHAARG2, Family::TexArg},
    {"TEXCOORDINDEX", StateKind::TextureStage, D3DTSS_TEXCOORDINDEX, Family::Number},
    {"TEXTURETRANSFORMFLAGS", StateKind::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, Family::Number},
    {"COLORARG0", StateKind::TextureStage, D3DTSS_COLORARG0, Family::TexArg},
    {"ALPHAARG0", StateKind::TextureStage, D3DTSS_ALPHAARG0, Family::TexArg},
    {"RESULTARG", StateKind::TextureStage, D3DTSS_RESULTARG, Family::TexArg},
    {"ADDRESSU", StateKind::Sampler, D3DSAMP_ADDRESSU, Family::Address},
    {"ADDRESSV", StateKind::Sampler, D3DSAMP_ADDRESSV, Family::Address},
    {"ADDRESSW", StateKind::Sampler, D3DSAMP_ADDRESSW, Family::Address},
    {"BORDERCOLOR", StateKind::Sampler, D3DSAMP_BORDERCOLOR, Family::Number},
    {"MAGFILTER", StateKind::Sampler, D3DSAMP_MAGFILTER, Family::Filter},
    {"MINFILTER", StateKind::Sampler, D3DSAMP_MINFILTER, Family::Filter},
    {"MIPFILTER", StateKind::Sampler, D3DSAMP_MIPFILTER, Family::Filter},
    {"MAXMIPLEVEL", StateKind::Sampler, D3DSAMP_MAXMIPLEVEL, Family::Number},
    {"MAXANISOTROPY", StateKind::Sampler, D3DSAMP_MAXANISOTROPY, Family::Number},
    {"SRGBTEXTURE", StateKind::Sampler, D3DSAMP_SRGBTEXTURE, Family::Bool},
    {"TEXTURE", StateKind::Texture, 0, Family::Number},
};

struct Symbol {
  Family family;
  const char* name;
  DWORD value;
};

const Symbol kSymbols[] = {
    {Family::Bool, "FALSE", FALSE}, {Family::Bool, "TRUE", TRUE},
    {Family::Blend, "ZERO", D3DBLEND_ZERO}, {Family::Blend, "ONE", D3DBLEND_ONE},
    {Family::Blend, "SRCCOLOR", D3DBLEND_SRCCOLOR}, {Family::Blend, "INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
    {Family::Blend, "SRCALPHA", D3DBLEND_SRCALPHA}, {Family::Blend, "INVSRCALPHA", D3DBLEND_INVSRCALPHA},
    {Family::Blend, "DESTALPHA", D3DBLEND_DESTALPHA}, {Family::Blend, "INVDESTALPHA", D3DBLEND_INVDESTALPHA},
    {Family::Blend, "DESTCOLOR", D3DBLEND_DESTCOLOR}, {Family::Blend, "INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
    {Family::Blend, "SRCALPHASAT", D3DBLEND_SRCALPHASAT}, {Family::Blend, "BLENDFACTOR", D3DBLEND_BLENDFACTOR},
    {Family::Blend, "INVBLENDFACTOR", D3DBLEND_INVBLENDFACTOR},
    {Family::BlendOp, "ADD", D3DBLENDOP_ADD}, {Family::BlendOp, "SUBTRACT", D3DBLENDOP_SUBTRACT},
    {Family::BlendOp, "REVSUBTRACT", D3DBLENDOP_REVSUBTRACT}, {Family::BlendOp, "MIN", D3DBLENDOP_MIN},
    {Family::BlendOp, "MAX", D3DBLENDOP_MAX},
    {Family::Cmp, "NEVER", D3DCMP_NEVER}, {Family::Cmp, "LESS", D3DCMP_LESS}, {Family::Cmp, "EQUAL", D3DCMP_EQUAL},
    {Family::Cmp, "LESSEQUAL", D3DCMP_LESSEQUAL}, {Family::Cmp, "GREATER", D3DCMP_GREATER},
    {Family::Cmp, "NOTEQUAL", D3DCMP_NOTEQUAL}, {Family::Cmp, "GREATEREQUAL", D3DCMP_GREATEREQUAL},
    {Family::Cmp, "ALWAYS", D3DCMP_ALWAYS},
    {Family::Cull, "NONE", D3DCULL_NONE}, {Family::Cull, "CW", D3DCULL_CW}, {Family::Cull, "CCW", D3DCULL_CCW},
    {Family::Address, "WRAP", D3DTADDRESS_WRAP}, {Family::Address, "MIRROR", D3DTADDRESS_MIRROR},
    {Family::Address, "CLAMP", D3DTADDRESS_CLAMP}, {Family::Address, "BORDER", D3DTADDRESS_BORDER},
    {Family::Address, "MIRRORONCE", D3DTADDRESS_MIRRORONCE},
    {Family::Filter, "NONE", D3DTEXF_NONE}, {Family::Filter, "POINT", D3DTEXF_POINT},
    {Family::Filter, "LINEAR", D3DTEXF_LINEAR}, {Family::Filter, "ANISOTROPIC", D3DTEXF_ANISOTROPIC},
    {Family::Fill, "POINT", D3DFILL_POINT}, {Family::Fill, "WIREFRAME", D3DFILL_WIREFRAME},
    {Family::Fill, "SOLID", D3DFILL_SOLID},
    {Family::Shade, "FLAT", D3DSHADE_FLAT}, {Family::Shade, "GOURAUD", D3DSHADE_GOURAUD},
    {Family::StencilOp, "KEEP", D3DSTENCILOP_KEEP}, {Family::StencilOp, "ZERO", D3DSTENCILOP_ZERO},
    {Family::StencilOp, "REPLACE", D3DSTENCILOP_REPLACE}, {Family::StencilOp, "INCRSAT", D3DSTENCILOP_INCRSAT},
    {Family::StencilOp, "DECRSAT", D3DSTENCILOP_DECRSAT}, {Family::StencilOp, "INVERT", D3DSTENCILOP_INVERT},
    {Family::StencilOp, "INCR", D3DSTENCILOP_INCR}, {Family::StencilOp, "DECR", D3DSTENCILOP_DECR},
    {Family::TexOp, "DISABLE", D3DTOP_DISABLE}, {Family::TexOp, "SELECTARG1", D3DTOP_SELECTARG1},
    {Family::TexOp, "SELECTARG2", D3DTOP_SELECTARG2}, {Family::TexOp, "MODULATE", D3DTOP_MODULATE},
    {Family::TexOp, "MODULATE2X", D3DTOP_MODULATE2X}, {Family::TexOp, "MODULATE4X", D3DTOP_MODULATE4X},
    {Family::TexOp, "ADD", D3DTOP_ADD}, {Family::TexOp, "ADDSIGNED", D3DTOP_ADDSIGNED},
    {Family::TexOp, "ADDSIGNED2X", D3DTOP_ADDSIGNED2X}, {Family::TexOp, "SUBTRACT", D3DTOP_SUBTRACT},
    {Family::TexOp, "ADDSMOOTH", D3DTOP_ADDSMOOTH}, {Family::TexOp, "BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA},
    {Family::TexOp, "BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA},
    {Family::TexOp, "BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA},
    {Family::TexOp, "BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM},
    {Family::TexOp, "BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA}, {Family::TexOp, "BUMPENVMAP", D3DTOP_BUMPENVMAP},
    {Family::TexOp, "BUMPENVMAPLUMINANCE", D3DTOP_BUMPENVMAPLUMINANCE},
    {Family::TexOp, "DOTPRODUCT3", D3DTOP_DOTPRODUCT3}, {Family::TexOp, "MULTIPLYADD", D3DTOP_MULTIPLYADD},
    {Family::TexOp, "LERP", D3DTOP_LERP},
    {Family::TexArg, "DIFFUSE", D3DTA_DIFFUSE}, {Family::TexArg, "CURRENT", D3DTA_CURRENT},
    {Family::TexArg, "TEXTURE", D3DTA_TEXTURE}, {Family::TexArg, "TFACTOR", D3DTA_TFACTOR},
    {Family::TexArg, "SPECULAR", D3DTA_SPECULAR}, {Family::TexArg, "TEMP", D3DTA_TEMP},
    {Family::TexArg, "CONSTANT", D3DTA_CONSTANT}, {Family::TexArg, "COMPLEMENT", D3DTA_COMPLEMENT},
    {Family::TexArg, "ALPHAREPLICATE", D3DTA_ALPHAREPLICATE},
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
      DWORD length = 0;
      if (!ToDword(n, &length) || length < 1 || length > kMaxArray || length != n) return Fail("bad array length");
      p.elements = length;
      if (!Expect("]")) return false;
    }
    p.cls = p.kind == ParamKind::Texture ? ParamClass::Object
            : p.rows > 1                  ? ParamClass::MatrixRows
            : p.columns > 1               ? ParamClass::Vector
                                          : ParamClass::Scalar;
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
      // An int parameter reaches its program as a 32-bit integer.
      if (p->kind == ParamKind::Int && !(d > -2147483649.0 && d < 2147483648.0)) return Fail("value out of range");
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
        DWORD bits;
        if (!ToDwordBits(d, &bits)) return Fail("value out of range");
        *out |= bits;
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
        if (!ToDword(d, &index) || index > 15) return Fail("stage out of range");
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
        EffectState s;
        s.kind = st->kind;
        s.index = index;
        s.state = st->state;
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
