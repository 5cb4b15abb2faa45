#include "particles/classic/line_system.h"

#include <algorithm>
#include <cmath>

#include "object_model/archive/archive.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/system_support.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/document/document.h"
#include "player/render/render.h"

// ---- The line engine block ------------------------------------------------------------------------------------

void LineEngineBlock::AcquireDevice() {
  engine.AcquireEffects();
  const D3DSURFACE_DESC back = GetBackBufferDesc();
  // Only the size: the multiply's surface is made when the line first draws through it.
  surface.width = static_cast<std::int32_t>(back.Width);
  surface.height = static_cast<std::int32_t>(back.Height);
}

std::uint32_t LineEngineBlock::PrePassCount() const {
  return (Multiplies() ? 1u : 0u) + (engine.glowMode.value == 2 ? 1u : 0u);
}

namespace {

IDirect3DTexture9* CurrentFrame(const ClassicParticleEngine& engine) {
  return engine.textures.empty() ? nullptr : engine.textures.front().CurrentTexture();
}

// Draws the layer normally into the surface: saved targets, the surface as target 0 without depth, the
// renderer's state at the surface's size, a transparent clear. Alpha is written so the multiply pass can
// tell the ribbon's coverage from its colour.
void DrawIntoSurface(SVI_PrerenderSurface& surface, ID3DXEffect* effect, IDirect3DTexture9* frame,
                     SVI_ParticleSystemMech* mech, std::size_t layer, DS_2D_Light* renderer) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (device == nullptr) return;
  SaveRenderTargets(device, surface.surface, surface.depth);
  SetTextureAsRenderTarget(surface.target);
  device->SetDepthStencilSurface(nullptr);
  renderer->PushState(surface.width, surface.height, RenderContext::kRaw);
  DWORD mask = 0;
  device->GetRenderState(D3DRS_COLORWRITEENABLE, &mask);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, mask | D3DCOLORWRITEENABLE_ALPHA);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
  effect->SetTexture("Texture0", frame);
  mech->DrawLayer(effect, kBlendNormalTechnique, layer);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, mask);
  RestoreRenderTargets(surface.surface, surface.depth);
  renderer->PopState();
}

}  // namespace

void LineEngineBlock::Render(SVI_ParticleSystemMech* mech, std::size_t layer, DS_2D_Light* renderer,
                             std::int32_t* pending) {
  if (renderer == nullptr) return;
  if (engine.glowMode.value == 2) renderer->AdvancePrePass(pending, false);
  engine.RenderGlow(mech, layer, renderer);
  // The multiply's pre-pass step is counted whether or not anything can be drawn.
  if (Multiplies()) renderer->AdvancePrePass(pending, false);
  ID3DXEffect* e = engine.effect.get();
  if (e == nullptr || engine.textures.empty() || mech == nullptr || layer >= mech->layers.size()) return;
  if (!Multiplies()) {
    e->SetTexture("Texture0", CurrentFrame(engine));
    renderer->DrawMeshTechnique(MeshDraw::Of(mech->layers[layer]), &e, kBlendNormalTechnique,
                                static_cast<int>(2u * mech->quadCounts[layer]));
    return;
  }
  if (!surface.EnsureTarget()) return;
  DrawIntoSurface(surface, e, CurrentFrame(engine), mech, layer, renderer);
  e->SetTexture("Background", *renderer->GetSourceTextureSlot());
  e->SetTexture("Texture0", surface.target);
  e->SetTechnique(kBlendMultiplyTechnique);
  if (BackgroundQuad* quad = renderer->GetBackgroundQuad()) renderer->DrawTexMesh(MeshDraw::Of(*quad), &e);
  // The effect keeps no reference to a render target: a device reset needs them all released.
  e->SetTexture("Texture0", nullptr);
  e->SetTexture("Background", nullptr);
}

void ReadLineEngine(DS_IOF_Archive& ar, LineEngineBlock& line) {
  const std::uint32_t version = ar.ReadVersion();
  ar.ReadWString(line.engine.imageName.value);
  line.engine.Read(ar, version);
}

void ExchangeEngines(ClassicParticleEngine& a, ClassicParticleEngine& b) {
  const ClassicParticleEngine copy(a);
  a.Assign(b);
  b.Assign(copy);
}

std::uint32_t LinePrePassCount(const LineEngineBlock& line, int withParticles, const ClassicParticleEngine& base) {
  return line.PrePassCount() + (withParticles != 0 && base.glowMode.value == 2 ? 1u : 0u);
}

