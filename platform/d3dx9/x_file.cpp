// X file reading: decompression, a token stream shared by the text and binary forms, and the
// interpretation of the mesh templates.
#include "platform/d3dx9/x_file.h"

#include "platform/d3dx9/parsed_number.h"

#include <cctype>
#include <cstring>
#include <map>

#include <zlib.h>

namespace d3dx {

namespace {

constexpr size_t kHeaderSize = 16;
// Largest decompressed file accepted: far above any real mesh, and a bound on allocation.
constexpr size_t kMaxInflated = 64u << 20;
constexpr int kMaxDepth = 64;

enum class Tok { Name, String, Number, OBrace, CBrace, Guid, Template, Other };

struct Token {
  Token(Tok k, double n = 0, std::string t = {}) : kind(k), number(n), text(std::move(t)) {}
  Tok kind;
  double number;
  std::string text;
};

DWORD U32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
unsigned U16(const BYTE* p) { return p[0] | (p[1] << 8); }

// Compressed bodies: a DWORD size of the whole decompressed file, then chunks of
// {WORD uncompressed, WORD compressed, "CK", raw deflate}, each chunk's history being the
// previous chunk's output.
bool Inflate(const BYTE* d, size_t n, std::vector<BYTE>* out, std::string* error) {
  if (n < 4) return *error = "compressed X file too short", false;
  const DWORD total = U32(d);
  if (total < kHeaderSize || total > kMaxInflated) return *error = "compressed X file size out of range", false;
  out->reserve(total - kHeaderSize);
  size_t pos = 4;
  std::vector<BYTE> chunk;
  while (pos + 4 <= n && out->size() < total - kHeaderSize) {
    const unsigned raw = U16(d + pos), packed = U16(d + pos + 2);
    pos += 4;
    if (packed < 2 || packed > n - pos || d[pos] != 'C' || d[pos + 1] != 'K') return *error = "bad compressed chunk", false;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return *error = "inflate failed", false;
    const size_t history = std::min<size_t>(out->size(), 32768);
    if (history) inflateSetDictionary(&z, out->data() + out->size() - history, static_cast<uInt>(history));
    chunk.assign(raw, 0);
    z.next_in = const_cast<BYTE*>(d + pos + 2);
    z.avail_in = packed - 2;
    z.next_out = chunk.data();
    z.avail_out = raw;
    const int rc = inflate(&z, Z_FINISH);
    const size_t got = raw - z.avail_out;
    inflateEnd(&z);
    if ((rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) || got != raw) return *error = "corrupt compressed chunk", false;
    if (out->size() + raw > total - kHeaderSize) return *error = "compressed X file longer than declared", false;
    out->insert(out->end(), chunk.begin(), chunk.end());
    pos += packed;
  }
  if (out->size() != total - kHeaderSize) return *error = "compressed X file truncated", false;
  return true;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

bool TokenizeText(const char* s, size_t n, std::vector<Token>* toks, std::string* error) {
  size_t i = 0;
  while (i < n) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == ',') {
      ++i;
    } else if (c == '#' || (c == '/' && i + 1 < n && s[i + 1] == '/')) {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '{' || c == '}') {
      toks->emplace_back(Token{c == '{' ? Tok::OBrace : Tok::CBrace});
      ++i;
    } else if (c == '<') {
      const size_t end = std::string_view(s + i, n - i).find('>');
      if (end == std::string_view::npos) return *error = "unterminated GUID", false;
      toks->emplace_back(Token{Tok::Guid});
      i += end + 1;
    } else if (c == '"') {
      const size_t end = std::string_view(s + i + 1, n - i - 1).find('"');
      if (end == std::string_view::npos) return *error = "unterminated string", false;
      toks->emplace_back(Token{Tok::String, 0, std::string(s + i + 1, end)});
      i += end + 2;
    } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
      std::string num;
      while (i < n && (IsNameChar(s[i]) || s[i] == '+')) num += s[i++];
      char* endp = nullptr;
      const double v = std::strtod(num.c_str(), &endp);
      if (endp == num.c_str() + num.size()) {
        toks->emplace_back(Token{Tok::Number, v});
      } else if (std::isalpha(static_cast<unsigned char>(num.back())) || num.back() == '_') {
        // Some writers start names with a digit ("01_Body"): not a number, so a name.
        toks->emplace_back(Token{Tok::Name, 0, num});
      } else {
        return *error = "bad number '" + num + "'", false;
      }
    } else if (IsNameChar(c)) {
      std::string name;
      while (i < n && IsNameChar(s[i])) name += s[i++];
      toks->emplace_back(Token{name == "template" ? Tok::Template : Tok::Name, 0, name});
    } else if (c == '[' || c == ']') {
      toks->emplace_back(Token{Tok::Other});
      ++i;
    } else {
      return *error = std::string("unexpected character '") + c + "'", false;
    }
  }
  return true;
}

