// X files written in memory for the D3DX tests.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace x_fixtures {

// A unit quad in a frame that moves it by (10, 0, 0), with normals, texture coordinates and two
// materials (the second by reference to a named one, with a texture file name).
extern const char kQuadText[];
extern const size_t kQuadTextSize;

// The same quad (positions, faces, one normal) in the binary form.
std::vector<BYTE> BinaryQuad();

// A file's body deflated in two chunks, the second using the first as its history; form is
// "tzip" or "bzip".
std::vector<BYTE> Compress(const std::string& file, const char* form);

}  // namespace x_fixtures
