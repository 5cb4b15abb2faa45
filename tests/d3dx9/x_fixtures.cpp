#include "tests/d3dx9/x_fixtures.h"

#include <cstring>

#include <zlib.h>

namespace x_fixtures {

const char kQuadText[] = R"(xof 0303txt 0032
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
// comment
Material Red { 1.0;0.0;0.0;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "red.png"; } }
Frame 01_Root {  // a name that starts with a digit
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Mesh Quad {
    4;
    0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
    2;
    3;0,1,2;, 3;0,2,3;;
    MeshNormals { 1; 0.0;0.0;-2.0;; 2; 3;0,0,0;, 3;0,0,0;; }
    MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }
    MeshMaterialList {
      2; 2; 0, 1;;
      Material { 0.0;1.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
      { Red }
    }
  }
}
)";

const size_t kQuadTextSize = sizeof kQuadText - 1;

namespace {

// Binary writer for the same tokens the reader understands.
struct BinWriter {
  std::vector<BYTE> out;
  void U16(unsigned v) { out.push_back(BYTE(v)), out.push_back(BYTE(v >> 8)); }
  void U32(DWORD v) { for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i))); }
  void Name(const std::string& s) { U16(1), U32(DWORD(s.size())), out.insert(out.end(), s.begin(), s.end()); }
  void Open() { U16(10); }
  void Close() { U16(11); }
  void Ints(std::vector<DWORD> v) { U16(6), U32(DWORD(v.size())); for (DWORD x : v) U32(x); }
  void Floats(std::vector<float> v) {
    U16(7), U32(DWORD(v.size()));
    for (float f : v) { DWORD b; std::memcpy(&b, &f, 4); U32(b); }
  }
};

}  // namespace

std::vector<BYTE> BinaryQuad() {
  BinWriter w;
  const char* head = "xof 0303bin 0032";
  w.out.assign(head, head + 16);
  w.Name("Mesh"), w.Open();
  w.Ints({4});
  w.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
  w.Ints({2, 3, 0, 1, 2, 3, 0, 2, 3});
  w.Name("MeshNormals"), w.Open(), w.Ints({1}), w.Floats({0, 0, -1}), w.Ints({2, 3, 0, 0, 0, 3, 0, 0, 0}), w.Close();
  w.Close();
  return w.out;
}

// The text body deflated in two chunks, the second using the first as its history.
std::vector<BYTE> Compress(const std::string& file, const char* form) {
  const std::string body = file.substr(16);
  std::vector<BYTE> out(file.begin(), file.begin() + 16);
  std::memcpy(out.data() + 8, form, 4);
  const DWORD total = DWORD(file.size());
  for (int i = 0; i < 4; ++i) out.push_back(BYTE(total >> (8 * i)));
  const size_t split = body.size() / 2;
  for (int part = 0; part < 2; ++part) {
    const size_t from = part ? split : 0, len = part ? body.size() - split : split;
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (part) deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data()), uInt(split));
    std::vector<BYTE> packed(len + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + from));
    z.avail_in = uInt(len);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    const unsigned size = unsigned(packed.size() + 2);
    out.insert(out.end(), {BYTE(len), BYTE(len >> 8), BYTE(size), BYTE(size >> 8), 'C', 'K'});
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

}  // namespace x_fixtures
