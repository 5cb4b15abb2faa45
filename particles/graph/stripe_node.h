// Stripe-line nodes: every particle of the node grows a procedural curve (fractal, random or Perlin noise)
// that is drawn as a band of varying width and opacity. The curve is placed freely around its particle or
// laid onto the parent node's figure, may be revealed progressively by the particle's size factor x, and is
// turned into a mesh by a straight-skeleton offsetter. Everything else (texture, colour, options, children)
// is the picture node's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/straight_skeleton.h"
#include "particles/graph/curve_physics.h"
#include "particles/graph/picture.h"

// One point of a stripe, already placed in the node's space (32 bytes).
struct StripePoint {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;  // 0..1
  float width = 0.0f;                                          // full width
};
static_assert(sizeof(StripePoint) == 32, "a stripe point is 32 bytes");

// The offsetter of one curve and its points; both are kept from frame to frame and rebuilt in place.
struct StripeMesh {
  DS_SafePtr<SVI_StraightSkeletonOffset> offsetter;
  std::vector<StripePoint> points;
};

// Where one curve goes this frame: mode 0 maps a unit-space point through M; modes 1 and 2 lay it onto the
// figure along one of its parameters (v or u fixed), then through M.
struct CurvePlacement {
  D3DXMATRIX matrix;
  const SVI_VGeom2D* figure = nullptr;
  std::int32_t mode = 0;
  float u = 0.0f, v = 0.0f, w = 0.0f;

  D3DXVECTOR3 Map(const D3DXVECTOR3& point) const;
};

class SVI_PtclSysNode_StripeLine : public SVI_PtclSysNodePic_TexDynamic {
 public:
  SVI_PtclSysNode_StripeLine();
  ~SVI_PtclSysNode_StripeLine() override;

  // The picture's set-up, then the particle's curve at once, so its stripe exists from its first frame.
  void SetupParticle(const ParticleCell& particle) override;
  // The curves step, the stripe meshes are rebuilt, then the picture's update (whose count is answered).
  std::int32_t Update(float dt, const ParticleCells* rootParticles) override;
  // The node's curve physics; every concrete node makes its own.
  virtual SVI_PtclSysPhys_Curves* CurvePhysics() const = 0;

  // Clears and rebuilds one stripe mesh per curve that has a node particle to pair with.
  void RebuildStripeMeshes();
  // The placement of a curve whose head is `curve`, for node particle `p`.
  CurvePlacement PlaceCurve(const ParticleRecord& curve, const ParticleRecord& p) const;
  // The meshes built by the last rebuild.
  std::size_t StripeMeshCount() const { return usedMeshes_; }
  const StripeMesh& StripeMeshAt(std::size_t i) const { return stripeMeshes[i]; }

  // The "SVI_PtclSysNode_StripeLine" block: header, its fields by version, the picture with dynamic texture.
  void ReadStripeLineBlock(DS_IOF_Archive& ar);

  // 1: the size factor x of a node particle reveals its curve up to that x; 0: it stretches the free curve.
  MediaParamT<int> growFromSizeFactor{0};
  // 0 free placement; 1 or 2: along the parent's figure (when it has one that maps).
  MediaParamT<int> figureMapping{0};
  std::vector<StripeMesh> stripeMeshes;

 protected:
  // Every stripe mesh in order, through its offsetter's mesh builder, into the record's buffers.
  void FillOwnRecord(DrawBatchRecord& record, const ParticleCells& particles) override;

 private:
  struct CurveTint {
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
  };
  StripeMesh& NextMesh();
  void BuildStripePoints(StripeMesh& mesh, const ParticleCells& curvePoints, const CurvePlacement& placement,
                         const CurveTint& tint, const D3DXVECTOR3& sizeFactors);
  void AddStripePoint(StripeMesh& mesh, const D3DXVECTOR3& at, float u, const CurvePlacement& placement,
                      const CurveTint& tint, float widthFactor, float& largest) const;

  std::size_t usedMeshes_ = 0;
  ParticleCells curveNewborn_;  // the curve physics' newborns, dropped; kept so a steady node allocates nothing
  ParticleCells emitParents_;
};

class SVI_PtclSysNode_FractalLine : public SVI_PtclSysNode_StripeLine {
 public:
  SVI_PtclSysNode_FractalLine() : physics_(new SVI_PtclSysPhys_FractalCurv()) {}
  SVI_PtclSysPhys_Curves* CurvePhysics() const override { return physics_.get(); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

 private:
  DS_SafePtr<SVI_PtclSysPhys_FractalCurv> physics_;
};

class SVI_PtclSysNode_RandomLine : public SVI_PtclSysNode_StripeLine {
 public:
  SVI_PtclSysNode_RandomLine() : physics_(new SVI_PtclSysPhys_RandomCurv()) {}
  SVI_PtclSysPhys_Curves* CurvePhysics() const override { return physics_.get(); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

 private:
  DS_SafePtr<SVI_PtclSysPhys_RandomCurv> physics_;
};

class SVI_PtclSysNode_PerlinLine : public SVI_PtclSysNode_StripeLine {
 public:
  SVI_PtclSysNode_PerlinLine() : physics_(new SVI_PtclSysPhys_PerlinCurv()) {}
  SVI_PtclSysPhys_Curves* CurvePhysics() const override { return physics_.get(); }
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

 private:
  DS_SafePtr<SVI_PtclSysPhys_PerlinCurv> physics_;
};

// Registers the readers of the fractal, random and Perlin line nodes.
void RegisterStripeLineReaders();
