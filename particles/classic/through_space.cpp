#include "particles/classic/through_space.h"

#include <algorithm>

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "player/render/render.h"

namespace {

constexpr float kLife = 5.0f;
constexpr float kDepthSpeed = 0.2f;

void SetIfDifferent(UINTSclaleTo<float>& param, unsigned int value) {
  if (param.value != value) param.Set(value, nullptr);
}

}  // namespace

SVI_ThroughSpaceCtrl::SVI_ThroughSpaceCtrl() {
  rotationSpeed.factor = 0.4f;
  rotationSpeed.Recompute();
  particleSpeed.factor = 0.01f;
  particleSpeed.Recompute();
}

SVI_ThroughSpaceCtrl::SVI_ThroughSpaceCtrl(const SVI_ThroughSpaceCtrl& other)
    : SVI_ParticleSystemCtrl(other),
      area(other.area),
      counter(other.counter),
      rotationSpeed(other.rotationSpeed),
      reverse(other.reverse),
      centre(other.centre),
      outward(other.outward),
      particleSpeed(other.particleSpeed),
      angle(other.angle) {}

SVI_ThroughSpaceCtrl::~SVI_ThroughSpaceCtrl() = default;

SVI_ParticleSystemCtrl* SVI_ThroughSpaceCtrl::Clone() const { return new SVI_ThroughSpaceCtrl(*this); }

bool SVI_ThroughSpaceCtrl::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, counter.rate);
  ReadMediaQuad(ar, area.area);
  ReadSet(ar, rotationSpeed);
  ar.ReadInt32(reverse.value);
  ar.ReadFloat(centre.value.x);
  ar.ReadFloat(centre.value.y);
  ar.ReadFloat(centre.value.z);
  ar.ReadByte(outward);
  if (version >= 2) ReadSet(ar, particleSpeed);
  if (version < 3) {
    // The envelopes older files implied; an engine block that stores them replaces them again.
    SetIfDifferent(engine.sizeEnvelope.p[0], 0);
    SetIfDifferent(engine.sizeEnvelope.p[1], 100);
    SetIfDifferent(engine.opacityEnvelope.p[0], outward != 0 ? 0 : 10);
    SetIfDifferent(engine.opacityEnvelope.p[1], outward != 0 ? 90 : 100);
  }
  ar.ReadClassName();
  const std::uint32_t baseVersion = ar.ReadVersion();
  return SVI_ParticleSystemCtrl::Read(ar, baseVersion);
}

void SVI_ThroughSpaceCtrl::BindMech(SVI_ParticleSystemMech* bound) {
  SVI_ParticleSystemCtrl::BindMech(bound);
  if (bound != nullptr) bound->ResizeLayers(1);
  if (idValid != 0) return;
  const RenderContext* context = RenderContext::Current();
  const float w = context->imageWidth, h = context->imageHeight;
  area.area.SetCentredRect(D3DXVECTOR3(w / 2.0f, h / 2.0f, 0.0f), w, h);
  const D3DXVECTOR3 mid = (area.area.corners[0].value + area.area.corners[3].value) * 0.5f;
  centre.value = D3DXVECTOR3(mid.x, mid.y, 0.0f);
}

void SVI_ThroughSpaceCtrl::SetUpParticle(const ParticleHolder& holder) {
  RoutineParticle* p = holder.get();
  if (p == nullptr) return;
  p->AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
  InitRoutineParticle(engine, holder, LifeRoutineHolder(new IPR_ConstantAge(kLife)));
  p->position.z = outward != 0 ? 0.0f : 1.0f;
  p->velocity.z = outward != 0 ? kDepthSpeed : -kDepthSpeed;
}

std::size_t SVI_ThroughSpaceCtrl::EmitParticles(float dt) {
  SVI_Timing* line = CurrentTimeLine();
  const float presence = line != nullptr ? line->GetPresence() : 1.0f;
  const int due = std::max(counter.Count(dt * presence), 0);
  const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(due), BirthRoom()));
  RoutineParticleList born = area.Emit(n);
  for (const ParticleHolder& holder : born) SetUpParticle(holder);
  // The births are spread over the step: the i-th of n is advanced by i dt / n.
  const float count = static_cast<float>(born.size());
  float i = 0.0f;
  for (auto it = born.begin(); it != born.end(); i += 1.0f) {
    if (*it && !(*it)->Update(i * dt / count)) {
      it = born.erase(it);
    } else {
      ++it;
    }
  }
  // The list order is the drawing order: nearer particles are drawn over farther ones.
  particles.splice(outward != 0 ? particles.end() : particles.begin(), born);
  return 0;
}

