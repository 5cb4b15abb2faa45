#include "platform/d3d9/ff_program.h"

#include "platform/d3d9/d3d9types.h"

#include <string>

// GCC 12 reports a false -Wrestrict inside std::string concatenation at -O2 (a known compiler fault).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace d3d9 {
namespace {

std::string N(int value) { return std::to_string(value); }

// A vertex coordinate set widened to four components the way the texture transform expects: the first missing
// component is 1, the others 0 (so a 2D set's translation sits in the matrix's third row).
std::string PaddedTexCoord(const FfKey& key, int set) {
  if (set >= key.texCoordCount) return "vec4(0.0, 0.0, 0.0, 1.0)";
  std::string a = "a_tex" + N(set);
  switch (key.texCoordSize[set]) {
    case 1: return "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
    case 2: return "vec4(" + a + ".xy, 1.0, 0.0)";
    case 3: return "vec4(" + a + ".xyz, 1.0)";
    default: return a;
  }
}

std::string MaterialSource(const FfKey& key, int source, const char* material) {
  if (source == D3DMCS_COLOR1 && key.diffuse) return "a_diffuse";
  if (source == D3DMCS_COLOR2 && key.specular) return "a_specular";
  return material;
}

void AppendLighting(const FfKey& key, std::string& s) {
  s += "  vec3 n = " + std::string(key.normal ? "(vec4(a_normal, 0.0) * ff_NormalMatrix).xyz" : "vec3(0.0)") + ";\n";
  s += "  if (ff_Normalize && dot(n, n) > 0.0) n = normalize(n);\n";
  s += "  vec4 md = " + MaterialSource(key, key.diffuseSource, "ff_MatDiffuse") + ";\n";
  s += "  vec4 ma = " + MaterialSource(key, key.ambientSource, "ff_MatAmbient") + ";\n";
  s += "  vec4 ms = " + MaterialSource(key, key.specularSource, "ff_MatSpecular") + ";\n";
  s += "  vec4 me = " + MaterialSource(key, key.emissiveSource, "ff_MatEmissive") + ";\n";
  s += "  vec3 ambient = ff_GlobalAmbient.rgb;\n  vec3 diffuse = vec3(0.0);\n  vec3 specular = vec3(0.0);\n";
  s += key.localViewer ? "  vec3 toEye = length(cam.xyz) > 0.0 ? normalize(-cam.xyz) : vec3(0.0, 0.0, -1.0);\n"
                       : "  vec3 toEye = vec3(0.0, 0.0, -1.0);\n";
  s += "  for (int i = 0; i < " + N(key.lightCount) + "; ++i) {\n"
       "    vec3 l = ff_LightDir[i].xyz;\n"
       "    ambient += ff_LightAmbient[i].rgb;\n"
       "    float nl = dot(n, l);\n"
       "    if (nl > 0.0) {\n"
       "      diffuse += ff_LightDiffuse[i].rgb * nl;\n"
       "      float nh = dot(n, normalize(l + toEye));\n"
       // A power of 0 gives the full specular colour wherever the light faces the surface ((N.H)^0 = 1).
       "      float highlight = ff_MatPower > 0.0 ? (nh > 0.0 ? pow(nh, ff_MatPower) : 0.0) : 1.0;\n"
       "      specular += ff_LightSpecular[i].rgb * highlight;\n"
       "    }\n"
       "  }\n";
  s += "  v_diffuse = vec4(clamp(me.rgb + ma.rgb * ambient + md.rgb * diffuse, 0.0, 1.0), clamp(md.a, 0.0, 1.0));\n";
  s += "  v_specular = vec4(clamp(ms.rgb * specular, 0.0, 1.0), 0.0);\n";
}

std::string TexGen(const FfKey& key, const FfStageKey& stage) {
  switch (stage.texGen) {
    case D3DTSS_TCI_CAMERASPACENORMAL >> 16: return "vec4(n, 1.0)";
    case D3DTSS_TCI_CAMERASPACEPOSITION >> 16: return "vec4(cam.xyz, 1.0)";
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16: return "vec4(reflect(toEyeDir, n), 1.0)";
    default: return PaddedTexCoord(key, stage.texCoordIndex);
  }
}

bool UsesTexture(const FfStageKey& stage) {
  auto arg = [](std::uint8_t a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
  if (stage.colorOp == D3DTOP_BLENDTEXTUREALPHA || stage.colorOp == D3DTOP_BLENDTEXTUREALPHAPM ||
      stage.colorOp == D3DTOP_BUMPENVMAP || stage.colorOp == D3DTOP_BUMPENVMAPLUMINANCE ||
      stage.alphaOp == D3DTOP_BLENDTEXTUREALPHA || stage.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM)
    return true;
  for (int i = 0; i < 3; ++i)
    if (arg(stage.colorArg[i]) || (stage.alphaOp != D3DTOP_DISABLE && arg(stage.alphaArg[i]))) return true;
  return false;
}

bool IsBump(std::uint8_t op) { return op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE; }

std::string Arg(int stage, std::uint8_t arg, bool alpha) {
  std::string v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "v_diffuse"; break;
    case D3DTA_CURRENT: v = stage == 0 ? "v_diffuse" : "cur"; break;
    case D3DTA_TEXTURE: v = "t" + N(stage); break;
    case D3DTA_TFACTOR: v = "ff_TFactor"; break;
    case D3DTA_SPECULAR: v = "v_specular"; break;
    case D3DTA_TEMP: v = "temp"; break;
    case D3DTA_CONSTANT: v = "ff_StageConst[" + N(stage) + "]"; break;
    default: v = "vec4(1.0)"; break;
  }
  if (arg & D3DTA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
  if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
  return alpha ? v + ".a" : v + ".rgb";
}

// One texture operation on the colour (rgb) or alpha channel.
std::string Operation(int stage, std::uint8_t op, const std::uint8_t args[3], bool alpha) {
  const std::string a0 = Arg(stage, args[0], alpha), a1 = Arg(stage, args[1], alpha), a2 = Arg(stage, args[2], alpha);
  const std::string c = alpha ? ".a" : ".rgb";
  const std::string t = "t" + N(stage);
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", v_diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", ff_TFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", " + (stage == 0 ? "v_diffuse" : "cur") + ".a)";
    case D3DTOP_PREMODULATE: return a1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return alpha ? a1 : Arg(stage, args[1], false) + " + " + Arg(stage, args[1], true) + " * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return alpha ? a1 : Arg(stage, args[1], false) + " * " + a2 + " + " + Arg(stage, args[1], true);
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return alpha ? a1 : "(1.0 - " + Arg(stage, args[1], true) + ") * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return alpha ? a1 : "(vec3(1.0) - " + a1 + ") * " + a2 + " + " + Arg(stage, args[1], true);
    case D3DTOP_DOTPRODUCT3: {
      std::string d = "clamp(4.0 * dot(" + Arg(stage, args[1], false) + " - vec3(0.5), " + Arg(stage, args[2], false) +
                      " - vec3(0.5)), 0.0, 1.0)";
      return alpha ? d : "vec3(" + d + ")";
    }
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return (stage == 0 ? std::string("v_diffuse") : std::string("cur")) + c;  // bump stages pass through
  }
}

}  // namespace

