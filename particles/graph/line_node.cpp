#include "particles/graph/line_node.h"

#include <algorithm>
#include <cstdio>

#include "object_model/archive/archive.h"
#include "particles/graph/graph_object.h"
#include "platform/d3d9/d3d9.h"

namespace {

// The least bytes a stored segment takes: two words, the length and two graphed blocks.
constexpr std::size_t kMinSegmentBytes = 4 + 4 + 4 + 2 * (8 + 8);

// a + (b - a) x t for the members a cut moves; the others stay a's.
StripSample CutBetween(const StripSample& a, const StripSample& b, float at) {
  const float span = b.position.x - a.position.x;
  const float t = span != 0.0f ? (at - a.position.x) / span : 0.0f;
  StripSample s = a;
  s.position = a.position + (b.position - a.position) * t;
  s.v = a.v + (b.v - a.v) * t;
  s.width = a.width + (b.width - a.width) * t;
  for (int c = 0; c < 4; ++c) s.colour[c] = a.colour[c] + (b.colour[c] - a.colour[c]) * t;
  return s;
}

StripSample Shifted(const StripSample& s, float offset) {
  StripSample out = s;
  out.position.x += offset;
  return out;
}

// The band's colour factors for one particle: the picture colour and opacity times the particle's colour
// and its alpha (at most 1).
void ParticleTint(const ColorAlphaParams& picture, const ParticleRecord& p, ParentView& view, float tint[4]) {
  const COLORREF c = picture.colour.value;
  const D3DXVECTOR3& own = p.vec[kPtclColour];
  tint[0] = static_cast<float>(c & 0xFF) / 255.0f * own.x;
  tint[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f * own.y;
  tint[2] = static_cast<float>((c >> 16) & 0xFF) / 255.0f * own.z;
  tint[3] = static_cast<float>(picture.alpha.scaled) / 255.0f * std::min(1.0f, p.WorldAlphaIn(view));
}

}  // namespace

// ---- Segment list -------------------------------------------------------------------------------------------

void SVI_PtclSysNode_Line::LineSegments::AddItem() {
  DS_SafePtr<SVI_StraightWidehtLine> segment(new SVI_StraightWidehtLine());
  if (current >= 0) {
    const std::size_t at = std::min(static_cast<std::size_t>(current) + 1, items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), segment);
  } else {
    items.push_back(segment);
  }
  if (current < 0 && !items.empty()) {
    current = 0;
    NotifyControls(nullptr);
  }
}

void SVI_PtclSysNode_Line::LineSegments::RemoveItem(int index) {
  if (index < 0 || index >= ItemCount()) return;
  items.erase(items.begin() + index);
}

std::u16string SVI_PtclSysNode_Line::LineSegments::ElementName(int index) {
  char text[32];
  std::snprintf(text, sizeof text, "Segment %02d", index + 1);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// ---- Node ---------------------------------------------------------------------------------------------------

SVI_PtclSysNode_Line::SVI_PtclSysNode_Line() {
  segments.Append(new SVI_StraightWidehtLine());
  segments.current = 0;
  segments.NotifyControls(nullptr);
}

void SVI_PtclSysNode_Line::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, anchor);
  std::int32_t count = 0;
  ar.ReadInt32(count);
  const std::size_t fit = ar.Remaining() / kMinSegmentBytes;
  const std::size_t n = count > 0 ? std::min(static_cast<std::size_t>(count), fit) : 0;
  segments.ClearItems();
  for (std::size_t i = 0; i < n; ++i) {
    auto* segment = new SVI_StraightWidehtLine();
    std::int32_t dropped = 0;
    ar.ReadInt32(dropped);
    ar.ReadInt32(dropped);
    ar.ReadUInt32(segment->value);
    segment->opacity.Read(ar);
    segment->width.Read(ar);
    segments.Append(segment);
  }
  segments.NotifyControls(nullptr);
  if (version > 1) {
    ar.ReadInt32(windowMode.value);
    ReadSet(ar, textureDensity);
  }
  ReadTexDynamicBlock(ar);
}

std::int32_t SVI_PtclSysNode_Line::Update(float dt, const ParticleCells* rootParticles) {
  if (segments.items.empty()) return 0;
  return SVI_PtclSysNodePic_TexDynamic::Update(dt, rootParticles);
}

void SVI_PtclSysNode_Line::BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index) {
  if (segments.items.empty()) return;
  SVI_PtclSysNodePic_TexDynamic::BuildDrawRecords(object, index);
}