// ---- Ribbon nodes and quads -----------------------------------------------------------------------------------

namespace {

std::uint32_t ChannelByte(float k) {
  if (k >= 1.0f) return 255u;
  if (!(k > 0.0f)) return 0u;
  return static_cast<std::uint32_t>(k * 255.0f + 0.5f);
}

D3DXVECTOR3 NormalOf(const D3DXVECTOR3& t) { return {-t.y, t.x, 0.0f}; }

void EdgesAt(RibbonNode& node, float halfWidth) {
  const D3DXVECTOR3 n = NormalOf(node.tangent);
  node.left = D3DXVECTOR3(node.position.x + n.x * halfWidth, node.position.y + n.y * halfWidth, node.position.z);
  node.right = D3DXVECTOR3(node.position.x - n.x * halfWidth, node.position.y - n.y * halfWidth, node.position.z);
  node.edgesValid = 1.0f;
}

void WriteQuad(QuadMeshLayer::Vertex* quad, const RibbonNode& previous, const RibbonNode& current) {
  const D3DCOLOR c = RibbonNodeColour(current), p = RibbonNodeColour(previous);
  quad[0] = {current.left.x, current.left.y, current.left.z, c, 1.0f, current.v};
  quad[1] = {previous.left.x, previous.left.y, previous.left.z, p, 1.0f, previous.v};
  quad[2] = {current.right.x, current.right.y, current.right.z, c, 0.0f, current.v};
  quad[3] = {previous.right.x, previous.right.y, previous.right.z, p, 0.0f, previous.v};
}

// The mitred edges; false (nothing set) when the current node lies on the previous one.
bool MitredEdges(const RibbonNode& previous, RibbonNode& current, float width) {
  const D3DXVECTOR3 d = current.position - previous.position;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(length >= kRibbonEpsilon)) return false;
  const D3DXVECTOR3 n = NormalOf(current.tangent);
  const float k = (d.x * n.x + d.y * n.y) / length;
  // A chord across the tangent would make the mitre endless: it is held at kMaxRibbonMitre.
  const float floor = 1.0f / (kMaxRibbonMitre * kMaxRibbonMitre);
  const float rest = std::max(1.0f - k * k, floor);
  EdgesAt(current, (width / 2.0f) / std::sqrt(rest));
  return true;
}

}  // namespace

void SetRibbonNodeColour(RibbonNode& node, COLORREF colour, float alpha255) {
  node.red = static_cast<float>(colour & 0xFF) / 255.0f;
  node.green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  node.blue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  node.alpha = alpha255 / 255.0f;
}

void SetRibbonEdges(RibbonNode& node, float width) { EdgesAt(node, width / 2.0f); }

D3DCOLOR RibbonNodeColour(const RibbonNode& node) {
  return (ChannelByte(node.alpha) << 24) | (ChannelByte(node.red) << 16) | (ChannelByte(node.green) << 8) |
         ChannelByte(node.blue);
}

void BuildRibbonQuad(QuadMeshLayer::Vertex* quad, const RibbonNode& previous, RibbonNode& current, float width) {
  if (!MitredEdges(previous, current, width)) current = previous;
  WriteQuad(quad, previous, current);
}

void BuildRibbonQuadFromTangent(QuadMeshLayer::Vertex* quad, const RibbonNode& previous, RibbonNode& current,
                                float width) {
  EdgesAt(current, width / 2.0f);
  WriteQuad(quad, previous, current);
}

void BuildRibbonQuadAlongSegment(QuadMeshLayer::Vertex* quad, const RibbonNode& previous, RibbonNode& current,
                                 float width) {
  const D3DXVECTOR3 d = current.position - previous.position;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length > 0.0f) current.tangent = d / length;
  BuildRibbonQuad(quad, previous, current, width);
}

float TransparencyByte(const ClassicParticleEngine& engine) { return static_cast<float>(engine.colors.alpha.scaled); }

// ---- The line system ------------------------------------------------------------------------------------------

SVI_LineCtrl::SVI_LineCtrl() = default;

SVI_LineCtrl::SVI_LineCtrl(const SVI_LineCtrl& other)
    : SVI_ParticleSystemCtrl(other),
      path(other.path),
      withParticles(other.withParticles),
      line(other.line),
      headOffsetAcross(other.headOffsetAcross),
      headOffsetAlong(other.headOffsetAlong),
      reversed(other.reversed),
      samples(other.samples) {}

SVI_LineCtrl::~SVI_LineCtrl() = default;