bool TokenizeBinary(const BYTE* d, size_t n, bool doubles, std::vector<Token>* toks, std::string* error) {
  size_t i = 0;
  auto need = [&](size_t k) { return k <= n - i; };
  while (i + 2 <= n) {
    const unsigned t = U16(d + i);
    i += 2;
    switch (t) {
      case 1: case 2: {  // NAME, STRING: DWORD length and characters
        if (!need(4)) return *error = "truncated name", false;
        const DWORD len = U32(d + i);
        i += 4;
        if (!need(len)) return *error = "truncated name", false;
        toks->emplace_back(Token{t == 1 ? Tok::Name : Tok::String, 0, std::string(reinterpret_cast<const char*>(d + i), len)});
        i += len;
        break;
      }
      case 3:  // INTEGER
        if (!need(4)) return *error = "truncated integer", false;
        toks->emplace_back(Token{Tok::Number, static_cast<double>(U32(d + i))});
        i += 4;
        break;
      case 5:  // GUID
        if (!need(16)) return *error = "truncated GUID", false;
        toks->emplace_back(Token{Tok::Guid});
        i += 16;
        break;
      case 6: case 7: {  // INTEGER_LIST, FLOAT_LIST
        if (!need(4)) return *error = "truncated list", false;
        const DWORD count = U32(d + i);
        i += 4;
        const size_t each = t == 6 ? 4 : (doubles ? 8 : 4);
        if (count > (n - i) / each) return *error = "list longer than the file", false;
        for (DWORD k = 0; k < count; ++k, i += each) {
          double v;
          if (t == 6) {
            v = U32(d + i);
          } else if (doubles) {
            std::memcpy(&v, d + i, 8);
          } else {
            float f;
            std::memcpy(&f, d + i, 4);
            v = f;
          }
          toks->emplace_back(Token{Tok::Number, v});
        }
        break;
      }
      case 10: toks->emplace_back(Token{Tok::OBrace}); break;
      case 11: toks->emplace_back(Token{Tok::CBrace}); break;
      case 19: case 20: case 0: break;  // separators (0: padding some writers leave after strings)
      case 31: toks->emplace_back(Token{Tok::Template}); break;
      default:
        if ((t >= 12 && t <= 18) || (t >= 40 && t <= 53)) {
          toks->emplace_back(Token{Tok::Other});
          break;
        }
        return *error = "unknown binary token " + std::to_string(t), false;
    }
  }
  return true;
}

class Parser {
 public:
  Parser(const std::vector<Token>& toks, std::vector<XMesh>* meshes) : toks_(toks), meshes_(meshes) {}

