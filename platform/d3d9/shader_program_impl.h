// The object behind GlslProgram: a linked program counted like the device's other objects.
#pragma once

#include "platform/d3d9/device.h"
#include "platform/d3d9/shader_program.h"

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

}  // namespace d3d9
