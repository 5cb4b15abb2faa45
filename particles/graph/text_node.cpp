#include "particles/graph/text_node.h"

#include <algorithm>

#include "object_model/archive/archive.h"
#include "particles/graph/graph_object.h"
#include "particles/graph/physics.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

namespace {

using Vertex = GridMesh::DiffuseTex2Vertex;

D3DXVECTOR3 Direction(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &m);
  return out;
}

}  // namespace

void SVI_PtclSysNodePic_2DText::PrepareDevice(SVI_PtclSys_Constructor* description) {
  SVI_PtclSysNode_Picture::PrepareDevice(description);
  if (description != nullptr && physics) physics->SetTiming(&description->timing);
}

void SVI_PtclSysNodePic_2DText::SetupParticle(const ParticleCell&) {}

void SVI_PtclSysNodePic_2DText::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadClassName();
  ReadPictureFields(ar, ar.ReadVersion());
}

void SVI_PtclSysNodePic_2DText::FillOwnRecord(DrawBatchRecord& record, const ParticleCells& particles) {
  // Without an image nothing is filled, and the record is emptied so that no earlier frame's glyphs draw.
  const std::size_t n = texture.textures.empty() ? 0 : std::min(particles.size(), kMaxPictureQuads);
  if (!SizeQuadRecord(record, n) || n == 0) return;
  void* data = nullptr;
  if (FAILED(record.vertices.buffer->Lock(0, 0, &data, 0)) || data == nullptr) return;
  // A padded texture maps the image onto less than 0..1.
  const float uScale = texture.textures.front().uScale, vScale = texture.textures.front().vScale;
  auto* out = static_cast<Vertex*>(data);
  ParentView view;
  for (std::size_t i = 0; i < n; ++i, out += 4) {
    const ParticleRecord& p = *particles[i];
    const D3DXVECTOR3& size = p.vec[kPtclSizeFactors];
    const float g0 = p.secondRect[0], g1 = p.secondRect[1];
    const D3DXMATRIX world = p.WorldMatrixIn(view);
    // The quad starts at the glyph's left edge cut by g0 and spans its share g1 - g0; y points down.
    const D3DXVECTOR3 a = TransformPoint(D3DXVECTOR3(g0 * size.x, 0.0f, 0.0f), world);
    const D3DXVECTOR3 r = Direction(D3DXVECTOR3((g1 - g0) * size.x, 0.0f, 0.0f), world);
    const D3DXVECTOR3 u = Direction(D3DXVECTOR3(0.0f, size.y, 0.0f), world);
    const D3DCOLOR colour = QuadColourOf(p, p.WorldAlphaIn(view));
    const float du = p.cellRect[1] - p.cellRect[0];
    const float uLeft = (g0 * du + p.cellRect[0]) * uScale, uRight = (g1 * du + p.cellRect[0]) * uScale;
    const float vTop = p.cellRect[2] * vScale, vBottom = p.cellRect[3] * vScale;
    const D3DXVECTOR3 corners[4] = {a + u, a, a + r + u, a + r};
    const float uv[4][2] = {{uLeft, vBottom}, {uLeft, vTop}, {uRight, vBottom}, {uRight, vTop}};
    for (int k = 0; k < 4; ++k)
      out[k] = {corners[k].x, corners[k].y, corners[k].z, colour, uv[k][0], uv[k][1], uv[k][0], uv[k][1]};
  }
  record.vertices.buffer->Unlock();
}

void RegisterTextNodeReader() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNodePic_2DText>(u"SVI_PtclSysNodePic_2DText");
}
