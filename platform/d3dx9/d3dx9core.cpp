// ID3DXBuffer.
#include "platform/d3dx9/d3dx9core.h"

#include <new>
#include <vector>

#include "platform/d3dx9/com_object.h"

namespace d3dx {
namespace {

class Buffer final : public ComObject<ID3DXBuffer> {
 public:
  explicit Buffer(DWORD size) : bytes_(size) {}
  void* GetBufferPointer() override { return bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

 private:
  std::vector<BYTE> bytes_;
};

}  // namespace
}  // namespace d3dx

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  try {
    *buffer = new d3dx::Buffer(numBytes);
  } catch (const std::bad_alloc&) {
    *buffer = nullptr;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
