#include "particles/graph/stripe_node.h"

#include <algorithm>
#include <cmath>

#include "geometry/stripe_mesh.h"
#include "object_model/archive/archive.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

namespace {

// tint byte / 255 x channel x 255, truncated and kept inside 0..255: a bright channel saturates.
std::uint32_t ChannelByte(std::uint32_t tintByte, float channel) {
  const float v = static_cast<float>(tintByte) / 255.0f * channel * 255.0f;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255u : static_cast<std::uint32_t>(v);
}

// The point at x = `x` on the line from a to b (b when the two share their x).
D3DXVECTOR3 AtX(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float x) {
  const float dx = b.x - a.x;
  if (dx == 0.0f) return b;
  const float f = (x - a.x) / dx;
  return a + (b - a) * f;
}

// The capacity of a record's buffer in units of `unit` bytes.
template <class Buffer, class Desc>
UINT CapacityOf(Buffer* buffer, UINT unit) {
  Desc desc{};
  if (buffer == nullptr || FAILED(buffer->GetDesc(&desc))) return 0;
  return desc.Size / unit;
}

}  // namespace

// ---- Placement ----------------------------------------------------------------------------------------------

D3DXVECTOR3 CurvePlacement::Map(const D3DXVECTOR3& point) const {
  D3DXVECTOR3 q = point;
  if (mode == 1 || mode == 2) {
    D3DXVECTOR3 d(1.0f, 0.0f, 0.0f);
    if (mode == 1) {
      figure->PointAtUV(point.x, v, &q, &d);
      q += D3DXVECTOR3(-d.y, d.x, 0.0f) * (point.y * figure->ExtentAlong(u));
    } else {
      figure->PointAtUV(u, point.x, &q, &d);
      q += d * (point.y * figure->ExtentAcross(u));
    }
  }
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &q, &matrix);
  return out;
}

CurvePlacement SVI_PtclSysNode_StripeLine::PlaceCurve(const ParticleRecord& curve, const ParticleRecord& p) const {
  CurvePlacement placement;
  placement.figure = parent != nullptr ? parent->Figure() : nullptr;
  const bool maps = placement.figure != nullptr && placement.figure->SupportsMapping();
  const std::int32_t mapping = figureMapping.value;
  placement.mode = maps && (mapping == 1 || mapping == 2) ? mapping : 0;
  if (placement.mode == 0) {
    placement.matrix = curve.GetWorldMatrix();
    const float s = JitteredAt(CurvePhysics()->SizeBlock(), 0.0f);
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, s, s, s);
    D3DXMatrixMultiply(&placement.matrix, &scale, &placement.matrix);
    if (growFromSizeFactor.value == 0) {
      D3DXMatrixScaling(&scale, p.vec[kPtclSizeFactors].x, 1.0f, 1.0f);
      D3DXMatrixMultiply(&placement.matrix, &scale, &placement.matrix);
    }
    return placement;
  }
  // The grandparent stands on the parent's figure; the figure lies in the frame of the particle below it.
  const ParticleRecord* grand = curve.Parent() != nullptr ? curve.Parent()->Parent() : nullptr;
  const ParticleRecord* below = grand != nullptr ? grand->Parent() : nullptr;
  if (below != nullptr)
    placement.matrix = below->GetWorldMatrix();
  else
    D3DXMatrixIdentity(&placement.matrix);
  if (grand != nullptr) {
    const D3DXVECTOR3& uvw = grand->vec[kPtclFigureCoords];
    placement.u = uvw.x;
    placement.v = uvw.y;
    placement.w = uvw.z;
  }
  return placement;
}

// ---- Node ---------------------------------------------------------------------------------------------------

SVI_PtclSysNode_StripeLine::SVI_PtclSysNode_StripeLine() {
  growFromSizeFactor.Set(0, nullptr);
  figureMapping.Set(0, nullptr);
}

SVI_PtclSysNode_StripeLine::~SVI_PtclSysNode_StripeLine() = default;

void SVI_PtclSysNode_StripeLine::SetupParticle(const ParticleCell& particle) {
  SVI_PtclSysNodePic_TexDynamic::SetupParticle(particle);
  emitParents_.assign(1, particle);
  CurvePhysics()->Emit(curveNewborn_, &emitParents_);
  emitParents_.clear();
  curveNewborn_.clear();
}