std::size_t FfKeyHash::operator()(const FfKey& key) const {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&key);
  std::size_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < sizeof(FfKey); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

std::string ProgramPrelude(bool vertexStage) {
  std::string s =
      "#define D3D9_ATTRIB_POSITION 0\n#define D3D9_ATTRIB_BLENDWEIGHT 1\n#define D3D9_ATTRIB_NORMAL 2\n"
      "#define D3D9_ATTRIB_PSIZE 3\n#define D3D9_ATTRIB_DIFFUSE 4\n#define D3D9_ATTRIB_SPECULAR 5\n"
      "#define D3D9_ATTRIB_TEXCOORD0 8\n"
      "uniform vec4 d3d9_Viewport;\nuniform vec4 d3d9_DepthRange;\nuniform vec2 d3d9_HalfPixel;\n"
      // Fog: start, end, density, and 1 when a pixel's depth is its w; a D3DFOG_* mode's factor for a depth.
      "uniform vec4 d3d9_FogParams;\n"
      "float d3d9_FogFactor(int mode, float d) {\n"
      "  float f = 1.0, span = d3d9_FogParams.y - d3d9_FogParams.x, e = d * d3d9_FogParams.z;\n"
      "  if (mode == " + N(D3DFOG_LINEAR) + ") f = span != 0.0 ? (d3d9_FogParams.y - d) / span : (d < d3d9_FogParams.y ? 1.0 : 0.0);\n"
      "  else if (mode == " + N(D3DFOG_EXP) + ") f = exp(-e);\n"
      "  else if (mode == " + N(D3DFOG_EXP2) + ") f = exp(-e * e);\n"
      "  return clamp(f, 0.0, 1.0);\n"
      "}\n";
  if (!vertexStage) {
    // d3d9_AlphaFunc is the device's D3DCMP_* function (ALWAYS while the test is off); alpha compares in 0..255.
    s +=
        "uniform int d3d9_AlphaFunc;\nuniform float d3d9_AlphaRef;\n"
        "void d3d9_AlphaTest(float alpha) {\n"
        "  float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5), ref = d3d9_AlphaRef;\n"
        "  bool pass;\n"
        "  switch (d3d9_AlphaFunc) {\n"
        "    case " + N(D3DCMP_NEVER) + ": pass = false; break;\n"
        "    case " + N(D3DCMP_LESS) + ": pass = a < ref; break;\n"
        "    case " + N(D3DCMP_EQUAL) + ": pass = a == ref; break;\n"
        "    case " + N(D3DCMP_LESSEQUAL) + ": pass = a <= ref; break;\n"
        "    case " + N(D3DCMP_GREATER) + ": pass = a > ref; break;\n"
        "    case " + N(D3DCMP_NOTEQUAL) + ": pass = a != ref; break;\n"
        "    case " + N(D3DCMP_GREATEREQUAL) + ": pass = a >= ref; break;\n"
        "    default: pass = true; break;\n"
        "  }\n"
        "  if (!pass) discard;\n"
        "}\n"
        // d3d9_FogMode: -1 no fog, 0 the vertex stage's factor, else the D3DFOG_* mode of pixel fog.
        "uniform int d3d9_FogMode;\nuniform vec4 d3d9_FogColor;\n"
        "vec4 d3d9_Fog(vec4 colour, float vertexFactor) {\n"
        "  if (d3d9_FogMode < 0) return colour;\n"
        "  float f = clamp(vertexFactor, 0.0, 1.0);\n"
        "  if (d3d9_FogMode > 0)\n"
        "    f = d3d9_FogFactor(d3d9_FogMode, d3d9_FogParams.w != 0.0 ? 1.0 / gl_FragCoord.w : gl_FragCoord.z);\n"
        "  return vec4(mix(d3d9_FogColor.rgb, colour.rgb, f), colour.a);\n"
        "}\n";
  }
  if (vertexStage) {
    s +=
        "uniform mat4 d3d9_WorldViewProj;\n"
        "uniform vec4 d3d9_ClipPlane[6];\n"  // the device's user clip planes
        "vec4 d3d9_FromClip(vec4 clip) { return vec4(clip.xy + d3d9_HalfPixel * clip.w, clip.zw); }\n"
        "vec4 d3d9_FromObject(vec3 p) { return d3d9_FromClip(vec4(p, 1.0) * d3d9_WorldViewProj); }\n"
        "vec4 d3d9_FromScreen(vec4 p) {\n"
        "  float w = p.w != 0.0 ? 1.0 / p.w : 1.0;\n"
        "  vec2 shift = vec2(0.5 - 1.0 / 256.0);\n"
        "  vec2 ndc = vec2((p.x + shift.x - d3d9_Viewport.x) / d3d9_Viewport.z * 2.0 - 1.0,\n"
        "                  1.0 - (p.y + shift.y - d3d9_Viewport.y) / d3d9_Viewport.w * 2.0);\n"
        "  float span = d3d9_DepthRange.y - d3d9_DepthRange.x;\n"
        "  float z = span != 0.0 ? (p.z - d3d9_DepthRange.x) / span : p.z;\n"
        "  return vec4(ndc, z, 1.0) * w;\n"
        "}\n";
  }
  return s;
}

