// The curve leaf of the particle trees: a curve physics of the node graph gives every parent particle a curve
// particle with a chain of points, and the leaf draws each curve as a textured stripe whose width and opacity
// follow head, body and tail profiles, clipped to the visible part the physics animates. An inner glow can lay
// a blurred, coloured copy of the stripes over them, kept inside the stripes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "object_model/params/colour_params.h"
#include "object_model/params/listeners.h"
#include "object_model/params/vgraph.h"
#include "particles/core/particle_core.h"
#include "particles/graph/curve_physics.h"
#include "player/render/render.h"

// A kind number and, per kind, the object made for it.
template <class K, class T>
struct SVI_T_CustomSelector {
  // Sets the kind (no notification) and stores `cell` under it, replacing what was stored there.
  void Select(K k, DS_SafePtr<T> cell) {
    kind.value = k;
    cells[k] = std::move(cell);
  }
  // The cell stored under the current kind (empty when none is).
  DS_SafePtr<T> Current() const {
    const auto it = cells.find(kind.value);
    return it != cells.end() ? it->second : DS_SafePtr<T>();
  }

  MediaParamT<K> kind{K{1}};
  std::map<K, DS_SafePtr<T>> cells;
};

// Three profile graphs along a curve: body, tail and head.
struct ProfileTriple {
  // Three graph blocks: body, tail, head. A class without a reader keeps the graph held before.
  void Read(DS_IOF_Archive& ar);
  // The factor at `t` along a curve of head, body and tail lengths scaled by `lengthFactor`.
  float Evaluate(float body, float tail, float head, float lengthFactor, float t) const;

  SVI_CustomGraph body, tail, head;
};

// One point of a curve as its stripe is built.
struct CurvePointRecord {
  D3DXVECTOR3 position;
  D3DXVECTOR3 incoming;  // unit normal of the segment ending here
  D3DXVECTOR3 outgoing;  // unit normal of the segment starting here
  D3DXVECTOR3 join;      // vertex direction on the other side of the joint
  float parameter = 0.0f;
  std::uint8_t side = 1;  // 0 where the curve turns the other way
};

using CurveVertex = QuadMeshLayer::Vertex;

// Most vertices one curve leaf draws: its indices are 16-bit. Curves past it are not drawn.
constexpr std::uint32_t kMaxCurveLeafVertices = 65536;

class SVI_PSTree_Curve final : public SVI_PSTree_Leaf {
 public:
  SVI_PSTree_Curve();

  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Every curve gets its transforms and a new shape again.
  void Restart() override;
  // The physics' curve particles for newborn parents, each coloured and given an atlas cell.
  void Seed(const ParticleCells& parents) override;
  // Steps the physics; one record. A leaf without curve physics neither updates nor draws: 0 records.
  std::int32_t Update(float dt, const ParticleCells& parentParticles) override;
  void BuildDrawRecords(SVI_PtclSys_Mesh& owner, std::size_t& index) override;
  void Render(SVI_PtclSys_Mesh& owner, std::size_t& index, ID3DXEffect* effect, DS_2D_Light* renderer,
              std::int32_t* pass) override;
  void Prepare() override;
  void ClearAll() override;
  // The Leaf's, then a new random atlas cell for every curve particle.
  void AcquireTextures() override;

  // The current physics as curve physics; null when it is none (no reader, or another class).
  SVI_PtclSysPhys_Curves* Curves() const;
  // The point records of a curve's points; empty below two points.
  void BuildCurvePoints(const ParticleCells& points, std::vector<CurvePointRecord>& out) const;
  // Writes one curve's cross-sections from `vertices` and its triangles from `indices` (both advanced);
  // `vertexBase` and `triangles` grow by what was written.
  void WriteCurveMesh(CurveVertex*& vertices, std::uint16_t*& indices, const StripeEntry& curve,
                      std::uint32_t& vertexBase, std::uint32_t& triangles);

  MediaParamT<unsigned int> bodyLength{0u};
  MediaParamT<unsigned int> tailLength{0u};
  MediaParamT<unsigned int> headLength{0u};
  ProfileTriple widthProfiles;
  ProfileTriple opacityProfiles;
  MediaParamT<unsigned int> stripeWidth{40u};
  MediaParamT<int> normalise{1};
  // Quality 0: no inner glow.
  SVI_InnerGlowEffect innerGlow;
  ColorAlphaParams innerGlowColour;
  SVI_T_CustomSelector<int, SVI_PtclSys_Physics> physicsKind;
  DS_HLSLEffectFile glowEffectLink{u"assetpack.dll", 202};
  DS_SafePtr<SVI_PtclSys_Physics> physics;

 private:
  // The quality listener: the glow's targets made again at the new working size.
  void RebuildInnerGlow();
  void DrawInnerGlow(DrawBatchRecord& record, ID3DXEffect* effect, const char* technique, DS_2D_Light* renderer);
  // Moves record `at` back to `value` between record `at - 1` and it.
  void ClipRecord(std::size_t at, float value);

  SmartCalbackCtrl<SVI_PSTree_Curve> glowQualityCtrl_{&SVI_PSTree_Curve::RebuildInnerGlow, this,
                                                       &innerGlow.quality};
  ParticleCells newborn_;
  std::vector<CurvePointRecord> points_;  // one curve's records, reused
};

// Registers the curve leaf's reader.
void RegisterCurveLeafReader();
