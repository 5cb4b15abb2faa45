// The compiled effect's state table: a stored state's operation number is its row here, in the
// effect compiler's own order (neither the render states' values nor their declaration order):
// rows 0-102 the render states, then the texture stage states, the fixed-function blocks,
// shaders and their constants, textures and the sampler states. Row 120 names no state.
#pragma once

#include "platform/d3d9/d3d9types.h"
#include "platform/d3dx9/effect_desc.h"

namespace d3dx {

// Fields of a material or light, in D3DMATERIAL9 and D3DLIGHT9 order.
enum : DWORD { kMaterialDiffuse, kMaterialAmbient, kMaterialSpecular, kMaterialEmissive, kMaterialPower };
enum : DWORD {
  kLightType, kLightDiffuse, kLightSpecular, kLightAmbient, kLightPosition, kLightDirection, kLightRange,
  kLightFalloff, kLightAttenuation0, kLightAttenuation1, kLightAttenuation2, kLightTheta, kLightPhi,
};
// A shader constant state's register file.
enum : DWORD { kConstantF, kConstantB, kConstantI };
// The row that names no state.
constexpr DWORD kFx2UnusedState = 120;
// Sampler[n] = sampler: every state of a sampler on stage n.
constexpr DWORD kWholeSampler = 0xFFFFFFFF;

struct Fx2StateRow {
  StateKind kind;
  DWORD state;
  bool isFloat;  // the device takes the value as a float's bits
};

inline constexpr Fx2StateRow kFx2States[] = {
    {StateKind::Render, D3DRS_ZENABLE, false},  // 0
    {StateKind::Render, D3DRS_FILLMODE, false},  // 1
    {StateKind::Render, D3DRS_SHADEMODE, false},  // 2
    {StateKind::Render, D3DRS_ZWRITEENABLE, false},  // 3
    {StateKind::Render, D3DRS_ALPHATESTENABLE, false},  // 4
    {StateKind::Render, D3DRS_LASTPIXEL, false},  // 5
    {StateKind::Render, D3DRS_SRCBLEND, false},  // 6
    {StateKind::Render, D3DRS_DESTBLEND, false},  // 7
    {StateKind::Render, D3DRS_CULLMODE, false},  // 8
    {StateKind::Render, D3DRS_ZFUNC, false},  // 9
    {StateKind::Render, D3DRS_ALPHAREF, false},  // 10
    {StateKind::Render, D3DRS_ALPHAFUNC, false},  // 11
    {StateKind::Render, D3DRS_DITHERENABLE, false},  // 12
    {StateKind::Render, D3DRS_ALPHABLENDENABLE, false},  // 13
    {StateKind::Render, D3DRS_FOGENABLE, false},  // 14
    {StateKind::Render, D3DRS_SPECULARENABLE, false},  // 15
    {StateKind::Render, D3DRS_FOGCOLOR, false},  // 16
    {StateKind::Render, D3DRS_FOGTABLEMODE, false},  // 17
    {StateKind::Render, D3DRS_FOGSTART, true},  // 18
    {StateKind::Render, D3DRS_FOGEND, true},  // 19
    {StateKind::Render, D3DRS_FOGDENSITY, true},  // 20
    {StateKind::Render, D3DRS_RANGEFOGENABLE, false},  // 21
    {StateKind::Render, D3DRS_STENCILENABLE, false},  // 22
    {StateKind::Render, D3DRS_STENCILFAIL, false},  // 23
    {StateKind::Render, D3DRS_STENCILZFAIL, false},  // 24
    {StateKind::Render, D3DRS_STENCILPASS, false},  // 25
    {StateKind::Render, D3DRS_STENCILFUNC, false},  // 26
    {StateKind::Render, D3DRS_STENCILREF, false},  // 27
    {StateKind::Render, D3DRS_STENCILMASK, false},  // 28
    {StateKind::Render, D3DRS_STENCILWRITEMASK, false},  // 29
    {StateKind::Render, D3DRS_TEXTUREFACTOR, false},  // 30
    {StateKind::Render, D3DRS_WRAP0, false},  // 31
    {StateKind::Render, D3DRS_WRAP1, false},  // 32
    {StateKind::Render, D3DRS_WRAP2, false},  // 33
    {StateKind::Render, D3DRS_WRAP3, false},  // 34
    {StateKind::Render, D3DRS_WRAP4, false},  // 35
    {StateKind::Render, D3DRS_WRAP5, false},  // 36
    {StateKind::Render, D3DRS_WRAP6, false},  // 37
    {StateKind::Render, D3DRS_WRAP7, false},  // 38
    {StateKind::Render, D3DRS_WRAP8, false},  // 39
    {StateKind::Render, D3DRS_WRAP9, false},  // 40
    {StateKind::Render, D3DRS_WRAP10, false},  // 41
    {StateKind::Render, D3DRS_WRAP11, false},  // 42
    {StateKind::Render, D3DRS_WRAP12, false},  // 43
    {StateKind::Render, D3DRS_WRAP13, false},  // 44
    {StateKind::Render, D3DRS_WRAP14, false},  // 45
    {StateKind::Render, D3DRS_WRAP15, false},  // 46
    {StateKind::Render, D3DRS_CLIPPING, false},  // 47
    {StateKind::Render, D3DRS_LIGHTING, false},  // 48
    {StateKind::Render, D3DRS_AMBIENT, false},  // 49
    {StateKind::Render, D3DRS_FOGVERTEXMODE, false},  // 50
    {StateKind::Render, D3DRS_COLORVERTEX, false},  // 51
    {StateKind::Render, D3DRS_LOCALVIEWER, false},  // 52
    {StateKind::Render, D3DRS_NORMALIZENORMALS, false},  // 53
    {StateKind::Render, D3DRS_DIFFUSEMATERIALSOURCE, false},  // 54
    {StateKind::Render, D3DRS_SPECULARMATERIALSOURCE, false},  // 55
    {StateKind::Render, D3DRS_AMBIENTMATERIALSOURCE, false},  // 56
    {StateKind::Render, D3DRS_EMISSIVEMATERIALSOURCE, false},  // 57
    {StateKind::Render, D3DRS_VERTEXBLEND, false},  // 58
    {StateKind::Render, D3DRS_CLIPPLANEENABLE, false},  // 59
    {StateKind::Render, D3DRS_POINTSIZE, true},  // 60
    {StateKind::Render, D3DRS_POINTSIZE_MIN, true},  // 61
    {StateKind::Render, D3DRS_POINTSIZE_MAX, true},  // 62
    {StateKind::Render, D3DRS_POINTSPRITEENABLE, false},  // 63
    {StateKind::Render, D3DRS_POINTSCALEENABLE, false},  // 64
    {StateKind::Render, D3DRS_POINTSCALE_A, true},  // 65
    {StateKind::Render, D3DRS_POINTSCALE_B, true},  // 66
    {StateKind::Render, D3DRS_POINTSCALE_C, true},  // 67
    {StateKind::Render, D3DRS_MULTISAMPLEANTIALIAS, false},  // 68
    {StateKind::Render, D3DRS_MULTISAMPLEMASK, false},  // 69
    {StateKind::Render, D3DRS_PATCHEDGESTYLE, false},  // 70
    {StateKind::Render, D3DRS_DEBUGMONITORTOKEN, false},  // 71
    {StateKind::Render, D3DRS_INDEXEDVERTEXBLENDENABLE, false},  // 72
    {StateKind::Render, D3DRS_COLORWRITEENABLE, false},  // 73
    {StateKind::Render, D3DRS_TWEENFACTOR, true},  // 74
    {StateKind::Render, D3DRS_BLENDOP, false},  // 75
    {StateKind::Render, D3DRS_POSITIONDEGREE, false},  // 76
    {StateKind::Render, D3DRS_NORMALDEGREE, false},  // 77
    {StateKind::Render, D3DRS_SCISSORTESTENABLE, false},  // 78
    {StateKind::Render, D3DRS_SLOPESCALEDEPTHBIAS, true},  // 79
    {StateKind::Render, D3DRS_ANTIALIASEDLINEENABLE, false},  // 80
    {StateKind::Render, D3DRS_MINTESSELLATIONLEVEL, true},  // 81
    {StateKind::Render, D3DRS_MAXTESSELLATIONLEVEL, true},  // 82
    {StateKind::Render, D3DRS_ADAPTIVETESS_X, true},  // 83
    {StateKind::Render, D3DRS_ADAPTIVETESS_Y, true},  // 84
    {StateKind::Render, D3DRS_ADAPTIVETESS_Z, true},  // 85
    {StateKind::Render, D3DRS_ADAPTIVETESS_W, true},  // 86
    {StateKind::Render, D3DRS_ENABLEADAPTIVETESSELLATION, false},  // 87
    {StateKind::Render, D3DRS_TWOSIDEDSTENCILMODE, false},  // 88
    {StateKind::Render, D3DRS_CCW_STENCILFAIL, false},  // 89
    {StateKind::Render, D3DRS_CCW_STENCILZFAIL, false},  // 90
    {StateKind::Render, D3DRS_CCW_STENCILPASS, false},  // 91
    {StateKind::Render, D3DRS_CCW_STENCILFUNC, false},  // 92
    {StateKind::Render, D3DRS_COLORWRITEENABLE1, false},  // 93
    {StateKind::Render, D3DRS_COLORWRITEENABLE2, false},  // 94
    {StateKind::Render, D3DRS_COLORWRITEENABLE3, false},  // 95
    {StateKind::Render, D3DRS_BLENDFACTOR, false},  // 96
    {StateKind::Render, D3DRS_SRGBWRITEENABLE, false},  // 97
    {StateKind::Render, D3DRS_DEPTHBIAS, true},  // 98
    {StateKind::Render, D3DRS_SEPARATEALPHABLENDENABLE, false},  // 99
    {StateKind::Render, D3DRS_SRCBLENDALPHA, false},  // 100
    {StateKind::Render, D3DRS_DESTBLENDALPHA, false},  // 101
    {StateKind::Render, D3DRS_BLENDOPALPHA, false},  // 102
    {StateKind::TextureStage, D3DTSS_COLOROP, false},  // 103
    {StateKind::TextureStage, D3DTSS_COLORARG0, false},  // 104
    {StateKind::TextureStage, D3DTSS_COLORARG1, false},  // 105
    {StateKind::TextureStage, D3DTSS_COLORARG2, false},  // 106
    {StateKind::TextureStage, D3DTSS_ALPHAOP, false},  // 107
    {StateKind::TextureStage, D3DTSS_ALPHAARG0, false},  // 108
    {StateKind::TextureStage, D3DTSS_ALPHAARG1, false},  // 109
    {StateKind::TextureStage, D3DTSS_ALPHAARG2, false},  // 110
    {StateKind::TextureStage, D3DTSS_RESULTARG, false},  // 111
    {StateKind::TextureStage, D3DTSS_BUMPENVMAT00, true},  // 112
    {StateKind::TextureStage, D3DTSS_BUMPENVMAT01, true},  // 113
    {StateKind::TextureStage, D3DTSS_BUMPENVMAT10, true},  // 114
    {StateKind::TextureStage, D3DTSS_BUMPENVMAT11, true},  // 115
    {StateKind::TextureStage, D3DTSS_TEXCOORDINDEX, false},  // 116
    {StateKind::TextureStage, D3DTSS_BUMPENVLSCALE, true},  // 117
    {StateKind::TextureStage, D3DTSS_BUMPENVLOFFSET, true},  // 118
    {StateKind::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, false},  // 119
    {StateKind::Render, 0, false},  // 120: no state, refused by the reader
    {StateKind::NPatchMode, 0, true},  // 121 NPatchMode
    {StateKind::FVF, 0, false},  // 122 FVF
    {StateKind::Transform, D3DTS_PROJECTION, true},  // 123 ProjectionTransform
    {StateKind::Transform, D3DTS_VIEW, true},  // 124 ViewTransform
    {StateKind::Transform, D3DTS_WORLD, true},  // 125 WorldTransform[n]
    {StateKind::Transform, D3DTS_TEXTURE0, true},  // 126 TextureTransform[n]
    {StateKind::Material, kMaterialDiffuse, true},  // 127 MaterialDiffuse
    {StateKind::Material, kMaterialAmbient, true},  // 128 MaterialAmbient
    {StateKind::Material, kMaterialSpecular, true},  // 129 MaterialSpecular
    {StateKind::Material, kMaterialEmissive, true},  // 130 MaterialEmissive
    {StateKind::Material, kMaterialPower, true},  // 131 MaterialPower
    {StateKind::Light, kLightType, false},  // 132 LightType[n]
    {StateKind::Light, kLightDiffuse, true},  // 133 LightDiffuse[n]
    {StateKind::Light, kLightSpecular, true},  // 134 LightSpecular[n]
    {StateKind::Light, kLightAmbient, true},  // 135 LightAmbient[n]
    {StateKind::Light, kLightPosition, true},  // 136 LightPosition[n]
    {StateKind::Light, kLightDirection, true},  // 137 LightDirection[n]
    {StateKind::Light, kLightRange, true},  // 138 LightRange[n]
    {StateKind::Light, kLightFalloff, true},  // 139 LightFalloff[n]
    {StateKind::Light, kLightAttenuation0, true},  // 140 LightAttenuation0[n]
    {StateKind::Light, kLightAttenuation1, true},  // 141 LightAttenuation1[n]
    {StateKind::Light, kLightAttenuation2, true},  // 142 LightAttenuation2[n]
    {StateKind::Light, kLightTheta, true},  // 143 LightTheta[n]
    {StateKind::Light, kLightPhi, true},  // 144 LightPhi[n]
    {StateKind::LightEnable, 0, false},  // 145 LightEnable[n]
    {StateKind::VertexShader, 0, false},  // 146 VertexShader
    {StateKind::PixelShader, 0, false},  // 147 PixelShader
    {StateKind::VertexShaderConstant, kConstantF, true},  // 148 VertexShaderConstantF[n]
    {StateKind::VertexShaderConstant, kConstantB, false},  // 149 VertexShaderConstantB[n]
    {StateKind::VertexShaderConstant, kConstantI, false},  // 150 VertexShaderConstantI[n]
    {StateKind::VertexShaderConstant, kConstantF, true},  // 151 VertexShaderConstant[n]
    {StateKind::VertexShaderConstant, kConstantF, true},  // 152 VertexShaderConstant1[n]
    {StateKind::VertexShaderConstant, kConstantF, true},  // 153 VertexShaderConstant2[n]
    {StateKind::VertexShaderConstant, kConstantF, true},  // 154 VertexShaderConstant3[n]
    {StateKind::VertexShaderConstant, kConstantF, true},  // 155 VertexShaderConstant4[n]
    {StateKind::PixelShaderConstant, kConstantF, true},  // 156 PixelShaderConstantF[n]
    {StateKind::PixelShaderConstant, kConstantB, false},  // 157 PixelShaderConstantB[n]
    {StateKind::PixelShaderConstant, kConstantI, false},  // 158 PixelShaderConstantI[n]
    {StateKind::PixelShaderConstant, kConstantF, true},  // 159 PixelShaderConstant[n]
    {StateKind::PixelShaderConstant, kConstantF, true},  // 160 PixelShaderConstant1[n]
    {StateKind::PixelShaderConstant, kConstantF, true},  // 161 PixelShaderConstant2[n]
    {StateKind::PixelShaderConstant, kConstantF, true},  // 162 PixelShaderConstant3[n]
    {StateKind::PixelShaderConstant, kConstantF, true},  // 163 PixelShaderConstant4[n]
    {StateKind::Texture, 0, false},  // 164 Texture[n]
    {StateKind::Sampler, D3DSAMP_ADDRESSU, false},  // 165
    {StateKind::Sampler, D3DSAMP_ADDRESSV, false},  // 166
    {StateKind::Sampler, D3DSAMP_ADDRESSW, false},  // 167
    {StateKind::Sampler, D3DSAMP_BORDERCOLOR, false},  // 168
    {StateKind::Sampler, D3DSAMP_MAGFILTER, false},  // 169
    {StateKind::Sampler, D3DSAMP_MINFILTER, false},  // 170
    {StateKind::Sampler, D3DSAMP_MIPFILTER, false},  // 171
    {StateKind::Sampler, D3DSAMP_MIPMAPLODBIAS, true},  // 172
    {StateKind::Sampler, D3DSAMP_MAXMIPLEVEL, false},  // 173
    {StateKind::Sampler, D3DSAMP_MAXANISOTROPY, false},  // 174
    {StateKind::Sampler, D3DSAMP_SRGBTEXTURE, false},  // 175
    {StateKind::Sampler, D3DSAMP_ELEMENTINDEX, false},  // 176
    {StateKind::Sampler, D3DSAMP_DMAPOFFSET, false},  // 177
    {StateKind::Sampler, kWholeSampler, false},  // 178 Sampler[n]
};

}  // namespace d3dx