bool SVI_LineCtrl::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadBSplinePntVector(ar, path.points);
  // 100 samples a segment: the points are bounded so the samples stay within kMaxLineSamples.
  if (path.points.size() > kMaxLinePathPoints) path.points.resize(kMaxLinePathPoints);
  ar.ReadInt32(withParticles.value);
  ReadLineEngine(ar, line);
  ar.ReadFloat(headOffsetAcross.value);
  ar.ReadFloat(headOffsetAlong.value);
  if (version < 2) {
    std::int32_t dropped = 0;
    ar.ReadInt32(dropped);
  }
  const bool read = ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
  if (version < 2) ExchangeEngines(line.engine, engine);
  return read;
}

std::uint32_t SVI_LineCtrl::PrePassCount() const { return LinePrePassCount(line, withParticles.value, engine); }

void SVI_LineCtrl::BindMech(SVI_ParticleSystemMech* runtime) {
  SVI_ParticleSystemCtrl::BindMech(runtime);
  RebuildSamples();
}

void SVI_LineCtrl::Render(DS_2D_Light* renderer, std::int32_t* pending) {
  line.Render(mech, 0, renderer, pending);
  if (withParticles.value == 0) return;
  if (engine.glowMode.value == 2 && renderer != nullptr) renderer->AdvancePrePass(pending, false);
  engine.Render(mech, 1, renderer);
}

void SVI_LineCtrl::RebuildSamples() {
  samples = path.BuildSamples(kLineSamplesPerSegment, (reversed & 0xFF) != 0);
}

// ---- The static line ------------------------------------------------------------------------------------------

SVI_StaticLineCtrl::SVI_StaticLineCtrl() = default;

SVI_StaticLineCtrl::SVI_StaticLineCtrl(const SVI_StaticLineCtrl& other)
    : SVI_LineCtrl(other),
      widthEnvelope(other.widthEnvelope),
      maxWidth(other.maxWidth),
      alphaEnvelope(other.alphaEnvelope),
      head(other.head),
      headHidden(other.headHidden) {}

SVI_StaticLineCtrl::~SVI_StaticLineCtrl() { DestroyRoutineParticleList(head); }

SVI_ParticleSystemCtrl* SVI_StaticLineCtrl::Clone() const { return new SVI_StaticLineCtrl(*this); }

namespace {

}  // namespace

bool SVI_StaticLineCtrl::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, maxWidth);
  widthEnvelope.Read(ar);
  alphaEnvelope.Read(ar);
  return ReadLevelAs<SVI_LineCtrl>(*this, ar);
}

void SVI_StaticLineCtrl::BindMech(SVI_ParticleSystemMech* runtime) {
  line.engine.flags.value |= kEngineMipTextures;
  SVI_LineCtrl::BindMech(runtime);
  line.engine.LoadTextures();
  line.AcquireDevice();
  if (runtime != nullptr) runtime->ResizeLayers(2);
  head.push_back(ParticleHolder(new RoutineParticle(D3DXVECTOR3(500.0f, 500.0f, 0.0f))));
}

void SVI_StaticLineCtrl::Advance(float t) {
  speed.Advance(t);
  engine.AdvanceClocks(t);
}

float SVI_StaticLineCtrl::Width(float) { return static_cast<float>(maxWidth.value); }

float SVI_StaticLineCtrl::Alpha(float) { return TransparencyByte(engine); }

void SVI_StaticLineCtrl::RestartHead(float lifeSpan) {
  RoutineParticle* p = Head();
  if (p == nullptr) return;
  p->routines.clear();
  InitRoutineParticle(engine, head.front(), LifeRoutineHolder(new IPR_HeadAge(lifeSpan)));
  // A life of no length has no fraction to take a colour from: such a head keeps the first colour.
  if (!(lifeSpan > 0.0f)) {
    std::erase_if(p->routines, [](const RoutineHolder& r) { return dynamic_cast<IPR_Color*>(r.get()) != nullptr; });
    const auto& colours = engine.colors.colours.value;
    p->color = colours.empty() ? 0xFFFFFFu : colours.front();
  }
  p->age = 0.0f;
  headHidden = false;
}

void SVI_StaticLineCtrl::HideHead() {
  if (RoutineParticle* p = Head()) p->random1 = 0.0f;
  headHidden = true;
}

