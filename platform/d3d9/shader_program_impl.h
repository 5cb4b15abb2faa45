// The object behind GlslProgram: a linked program counted like the device's other objects.
#pragma once

#include "platform/d3d9/device.h"
#include "platform/d3d9/shader_program.h"

#include <cstdint>
#include <vector>

namespace d3d9 {

class ProgramObject final : public GlslProgram, public DeviceChild {
 public:
  ProgramObject(Device* device, unsigned program);
  ~ProgramObject() override;

  ULONG AddRef() override { return AddRefPublic(); }
  ULONG Release() override { return ReleasePublic(); }
  int UniformLocation(const char* name) const override;
  void SetFloats(int location, const float* values, UINT count) override;
  void SetVec2s(int location, const float* values, UINT count) override;
  void SetVec3s(int location, const float* values, UINT count) override;
  void SetVec4s(int location, const float* values, UINT count) override;
  void SetInts(int location, const int* values, UINT count) override;
  void SetMatrices(int location, const D3DMATRIX* matrices, UINT count) override;
  void SetSampler(int location, UINT stage) override;

  LinkedProgram& linked() { return linked_; }

 private:
  LinkedProgram linked_;
};

// A shader made from bytecode: its tokens and their translation. One class serves both interfaces.
class ShaderObject : public DeviceChild {
 public:
  ShaderObject(Device* device, ShaderTranslation translation, const DWORD* tokens, std::uint64_t serial);
  ~ShaderObject() override;

  const ShaderTranslation& translation() const { return translation_; }
  std::uint64_t serial() const { return serial_; }
  HRESULT Function(void* data, UINT* size) const;

 private:
  ShaderTranslation translation_;
  std::vector<DWORD> tokens_;
  std::uint64_t serial_;
};

template <class Interface>
class ShaderFront final : public Interface, public ShaderObject {
 public:
  using ShaderObject::ShaderObject;
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return AddRefPublic(); }
  ULONG Release() override { return ReleasePublic(); }
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetFunction(void* data, UINT* size) override { return Function(data, size); }
};

using VertexShaderObject = ShaderFront<IDirect3DVertexShader9>;
using PixelShaderObject = ShaderFront<IDirect3DPixelShader9>;

}  // namespace d3d9