  bool Run(std::string* error) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    while (pos_ < toks_.size()) {
      if (Peek(Tok::Template)) {
        if (!SkipTemplate()) break;
      } else if (Peek(Tok::Name)) {
        if (!Object(identity, nullptr, 0)) break;
      } else {
        Fail("unexpected token at top level");
        break;
      }
    }
    *error = error_;
    return error_.empty();
  }

 private:
  bool Peek(Tok k) const { return pos_ < toks_.size() && toks_[pos_].kind == k; }
  size_t Left() const { return toks_.size() - pos_; }
  bool Fail(const std::string& msg) {
    if (error_.empty()) error_ = msg;
    return false;
  }
  bool Expect(Tok k) {
    if (!Peek(k)) return Fail("malformed X file");
    ++pos_;
    return true;
  }
  bool Number(double* v) {
    if (!Peek(Tok::Number)) return Fail("number expected");
    *v = toks_[pos_++].number;
    return true;
  }
  bool Count(DWORD* n, size_t tokensEach) {
    double v;
    if (!Number(&v)) return false;
    if (!ToDword(v, n)) return Fail("bad count");
    // Every element needs at least tokensEach more tokens: a hostile count fails here.
    if (tokensEach && *n > Left() / tokensEach) return Fail("count larger than the file");
    return true;
  }
  bool Floats(float* out, int n) {
    for (int i = 0; i < n; ++i) {
      double v;
      if (!Number(&v)) return false;
      out[i] = static_cast<float>(v);
    }
    return true;
  }

  bool SkipBlock() {  // after an opening brace: up to and including its closing brace
    int depth = 1;
    while (pos_ < toks_.size() && depth > 0) {
      const Tok k = toks_[pos_++].kind;
      depth += k == Tok::OBrace ? 1 : k == Tok::CBrace ? -1 : 0;
    }
    return depth == 0 || Fail("unbalanced braces");
  }

  bool SkipTemplate() {
    ++pos_;
    if (Peek(Tok::Name)) ++pos_;
    return Expect(Tok::OBrace) && SkipBlock();
  }

  bool Faces(std::vector<std::vector<DWORD>>* faces, size_t indexLimit) {
    DWORD n;
    if (!Count(&n, 2)) return false;
    faces->resize(n);
    for (auto& f : *faces) {
      DWORD k;
      if (!Count(&k, 1)) return false;
      if (k < 3) return Fail("face with fewer than three corners");
      f.resize(k);
      for (DWORD& idx : f) {
        double v;
        if (!Number(&v)) return false;
        if (!ToDword(v, &idx) || idx >= indexLimit) return Fail("face index out of range");
      }
    }
    return true;
  }

  bool Vectors(std::vector<D3DXVECTOR3>* out) {
    DWORD n;
    if (!Count(&n, 3)) return false;
    out->resize(n);
    for (auto& v : *out)
      if (!Floats(&v.x, 3)) return false;
    return true;
  }

  // Reads an object whose type name is next. mesh is the enclosing mesh for its child
  // templates, material the enclosing material.
  bool Object(const D3DXMATRIX& frame, XMesh* mesh, int depth, XMaterial* material = nullptr) {
    if (depth > kMaxDepth) return Fail("objects nested too deeply");
    const std::string type = toks_[pos_++].text;
    std::string name;
    if (Peek(Tok::Name)) name = toks_[pos_++].text;
    if (!Expect(Tok::OBrace)) return false;
    if (Peek(Tok::Guid)) ++pos_;
    if (type == "Frame") return Frame(frame, depth);
    if (type == "Mesh") return Mesh(frame, depth);
    if (type == "MeshNormals" && mesh) {
      if (!Vectors(&mesh->normals) || !Faces(&mesh->normalFaces, mesh->normals.size())) return false;
      return Children(frame, mesh, depth);
    }
    if (type == "MeshTextureCoords" && mesh) {
      DWORD n;
      if (!Count(&n, 2)) return false;
      mesh->texcoords.resize(n);
      for (auto& t : mesh->texcoords)
        if (!Floats(&t.x, 2)) return false;
      return Children(frame, mesh, depth);
    }
    if (type == "MeshMaterialList" && mesh) return MaterialList(frame, mesh, depth);
    if (type == "Material") {
      XMaterial m;
      if (!Floats(&m.diffuse.r, 4) || !Floats(&m.power, 1) || !Floats(&m.specular.r, 3) || !Floats(&m.emissive.r, 3))
        return false;
      if (!Children(frame, mesh, depth, &m)) return false;
      if (mesh && inMaterialList_) mesh->materials.push_back(m);
      if (!name.empty()) namedMaterials_[name] = m;
      return true;
    }
    if (type == "TextureFilename" && material) {
      if (Peek(Tok::String)) material->textureFilename = toks_[pos_++].text;
      return Children(frame, mesh, depth);
    }
    return SkipBlock();
  }

  // Child objects and references up to the closing brace.
  bool Children(const D3DXMATRIX& frame, XMesh* mesh, int depth, XMaterial* material = nullptr) {
    while (!Peek(Tok::CBrace)) {
      if (pos_ >= toks_.size()) return Fail("unexpected end of file");
      if (Peek(Tok::Name)) {
        if (!Object(frame, mesh, depth + 1, material)) return false;
      } else if (Peek(Tok::OBrace)) {  // a reference: { name }
        ++pos_;
        if (Peek(Tok::Name) && mesh && inMaterialList_) {
          auto it = namedMaterials_.find(toks_[pos_].text);
          if (it != namedMaterials_.end()) mesh->materials.push_back(it->second);
        }
        if (!SkipBlock()) return false;
      } else {
        ++pos_;  // values of members we do not interpret
      }
    }
    ++pos_;
    return true;
  }

  bool Frame(const D3DXMATRIX& parent, int depth) {
    D3DXMATRIX local;
    D3DXMatrixIdentity(&local);
    // The frame's own transform comes first among its children and applies to all of them.
    if (Peek(Tok::Name) && toks_[pos_].text == "FrameTransformMatrix") {
      ++pos_;
      if (Peek(Tok::Name)) ++pos_;
      if (!Expect(Tok::OBrace) || !Floats(&local._11, 16) || !SkipBlock()) return false;
    }
    const D3DXMATRIX world = local * parent;
    return Children(world, nullptr, depth);
  }

  bool Mesh(const D3DXMATRIX& frame, int depth) {
    XMesh mesh;
    if (!Vectors(&mesh.positions) || !Faces(&mesh.faces, mesh.positions.size())) return false;
    if (!Children(frame, &mesh, depth)) return false;
    if (!mesh.normals.empty() && mesh.normalFaces.size() != mesh.faces.size()) return Fail("normal faces do not match faces");
    for (size_t f = 0; f < mesh.normalFaces.size(); ++f)
      if (mesh.normalFaces[f].size() != mesh.faces[f].size()) return Fail("normal face corner count differs");
    if (!mesh.texcoords.empty() && mesh.texcoords.size() != mesh.positions.size()) return Fail("texture coordinate count differs");
    for (auto& p : mesh.positions) D3DXVec3TransformCoord(&p, &p, &frame);
    D3DXMATRIX normalMatrix;
    if (D3DXMatrixInverse(&normalMatrix, nullptr, &frame)) {
      D3DXMatrixTranspose(&normalMatrix, &normalMatrix);
      for (auto& n : mesh.normals) {
        D3DXVec3TransformNormal(&n, &n, &normalMatrix);
        D3DXVec3Normalize(&n, &n);
      }
    }
    for (DWORD& m : mesh.faceMaterials)
      if (m >= mesh.materials.size() && !mesh.materials.empty()) return Fail("face material out of range");
    meshes_->push_back(std::move(mesh));
    return true;
  }

  bool MaterialList(const D3DXMATRIX& frame, XMesh* mesh, int depth) {
    DWORD nMaterials, nIndices;
    if (!Count(&nMaterials, 0) || !Count(&nIndices, 1)) return false;
    mesh->faceMaterials.resize(nIndices);
    for (DWORD& m : mesh->faceMaterials) {
      double v;
      if (!Number(&v)) return false;
      // A negative index reads as the first material.
      if (v < 0) v = 0;
      if (!ToDword(v, &m)) return Fail("bad face material");
    }
    // A list shorter than the faces repeats its last entry, as writers shorten uniform lists.
    if (!mesh->faceMaterials.empty()) mesh->faceMaterials.resize(mesh->faces.size(), mesh->faceMaterials.back());
    mesh->materials.clear();
    inMaterialList_ = true;
    const bool ok = Children(frame, mesh, depth);
    inMaterialList_ = false;
    if (ok && mesh->materials.size() < nMaterials) mesh->materials.resize(std::min<DWORD>(nMaterials, 65536));
    return ok;
  }

  const std::vector<Token>& toks_;
  std::vector<XMesh>* meshes_;
  size_t pos_ = 0;
  std::string error_;
  std::map<std::string, XMaterial> namedMaterials_;
  bool inMaterialList_ = false;
};

}  // namespace