std::string ProgramEpilogue(bool vertexStage, const std::string& colourOutput, bool fog) {
  std::string s = "#undef main\n";
  if (vertexStage) {
    // The position before the half-pixel shift is the clip-space position the planes are given in.
    s += "void main() {\n"
         "  d3d9_main();\n"
         "  vec4 clip = vec4(gl_Position.xy - d3d9_HalfPixel * gl_Position.w, gl_Position.zw);\n";
    for (int i = 0; i < kMaxClipPlanes; ++i)
      s += "  gl_ClipDistance[" + N(i) + "] = dot(clip, d3d9_ClipPlane[" + N(i) + "]);\n";
  } else {
    if (fog) s += "in float v_fog;\n";
    s += "void main() {\n  d3d9_main();\n";
    if (fog && !colourOutput.empty()) s += "  " + colourOutput + " = d3d9_Fog(" + colourOutput + ", v_fog);\n";
    if (!colourOutput.empty()) s += "  d3d9_AlphaTest(" + colourOutput + ".a);\n";
  }
  return s + "}\n";
}

std::string FfVertexSource(const FfKey& key) {
  std::string s;
  s += "layout(location = D3D9_ATTRIB_POSITION) in vec4 a_position;\n";
  if (key.normal) s += "layout(location = D3D9_ATTRIB_NORMAL) in vec3 a_normal;\n";
  s += "layout(location = D3D9_ATTRIB_DIFFUSE) in vec4 a_diffuse;\n";
  s += "layout(location = D3D9_ATTRIB_SPECULAR) in vec4 a_specular;\n";
  for (int i = 0; i < key.texCoordCount; ++i)
    s += "layout(location = D3D9_ATTRIB_TEXCOORD0 + " + N(i) + ") in vec4 a_tex" + N(i) + ";\n";
  s += "uniform mat4 ff_WorldView;\nuniform mat4 ff_Projection;\nuniform mat4 ff_World;\nuniform mat4 ff_NormalMatrix;\n"
       "uniform mat4 ff_TexMatrix[8];\n"
       "uniform vec4 ff_LightDir[8];\nuniform vec4 ff_LightDiffuse[8];\nuniform vec4 ff_LightSpecular[8];\n"
       "uniform vec4 ff_LightAmbient[8];\nuniform vec4 ff_MatDiffuse;\nuniform vec4 ff_MatAmbient;\n"
       "uniform vec4 ff_MatSpecular;\nuniform vec4 ff_MatEmissive;\nuniform float ff_MatPower;\n"
       "uniform vec4 ff_GlobalAmbient;\nuniform bool ff_Normalize;\n";
  const std::string flat = key.flatShade ? "flat " : "";
  s += flat + "out vec4 v_diffuse;\n" + flat + "out vec4 v_specular;\nout vec4 v_tex[8];\nout float v_fog;\n";
  s += "uniform int ff_FogVertexMode;\nuniform bool ff_FogRange;\n";
  if (key.clipPlanes) s += "out float gl_ClipDistance[6];\n";
  s += "void main() {\n";
  if (key.position == 1) {
    s += "  gl_Position = d3d9_FromScreen(a_position);\n  vec4 cam = vec4(0.0);\n";
  } else {
    s += "  vec4 p = " + std::string(key.position == 2 ? "a_position" : "vec4(a_position.xyz, 1.0)") + ";\n";
    s += "  vec4 cam = p * ff_WorldView;\n  gl_Position = d3d9_FromClip(cam * ff_Projection);\n";
    if (key.clipPlanes) {
      s += "  vec4 world = p * ff_World;\n";
      for (int i = 0; i < kMaxClipPlanes; ++i)
        if (key.clipPlanes & (1 << i)) s += "  gl_ClipDistance[" + N(i) + "] = dot(world, d3d9_ClipPlane[" + N(i) + "]);\n";
    }
  }
  if (key.lighting) {
    AppendLighting(key, s);
  } else {
    s += "  vec3 n = " + std::string(key.normal ? "(vec4(a_normal, 0.0) * ff_NormalMatrix).xyz" : "vec3(0.0)") + ";\n";
    s += std::string("  v_diffuse = ") + (key.diffuse ? "a_diffuse" : "vec4(1.0)") + ";\n";
    s += std::string("  v_specular = ") + (key.specular ? "a_specular" : "vec4(0.0)") + ";\n";
  }
  s += "  vec3 toEyeDir = length(cam.xyz) > 0.0 ? normalize(cam.xyz) : vec3(0.0, 0.0, 1.0);\n";
  // Vertex fog: a factor from the camera-space depth (or distance); pre-transformed vertices carry it in the
  // specular alpha.
  if (key.position == 1)
    s += std::string("  v_fog = ") + (key.specular ? "a_specular.a" : "1.0") + ";\n";
  else
    s += "  v_fog = d3d9_FogFactor(ff_FogVertexMode, ff_FogRange ? length(cam.xyz) : abs(cam.z));\n";
  for (int i = 0; i < kMaxStages; ++i) s += "  v_tex[" + N(i) + "] = vec4(0.0);\n";
  for (int i = 0; i < key.stageCount; ++i) {
    const FfStageKey& st = key.stages[i];
    std::string coord = TexGen(key, st);
    if (st.transformCount)
      coord = "(" + coord + " * ff_TexMatrix[" + N(i) + "])";
    else if (st.texGen == 0 && st.texCoordIndex < key.texCoordCount)
      coord = "a_tex" + N(st.texCoordIndex);  // passed through as read: missing components 0, w 1 (a pixel shader sees them)
    s += "  v_tex[" + N(i) + "] = " + coord + ";\n";
  }
  s += "}\n";
  return s;
}