void SVI_ThroughSpaceCtrl::Advance(float t) {
  const float step = particleSpeed.Advance(t);
  const float turn = rotationSpeed.Advance(t);
  engine.AdvanceClocks(t);
  UpdateRoutineParticles(particles, step);
  EmitStep(step);
  angle += reverse.value != 0 ? -turn : turn;
  if (mech == nullptr || mech->layers.empty()) return;
  const D3DXVECTOR3& c = centre.value;
  D3DXMATRIX to, rotation, back, m;
  D3DXMatrixTranslation(&to, -c.x, -c.y, -c.z);
  D3DXMatrixRotationZ(&rotation, angle * 2.0f * 3.1415927f / 360.0f);
  D3DXMatrixTranslation(&back, c.x, c.y, c.z);
  D3DXMatrixMultiply(&m, &to, &rotation);
  D3DXMatrixMultiply(&m, &m, &back);
  mech->layers[0].UpdateWorld(&m);
  BuildDepthQuads();
}

namespace {

// The quad's rotation: the particle's orientation, turned by its spin or away from the centre.
D3DXMATRIX DepthQuadOrientation(const ClassicParticleEngine& engine, const RoutineParticle& p,
                                const D3DXVECTOR3& centre) {
  D3DXMATRIX m = p.orientation;
  D3DXMATRIX turn;
  if (engine.rotationMode.value == 2) {
    const float a = engine.spinSpeed.value != 0 ? p.spin * engine.spinSpeed.time : 0.0f;
    if (a == 0.0f) return m;
    D3DXMatrixRotationZ(&turn, a);
  } else if (engine.rotationMode.value == 1) {
    D3DXVECTOR3 out = p.position - centre;
    if (D3DXVec3Length(&out) == 0.0f) return m;
    D3DXVec3Normalize(&out, &out);
    static const D3DXVECTOR3 kXAxis(1.0f, 0.0f, 0.0f);
    MatrixRotationFromTo(&turn, &out, &kXAxis);
  } else {
    return m;
  }
  D3DXMatrixMultiply(&m, &m, &turn);
  return m;
}

}  // namespace

void SVI_ThroughSpaceCtrl::BuildDepthQuads() {
  const ImageTexture* record = engine.FirstTexture();
  const auto n = static_cast<std::uint32_t>(std::min(particles.size(), kMaxLayerQuads));
  const bool remade = mech->SetLayerQuads(0, n, record, engine);
  QuadMeshLayer::Vertex* v = mech->LockLayer(0);
  if (v == nullptr) {
    if (remade) mech->quadCounts[0] = 0;
    return;
  }
  const float size = static_cast<float>(engine.size.value);
  const float aspect = record != nullptr ? record->aspect : 1.0f;
  const D3DXVECTOR3& c = centre.value;
  std::uint32_t written = 0;
  for (auto it = particles.begin(); it != particles.end() && written < n; ++it) {
    const RoutineParticle& p = **it;
    const float z = p.position.z;
    // A particle at depth 0 (going out, not yet stepped) would be drawn at infinity: it skips this frame.
    if (!(z > 0.0f)) continue;
    const D3DXMATRIX r = DepthQuadOrientation(engine, p, c);
    D3DXVECTOR3 hx, hy;
    const D3DXVECTOR3 ax(size * 0.5f, 0.0f, 0.0f), ay(0.0f, size * aspect * 0.5f, 0.0f);
    D3DXVec3TransformNormal(&hx, &ax, &r);
    D3DXVec3TransformNormal(&hy, &ay, &r);
    const D3DXVECTOR3 corners[4] = {p.position - hx + hy, p.position - hx - hy, p.position + hx + hy,
                                    p.position + hx - hy};
    for (int i = 0; i < 4; ++i) {
      const D3DXVECTOR3 q = c + (corners[i] - c) / z;
      v[i].x = q.x;
      v[i].y = q.y;
      v[i].z = q.z;
      v[i].u = v[i].u * p.atlasCell.width + p.atlasCell.left;
      v[i].v = v[i].v * p.atlasCell.height + p.atlasCell.top;
    }
    mech->WriteQuadColor(v, engine.ParticleOpacity(p));
    v += 4;
    ++written;
  }
  // Skipped particles leave their quads out of the draw.
  mech->quadCounts[0] = written;
  mech->UnlockLayer(0);
}

void RegisterThroughSpaceReader() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_ThroughSpaceCtrl>(u"SVI_ThroughSpaceCtrl");
}
