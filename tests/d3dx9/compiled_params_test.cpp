// Parameters of effects and constant tables the platform's compiler wrote (tests/data/compiled_effects), set and
// read through every call of the effect interface, with the values the platform's runtime gives: the
// expectations of test_effect_parameter_value and its helpers, test_effect_setvalue_object,
// test_effect_skip_constants and test_effect_get_pass_desc (Wine's dlls/d3dx9_36/tests/effect.c) and of the
// registerset_* tables (shader.c), transcribed as tables and rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/preshader.h"
#include "tests/d3d9/device_fixture.h"
#include "tests/d3dx9/compiled_files.h"
#include "tests/support/fx2_writer.h"

namespace {

// What GetParameterDesc gives for a parameter, and where its value starts in the blob (in DWORDs).
struct ParamCase {
  const char* name;
  D3DXPARAMETER_CLASS cls;
  D3DXPARAMETER_TYPE type;
  UINT rows, columns, elements, bytes, offset;
};

// The shapes of test_effect_parameter_value_result_float and _int (effect.c): both blobs lay out the same
// 42 parameters at the same offsets, named "f..." in one and "i..." in the other.
struct Shape {
  const char* suffix;
  D3DXPARAMETER_CLASS cls;
  UINT rows, columns, elements, offset;
};
constexpr D3DXPARAMETER_CLASS S = D3DXPC_SCALAR, V = D3DXPC_VECTOR, M = D3DXPC_MATRIX_ROWS;
const Shape kShapes[] = {
    {"", S, 1, 1, 0, 10},      {"1", V, 1, 1, 0, 20},     {"2", V, 1, 2, 0, 30},     {"3", V, 1, 3, 0, 41},
    {"4", V, 1, 4, 0, 53},     {"11", M, 1, 1, 0, 66},    {"12", M, 1, 2, 0, 76},    {"13", M, 1, 3, 0, 87},
    {"14", M, 1, 4, 0, 99},    {"21", M, 2, 1, 0, 112},   {"22", M, 2, 2, 0, 123},   {"23", M, 2, 3, 0, 136},
    {"24", M, 2, 4, 0, 151},   {"31", M, 3, 1, 0, 168},   {"32", M, 3, 2, 0, 180},   {"33", M, 3, 3, 0, 195},
    {"34", M, 3, 4, 0, 213},   {"41", M, 4, 1, 0, 234},   {"42", M, 4, 2, 0, 247},   {"43", M, 4, 3, 0, 264},
    {"44", M, 4, 4, 0, 285},   {"_2", S, 1, 1, 2, 310},   {"1_2", V, 1, 1, 2, 321},  {"2_2", V, 1, 2, 2, 333},
    {"3_2", V, 1, 3, 2, 347},  {"4_2", V, 1, 4, 2, 363},  {"11_2", M, 1, 1, 2, 381}, {"12_2", M, 1, 2, 2, 393},
    {"13_2", M, 1, 3, 2, 407}, {"14_2", M, 1, 4, 2, 423}, {"21_2", M, 2, 1, 2, 441}, {"22_2", M, 2, 2, 2, 455},
    {"23_2", M, 2, 3, 2, 473}, {"24_2", M, 2, 4, 2, 495}, {"31_2", M, 3, 1, 2, 521}, {"32_2", M, 3, 2, 2, 537},
    {"33_2", M, 3, 3, 2, 559}, {"34_2", M, 3, 4, 2, 587}, {"41_2", M, 4, 1, 2, 621}, {"42_2", M, 4, 2, 2, 639},
    {"43_2", M, 4, 3, 2, 665}, {"44_2", M, 4, 4, 2, 699},
};

// test_effect_parameter_value_result_special: float vectors beyond [0, 1], for the colour conversions.
const ParamCase kSpecial[] = {
    {"f3", V, D3DXPT_FLOAT, 1, 3, 0, 12, 10},    {"f3min", V, D3DXPT_FLOAT, 1, 3, 0, 12, 22},
    {"f3max", V, D3DXPT_FLOAT, 1, 3, 0, 12, 35}, {"f4", V, D3DXPT_FLOAT, 1, 4, 0, 16, 48},
    {"f4min", V, D3DXPT_FLOAT, 1, 4, 0, 16, 61}, {"f4max", V, D3DXPT_FLOAT, 1, 4, 0, 16, 75},
};

// test_effect_parameter_value_result_object: the stored object types as the platform reports them.
const ParamCase kObjects[] = {
    {"s", D3DXPC_OBJECT, D3DXPT_STRING, 0, 0, 0, sizeof(void*), 0},
    {"s_2", D3DXPC_OBJECT, D3DXPT_STRING, 0, 0, 2, 2 * sizeof(void*), 0},
    {"tex", D3DXPC_OBJECT, D3DXPT_TEXTURE2D, 0, 0, 0, sizeof(void*), 0},
    {"v", D3DXPC_OBJECT, D3DXPT_VERTEXSHADER, 0, 0, 0, sizeof(void*), 0},
    {"v_2", D3DXPC_OBJECT, D3DXPT_VERTEXSHADER, 0, 0, 2, 2 * sizeof(void*), 0},
    {"p", D3DXPC_OBJECT, D3DXPT_PIXELSHADER, 0, 0, 0, sizeof(void*), 0},
    {"p_2", D3DXPC_OBJECT, D3DXPT_PIXELSHADER, 0, 0, 2, 2 * sizeof(void*), 0},
};

constexpr DWORD kFill = 0xABABABAB;  // what the calls must leave alone
constexpr UINT kRoom = 48;           // room for any value here (whole matrices of the largest array)

float F(DWORD w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}
DWORD W(float f) {
  DWORD w;
  std::memcpy(&w, &f, 4);
  return w;
}
bool CloseFloats(float a, float b) {
  std::int32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  if (x < 0) x = INT32_MIN - x;
  if (y < 0) y = INT32_MIN - y;
  return std::llabs(std::int64_t(x) - y) <= 512;
}

// The rules of the platform, as its tests give them: how a stored word of a type reads as each kind.
INT AsInt(D3DXPARAMETER_TYPE type, DWORD w) { return type == D3DXPT_FLOAT ? INT(F(w)) : INT(w); }
float AsFloat(D3DXPARAMETER_TYPE type, DWORD w) { return type == D3DXPT_FLOAT ? F(w) : float(INT(w)); }
// A value of kind `from` stored into a parameter of `type`.
DWORD Stored(D3DXPARAMETER_TYPE type, DWORD w, D3DXPARAMETER_TYPE from) {
  if (type == D3DXPT_BOOL) return w != 0;
  if (type == D3DXPT_FLOAT) return W(AsFloat(from, w));
  return DWORD(AsInt(from, w));
}

bool Numeric(const ParamCase& c) { return c.cls == S || c.cls == V || c.cls == M; }
bool Single(const ParamCase& c) { return Numeric(c) && !c.elements && c.rows == 1 && c.columns == 1; }
// A float vector of three or four, or such a column, takes and gives an int as a D3DCOLOR.
bool Colour(const ParamCase& c) {
  return !c.elements && c.type == D3DXPT_FLOAT &&
         ((c.cls == V && c.columns != 2) || (c.cls == M && c.rows != 2 && c.columns == 1)) && !Single(c);
}
bool ColourInt(const ParamCase& c) { return !c.elements && (c.cls == S || c.cls == V) && c.type == D3DXPT_INT && c.bytes == 4; }
DWORD Byte(float v) { return DWORD(std::min(std::max(v, 0.0f), 1.0f) * 255.0f); }

// The registerset_* tables of shader.c: real vs_3_0 shaders whose constant tables hold matrices of both
// classes, arrays of them and structs (of structs), each constant filled from a parameter of its name and type
// by SetValue (registerset_test_input: floats, or ints), and the registers the platform writes from it.
struct RegisterCase {
  const char* blob;  // shader_registerset_blob_<blob>
  const char* name;
  DWORD type;        // the parameter's (a struct's members') stored type
  DWORD set;         // D3DXRS_BOOL 0, INT4 1, FLOAT4 2
  UINT reg;
  int input;         // registerset_test_input row: 0 floats, 1 ints
  std::vector<DWORD> registers;
};
const RegisterCase kRegisterCases[] = {
    {"column", "cb", kFx2Bool, 0, 0, 1, {0x00000002, 0x00000004, 0x00000000, 0x00000003, 0x00000005, 0x00000007}},
    {"column", "cn", kFx2Int, 1, 0, 1, {0x00000002, 0x00000004, 0x00000000, 0x00000000, 0x00000003, 0x00000005, 0x00000007}},
    {"column", "cf", kFx2FloatType, 2, 0, 0, {0x40000123, 0x40800123, 0x40c00123, 0x00000000, 0x00000000, 0x40a00123, 0x40e00123}},
    {"column", "cnf", kFx2Int, 2, 4, 1, {0x40000000, 0x40800000, 0x00000000, 0x00000000, 0x40400000, 0x40a00000, 0x40e00000}},
    {"column", "cbf", kFx2Bool, 2, 2, 1, {0x3f800000, 0x3f800000, 0x00000000, 0x00000000, 0x3f800000, 0x3f800000, 0x3f800000}},
    {"row", "rb", kFx2Bool, 0, 0, 1, {0x00000002, 0x00000003, 0x00000004, 0x00000005, 0x00000000, 0x00000007}},
    {"row", "rn", kFx2Int, 1, 0, 1, {0x00000002, 0x00000003, 0x00000001, 0x00000000, 0x00000004, 0x00000005, 0x00000001, 0x00000000, 0x00000000, 0x00000007, 0x00000001}},
    {"row", "rf", kFx2FloatType, 2, 0, 0, {0x40000123, 0x00000000, 0x00000000, 0x00000000, 0x40800123, 0x40a00123, 0x00000000, 0x00000000, 0x40c00123, 0x40e00123}},
    {"row", "rnf", kFx2Int, 2, 6, 1, {0x40000000, 0x40400000, 0x00000000, 0x00000000, 0x40800000, 0x40a00000, 0x00000000, 0x00000000, 0x00000000, 0x40e00000}},
    {"row", "rbf", kFx2Bool, 2, 3, 1, {0x3f800000, 0x3f800000, 0x00000000, 0x00000000, 0x3f800000, 0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000}},
    {"column_array", "cab", kFx2Bool, 0, 0, 1, {0x00000002, 0x00000004, 0x00000000, 0x00000003, 0x00000005, 0x00000007}},
    {"column_array", "can", kFx2Int, 1, 0, 1, {0x00000002, 0x00000004, 0x00000000, 0x00000000, 0x00000003, 0x00000005, 0x00000007}},
    {"column_array", "caf", kFx2FloatType, 2, 0, 0, {0x40000123, 0x40800123, 0x40c00123, 0x00000000, 0x00000000, 0x40a00123, 0x40e00123}},
    {"column_array", "canf", kFx2Int, 2, 8, 1, {0x40000000, 0x40800000, 0x00000000, 0x00000000, 0x40400000, 0x40a00000, 0x40e00000}},
    {"column_array", "cabf", kFx2Bool, 2, 4, 1, {0x3f800000, 0x3f800000, 0x00000000, 0x00000000, 0x3f800000, 0x3f800000, 0x3f800000}},
    {"row_array", "rab", kFx2Bool, 0, 0, 1, {0x00000002, 0x00000003, 0x00000004, 0x00000005, 0x00000000, 0x00000007}},
    {"row_array", "ran", kFx2Int, 1, 0, 1, {0x00000002, 0x00000003, 0x00000001, 0x00000000, 0x00000004, 0x00000005, 0x00000001, 0x00000000, 0x00000000, 0x00000007, 0x00000001}},
    {"row_array", "raf", kFx2FloatType, 2, 0, 0, {0x40000123, 0x00000000, 0x00000000, 0x00000000, 0x40800123, 0x40a00123, 0x00000000, 0x00000000, 0x40c00123, 0x40e00123}},
    {"row_array", "ranf", kFx2Int, 2, 12, 1, {0x40000000, 0x40400000, 0x00000000, 0x00000000, 0x40800000, 0x40a00000, 0x00000000, 0x00000000, 0x00000000, 0x40e00000}},
    {"row_array", "rabf", kFx2Bool, 2, 6, 1, {0x3f800000, 0x3f800000, 0x00000000, 0x00000000, 0x3f800000, 0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000}},
    {"struct", "sb", kFx2Bool, 0, 0, 1, {0x00000002, 0x00000003, 0x00000004, 0x00000005}},
    {"struct", "sn", kFx2Int, 1, 0, 1, {0x00000002, 0x00000000, 0x00000001, 0x00000000, 0x00000003, 0x00000004, 0x00000005, 0x00000000}},
    {"struct", "sf", kFx2FloatType, 2, 0, 0, {0x40000123, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x40800123, 0x40a00123, 0x00000000}},
    {"struct", "snf", kFx2Int, 2, 2, 1, {0x40000000, 0x00000000, 0x00000000, 0x00000000, 0x40400000, 0x40800000, 0x40a00000, 0x00000000}},
    {"struct", "sbf", kFx2Bool, 2, 4, 1, {0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x3f800000, 0x3f800000, 0x00000000}},
    {"struct_array", "sab", kFx2Bool, 0, 0, 1, {0x00000002, 0x00000003, 0x00000004, 0x00000005}},
    {"struct_array", "san", kFx2Int, 1, 0, 1, {0x00000002, 0x00000000, 0x00000001, 0x00000000, 0x00000003, 0x00000004, 0x00000005, 0x00000000}},
    {"struct_array", "saf", kFx2FloatType, 2, 0, 0, {0x40000123, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x40800123, 0x40a00123, 0x00000000}},
    {"struct_array", "sanf", kFx2Int, 2, 4, 1, {0x40000000, 0x00000000, 0x00000000, 0x00000000, 0x40400000, 0x40800000, 0x40a00000, 0x00000000}},
    {"struct_array", "sabf", kFx2Bool, 2, 8, 1, {0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x3f800000, 0x3f800000, 0x00000000}},
    {"struct_struct", "ssb", kFx2Bool, 0, 0, 1, {0x00000002, 0x00000003, 0x00000004, 0x00000005, 0x00000000, 0x00000007}},
    {"struct_struct", "ssn", kFx2Int, 1, 0, 1, {0x00000002, 0x00000000, 0x00000001, 0x00000000, 0x00000003, 0x00000000, 0x00000001, 0x00000000, 0x00000004, 0x00000005, 0x00000000, 0x00000000, 0x00000007, 0x00000000, 0x00000001}},
    {"struct_struct", "ssf", kFx2FloatType, 2, 0, 0, {0x40000123, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x40800123, 0x40a00123, 0x40c00123, 0x00000000, 0x40e00123}},
    {"struct_struct", "ssnf", kFx2Int, 2, 4, 1, {0x40000000, 0x00000000, 0x00000000, 0x00000000, 0x40400000, 0x00000000, 0x00000000, 0x00000000, 0x40800000, 0x40a00000, 0x00000000, 0x00000000, 0x40e00000}},
    {"struct_struct", "ssbf", kFx2Bool, 2, 8, 1, {0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000, 0x3f800000, 0x00000000, 0x00000000, 0x3f800000}},
};
const DWORD kRegisterInput[2][16] = {
    {0x40000123, 0x00000000, 0x40800123, 0x40a00123, 0x40c00123, 0x40e00123, 0x41000123, 0x41100123, 0x41200123,
     0x41300123, 0x41400123, 0x41500123, 0x41600123, 0x41700123, 0x41800123, 0x41900123},
    {2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
};

// The parameter a constant of the registerset shaders is filled from: a 3x2 matrix (its class is the table's
// business), or the struct the shader declares with members of the type.
Fx2Type RegisterParameter(const std::string& blob, const std::string& name, DWORD type) {
  Fx2Type t;
  t.name = name;
  t.type = type;
  if (blob.find("struct") == std::string::npos) {
    t = Fx2Matrix(name, 3, 2);
    t.type = type;
    t.elements = blob.find("array") != std::string::npos ? 2 : 0;
    return t;
  }
  Fx2Type scalar = Fx2Scalar("a", type), vector = Fx2Vector("v", 3, type);
  t.cls = kFx2Struct;
  t.type = 0;
  t.members = {scalar, vector};
  if (blob == "struct_array") t.elements = 2;
  if (blob == "struct_struct") {
    Fx2Type inner = t;
    inner.name = "s";
    scalar.name = "b";
    t.members = {Fx2Scalar("a", type), inner, scalar};
  }
  return t;
}

class CompiledParams : public d3d9_test::DeviceTest {
 protected:
  ID3DXEffect* Create(const std::vector<std::uint8_t>& bytes, DWORD flags = 0) {
    ID3DXEffect* e = nullptr;
    EXPECT_EQ(D3DXCreateEffect(device_, bytes.data(), UINT(bytes.size()), nullptr, nullptr, flags, nullptr, &e, nullptr),
              D3D_OK);
    return e;
  }

  // Every getter on a parameter whose words should be `value`.
  void CheckGetters(ID3DXEffect* e, D3DXHANDLE h, const ParamCase& c, const DWORD* value) {
    const UINT n = c.bytes / 4;
    DWORD out[kRoom];
    auto untouched = [&](UINT from) {
      for (UINT k = from; k < kRoom; ++k)
        if (out[k] != kFill) return false;
      return true;
    };
    std::fill_n(out, kRoom, kFill);
    if (Numeric(c)) {
      ASSERT_EQ(e->GetValue(h, out, c.bytes), D3D_OK);
      for (UINT k = 0; k < n; ++k) EXPECT_EQ(out[k], value[k]) << "GetValue " << k;
      EXPECT_TRUE(untouched(n));
    }

    std::fill_n(out, kRoom, kFill);
    EXPECT_EQ(e->GetBool(h, reinterpret_cast<BOOL*>(out)), Single(c) ? D3D_OK : D3DERR_INVALIDCALL) << "GetBool";
    EXPECT_EQ(out[0], Single(c) ? DWORD(value[0] != 0) : kFill) << "GetBool";
    std::fill_n(out, kRoom, kFill);
    EXPECT_EQ(e->GetBoolArray(h, reinterpret_cast<BOOL*>(out), n), Numeric(c) ? D3D_OK : D3DERR_INVALIDCALL);
    for (UINT k = 0; Numeric(c) && k < n; ++k) EXPECT_EQ(out[k], DWORD(value[k] != 0)) << "GetBoolArray " << k;
    EXPECT_TRUE(untouched(Numeric(c) ? n : 0)) << "GetBoolArray";

    std::fill_n(out, kRoom, kFill);
    const HRESULT intResult = e->GetInt(h, reinterpret_cast<INT*>(out));
    if (Single(c)) {
      EXPECT_EQ(intResult, D3D_OK);
      EXPECT_EQ(INT(out[0]), AsInt(c.type, value[0])) << "GetInt";
    } else if (Colour(c)) {
      EXPECT_EQ(intResult, D3D_OK);
      DWORD colour = Byte(F(value[2])) | Byte(F(value[1])) << 8 | Byte(F(value[0])) << 16;
      if (c.rows * c.columns > 3) colour |= Byte(F(value[3])) << 24;
      EXPECT_EQ(out[0], colour) << "GetInt of a colour";
    } else {
      EXPECT_EQ(intResult, D3DERR_INVALIDCALL) << "GetInt";
      EXPECT_EQ(out[0], kFill);
    }
    std::fill_n(out, kRoom, kFill);
    EXPECT_EQ(e->GetIntArray(h, reinterpret_cast<INT*>(out), n), Numeric(c) ? D3D_OK : D3DERR_INVALIDCALL);
    for (UINT k = 0; Numeric(c) && k < n; ++k) EXPECT_EQ(INT(out[k]), AsInt(c.type, value[k])) << "GetIntArray " << k;
    EXPECT_TRUE(untouched(Numeric(c) ? n : 0)) << "GetIntArray";

    std::fill_n(out, kRoom, kFill);
    EXPECT_EQ(e->GetFloat(h, reinterpret_cast<float*>(out)), Single(c) ? D3D_OK : D3DERR_INVALIDCALL);
    if (Single(c)) EXPECT_TRUE(CloseFloats(F(out[0]), AsFloat(c.type, value[0]))) << "GetFloat";
    else EXPECT_EQ(out[0], kFill);
    std::fill_n(out, kRoom, kFill);
    EXPECT_EQ(e->GetFloatArray(h, reinterpret_cast<float*>(out), n), Numeric(c) ? D3D_OK : D3DERR_INVALIDCALL);
    for (UINT k = 0; Numeric(c) && k < n; ++k)
      EXPECT_TRUE(CloseFloats(F(out[k]), AsFloat(c.type, value[k]))) << "GetFloatArray " << k;
    EXPECT_TRUE(untouched(Numeric(c) ? n : 0)) << "GetFloatArray";

    // GetVector: a single int as a D3DCOLOR, scalars and vectors as they are, the rest refused.
    std::fill_n(out, kRoom, kFill);
    const HRESULT vectorResult = e->GetVector(h, reinterpret_cast<D3DXVECTOR4*>(out));
    if (ColourInt(c)) {
      EXPECT_EQ(vectorResult, D3D_OK);
      EXPECT_EQ(DWORD(F(out[2]) * 255.0f) | DWORD(F(out[1]) * 255.0f) << 8 | DWORD(F(out[0]) * 255.0f) << 16 |
                    DWORD(F(out[3]) * 255.0f) << 24,
                value[0])
          << "GetVector of an int";
    } else if (!c.elements && (c.cls == S || c.cls == V)) {
      EXPECT_EQ(vectorResult, D3D_OK);
      for (UINT k = 0; k < 4; ++k)
        EXPECT_TRUE(k < c.columns ? CloseFloats(F(out[k]), AsFloat(c.type, value[k])) : F(out[k]) == 0.0f) << "GetVector";
    } else {
      EXPECT_EQ(vectorResult, D3DERR_INVALIDCALL) << "GetVector";
      EXPECT_TRUE(untouched(0));
    }
    for (UINT count = 0; count <= c.elements + 1; ++count) {
      std::fill_n(out, kRoom, kFill);
      const HRESULT hr = e->GetVectorArray(h, reinterpret_cast<D3DXVECTOR4*>(out), count);
      if (!count) {
        EXPECT_EQ(hr, D3D_OK);
        EXPECT_TRUE(untouched(0));
      } else if (count <= c.elements && c.cls == V) {
        EXPECT_EQ(hr, D3D_OK);
        for (UINT i = 0; i < count; ++i)
          for (UINT k = 0; k < 4; ++k)
            EXPECT_TRUE(k < c.columns ? CloseFloats(F(out[i * 4 + k]), AsFloat(c.type, value[i * c.columns + k]))
                                      : F(out[i * 4 + k]) == 0.0f)
                << "GetVectorArray " << count;
        EXPECT_TRUE(untouched(count * 4));
      } else {
        EXPECT_EQ(hr, D3DERR_INVALIDCALL) << "GetVectorArray " << count;
        EXPECT_TRUE(untouched(0));
      }
    }
    CheckMatrixGetters(e, h, c, value);
  }

  // The six matrix getters: one, an array and an array of pointers, each plain and transposed.
  void CheckMatrixGetters(ID3DXEffect* e, D3DXHANDLE h, const ParamCase& c, const DWORD* value) {
    for (const bool transpose : {false, true}) {
      // One matrix; the transposing call also gives a single scalar or vector, as its first row.
      D3DXMATRIX m[kRoom / 16];
      std::memset(m, 0xAB, sizeof m);
      const HRESULT one = transpose ? e->GetMatrixTranspose(h, m) : e->GetMatrix(h, m);
      const bool row = transpose && !c.elements && (c.cls == S || c.cls == V);
      if ((!c.elements && c.cls == M) || row) {
        EXPECT_EQ(one, D3D_OK);
        ExpectMatrices(m, 1, c, value, transpose && !row);
      } else {
        EXPECT_EQ(one, D3DERR_INVALIDCALL) << "GetMatrix" << (transpose ? "Transpose" : "");
        ExpectUntouched(m, 0);
      }
      for (const bool pointers : {false, true}) {
        for (UINT count = 0; count <= c.elements + 1; ++count) {
          std::memset(m, 0xAB, sizeof m);
          D3DXMATRIX* list[kRoom / 16] = {m, m + 1, m + 2};
          HRESULT hr;
          if (pointers) hr = transpose ? e->GetMatrixTransposePointerArray(h, list, count) : e->GetMatrixPointerArray(h, list, count);
          else hr = transpose ? e->GetMatrixTransposeArray(h, m, count) : e->GetMatrixArray(h, m, count);
          if (!count) {
            EXPECT_EQ(hr, D3D_OK);
            ExpectUntouched(m, 0);
          } else if (count <= c.elements && c.cls == M) {
            EXPECT_EQ(hr, D3D_OK);
            ExpectMatrices(m, count, c, value, transpose);
          } else {
            EXPECT_EQ(hr, D3DERR_INVALIDCALL) << "matrix array " << count << (pointers ? " of pointers" : "");
            ExpectUntouched(m, 0);
          }
        }
      }
    }
  }

  static void ExpectMatrices(const D3DXMATRIX* m, UINT count, const ParamCase& c, const DWORD* value, bool transpose) {
    for (UINT i = 0; i < count; ++i)
      for (UINT r = 0; r < 4; ++r)
        for (UINT k = 0; k < 4; ++k) {
          const float got = transpose ? m[i].m[k][r] : m[i].m[r][k];
          if (r < c.rows && k < c.columns)
            EXPECT_TRUE(CloseFloats(got, AsFloat(c.type, value[i * c.rows * c.columns + r * c.columns + k])))
                << "matrix " << i << " (" << r << ", " << k << ")";
          else
            EXPECT_EQ(got, 0.0f) << "matrix " << i << " (" << r << ", " << k << ") outside";
        }
    ExpectUntouched(m, count);
  }
  static void ExpectUntouched(const D3DXMATRIX* m, UINT from) {
    for (UINT i = from; i < kRoom / 16; ++i) EXPECT_EQ(W(m[i]._11), kFill) << "matrix " << i << " written";
  }

  // Every setter on a numeric parameter, each checked through the getters and undone with SetValue.
  void CheckSetters(ID3DXEffect* e, D3DXHANDLE h, const ParamCase& c, const DWORD* initial) {
    const UINT n = c.bytes / 4;
    DWORD input[kRoom], want[kRoom];
    auto step = [&](const char* what, HRESULT got, bool ok) {
      SCOPED_TRACE(what);
      EXPECT_EQ(got, ok ? D3D_OK : D3DERR_INVALIDCALL);
      CheckGetters(e, h, c, ok ? want : initial);
      ASSERT_EQ(e->SetValue(h, initial, c.bytes), D3D_OK);
    };
    auto floats = [&](float first, UINT count) {
      float f = first;
      for (UINT k = 0; k < count; ++k, f += 1.12f) input[k] = W(f);
    };
    auto fromInput = [&](D3DXPARAMETER_TYPE from) {
      for (UINT k = 0; k < n; ++k) want[k] = Stored(c.type, input[k], from);
    };

    std::memcpy(want, initial, c.bytes);
    want[0] = Stored(c.type, 1, D3DXPT_BOOL);  // SetBool keeps TRUE, not the 5 given
    step("SetBool", e->SetBool(h, 5), Single(c));

    for (UINT k = 0; k < n; ++k) input[k] = k + 1;
    fromInput(D3DXPT_BOOL);
    step("SetBoolArray", e->SetBoolArray(h, reinterpret_cast<BOOL*>(input), n), true);

    const INT colour = 0x1FBF02FF;
    std::memcpy(want, initial, c.bytes);
    if (Colour(c)) {
      const float parts[4] = {float((colour >> 16) & 0xFF) * (1 / 255.0f), float((colour >> 8) & 0xFF) * (1 / 255.0f),
                              float(colour & 0xFF) * (1 / 255.0f), float((colour >> 24) & 0xFF) * (1 / 255.0f)};
      for (UINT k = 0; k < n; ++k) want[k] = W(parts[k]);
    } else {
      want[0] = Stored(c.type, DWORD(colour), D3DXPT_INT);
    }
    step("SetInt", e->SetInt(h, colour), Single(c) || Colour(c));

    for (UINT k = 0; k < n; ++k) input[k] = 123456 + 23 * (k + 1);
    fromInput(D3DXPT_INT);
    step("SetIntArray", e->SetIntArray(h, reinterpret_cast<INT*>(input), n), true);

    std::memcpy(want, initial, c.bytes);
    want[0] = Stored(c.type, W(1.33f), D3DXPT_FLOAT);
    step("SetFloat", e->SetFloat(h, 1.33f), Single(c));

    floats(1.33f, n);
    fromInput(D3DXPT_FLOAT);
    step("SetFloatArray", e->SetFloatArray(h, reinterpret_cast<float*>(input), n), true);

    floats(-1.33f, 4);
    std::memcpy(want, initial, c.bytes);
    if (ColourInt(c)) {
      want[0] = Byte(F(input[2])) | Byte(F(input[1])) << 8 | Byte(F(input[0])) << 16 | Byte(F(input[3])) << 24;
    } else {
      for (UINT k = 0; k < std::min(n, 4u); ++k) want[k] = Stored(c.type, input[k], D3DXPT_FLOAT);
    }
    step("SetVector", e->SetVector(h, reinterpret_cast<D3DXVECTOR4*>(input)), !c.elements && (c.cls == S || c.cls == V));

    for (UINT count = 0; count <= c.elements; ++count) {
      floats(1.33f, count * 4);
      std::memcpy(want, initial, c.bytes);
      for (UINT i = 0; i < count; ++i)
        for (UINT k = 0; k < c.columns; ++k) want[i * c.columns + k] = Stored(c.type, input[i * 4 + k], D3DXPT_FLOAT);
      step("SetVectorArray", e->SetVectorArray(h, reinterpret_cast<D3DXVECTOR4*>(input), count), c.elements && c.cls == V);
    }

    // Matrices: input matrix i is input[16 i ...], row by row.
    auto matrices = [&](UINT count, bool transpose) {
      std::memcpy(want, initial, c.bytes);
      for (UINT i = 0; i < count; ++i)
        for (UINT r = 0; r < c.rows; ++r)
          for (UINT k = 0; k < c.columns; ++k)
            want[i * c.rows * c.columns + r * c.columns + k] =
                Stored(c.type, input[i * 16 + (transpose ? k * 4 + r : r * 4 + k)], D3DXPT_FLOAT);
    };
    floats(1.33f, kRoom);
    const D3DXMATRIX* list[kRoom / 16];
    for (UINT i = 0; i < kRoom / 16; ++i) list[i] = reinterpret_cast<const D3DXMATRIX*>(input + 16 * i);
    for (const bool transpose : {false, true}) {
      matrices(1, transpose);
      const D3DXMATRIX* one = list[0];
      step("SetMatrix", transpose ? e->SetMatrixTranspose(h, one) : e->SetMatrix(h, one), !c.elements && c.cls == M);
      for (UINT count = 0; count <= c.elements; ++count) {
        matrices(count, transpose);
        step("SetMatrixArray",
             transpose ? e->SetMatrixTransposeArray(h, one, count) : e->SetMatrixArray(h, one, count), c.cls == M);
        matrices(count, transpose);
        step("SetMatrixPointerArray",
             transpose ? e->SetMatrixTransposePointerArray(h, list, count) : e->SetMatrixPointerArray(h, list, count),
             c.cls == M);
      }
    }
  }

  void CheckEffect(const char* file, const std::vector<ParamCase>& cases) {
    SCOPED_TRACE(file);
    const std::vector<std::uint32_t> blob = ReadCompiledTokens(file);
    const std::vector<std::uint8_t> bytes = ReadCompiledFile(file);
    ID3DXEffect* e = Create(bytes);
    ASSERT_NE(e, nullptr);
    D3DXEFFECT_DESC ed;
    ASSERT_EQ(e->GetDesc(&ed), D3D_OK);
    EXPECT_EQ(ed.Parameters, cases.size());
    for (const ParamCase& c : cases) {
      SCOPED_TRACE(c.name);
      D3DXHANDLE h = e->GetParameterByName(nullptr, c.name);
      ASSERT_NE(h, nullptr);
      D3DXPARAMETER_DESC d;
      ASSERT_EQ(e->GetParameterDesc(h, &d), D3D_OK);
      EXPECT_STREQ(d.Name, c.name);
      EXPECT_EQ(d.Semantic, nullptr);
      EXPECT_EQ(d.Class, c.cls);
      EXPECT_EQ(d.Type, c.type);
      EXPECT_EQ(d.Rows, c.rows);
      EXPECT_EQ(d.Columns, c.columns);
      EXPECT_EQ(d.Elements, c.elements);
      EXPECT_EQ(d.Annotations, 0u);
      EXPECT_EQ(d.StructMembers, 0u);
      EXPECT_EQ(d.Flags, 0u);
      EXPECT_EQ(d.Bytes, c.bytes);
      if (!Numeric(c)) continue;
      const DWORD* initial = blob.data() + c.offset;
      CheckGetters(e, h, c, initial);
      // Calls without a parameter or a place to write, and sizes too small.
      DWORD scratch[kRoom] = {};
      EXPECT_EQ(e->SetValue(h, scratch, c.bytes - 1), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetValue(h, scratch, c.bytes - 1), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->SetValue(nullptr, scratch, c.bytes), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetValue(nullptr, scratch, c.bytes), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->SetBool(nullptr, TRUE), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetBool(h, nullptr), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetInt(h, nullptr), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetFloat(h, nullptr), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetBoolArray(h, nullptr, c.bytes / 4), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetFloatArray(h, nullptr, c.bytes / 4), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetVector(h, nullptr), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetVectorArray(h, nullptr, std::max(1u, c.elements)), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetMatrixPointerArray(nullptr, nullptr, 0), D3D_OK);
      EXPECT_EQ(e->GetMatrixPointerArray(nullptr, nullptr, 1), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->GetMatrixTransposePointerArray(h, nullptr, std::max(1u, c.elements)), D3DERR_INVALIDCALL);
      EXPECT_EQ(e->SetMatrixPointerArray(nullptr, nullptr, 0), D3DERR_INVALIDCALL);
      CheckGetters(e, h, c, initial);
      CheckSetters(e, h, c, initial);
    }
    EXPECT_EQ(e->Release(), 0u);
  }
};

std::vector<ParamCase> NumberCases(char prefix, D3DXPARAMETER_TYPE type) {
  std::vector<ParamCase> cases;
  static std::vector<std::string> names;  // the cases point at them
  names.reserve(2 * std::size(kShapes));
  for (const Shape& s : kShapes) {
    names.push_back(prefix + std::string(s.suffix));
    cases.push_back({names.back().c_str(), s.cls, type, s.rows, s.columns, s.elements,
                     4 * s.rows * s.columns * std::max(1u, s.elements), s.offset});
  }
  return cases;
}

TEST_F(CompiledParams, EveryCallOnFloatParameters) {
  CheckEffect("effect_test_effect_parameter_value_blob_float", NumberCases('f', D3DXPT_FLOAT));
}

TEST_F(CompiledParams, EveryCallOnIntParameters) {
  CheckEffect("effect_test_effect_parameter_value_blob_int", NumberCases('i', D3DXPT_INT));
}

TEST_F(CompiledParams, ColourConversionsClampVectorsBeyondOne) {
  CheckEffect("effect_test_effect_parameter_value_blob_special", {std::begin(kSpecial), std::end(kSpecial)});
}

TEST_F(CompiledParams, ObjectsKeepTheirStoredTypes) {
  CheckEffect("effect_test_effect_parameter_value_blob_object", {std::begin(kObjects), std::end(kObjects)});
}

// Each constant of the real shaders gets its registers from the parameter's value: matrices a register a row or
// a column as the table says (a bool register one number), struct members each from a register of their own.
TEST_F(CompiledParams, ConstantTablesOfRealShadersFillTheirRegisters) {
  for (const RegisterCase& c : kRegisterCases) {
    SCOPED_TRACE(std::string(c.blob) + " " + c.name);
    const std::vector<std::uint32_t> shader = ReadCompiledTokens(std::string("shader_registerset_blob_") + c.blob);
    ASSERT_FALSE(shader.empty());
    Fx2Effect fx;
    fx.objectCount = 2;
    Fx2Type type = RegisterParameter(c.blob, c.name, c.type);
    Fx2Parameter param{type, std::vector<DWORD>(32, 0)};
    fx.parameters.push_back(param);
    fx.techniques.push_back({"t", {}, {{"p", {}, {Fx2ObjectState(kFx2VertexShader, kFx2VertexShaderType, 1)}}}});
    fx.largeObjects = {{0, 0, 0, 0, 0, Fx2Bytes(std::vector<DWORD>(shader.begin(), shader.end()))}};
    ID3DXEffect* e = Create(fx.Write());
    ASSERT_NE(e, nullptr);
    D3DXPARAMETER_DESC d;
    ASSERT_EQ(e->GetParameterDesc(c.name, &d), D3D_OK);
    ASSERT_EQ(e->SetValue(c.name, kRegisterInput[c.input], d.Bytes), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    DWORD got[16] = {};
    const UINT n = UINT(c.registers.size());
    if (c.set == 0) ASSERT_EQ(device_->GetVertexShaderConstantB(c.reg, reinterpret_cast<BOOL*>(got), n), D3D_OK);
    if (c.set == 1) ASSERT_EQ(device_->GetVertexShaderConstantI(c.reg, reinterpret_cast<int*>(got), (n + 3) / 4), D3D_OK);
    if (c.set == 2) ASSERT_EQ(device_->GetVertexShaderConstantF(c.reg, reinterpret_cast<float*>(got), (n + 3) / 4), D3D_OK);
    for (UINT k = 0; k < n; ++k) {
      // A bool register is compared as true or false; the platform's 1 in an int register's unused lane is the
      // table's default (a loop's step), which the test set first.
      if (c.set == 0) EXPECT_EQ(got[k] != 0, c.registers[k] != 0) << "register " << k;
      else if (c.set != 1 || c.registers[k] != 1) EXPECT_EQ(got[k], c.registers[k]) << "word " << k;
    }
    e->EndPass();
    e->End();
    EXPECT_EQ(e->Release(), 0u);
  }
}

// test_effect_setvalue_object: a texture given by SetValue holds a reference and comes back by GetValue; strings
// are copied, and GetString gives the effect's own text, the same pointer each time.
TEST_F(CompiledParams, ObjectsBySetValueAndGetValue) {
  ID3DXEffect* e = Create(ReadCompiledFile("effect_test_effect_parameter_value_blob_object"));
  ASSERT_NE(e, nullptr);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  EXPECT_EQ(e->SetValue("tex", &texture, sizeof texture - 1), D3DERR_INVALIDCALL);
  ASSERT_EQ(e->SetValue("tex", &texture, sizeof texture), D3D_OK);
  IDirect3DTexture9* got = nullptr;
  ASSERT_EQ(e->GetValue("tex", &got, sizeof got), D3D_OK);
  EXPECT_EQ(got, texture);
  EXPECT_EQ(got->Release(), 2u);  // ours and the effect's
  got = nullptr;
  ASSERT_EQ(e->SetValue("tex", &got, sizeof got), D3D_OK);
  EXPECT_EQ(texture->Release(), 0u);

  const char text[] = "test_string_1", longer[] = "test_longer_string_2";
  ASSERT_EQ(e->SetString("s", text), D3D_OK);
  LPCSTR s1 = nullptr, s2 = nullptr;
  ASSERT_EQ(e->GetString("s", &s1), D3D_OK);
  ASSERT_EQ(e->GetString("s", &s2), D3D_OK);
  EXPECT_NE(s1, text);
  EXPECT_EQ(s1, s2);
  EXPECT_STREQ(s1, text);
  LPCSTR given = longer;
  EXPECT_EQ(e->SetValue("s", &given, sizeof given - 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(e->SetValue("s", &given, sizeof given), D3D_OK);
  const LPCSTR twice[2] = {longer, longer};
  EXPECT_EQ(e->SetValue("s", twice, sizeof twice), D3D_OK);
  LPCSTR back = nullptr;
  ASSERT_EQ(e->GetValue("s", &back, sizeof back), D3D_OK);
  EXPECT_NE(back, longer);
  EXPECT_STREQ(back, longer);
  const LPCSTR pair[2] = {text, longer};
  ASSERT_EQ(e->SetValue("s_2", pair, sizeof pair), D3D_OK);
  LPCSTR pairBack[2] = {};
  ASSERT_EQ(e->GetValue("s_2", pairBack, sizeof pairBack), D3D_OK);
  EXPECT_STREQ(pairBack[0], text);
  EXPECT_STREQ(pairBack[1], longer);
  // Shaders declared without one give none.
  IUnknown* shaders[2] = {reinterpret_cast<IUnknown*>(1), reinterpret_cast<IUnknown*>(1)};
  ASSERT_EQ(e->GetValue("v_2", shaders, sizeof shaders), D3D_OK);
  EXPECT_EQ(shaders[0], nullptr);
  EXPECT_EQ(shaders[1], nullptr);
  EXPECT_EQ(e->Release(), 0u);
}

// test_refcount: OnLostDevice lets go of a default-pool texture a parameter holds, and keeps a managed one.
TEST_F(CompiledParams, LostDeviceReleasesDefaultPoolTextures) {
  ID3DXEffect* e = Create(ReadCompiledFile("effect_test_effect_parameter_value_blob_object"));
  ASSERT_NE(e, nullptr);
  IDirect3DTexture9* video = nullptr;
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &video, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  ASSERT_EQ(e->SetTexture("tex", video), D3D_OK);
  ASSERT_EQ(e->OnLostDevice(), D3D_OK);
  video->AddRef();
  EXPECT_EQ(video->Release(), 1u);  // ours alone
  IDirect3DBaseTexture9* held = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  ASSERT_EQ(e->GetTexture("tex", &held), D3D_OK);
  EXPECT_EQ(held, nullptr);
  ASSERT_EQ(e->SetTexture("tex", managed), D3D_OK);
  ASSERT_EQ(e->OnLostDevice(), D3D_OK);
  managed->AddRef();
  EXPECT_EQ(managed->Release(), 2u);
  ASSERT_EQ(e->OnResetDevice(), D3D_OK);
  EXPECT_EQ(e->Release(), 0u);
  EXPECT_EQ(video->Release(), 0u);
  EXPECT_EQ(managed->Release(), 0u);
}

// CommitChanges sends the registers of the parameters set since the pass last sent, and no others. As on the
// platform, SetFloat (and SetBool, SetInt) mark a parameter only when its value changes, every other setter
// whenever it succeeds (test_effect_commitchanges: g_Pos1 and arr2 set to the values they hold). The effect is
// test_effect_skip_constants_blob: v1 c2, v2 c3, v3 c0, v4 c4, v6[2] c5 and c6 of a vs_3_0 shader.
TEST_F(CompiledParams, CommitChangesSendsTheRegistersOfWhatWasSet) {
  ID3DXEffect* e = Create(ReadCompiledFile("effect_test_effect_skip_constants_blob"));
  ASSERT_NE(e, nullptr);
  const float values[] = {28, 29, 30, 31, 32};
  const char* names[] = {"v1", "v2", "v3", "v4", "v5"};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(e->SetFloat(names[i], values[i]), D3D_OK);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  auto c = [&](UINT reg) {
    float v[4];
    EXPECT_EQ(device_->GetVertexShaderConstantF(reg, v, 1), D3D_OK);
    return D3DXVECTOR4(v[0], v[1], v[2], v[3]);
  };
  EXPECT_EQ(c(0), D3DXVECTOR4(30, 0, 0, 0));
  EXPECT_EQ(c(2), D3DXVECTOR4(28, 0, 0, 0));
  EXPECT_EQ(c(3), D3DXVECTOR4(29, 0, 0, 0));
  EXPECT_EQ(c(4), D3DXVECTOR4(31, 0, 0, 0));
  EXPECT_EQ(c(5), D3DXVECTOR4(11, 0, 0, 0));
  EXPECT_EQ(c(6), D3DXVECTOR4(22, 0, 0, 0));

  const D3DXVECTOR4 filler(-9999, -9999, -9999, -9999);
  struct Step {
    const char* what;
    void (*set)(ID3DXEffect*);
    std::vector<UINT> sent;
  } steps[] = {
      {"a new value", [](ID3DXEffect* fx) { fx->SetFloat("v3", 40); }, {0}},
      {"the same value by SetFloat", [](ID3DXEffect* fx) { fx->SetFloat("v3", 40); }, {}},
      {"the same values by SetFloatArray",
       [](ID3DXEffect* fx) {
         const float same[2] = {11, 22};
         fx->SetFloatArray("v6", same, 2);
       },
       {5, 6}},
      {"the same value by SetValue",
       [](ID3DXEffect* fx) {
         const float same = 28;
         fx->SetValue("v1", &same, sizeof same);
       },
       {2}},
      {"a parameter the shader does not read", [](ID3DXEffect* fx) { fx->SetFloat("v5", 1); }, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (UINT reg = 0; reg < 8; ++reg) ASSERT_EQ(device_->SetVertexShaderConstantF(reg, &filler.x, 1), D3D_OK);
    step.set(e);
    ASSERT_EQ(e->CommitChanges(), D3D_OK);
    for (UINT reg = 0; reg < 8; ++reg) {
      const bool sent = std::find(step.sent.begin(), step.sent.end(), reg) != step.sent.end();
      if (!sent) EXPECT_EQ(c(reg), filler) << "c" << reg << " sent";
      else EXPECT_NE(c(reg), filler) << "c" << reg << " not sent";
    }
  }
  EXPECT_EQ(c(0), filler);
  ASSERT_EQ(e->SetFloat("v3", 41), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_EQ(c(0), D3DXVECTOR4(41, 0, 0, 0));
  e->EndPass();
  e->End();
  EXPECT_EQ(e->Release(), 0u);
}

// States that follow parameters are set again at CommitChanges only when their own parameter changed.
TEST_F(CompiledParams, CommitChangesSetsOnlyTheStatesOfWhatWasSet) {
  constexpr DWORD kFogEnd = 19;
  Fx2Effect fx;
  fx.parameters.push_back({Fx2Float("a"), Fx2Floats({1})});
  fx.parameters.push_back({Fx2Float("b"), Fx2Floats({2})});
  fx.techniques.push_back({"t", {}, {{"p", {}, {Fx2FloatState(kFx2FogStart, 0), Fx2FloatState(kFogEnd, 0)}}}});
  fx.largeObjects = {{0, 0, 0, 0, 1, Fx2Name("a")}, {0, 0, 0, 1, 1, Fx2Name("b")}};
  ID3DXEffect* e = Create(fx.Write());
  ASSERT_NE(e, nullptr);
  auto state = [&](D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    EXPECT_EQ(device_->GetRenderState(s, &v), D3D_OK);
    return F(v);
  };
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  EXPECT_EQ(state(D3DRS_FOGSTART), 1.0f);
  EXPECT_EQ(state(D3DRS_FOGEND), 2.0f);
  device_->SetRenderState(D3DRS_FOGSTART, W(-9999));
  device_->SetRenderState(D3DRS_FOGEND, W(-9999));
  ASSERT_EQ(e->SetFloat("a", 5), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_EQ(state(D3DRS_FOGSTART), 5.0f);
  EXPECT_EQ(state(D3DRS_FOGEND), -9999.0f);
  e->EndPass();
  e->End();
  EXPECT_EQ(e->Release(), 0u);
}

// test_effect_commitchanges: on test_effect_preshader_effect_blob's pass p0, each parameter set again (to the value
// it holds) sends at CommitChanges exactly the vertex shader registers and the light states it feeds; the masks are
// the platform's, one bit a register of c0 to c33 (whose values after BeginPass are test_effect_preshader's).
TEST_F(CompiledParams, CommitChangesOfThePreshaderEffectSendWhatEachParameterFeeds) {
  ID3DXEffect* e = Create(ReadCompiledFile("effect_test_effect_preshader_effect_blob"));
  ASSERT_NE(e, nullptr);
  const D3DXVECTOR4 kRegisters[34] = {
      {0, 0, 0, 0},     {0, 0, 0, 0},     {0, 0, 0, 0},     {1, 2, 3, 0},     {4, 0, 0, 0},     {5, 6, 7, 8},
      {1, 2, 3, 0},     {4, 0, 0, 0},     {5, 6, 7, 8},     {9, 10, 11, 0},   {12, 0, 0, 0},    {13, 14, 15, 16},
      {11, 12, 13, 0},  {21, 22, 23, 0},  {31, 32, 33, 0},  {41, 42, 43, 0},  {11, 21, 31, 0},  {12, 22, 32, 0},
      {13, 23, 33, 0},  {14, 24, 34, 0},  {11, 12, 13, 14}, {21, 22, 23, 24}, {31, 32, 33, 34}, {11, 21, 31, 41},
      {12, 22, 32, 42}, {13, 23, 33, 43}, {9, 10, 11, 0},   {12, 0, 0, 0},    {13, 14, 15, 16}, {92, 0, 0, 0},
      {93, 0, 0, 0},    {0, 0, 0, 0},     {91, 0, 0, 0},    {4, 5, 6, 7}};
  const D3DXVECTOR4 filler(-9999, -9999, -9999, -9999);
  auto clear = [&] {
    for (UINT r = 0; r < 256; ++r) ASSERT_EQ(device_->SetVertexShaderConstantF(r, &filler.x, 1), D3D_OK);
  };
  // Registers whose bit is set hold their value, the others (and c34 on) the filler.
  auto expectSent = [&](std::uint64_t mask) {
    std::vector<D3DXVECTOR4> c(256);
    ASSERT_EQ(device_->GetVertexShaderConstantF(0, &c[0].x, 256), D3D_OK);
    for (UINT r = 0; r < 256; ++r) {
      const bool sent = r < 34 && (mask >> r & 1);
      EXPECT_EQ(c[r], sent ? kRegisters[r] : filler) << "c" << r;
    }
  };
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  device_->SetVertexShader(nullptr);
  clear();
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  {
    SCOPED_TRACE("BeginPass");
    expectSent((std::uint64_t(1) << 34) - 1);
  }

  // The light colours the opcodes' expressions give (test_effect_preshader's 19 operations: Diffuse of lights 0 to
  // 7, then Ambient, then Specular): opvect1 and opvect2 feed all but the 16th (which may or may not be set),
  // opvect3 only the 8th.
  // (The filler light is directional, the one type the device keeps, with black colours.)
  D3DLIGHT9 lightFiller = {D3DLIGHT_DIRECTIONAL};
  lightFiller.Direction = {0, 0, 1};
  const struct {
    const char* name;
    std::uint32_t updated;  // one bit an operation
  } ops[] = {{"opvect1", 0x7ffff & ~(1u << 15)}, {"opvect2", 0x7ffff & ~(1u << 15)}, {"opvect3", 1u << 7}};
  for (const auto& op : ops) {
    SCOPED_TRACE(op.name);
    for (DWORD l = 0; l < 8; ++l) ASSERT_EQ(device_->SetLight(l, &lightFiller), D3D_OK);
    D3DXVECTOR4 v;
    ASSERT_EQ(e->GetValue(op.name, &v, sizeof v), D3D_OK);
    ASSERT_EQ(e->SetValue(op.name, &v, sizeof v), D3D_OK);
    ASSERT_EQ(e->CommitChanges(), D3D_OK);
    for (int i = 0; i < 19; ++i) {
      if (i == 15) continue;
      D3DLIGHT9 light{};
      ASSERT_EQ(device_->GetLight(i % 8, &light), D3D_OK);
      const D3DCOLORVALUE& colour = i < 8 ? light.Diffuse : i < 16 ? light.Ambient : light.Specular;
      const bool black = colour.r == 0 && colour.g == 0 && colour.b == 0 && colour.a == 0 && !std::signbit(colour.r) &&
                         !std::signbit(colour.g) && !std::signbit(colour.b) && !std::signbit(colour.a);
      EXPECT_EQ(!black, bool(op.updated >> i & 1)) << "operation " << i;
    }
  }

  // Each parameter set again whole by SetValue.
  const struct {
    const char* name;
    std::uint64_t mask;
  } params[] = {
      {"g_Selector", 0x200000000},  {"g_Pos1", 0x280000000},     {"g_Pos2", 0x200000000},
      {"m4x3column", 0x03800000},   {"m3x4column", 0x000f0000},   {"m4x3row", 0x0000f000},
      {"m3x4row", 0x00700000},      {"ts1", 0x1c000000},          {"ts2", 0x0000003f},
      {"arr1", 0x100000000},        {"arr2", 0x60000000},         {"ts3", 0x00000fc0},
  };
  for (const auto& p : params) {
    SCOPED_TRACE(p.name);
    clear();
    unsigned char buffer[256];
    ASSERT_EQ(e->GetValue(p.name, buffer, sizeof buffer), D3D_OK);
    ASSERT_EQ(e->SetValue(p.name, buffer, sizeof buffer), D3D_OK);
    ASSERT_EQ(e->CommitChanges(), D3D_OK);
    expectSent(p.mask);
  }

  // The pixel shader's bool registers b0 to b5 (mb2x3row's rows one register an element, mb2x3column's columns).
  const BOOL kBools[6] = {TRUE, FALSE, TRUE, FALSE, TRUE, TRUE};
  const struct {
    const char* name;
    std::uint32_t mask;
  } bools[] = {{"mb2x3row", 0x1f}, {"mb2x3column", 0x60}};
  for (const auto& p : bools) {
    SCOPED_TRACE(p.name);
    for (UINT r = 0; r < 16; ++r) {
      const BOOL b = r < 6 ? !kBools[r] : FALSE;
      ASSERT_EQ(device_->SetPixelShaderConstantB(r, &b, 1), D3D_OK);
    }
    unsigned char buffer[256];
    ASSERT_EQ(e->GetValue(p.name, buffer, sizeof buffer), D3D_OK);
    ASSERT_EQ(e->SetValue(p.name, buffer, sizeof buffer), D3D_OK);
    ASSERT_EQ(e->CommitChanges(), D3D_OK);
    BOOL got[16];
    ASSERT_EQ(device_->GetPixelShaderConstantB(0, got, 16), D3D_OK);
    for (UINT r = 0; r < 16; ++r) {
      const bool expected = r < 6 && ((p.mask >> r & 1) ? kBools[r] : !kBools[r]);
      EXPECT_EQ(got[r] != FALSE, expected) << "b" << r;
    }
  }

  // Other setters: SetFloat and SetInt mark a parameter only when its value changes, the rest whenever they succeed.
  const D3DXVECTOR4 zero(0, 0, 0, 0);
  const float f92 = 92, f93 = 93, f12 = 12;
  const struct {
    const char* what;
    std::function<HRESULT()> set;
    std::uint64_t mask;
  } setters[] = {
      {"SetVectorArray g_Selector", [&] { return e->SetVectorArray("g_Selector", &zero, 1); }, 0x200000000},
      {"SetFloat arr2[0], the same", [&] { return e->SetFloat("arr2[0]", 92); }, 0},
      {"SetValue arr2[1]", [&] { return e->SetValue("arr2[1]", &f93, sizeof f93); }, 0x60000000},
      {"SetFloatArray arr2", [&] { return e->SetFloatArray("arr2", &f92, 1); }, 0x60000000},
      {"SetInt arr2[1], the same", [&] { return e->SetInt("arr2[1]", 93); }, 0},
      {"SetVector g_Pos1", [&] { return e->SetVector("g_Pos1", &zero); }, 0x280000000},
      {"SetValue ts1[0].fv", [&] { return e->SetValue("ts1[0].fv", &f12, sizeof f12); }, 0x1c000000},
  };
  for (const auto& step : setters) {
    SCOPED_TRACE(step.what);
    clear();
    ASSERT_EQ(step.set(), D3D_OK);
    ASSERT_EQ(e->CommitChanges(), D3D_OK);
    expectSent(step.mask);
  }

  // The states that follow struct members: set again only when their own member is set.
  auto state = [&](D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    EXPECT_EQ(device_->GetRenderState(s, &v), D3D_OK);
    return F(v);
  };
  const D3DRENDERSTATETYPE kFollowing[] = {D3DRS_FOGDENSITY, D3DRS_FOGSTART, D3DRS_POINTSCALE_A, D3DRS_POINTSCALE_B};
  const struct {
    const char* member;
    UINT bytes;
    float states[4];  // FogDensity = ts2[0].fv, FogStart = ts2[1].fv, PointScale_A and _B = ts3.ts[0] and [1].fv
    std::uint64_t mask;
  } members[] = {
      {"ts2[0].v1", 12, {0, 4, -9999, -9999}, 0x0000003f},
      {"ts3.ts[1].fv", 4, {-9999, -9999, 4, 12}, 0x00000fc0},
  };
  for (const auto& m : members) {
    SCOPED_TRACE(m.member);
    for (D3DRENDERSTATETYPE s : kFollowing) device_->SetRenderState(s, W(-9999));
    clear();
    float value[4];
    ASSERT_EQ(e->GetValue(m.member, value, m.bytes), D3D_OK);
    ASSERT_EQ(e->SetValue(m.member, value, m.bytes), D3D_OK);
    ASSERT_EQ(e->CommitChanges(), D3D_OK);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(state(kFollowing[k]), m.states[k]) << k;
    expectSent(m.mask);
  }

  // g_iVect: sampler1's MinFilter (= g_iVect.y) is set again, on pixel s0 and vertex sampler 2, its MagFilter and
  // the other samplers' states are not; VertexShader = vs_arr2[g_iVect.w - 1] set again only when it picks another.
  auto sampler = [&](DWORD stage, D3DSAMPLERSTATETYPE type) {
    DWORD v = 0xdeadbeef;
    EXPECT_EQ(device_->GetSamplerState(stage, type, &v), D3D_OK);
    return v;
  };
  auto vertexShaderSet = [&] {
    IDirect3DVertexShader9* vs = nullptr;
    EXPECT_EQ(device_->GetVertexShader(&vs), D3D_OK);
    if (vs) vs->Release();
    return vs != nullptr;
  };
  EXPECT_EQ(sampler(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER), 1u);
  EXPECT_EQ(sampler(D3DVERTEXTEXTURESAMPLER0 + 2, D3DSAMP_MINFILTER), 3u);
  int iVect[4] = {1, 1, 1, 1};
  ASSERT_EQ(e->SetValue("g_iVect", iVect, sizeof iVect), D3D_OK);
  for (DWORD stage : {DWORD(0), DWORD(D3DVERTEXTEXTURESAMPLER0), D3DVERTEXTEXTURESAMPLER0 + 1, D3DVERTEXTEXTURESAMPLER0 + 2}) {
    device_->SetSamplerState(stage, D3DSAMP_MINFILTER, 0);
    device_->SetSamplerState(stage, D3DSAMP_MAGFILTER, 0);
  }
  device_->SetVertexShader(nullptr);
  clear();
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_FALSE(vertexShaderSet());  // w = 1 picks vs_arr2[0], as before
  expectSent(0);
  const struct {
    DWORD stage, min, mag;
  } filters[] = {{0, 1, 0},
                 {D3DVERTEXTEXTURESAMPLER0, 0, 0},
                 {D3DVERTEXTEXTURESAMPLER0 + 1, 0, 0},
                 {D3DVERTEXTEXTURESAMPLER0 + 2, 1, 0}};
  for (const auto& f : filters) {
    EXPECT_EQ(sampler(f.stage, D3DSAMP_MINFILTER), f.min) << f.stage;
    EXPECT_EQ(sampler(f.stage, D3DSAMP_MAGFILTER), f.mag) << f.stage;
  }
  iVect[3] = 2;
  ASSERT_EQ(e->SetValue("g_iVect", iVect, sizeof iVect), D3D_OK);
  iVect[3] = 1;
  ASSERT_EQ(e->SetValue("g_iVect", iVect, sizeof iVect), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_FALSE(vertexShaderSet());
  expectSent(0);
  // w = 2 picks vs_arr2[1]: it is set, with its one register c0 = 0.
  iVect[3] = 2;
  ASSERT_EQ(e->SetValue("g_iVect", iVect, sizeof iVect), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  EXPECT_TRUE(vertexShaderSet());
  D3DXVECTOR4 c0;
  ASSERT_EQ(device_->GetVertexShaderConstantF(0, &c0.x, 1), D3D_OK);
  EXPECT_EQ(c0, D3DXVECTOR4(0, 0, 0, 0));
  ASSERT_EQ(device_->SetVertexShaderConstantF(0, &filler.x, 1), D3D_OK);
  expectSent(0);
  // Back to vs_arr2[0]: its registers are all sent again.
  iVect[3] = 1;
  ASSERT_EQ(e->SetValue("g_iVect", iVect, sizeof iVect), D3D_OK);
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  expectSent((std::uint64_t(1) << 34) - 1);
  e->EndPass();
  e->End();
  EXPECT_EQ(e->Release(), 0u);
}

// test_effect_get_pass_desc: pass p1 of tech0 sets vs_arr[g_iVect.z]; GetPassDesc reports the element the
// selector chooses as the parameters stand, and E_FAIL with no function for an index beyond the array. An effect
// made not to be cloned reports no functions.
TEST_F(CompiledParams, PassDescReportsTheShaderTheSelectorChoosesNow) {
  const std::vector<std::uint8_t> bytes = ReadCompiledFile("effect_test_effect_preshader_effect_blob");
  const std::vector<std::uint32_t> tokens = ReadCompiledTokens("effect_test_effect_preshader_effect_blob");
  ID3DXEffect* e = Create(bytes);
  ASSERT_NE(e, nullptr);
  // vs_arr's three shaders lie at these DWORD offsets of the blob, 11 tokens each after an object's id and size.
  auto isShader = [&](const DWORD* function, int index) {
    return function && std::memcmp(function, tokens.data() + 2991 + 13 * index, 11 * 4) == 0;
  };
  D3DXHANDLE pass = e->GetPass("tech0", 1);
  ASSERT_NE(pass, nullptr);
  D3DXPASS_DESC d;
  ASSERT_EQ(e->GetPassDesc(pass, &d), D3D_OK);
  EXPECT_TRUE(isShader(d.pVertexShaderFunction, 2));
  D3DXVECTOR4 v(0, 0, 0, 0);
  ASSERT_EQ(e->SetVector("g_iVect", &v), D3D_OK);
  ASSERT_EQ(e->GetPassDesc(pass, &d), D3D_OK);
  EXPECT_TRUE(isShader(d.pVertexShaderFunction, 0));
  EXPECT_EQ(d.pPixelShaderFunction, nullptr);
  v.z = 3;
  ASSERT_EQ(e->SetVector("g_iVect", &v), D3D_OK);
  EXPECT_EQ(e->GetPassDesc(pass, &d), E_FAIL);
  EXPECT_EQ(d.pVertexShaderFunction, nullptr);
  EXPECT_EQ(e->GetPassDesc(pass, &d), E_FAIL);
  EXPECT_EQ(e->Release(), 0u);

  e = Create(bytes, D3DXFX_NOT_CLONEABLE);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->GetPassDesc(e->GetPass("tech0", 1), &d), D3D_OK);
  EXPECT_EQ(d.pVertexShaderFunction, nullptr);
  EXPECT_EQ(d.pPixelShaderFunction, nullptr);
  EXPECT_EQ(e->Release(), 0u);
}

// A hostile constant table whose struct type lists itself as each of its members is refused after a bounded
// read, not walked to every depth.
TEST(CompiledConstantTable, SelfReferringStructsAreBounded) {
  constexpr DWORD kMembers = 30, kInfo = 28, kType = 48, kMemberInfo = 64, kName = kMemberInfo + 8 * kMembers;
  std::vector<BYTE> table(kName + 4, 0);
  auto put32 = [&](size_t at, DWORD v) { std::memcpy(&table[at], &v, 4); };
  auto put16 = [&](size_t at, WORD v) { std::memcpy(&table[at], &v, 2); };
  put32(0, 28);             // header size
  put32(12, 1);             // one constant
  put32(16, kInfo);         // its CONSTANTINFO
  put32(kInfo, kName);      // name "s"
  put16(kInfo + 4, 2);      // FLOAT4
  put16(kInfo + 8, 1);      // one register
  put32(kInfo + 12, kType);
  put16(kType, 5);          // D3DXPC_STRUCT
  put16(kType + 10, WORD(kMembers));
  put32(kType + 12, kMemberInfo);
  for (DWORD m = 0; m < kMembers; ++m) {
    put32(kMemberInfo + 8 * m, kName);
    put32(kMemberInfo + 8 * m + 4, kType);  // itself
  }
  table[kName] = 's';
  std::vector<d3dx::ConstantInfo> constants;
  std::string error;
  EXPECT_FALSE(d3dx::ReadConstantTable(table.data(), table.size(), &constants, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