std::string FfFragmentSource(const FfKey& key) {
  std::string s;
  const std::string flat = key.flatShade ? "flat " : "";
  s += flat + "in vec4 v_diffuse;\n" + flat + "in vec4 v_specular;\nin vec4 v_tex[8];\nin float v_fog;\n";
  s += "uniform vec4 ff_TFactor;\nuniform vec4 ff_StageConst[8];\nuniform vec4 ff_BumpMat[8];\n"
       "uniform vec4 ff_BumpLum[8];\n";
  for (int i = 0; i < key.stageCount; ++i)
    if (key.stages[i].textured) s += "layout(binding = " + N(i) + ") uniform sampler2D ff_Tex" + N(i) + ";\n";
  s += "layout(location = 0) out vec4 o_color;\n";
  s += "void main() {\n  vec4 cur = v_diffuse;\n  vec4 temp = vec4(0.0);\n  vec2 bump = vec2(0.0);\n"
       "  float lum = 1.0;\n";
  for (int i = 0; i < key.stageCount; ++i) {
    const FfStageKey& st = key.stages[i];
    const std::string n = N(i);
    const bool afterBump = i > 0 && IsBump(key.stages[i - 1].colorOp);
    std::string uv;
    if (st.projected && st.transformCount >= 2)
      uv = "(v_tex[" + n + "].xy / v_tex[" + n + "][" + N(st.transformCount - 1) + "])";
    else
      uv = "v_tex[" + n + "].xy";
    if (afterBump) uv = "(" + uv + " + bump)";
    if (UsesTexture(st) || afterBump) {
      s += "  vec4 t" + n + " = " + (st.textured ? "texture(ff_Tex" + n + ", " + uv + ")" : std::string("vec4(1.0)")) +
           ";\n";
      if (afterBump && key.stages[i - 1].colorOp == D3DTOP_BUMPENVMAPLUMINANCE) s += "  t" + n + ".rgb *= lum;\n";
    } else {
      s += "  vec4 t" + n + " = vec4(1.0);\n";
    }
    const std::string dest = st.resultTemp ? "temp" : "cur";
    std::string colour = IsBump(st.colorOp) ? std::string(i == 0 ? "v_diffuse" : "cur") + ".rgb"
                                            : Operation(i, st.colorOp, st.colorArg, false);
    std::string alphaValue = st.alphaOp == D3DTOP_DISABLE ? std::string(i == 0 ? "v_diffuse" : "cur") + ".a"
                                                          : Operation(i, st.alphaOp, st.alphaArg, true);
    if (st.colorOp == D3DTOP_DOTPRODUCT3) alphaValue = Operation(i, st.colorOp, st.colorArg, true);
    s += "  { vec3 c = " + colour + ";\n    float a = " + alphaValue + ";\n";
    s += "    " + dest + " = clamp(vec4(c, a), 0.0, 1.0); }\n";
    if (IsBump(st.colorOp)) {
      s += "  bump = vec2(dot(t" + n + ".xy, ff_BumpMat[" + n + "].xz), dot(t" + n + ".xy, ff_BumpMat[" + n + "].yw));\n";
      s += "  lum = clamp(t" + n + ".b * ff_BumpLum[" + n + "].x + ff_BumpLum[" + n + "].y, 0.0, 1.0);\n";
    }
  }
  if (key.specularEnable) s += "  cur.rgb = clamp(cur.rgb + v_specular.rgb, 0.0, 1.0);\n";
  if (key.alphaTest) s += "  d3d9_AlphaTest(cur.a);\n";
  s += "  o_color = d3d9_Fog(cur, v_fog);\n}\n";
  return s;
}

}  // namespace d3d9
