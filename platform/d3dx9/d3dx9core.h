// D3DX basics shared by the rest of the layer: buffers, the default and filter constants and result codes.
#pragma once

#include "platform/d3d9/d3d9.h"

using LPCSTR = const char*;
using LPSTR = char*;

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(0xFFFFFFFDu);

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_MIRROR_U = 0x10000;
constexpr DWORD D3DX_FILTER_MIRROR_V = 0x20000;
constexpr DWORD D3DX_FILTER_MIRROR_W = 0x40000;
constexpr DWORD D3DX_FILTER_MIRROR = 0x70000;
constexpr DWORD D3DX_FILTER_DITHER = 0x80000;

constexpr DWORD D3DX_CHANNEL_RED = 1;
constexpr DWORD D3DX_CHANNEL_BLUE = 2;
constexpr DWORD D3DX_CHANNEL_GREEN = 4;
constexpr DWORD D3DX_CHANNEL_ALPHA = 8;
constexpr DWORD D3DX_CHANNEL_LUMINANCE = 16;

constexpr DWORD D3DX_NORMALMAP_MIRROR_U = 0x10000;
constexpr DWORD D3DX_NORMALMAP_MIRROR_V = 0x20000;
constexpr DWORD D3DX_NORMALMAP_MIRROR = 0x30000;
constexpr DWORD D3DX_NORMALMAP_INVERTSIGN = 0x80000;
constexpr DWORD D3DX_NORMALMAP_COMPUTE_OCCLUSION = 0x100000;

constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = MAKE_HRESULT(1, 0x876, 2900);
constexpr HRESULT D3DXERR_INVALIDMESH = MAKE_HRESULT(1, 0x876, 2901);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = MAKE_HRESULT(1, 0x876, 2902);
constexpr HRESULT D3DXERR_INVALIDDATA = MAKE_HRESULT(1, 0x876, 2905);
constexpr HRESULT D3DXERR_LOADEDMESHHASNODATA = MAKE_HRESULT(1, 0x876, 2906);

// A block of bytes handed out by D3DX (materials, adjacency, error messages).
struct ID3DXBuffer : IUnknown {
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
using LPD3DXBUFFER = ID3DXBuffer*;

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer);
