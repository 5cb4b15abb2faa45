// Placeholder of the line engine declarations until the line systems land.
#pragma once

#include <cstddef>
#include <cstdint>

#include "particles/classic/engine.h"
#include "player/render/prerender.h"
#include "player/render/quads.h"

class DS_2D_Light;
class SVI_ParticleSystemMech;

struct RibbonNode {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 tangent{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 left{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 right{0.0f, 0.0f, 0.0f};
  float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
  float v = 0.0f;
  float edgesValid = 0.0f;
};

class LineEngineBlock {
 public:
  LineEngineBlock() = default;
  LineEngineBlock(const LineEngineBlock& other) : engine(other.engine) {}
  void AcquireDevice() {}
  void Render(SVI_ParticleSystemMech*, std::size_t, DS_2D_Light*, std::int32_t*) {}
  std::uint32_t PrePassCount() const { return 0; }

  ClassicParticleEngine engine;
  SVI_PrerenderSurface surface;
};

inline void BuildRibbonQuad(QuadMeshLayer::Vertex*, RibbonNode&, RibbonNode&, float) {}
inline void BuildRibbonQuadFromTangent(QuadMeshLayer::Vertex*, RibbonNode&, RibbonNode&, float) {}
inline void BuildRibbonQuadAlongSegment(QuadMeshLayer::Vertex*, RibbonNode&, RibbonNode&, float) {}
