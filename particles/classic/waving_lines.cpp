#include "particles/classic/waving_lines.h"

#include <cmath>
#include <limits>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/system_support.h"
#include "player/document/document.h"

namespace {

constexpr float kPi = 3.14159265358979f;

void ReadPoint(DS_IOF_Archive& ar, MediaParamT<D3DXVECTOR3>& point) {
  ar.ReadFloat(point.value.x);
  ar.ReadFloat(point.value.y);
  ar.ReadFloat(point.value.z);
}

}  // namespace

// ---- Straight line --------------------------------------------------------------------------------------------

bool DS_StraightLine::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadPoint(ar, start);
  ReadPoint(ar, end);
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

// ---- Waving line ----------------------------------------------------------------------------------------------

SVI_WavingLine::SVI_WavingLine(const SVI_WavingLine& other)
    : DS_StraightLine(other),
      widthEnvelope(other.widthEnvelope),
      maxWidth(other.maxWidth),
      line(other.line),
      amplitude(other.amplitude),
      secondWave(other.secondWave),
      withParticles(other.withParticles),
      headOffsetAcross(other.headOffsetAcross),
      headOffsetAlong(other.headOffsetAlong),
      segments(other.segments),
      length(other.length),
      direction(other.direction),
      normal(other.normal) {}

SVI_WavingLine::~SVI_WavingLine() { DestroyRoutineParticleList(particles); }

SVI_ParticleSystemCtrl* SVI_WavingLine::Clone() const { return new SVI_WavingLine(*this); }

bool SVI_WavingLine::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, maxWidth);
  widthEnvelope.Read(ar);
  ReadLineEngine(ar, line);
  ar.ReadUInt32(amplitude.value);
  ReadSet(ar, secondWave);
  ar.ReadInt32(withParticles.value);
  ar.ReadFloat(headOffsetAcross.value);
  ar.ReadFloat(headOffsetAlong.value);
  return ReadLevelAs<DS_StraightLine>(*this, ar);
}

std::uint32_t SVI_WavingLine::PrePassCount() const { return LinePrePassCount(line, withParticles.value, engine); }

void SVI_WavingLine::BindMech(SVI_ParticleSystemMech* runtime) {
  SVI_ParticleSystemCtrl::BindMech(runtime);
  if (runtime != nullptr) runtime->ResizeLayers(2);
  line.engine.LoadTextures();
  line.AcquireDevice();
  const D3DXVECTOR3 d = end.value - start.value;
  length = D3DXVec3Length(&d);
  direction = length > 0.0f ? d / length : d;
  normal = D3DXVECTOR3(-direction.y, direction.x, 0.0f);
  ParticleHolder head(new RoutineParticle(end.value));
  InitRoutineParticle(engine, head,
                      LifeRoutineHolder(new IPR_ConstantAge(std::numeric_limits<float>::infinity())));
  particles.push_back(head);
}

RoutineParticle* SVI_WavingLine::Head() const { return particles.empty() ? nullptr : particles.front().get(); }

float SVI_WavingLine::WaveOffset(float u) const {
  const float A = static_cast<float>(amplitude.value), k = secondWave.scaled, tau = speed.time;
  return A * std::sin(kPi * u / 2.0f) * std::sin(tau) +
         A * k * (std::cos(kPi * u) - std::cos(2.0f * kPi * u)) / 2.0f * std::cos(1.7f * tau);
}

float SVI_WavingLine::WaveSlope(float u) const {
  const float A = static_cast<float>(amplitude.value), k = secondWave.scaled, tau = speed.time;
  return A * (kPi / 2.0f) * std::cos(kPi * u / 2.0f) * std::sin(tau) +
         A * k * (2.0f * kPi * std::sin(2.0f * kPi * u) - kPi * std::sin(kPi * u)) / 2.0f * std::cos(1.7f * tau);
}

D3DXVECTOR3 SVI_WavingLine::WavePoint(int i) const {
  const float u = static_cast<float>(i) / static_cast<float>(segments);
  return start.value + direction * (length * u) + normal * WaveOffset(u);
}

D3DXVECTOR3 SVI_WavingLine::WaveTangent(int i) const {
  const float u = static_cast<float>(i) / static_cast<float>(segments);
  const D3DXVECTOR3 t = direction * length + normal * WaveSlope(u);
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &t);
  return out;
}