void SVI_StaticLineCtrl::BuildRibbon(float s0, float s1) {
  if (mech == nullptr || mech->layers.size() < 2) return;
  CollectNodes(s0, s1);
  const auto n = static_cast<std::uint32_t>(nodes_.empty() ? 0 : nodes_.size() - 1);
  // A stretch never has more quads than the path has samples (plus one): growing to that bound at once
  // keeps a lengthening ribbon from making its buffers anew every frame.
  if (n > 0 && 2u * n > mech->layers[0].TriangleCapacity())
    mech->GrowLayer(0, static_cast<std::uint32_t>(std::max<std::size_t>(n, samples.size() + 1)));
  mech->GrowLayer(0, n);
  // No quads: the head particle stays where it was and layer 1 keeps its quads.
  if (n == 0) return;
  WriteRibbon();
  PlaceHead();
  // The opacity share alone hides a particle only with fixed opacity: a hidden head draws no quad at all.
  if (headHidden)
    mech->GrowLayer(1, 0);
  else
    engine.BuildQuads(head, mech, engine.size.value, 1);
}

void SVI_StaticLineCtrl::CollectNodes(float s0, float s1) {
  nodes_.clear();
  widths_.clear();
  float remaining = s1 - s0;
  if (samples.size() < 2 || !(remaining > 0.0f) || !std::isfinite(remaining) || !std::isfinite(s0)) return;
  const ImageTexture* record = line.engine.FirstTexture();
  const float tile = static_cast<float>(maxWidth.value) * (record != nullptr ? record->aspect : 1.0f);
  const COLORREF colour = line.engine.colors.colours.value.empty() ? 0xFFFFFFu
                                                                    : line.engine.colors.colours.value.front();
  auto add = [&](const D3DXVECTOR3& position, const D3DXVECTOR3& tangent) {
    RibbonNode node;
    node.position = position;
    node.tangent = tangent;
    SetRibbonNodeColour(node, colour, Alpha(remaining));
    node.v = tile > 0.0f ? remaining / tile : 0.0f;
    nodes_.push_back(node);
    widths_.push_back(Width(remaining));
  };
  CurveCursor cursor(&samples);
  D3DXVECTOR3 position, direction;
  cursor.Advance(&position, &direction, std::max(s0, 0.0f));
  const float dl = D3DXVec3Length(&direction);
  direction = dl > 0.0f ? direction / dl : D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  add(position, direction);
  SetRibbonEdges(nodes_.back(), widths_.back());
  const int last = static_cast<int>(samples.size()) - 1;
  int index = cursor.Index();
  float distance = cursor.Distance();
  // One layer holds at most kMaxLayerQuads quads: a longer stretch is cut there.
  while (remaining > 0.0f && nodes_.size() <= kMaxLayerQuads) {
    if (index >= last) {
      remaining = 0.0f;
      add(samples[last].position, samples[last].tangent);
      continue;
    }
    const CurveSample& a = samples[index];
    const CurveSample& b = samples[index + 1];
    const float r = distance + remaining;
    if (r > a.length) {
      ++index;
      distance = 0.0f;
      remaining = r - a.length;
      add(b.position, b.tangent);
    } else {
      remaining = 0.0f;
      const D3DXVECTOR3 chord = b.position - a.position;
      add(a.position + chord * (r / a.length), chord / a.length);
    }
  }
}

void SVI_StaticLineCtrl::WriteRibbon() {
  QuadMeshLayer::Vertex* v = mech->LockLayer(0);
  if (v == nullptr) {
    mech->quadCounts[0] = 0;
    return;
  }
  const ImageTexture* record = line.engine.FirstTexture();
  const float us = record != nullptr ? record->uScale : 1.0f, vs = record != nullptr ? record->vScale : 1.0f;
  const std::uint32_t n = mech->quadCounts[0];
  for (std::uint32_t i = 0; i < n; ++i, v += 4) {
    BuildRibbonQuad(v, nodes_[i], nodes_[i + 1], widths_[i + 1]);
    // The image covers the part (uScale, vScale) of its texture.
    for (int k = 0; k < 4; ++k) {
      v[k].u *= us;
      v[k].v *= vs;
    }
  }
  mech->UnlockLayer(0);
}

void SVI_StaticLineCtrl::PlaceHead() {
  UpdateRoutineParticles(head, speed.lastStep);
  RoutineParticle* p = Head();
  if (p == nullptr) return;
  const RibbonNode& front = nodes_.back();
  const D3DXVECTOR3& dir = front.tangent;
  p->position =
      front.position + D3DXVECTOR3(-dir.y, dir.x, 0.0f) * headOffsetAcross.value + dir * headOffsetAlong.value;
  p->velocity = dir;
}