bool ParseXFile(const void* data, size_t size, std::vector<XMesh>* meshes, std::string* error) {
  const BYTE* d = static_cast<const BYTE*>(data);
  meshes->clear();
  if (!d || size < kHeaderSize || std::memcmp(d, "xof ", 4) != 0) return *error = "not an X file", false;
  const std::string form(reinterpret_cast<const char*>(d + 8), 4), floatSize(reinterpret_cast<const char*>(d + 12), 4);
  if (floatSize != "0032" && floatSize != "0064") return *error = "bad float size", false;
  std::vector<BYTE> inflated;
  const BYTE* body = d + kHeaderSize;
  size_t bodySize = size - kHeaderSize;
  if (form == "tzip" || form == "bzip") {
    if (!Inflate(body, bodySize, &inflated, error)) return false;
    body = inflated.data();
    bodySize = inflated.size();
  }
  std::vector<Token> toks;
  bool ok;
  if (form == "txt " || form == "tzip") {
    ok = TokenizeText(reinterpret_cast<const char*>(body), bodySize, &toks, error);
  } else if (form == "bin " || form == "bzip") {
    ok = TokenizeBinary(body, bodySize, floatSize == "0064", &toks, error);
  } else {
    return *error = "unknown X file form", false;
  }
  return ok && Parser(toks, meshes).Run(error);
}

}  // namespace d3dx