void SVI_PtclSysNode_Line::Render(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer,
                                  std::int32_t* pass) {
  if (segments.items.empty()) return;
  SVI_PtclSysNodePic_TexDynamic::Render(object, index, renderer, pass);
}

void SVI_PtclSysNode_Line::BuildSamples() {
  samples.clear();
  totalLength = 0.0f;
  for (const auto& cell : segments.items)
    if (const SVI_StraightWidehtLine* segment = cell.get()) AppendSegmentRun(*segment, samples, totalLength);
}

void SVI_PtclSysNode_Line::ClipWindow(const StripRun& samples, std::int32_t mode, float s, float totalLength,
                                      StripRun& out) {
  out.clear();
  if (mode != kReveal && mode != kSlide) {
    out = samples;
    return;
  }
  const float offset = mode == kReveal ? 0.0f : (s - 1.0f) * totalLength;
  const float lower = mode == kReveal ? std::max(0.0f, (s - 1.0f) * totalLength) : 0.0f;
  const float upper = mode == kReveal ? s * totalLength : totalLength;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const StripSample here = Shifted(samples[i], offset);
    if (here.position.x > upper) {
      if (!out.empty()) out.push_back(CutBetween(out.back(), here, upper));
      return;
    }
    if (here.position.x < lower) continue;
    if (out.empty() && i > 0) out.push_back(CutBetween(Shifted(samples[i - 1], offset), here, lower));
    out.push_back(here);
  }
}

float SVI_PtclSysNode_Line::TextureScale() const {
  if (texture.textures.empty()) return 0.0f;
  const float height = static_cast<float>(texture.textures.front().imageHeight);
  return height > 0.0f ? textureDensity.scaled / height : 0.0f;
}

void SVI_PtclSysNode_Line::FillOwnRecord(DrawBatchRecord& record, const ParticleCells& particles) {
  BuildSamples();
  const std::size_t n = samples.size();
  const std::uint32_t perVertices = RunVertexCount(n);
  const std::uint32_t perTriangles = RunIndexCount(n) / 3;
  // Only the bands that fit one record's 16-bit indices are given room; the others are left out.
  const std::size_t fit = perVertices == 0 ? 0 : kMaxRecordVertices / perVertices;
  const std::size_t count = std::min(particles.size(), fit);
  record.Allocate(static_cast<int>(count * perVertices), static_cast<int>(count * perTriangles));
  if (record.vertices.buffer == nullptr || record.indices.buffer == nullptr) return;
  void* vertexData = nullptr;
  void* indexData = nullptr;
  // Buffers that cannot be written keep nothing worth drawing: the record draws nothing this frame.
  if (FAILED(record.vertices.buffer->Lock(0, 0, &vertexData, 0)) || vertexData == nullptr) {
    record.Allocate(0, 0);
    return;
  }
  if (FAILED(record.indices.buffer->Lock(0, 0, &indexData, 0)) || indexData == nullptr) {
    record.vertices.buffer->Unlock();
    record.Allocate(0, 0);
    return;
  }
  RunMeshCursor cursor;
  cursor.vertices = static_cast<StripVertex*>(vertexData);
  cursor.indices = static_cast<std::uint16_t*>(indexData);
  const float vScale = TextureScale();
  D3DXMATRIX shift;
  D3DXMatrixTranslation(&shift, totalLength * anchor.scaled, 0.0f, 0.0f);
  ParentView view;
  for (std::size_t i = 0; i < count; ++i) {
    const ParticleRecord* p = particles[i].get();
    if (p != nullptr && !WriteBand(*p, view, shift, vScale, cursor)) break;
  }
  record.indices.buffer->Unlock();
  record.Allocate(static_cast<int>(cursor.vertexBase), static_cast<int>(cursor.indexCount / 3));
  record.vertices.buffer->Unlock();
}

bool SVI_PtclSysNode_Line::WriteBand(const ParticleRecord& p, ParentView& view, const D3DXMATRIX& shift,
                                     float vScale, RunMeshCursor& cursor) {
  const D3DXVECTOR3& factors = p.vec[kPtclSizeFactors];
  D3DXMATRIX scale;
  D3DXMatrixScaling(&scale, windowMode.value == kWholeBand ? factors.x : 1.0f, factors.y, 1.0f);
  const D3DXMATRIX world = p.WorldMatrixIn(view);
  float tint[4];
  ParticleTint(colour, p, view, tint);
  ClipWindow(samples, windowMode.value, factors.x, totalLength, clipped_);
  return WriteRunMesh(clipped_, cursor, shift * scale * world, tint, vScale);
}

void RegisterLineNodeReader() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNode_Line>(u"SVI_PtclSysNode_Line");
}
