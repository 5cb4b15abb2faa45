#include "particles/graph/trace_node.h"

#include <algorithm>

#include "geometry/straight_skeleton.h"
#include "geometry/stripe_mesh.h"
#include "object_model/archive/archive.h"
#include "particles/core/particle_core.h"
#include "particles/graph/graph_object.h"
#include "platform/d3d9/d3d9.h"

namespace {

// The filter the trace node acquires a changed texture with.
constexpr DWORD kTraceTextureFilter = 1;

std::uint32_t UnitByte(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // negative and NaN
  return scaled >= 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
}

// Vertices a vertex buffer holds (32-byte vertices), from its description.
UINT VertexCapacity(IDirect3DVertexBuffer9* buffer) {
  D3DVERTEXBUFFER_DESC desc{};
  if (buffer == nullptr || FAILED(buffer->GetDesc(&desc))) return 0;
  return desc.Size / sizeof(StripeVertex);
}

// Triangles a 16-bit index buffer holds.
UINT TriangleCapacity(IDirect3DIndexBuffer9* buffer) {
  D3DINDEXBUFFER_DESC desc{};
  if (buffer == nullptr || FAILED(buffer->GetDesc(&desc))) return 0;
  return desc.Size / (3 * sizeof(std::uint16_t));
}

// The side a trail turns to at a sample: whether its outgoing gap turns left of its incoming one.
bool RibbonSide(const StripSample& s) { return s.edge0.x * s.nextNormal.y - s.edge0.y * s.nextNormal.x > 0.0f; }

}  // namespace

SVI_PtclSysNode_Trace::SVI_PtclSysNode_Trace()
    : SVI_PtclSys_Option(u"Trace"), trace(new SVI_PtclSysPhys_TraceLine()) {
  auto* source = new SVI_ResIDTex();
  source->links.emplace_back(kDefaultImage, u"assetpack.dll");
  source->currentName = u"assetpack.dll";
  source->currentId = kDefaultImage;
  texture.Set(DS_SafePtr<SVI_TextureSRC>(source), nullptr);
  controls.Bind(this);
  controls.AddCallback(&SVI_PtclSysNode_Trace::OnTextureChanged, texture);
  controls.AddCallback(&SVI_PtclSysNode_Trace::OnSwitched, onOff);
}

SVI_PtclSysNode_Trace::~SVI_PtclSysNode_Trace() { controls.Clear(); }

// ---- Reading ------------------------------------------------------------------------------------------------

void SVI_PtclSysNode_Trace::Read(DS_IOF_Archive& ar, std::uint32_t) {
  std::unique_ptr<SVI_PtclSys_Physics> read = ReadPolymorphic<SVI_PtclSys_Physics>(ar);
  auto* line = dynamic_cast<SVI_PtclSysPhys_TraceLine*>(read.get());
  if (line != nullptr) read.release();
  // A block of another class leaves the node without trails: it neither steps nor draws.
  trace = DS_SafePtr<SVI_PtclSysPhys_TraceLine>(line);
  std::int32_t colourWord = static_cast<std::int32_t>(traceColour.value);
  ar.ReadInt32(colourWord);
  traceColour.value = static_cast<COLORREF>(colourWord);
  // Stored word, on/off (without notification) and the option's name.
  ReadOptionPart(ar);
  ar.ReadClassName();
  ReadPictureFields(ar, ar.ReadVersion());
}

// ---- Switching ----------------------------------------------------------------------------------------------

void SVI_PtclSysNode_Trace::OnSwitched() {
  if (!IsOn()) {
    Clear();
    return;
  }
  auto* emitter = dynamic_cast<SVI_PtclSysNode_Emitter*>(parent);
  if (emitter == nullptr || !trace) return;
  if (ParticleCells* particles = emitter->Particles())
    for (const ParticleCell& particle : *particles) trace->AddStripe(particle);
}

void SVI_PtclSysNode_Trace::OnTextureChanged() {
  texture.AcquireTextures(kTraceTextureFilter);
  texture.PrepareTextures();
}

