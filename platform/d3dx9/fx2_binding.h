// Binding of a compiled effect's pass to the device.
#pragma once

#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/effect_binding.h"

namespace d3dx {

// The shader a pass's shader state names by a parameter path ("vs", "vs_arr[1]"): its index in
// desc.shaders, -1 for an unset element; false when the path names no element of a shader parameter.
bool ShaderAtPath(const EffectDesc& desc, const std::string& path, int* shader);

// Binds a pass of a compiled effect. A pass without shaders (fixed function with states) binds
// as it is; each shader stage is translated into the device's shader object, with its constant
// table's parameters bound to registers and its samplers to the stages of their s# registers.
// A shader that does not translate keeps its reason in its binding (the pass cannot run while it
// is the one chosen); a state that cannot run, or a stage naming no shader parameter: false, with
// the reason, makes the pass's technique invalid.
bool BindFx2Pass(IDirect3DDevice9* device, const EffectDesc& desc, const EffectPass& pass, PassBinding* out,
                 std::string* error);

}  // namespace d3dx