float SVI_WavingLine::NodeWidth(float q) const { return maxWidth.scaled * EnvelopeFactor(widthEnvelope, q); }

void SVI_WavingLine::ShadeNode(RibbonNode& node, float q) const {
  const ClassicParticleEngine& e = line.engine;
  SetRibbonNodeColour(node, e.colors.colours.value.empty() ? 0xFFFFFFu : e.colors.colours.value.front(),
                      TransparencyByte(e) * EnvelopeFactor(e.opacityEnvelope, q));
}

void SVI_WavingLine::Advance(float t) {
  const float step = speed.Advance(t);
  BuildWave();
  engine.AdvanceClocks(t);
  EmitStep(step);
  RoutineParticle* head = Head();
  if (head != nullptr) {
    D3DXMatrixRotationZ(&head->orientation, -(static_cast<float>(engine.angle.value) * kPi / 180.0f));
    head->spin = engine.spinDirection.value == 0 ? 1.0f : -1.0f;
    const D3DXVECTOR3& v = head->velocity;
    head->position += D3DXVECTOR3(-v.y, v.x, 0.0f) * headOffsetAcross.value + v * headOffsetAlong.value;
  }
  engine.BuildQuads(particles, mech, engine.size.value, 1);
}

void SVI_WavingLine::BuildWave() {
  if (mech == nullptr || mech->layers.empty()) return;
  const std::uint32_t n = segments > 0 ? static_cast<std::uint32_t>(segments) : 0u;
  RoutineParticle* head = Head();
  // A line whose ends coincide has no extent to wave along: no ribbon, the head on the point.
  if (!(length >= kRibbonEpsilon) || n == 0) {
    mech->quadCounts[0] = 0;
    if (head != nullptr) head->position = start.value;
    return;
  }
  const bool remade = mech->GrowLayer(0, n);
  QuadMeshLayer::Vertex* v = mech->LockLayer(0);
  if (v == nullptr) {
    if (remade) mech->quadCounts[0] = 0;
    return;
  }
  const ImageTexture* record = line.engine.FirstTexture();
  const float tile = maxWidth.scaled * (record != nullptr ? record->aspect : 1.0f);
  const auto along = [tile](float s) { return tile > 0.0f ? s / tile : 0.0f; };
  RibbonNode previous;
  previous.position = WavePoint(0);
  previous.tangent = WaveTangent(0);
  SetRibbonEdges(previous, NodeWidth(0.0f));
  ShadeNode(previous, 0.0f);
  float s = 0.0f;
  std::uint32_t written = 0;
  for (std::uint32_t i = 0; i < n && written < mech->quadCounts[0]; ++i) {
    const D3DXVECTOR3 tangent = WaveTangent(static_cast<int>(i));
    if (head != nullptr) head->velocity = tangent;
    RibbonNode node;
    node.position = WavePoint(static_cast<int>(i) + 1);
    node.tangent = tangent;
    const D3DXVECTOR3 step = node.position - previous.position;
    s += D3DXVec3Length(&step);
    const bool last = s > length;
    // The ribbon keeps the straight line's arc length: the last node is pulled back onto it.
    if (last) node.position -= tangent * (s - length);
    const float q = last ? 1.0f : s / length;
    node.v = along(last ? length : s);
    ShadeNode(node, q);
    BuildRibbonQuad(v + 4u * written++, previous, node, NodeWidth(q));
    if (head != nullptr) head->position = node.position;
    previous = node;
    if (last) break;
  }
  mech->quadCounts[0] = written;
  mech->UnlockLayer(0);
}

void SVI_WavingLine::Render(DS_2D_Light* renderer, std::int32_t* pendingPrePass) {
  line.Render(mech, 0, renderer, pendingPrePass);
  if (withParticles.value == 0) return;
  // The head's pre-pass step keeps the picture drawn so far: the step is handed on without skipping it.
  if (engine.glowMode.value == 2 && renderer != nullptr) renderer->AdvancePrePass(pendingPrePass, false);
  engine.Render(mech, 1, renderer);
}

void RegisterWavingLineReader() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_WavingLine>(u"SVI_WavingLine");
}