void SVI_PtclSysNode_Trace::Clear() {
  SVI_PtclSysNode_Picture::Clear();
  if (trace) trace->KillAll();
}

// ---- Frame step ---------------------------------------------------------------------------------------------

void SVI_PtclSysNode_Trace::SetupParticle(const ParticleCell& particle) {
  if (particle.get() == nullptr) return;
  AddTransform<PtclTr_InheritAge>(*particle);
  if (Tracing()) trace->AddStripe(particle);
}

std::int32_t SVI_PtclSysNode_Trace::Update(float dt, const ParticleCells* rootParticles) {
  if (!trace) return 0;
  const std::int32_t records = SVI_PtclSysNode_Picture::Update(dt, rootParticles);
  if (!IsOn()) return 0;
  trailNewborn_.clear();
  trace->Update(trailNewborn_, rootParticles, dt);
  return records;
}

void SVI_PtclSysNode_Trace::BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index) {
  if (Tracing()) SVI_PtclSysNode_Picture::BuildDrawRecords(object, index);
}

void SVI_PtclSysNode_Trace::Render(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer,
                                   std::int32_t* pass) {
  if (Tracing()) SVI_PtclSysNode_Picture::Render(object, index, renderer, pass);
}

std::int32_t SVI_PtclSysNode_Trace::Count() { return Tracing() ? SVI_PtclSysNode_Picture::Count() : 0; }

// ---- Trail bands --------------------------------------------------------------------------------------------