std::int32_t SVI_PtclSysNode_StripeLine::Update(float dt, const ParticleCells* rootParticles) {
  CurvePhysics()->Update(curveNewborn_, rootParticles, dt);
  curveNewborn_.clear();
  RebuildStripeMeshes();
  return SVI_PtclSysNodePic_TexDynamic::Update(dt, rootParticles);
}

StripeMesh& SVI_PtclSysNode_StripeLine::NextMesh() {
  if (usedMeshes_ == stripeMeshes.size()) stripeMeshes.emplace_back();
  StripeMesh& mesh = stripeMeshes[usedMeshes_++];
  mesh.points.clear();
  return mesh;
}

void SVI_PtclSysNode_StripeLine::RebuildStripeMeshes() {
  usedMeshes_ = 0;
  const ParticleCells* particles = Particles();
  if (particles == nullptr) return;
  const std::vector<StripeEntry>& curves = CurvePhysics()->stripes;
  // A curve is paired with the node particle of its own number; curves past the particles have none.
  const std::size_t n = std::min(curves.size(), particles->size());
  for (std::size_t i = 0; i < n; ++i) {
    StripeMesh& mesh = NextMesh();
    const ParticleRecord* head = curves[i].head.get();
    const SVI_PtclSysPhys_Points* stripe = curves[i].stripe.get();
    const ParticleRecord* p = (*particles)[i].get();
    if (head == nullptr || stripe == nullptr || p == nullptr) {
      BuildStripePoints(mesh, ParticleCells(), CurvePlacement(), CurveTint(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
      continue;
    }
    const CurvePlacement placement = PlaceCurve(*head, *p);
    CurveTint tint;
    if (const ParticleRecord* q = head->Parent()) {
      const D3DXVECTOR3& c = q->vec[kPtclColour];
      tint.red = c.x;
      tint.green = c.y;
      tint.blue = c.z;
      float a = q->prm[kPtclAlpha];
      if (const ParticleRecord* up = q->Parent()) a *= up->GetWorldAlpha();
      tint.alpha = std::min(1.0f, a);
    }
    BuildStripePoints(mesh, stripe->particles, placement, tint, p->vec[kPtclSizeFactors]);
  }
}

void SVI_PtclSysNode_StripeLine::BuildStripePoints(StripeMesh& mesh, const ParticleCells& curvePoints,
                                                   const CurvePlacement& placement, const CurveTint& tint,
                                                   const D3DXVECTOR3& sizeFactors) {
  // The visible length follows the stored mapping even when the placement fell back to free placement.
  const float visible = figureMapping.value == 0 ? 1.0f : JitteredAt(CurvePhysics()->SizeBlock(), 0.0f) / 100.0f;
  float hi = 1.0f, lo = 0.0f;
  if (growFromSizeFactor.value == 1) {
    hi = sizeFactors.x;
    lo = sizeFactors.x - visible;
  }
  lo = std::max(0.0f, lo);
  hi = std::min(1.0f, hi);
  float largest = 0.0f;
  // An empty or inverted window shows nothing (and never divides by zero).
  if (hi > lo) {
    const float k = 1.0f / (hi - lo);
    D3DXVECTOR3 previous(0.0f, 0.0f, 0.0f);
    for (std::size_t j = 0; j < curvePoints.size(); ++j) {
      const ParticleRecord* point = curvePoints[j].get();
      if (point == nullptr) continue;
      D3DXVECTOR3 at = point->GetWorldPosition();
      if (at.x < lo) {
        previous = at;
        continue;
      }
      // The boundary point at lo; a point lying on it is its own boundary (no doubled point).
      if (mesh.points.empty() && j > 0 && at.x > lo)
        AddStripePoint(mesh, AtX(previous, at, lo), 0.0f, placement, tint, sizeFactors.y, largest);
      const bool last = at.x > hi && !mesh.points.empty();
      if (last) at = AtX(previous, at, hi);
      AddStripePoint(mesh, at, (at.x - lo) * k, placement, tint, sizeFactors.y, largest);
      if (last) break;
      previous = at;
    }
  }
  if (!mesh.offsetter) mesh.offsetter = DS_SafePtr<SVI_StraightSkeletonOffset>(new SVI_StraightSkeletonOffset());
  const std::vector<StripePoint>& points = mesh.points;
  mesh.offsetter->SetSourcePoints(static_cast<unsigned int>(points.size()),
                                  [&points](unsigned int i) -> const D3DXVECTOR3& { return points[i].position; });
  mesh.offsetter->Build(largest);
}

void SVI_PtclSysNode_StripeLine::AddStripePoint(StripeMesh& mesh, const D3DXVECTOR3& at, float u,
                                                const CurvePlacement& placement, const CurveTint& tint,
                                                float widthFactor, float& largest) const {
  const SVI_PtclSysPhys_Curves& curves = *CurvePhysics();
  StripePoint point;
  point.position = placement.Map(at);
  point.red = tint.red;
  point.green = tint.green;
  point.blue = tint.blue;
  point.alpha = tint.alpha * JitteredAt(curves.OpacityBlock(), u);
  point.width = JitteredAt(curves.WidthBlock(), u) * widthFactor;
  largest = std::max(largest, point.width);
  mesh.points.push_back(point);
}

// ---- Draw record --------------------------------------------------------------------------------------------

void SVI_PtclSysNode_StripeLine::FillOwnRecord(DrawBatchRecord& record, const ParticleCells&) {
  if (record.indices.buffer == nullptr) record.Allocate(1, 1);
  record.primitiveType = D3DPT_TRIANGLELIST;
  record.startIndex = 0;
  record.trailing[0] = 0;
  if (record.indices.buffer == nullptr || record.vertices.buffer == nullptr) {
    record.vertices.vertexCount = 0;
    return;
  }
  StripeIndexHolder indices{record.indices.buffer,
                            CapacityOf<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>(record.indices.buffer, 6)};
  StripeVertexHolder vertices{record.vertices.buffer, nullptr,
                              CapacityOf<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>(record.vertices.buffer,
                                                                                       sizeof(StripeVertex))};
  const COLORREF c = colour.colour.value;
  const std::uint32_t tint[4] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF,
                                 static_cast<std::uint32_t>(colour.alpha.scaled)};
  // Both counters are 16-bit: the builder leaves out whole any stripe that would carry them past 65,535.
  std::uint16_t triangles = 0, vertexCount = 0;
  for (std::size_t i = 0; i < usedMeshes_; ++i) {
    const StripeMesh& mesh = stripeMeshes[i];
    if (!mesh.offsetter) continue;
    SVI_PointStripeMeshBuilder builder(*mesh.offsetter, indices, vertices);
    builder.Build(triangles, vertexCount, [&mesh, &tint](unsigned int index, float& distance, std::uint32_t& out) {
      const StripePoint& p = mesh.points[index];
      distance = p.width * 0.5f;
      out = (ChannelByte(tint[3], p.alpha) << 24) | (ChannelByte(tint[0], p.red) << 16) |
            (ChannelByte(tint[1], p.green) << 8) | ChannelByte(tint[2], p.blue);
    });
  }
  // The builder may have replaced either buffer with a larger one (and released the old).
  record.indices.buffer = indices.buffer;
  record.vertices.buffer = vertices.buffer;
  record.indices.triangleCount = static_cast<std::int32_t>(indices.capacity);
  record.vertices.vertexCount = vertexCount;
  record.trailing[0] = triangles;
}

// ---- Reading ------------------------------------------------------------------------------------------------

void SVI_PtclSysNode_StripeLine::ReadStripeLineBlock(DS_IOF_Archive& ar) {
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  if (version > 1) ar.ReadInt32(growFromSizeFactor.value);
  if (version > 2) ar.ReadInt32(figureMapping.value);
  ReadTexDynamicBlock(ar);
}

void SVI_PtclSysNode_FractalLine::Read(DS_IOF_Archive& ar, std::uint32_t) {
  // The stored physics is read into this node's own physics, whatever class it names.
  ar.ReadClassName();
  physics_->Read(ar, ar.ReadVersion());
  ReadStripeLineBlock(ar);
}

void SVI_PtclSysNode_RandomLine::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadClassName();
  physics_->Read(ar, ar.ReadVersion());
  ReadStripeLineBlock(ar);
}

void SVI_PtclSysNode_PerlinLine::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadClassName();
  physics_->Read(ar, ar.ReadVersion());
  ReadStripeLineBlock(ar);
}

void RegisterStripeLineReaders() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNode_FractalLine>(u"SVI_PtclSysNode_FractalLine");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNode_RandomLine>(u"SVI_PtclSysNode_RandomLine");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNode_PerlinLine>(u"SVI_PtclSysNode_PerlinLine");
}