void SVI_PtclSysNode_Trace::PointLook(const ParticleRecord& point, ParentView& view, float& halfWidth,
                                      std::uint32_t& colour) const {
  halfWidth = point.prm[kPtclScale] * 0.5f;
  const COLORREF c = traceColour.value;
  const std::uint32_t alpha = UnitByte(std::min(1.0f, point.WorldAlphaIn(view)));
  colour = (alpha << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void SVI_PtclSysNode_Trace::FillOwnRecord(DrawBatchRecord& record, const ParticleCells&) {
  if (drawingMode.value == kOffsetBand)
    FillOffsetBands(record);
  else
    FillRibbons(record);
}

void SVI_PtclSysNode_Trace::FillOffsetBands(DrawBatchRecord& record) {
  if (record.indices.buffer == nullptr) record.Allocate(1, 1);
  if (record.indices.buffer == nullptr || record.vertices.buffer == nullptr) {
    record.trailing[0] = 0;
    return;
  }
  StripeIndexHolder indices{record.indices.buffer, TriangleCapacity(record.indices.buffer), nullptr};
  StripeVertexHolder vertices{record.vertices.buffer, nullptr, VertexCapacity(record.vertices.buffer)};
  // The builder may grow the buffers; it hands the record's old ones back released. Both counts are 16-bit:
  // a trail that would carry them past that is left out whole.
  record.indices.buffer = nullptr;
  record.vertices.buffer = nullptr;
  std::uint16_t triangleCount = 0, vertexCount = 0;
  SVI_StraightSkeletonOffset offsetter;
  for (const StripeEntry& entry : trace->stripes) {
    const SVI_PtclSysPhys_Points* set = entry.stripe.get();
    if (set == nullptr || set->particles.empty()) continue;
    const ParticleCells& points = set->particles;
    // The last point of a trail is not passed.
    const std::size_t n = points.size() - 1;
    trailPositions_.resize(n);
    float largest = 0.0f;
    ParentView view;
    for (std::size_t i = 0; i < n; ++i) {
      const ParticleRecord* p = points[i].get();
      trailPositions_[i] = p != nullptr ? p->WorldPositionIn(view) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      if (p != nullptr) largest = std::max(largest, p->prm[kPtclScale] * 0.5f);
    }
    offsetter.SetSourcePoints(static_cast<unsigned int>(n),
                              [this](unsigned int i) -> const D3DXVECTOR3& { return trailPositions_[i]; });
    offsetter.Build(largest);
    DS_SafePtr<SVI_StripeMeshBuilder> builder = offsetter.MakeMeshBuilder(indices, vertices);
    if (!builder) continue;
    ParentView lookView;
    builder->Build(triangleCount, vertexCount, [&](unsigned int i, float& halfWidth, std::uint32_t& colour) {
      const ParticleRecord* p = i < points.size() ? points[i].get() : nullptr;
      halfWidth = 0.0f;
      colour = 0;
      if (p != nullptr) PointLook(*p, lookView, halfWidth, colour);
    });
  }
  record.indices.buffer = indices.buffer;
  record.vertices.buffer = vertices.buffer;
  record.indices.triangleCount = static_cast<std::int32_t>(indices.capacity);
  record.vertices.vertexCount = vertexCount;
  record.primitiveType = D3DPT_TRIANGLELIST;
  record.startIndex = 0;
  record.trailing[0] = triangleCount;
}

void SVI_PtclSysNode_Trace::FillRibbons(DrawBatchRecord& record) {
  // Four vertices a point and five triangles a gap; trails that would pass 65,536 vertices are left out.
  std::size_t vertexTotal = 0, triangleTotal = 0, included = 0;
  for (const StripeEntry& entry : trace->stripes) {
    const std::size_t n = entry.stripe ? entry.stripe->particles.size() : 0;
    if (n >= 2 && vertexTotal + 4 * n > kMaxRecordVertices) break;
    if (n >= 2) {
      vertexTotal += 4 * n;
      triangleTotal += 5 * (n - 1);
    }
    ++included;
  }
  record.Allocate(static_cast<int>(vertexTotal), static_cast<int>(triangleTotal));
  if (record.vertices.buffer == nullptr || record.indices.buffer == nullptr || vertexTotal == 0) return;
  void* vertexData = nullptr;
  void* indexData = nullptr;
  if (FAILED(record.vertices.buffer->Lock(0, 0, &vertexData, 0)) || vertexData == nullptr) {
    record.Allocate(0, 0);
    return;
  }
  if (FAILED(record.indices.buffer->Lock(0, 0, &indexData, 0)) || indexData == nullptr) {
    record.vertices.buffer->Unlock();
    record.Allocate(0, 0);
    return;
  }
  auto* out = static_cast<StripVertex*>(vertexData);
  auto* idx = static_cast<std::uint16_t*>(indexData);
  std::uint32_t base = 0;
  for (std::size_t t = 0; t < included; ++t) {
    const SVI_PtclSysPhys_Points* set = trace->stripes[t].stripe.get();
    if (set == nullptr || !BuildTrailRun(set->particles, trail_)) continue;
    const std::size_t n = trail_.size();
    ParentView view;
    for (std::size_t i = 0; i < n; ++i) {
      const StripSample& s = trail_[i];
      float h = 0.0f;
      std::uint32_t colour = 0;
      if (const ParticleRecord* p = set->particles[i].get()) PointLook(*p, view, h, colour);
      const D3DXVECTOR3 at[4] = {s.position + s.edge1 * h, s.position, s.position + s.edge0 * h,
                                 s.position + s.nextNormal * h};
      const float u[4] = {0.0f, 0.5f, 1.0f, 1.0f};
      for (int k = 0; k < 4; ++k) *out++ = StripVertex{at[k].x, at[k].y, at[k].z, colour, u[k], 0.0f, u[k], 0.0f};
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const std::uint32_t b = base + 4 * static_cast<std::uint32_t>(i);
      const bool turned = RibbonSide(trail_[i]) != RibbonSide(trail_[i + 1]);
      const std::uint32_t e = turned ? 6 : 4, e2 = turned ? 4 : 6;
      const std::uint32_t tri[15] = {b,     b + e, b + 5, b,     b + 1, b + 5, b + 1, b + 5,
                                     b + e2, b + 1, b + 3, b + e2, b + 6, b + 5, b + 7};
      for (std::uint32_t v : tri) *idx++ = static_cast<std::uint16_t>(v);
    }
    base += 4 * static_cast<std::uint32_t>(n);
  }
  record.indices.buffer->Unlock();
  record.vertices.buffer->Unlock();
}

void RegisterTraceNodeReader() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNode_Trace>(u"SVI_PtclSysNode_Trace");
}
