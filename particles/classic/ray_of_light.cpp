#include "particles/classic/ray_of_light.h"

#include <algorithm>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "platform/base/random.h"
#include "player/render/render.h"

namespace {

float Rand01() { return static_cast<float>(svi_rand()) / 32767.0f; }

// The scaled value lowered at random by up to the jitter percentage.
float Draw(const SVI_JitterParam& param) {
  const float m = param.jitter.scaled;
  return param.scaled * (m + Rand01() * (1.0f - m));
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

// One textured vertex; the colour is written afterwards.
QuadMeshLayer::Vertex At(const D3DXVECTOR3& p, float u, float v) { return {p.x, p.y, p.z, 0u, u, v}; }

}  // namespace

DS_RayOfLight::DS_RayOfLight() {
  rayLife.factor = 0.1f;
  rayLife.Recompute();
  rayDrift.factor = 0.0002f;
  rayDrift.Recompute();
}

DS_RayOfLight::DS_RayOfLight(const DS_RayOfLight& other)
    : SVI_ParticleSystemCtrl(other),
      beam(other.beam),
      rayCount(other.rayCount),
      rayLife(other.rayLife),
      rayWidth(other.rayWidth),
      rayDrift(other.rayDrift),
      widening(other.widening),
      headFade(other.headFade),
      tailFade(other.tailFade),
      sideFade(other.sideFade),
      extraFlag(other.extraFlag) {}

DS_RayOfLight::~DS_RayOfLight() = default;

SVI_ParticleSystemCtrl* DS_RayOfLight::Clone() const { return new DS_RayOfLight(*this); }

bool DS_RayOfLight::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadMediaQuad(ar, beam);
  ar.ReadUInt32(rayCount.value);
  rayLife.Read(ar);
  rayWidth.Read(ar);
  rayDrift.Read(ar);
  for (UINTSclaleTo<float>* p : {&widening, &headFade, &tailFade, &sideFade}) ReadSet(ar, *p);
  ar.ReadInt32(extraFlag.value);
  ar.ReadClassName();
  const std::uint32_t version = ar.ReadVersion();
  return SVI_ParticleSystemCtrl::Read(ar, version);
}

void DS_RayOfLight::BindMech(SVI_ParticleSystemMech* bound) {
  SVI_ParticleSystemCtrl::BindMech(bound);
  if (bound != nullptr) bound->ResizeLayers(1);
  if (idValid != 0) return;
  const RenderContext* context = RenderContext::Current();
  const float w = context->imageWidth, h = context->imageHeight;
  beam.SetCentredRect(D3DXVECTOR3(w / 2.0f, h / 2.0f, 0.0f), 0.8f * w, 0.8f * h);
  // The top edge narrowed to 60 % of the bottom edge, centred.
  const float m = (beam.corners[0].value.x + beam.corners[3].value.x) / 2.0f;
  const float width = beam.corners[3].value.x - beam.corners[0].value.x;
  beam.corners[0].value.x = m - 0.3f * width;
  beam.corners[2].value.x = m + 0.3f * width;
}

std::uint32_t DS_RayOfLight::RayCount() const { return std::min(rayCount.value, kMaxRays); }

std::size_t DS_RayOfLight::EmitParticles(float) {
  const std::size_t n = RayCount();
  while (particles.size() < n) {
    auto* p = new RoutineParticle(D3DXVECTOR3(Rand01(), 0.0f, 0.0f));
    const float life = Draw(rayLife);
    p->AddRoutine(RoutineHolder(new IPR_ConstantAge(life)), false);
    p->AddRoutine(RoutineHolder(new IPR_Increment(2, 0.0f, 1.0f, 1.0f / (life * 0.5f))), false);
    p->AddRoutine(RoutineHolder(new IPR_Increment(2, life * 0.5f, 1.0f, -1.0f / (life * 0.5f))), false);
    p->AddRoutine(RoutineHolder(new IPR_Kinematic()), false);
    p->random1 = 0.0f;
    p->random0 = Draw(rayWidth);
    const float sign = (svi_rand() & 1) != 0 ? -1.0f : 1.0f;
    p->velocity = D3DXVECTOR3(sign * Draw(rayDrift), 0.0f, 0.0f);
    particles.push_back(ParticleHolder(p));
  }
  return 0;
}

void DS_RayOfLight::Advance(float t) {
  const float step = speed.Advance(t);
  UpdateRoutineParticles(particles, step);
  EmitStep(step);
  BuildRayQuads();
}

void DS_RayOfLight::BuildRayQuads() {
  if (mech == nullptr || mech->layers.empty()) return;
  const ImageTexture* record = engine.FirstTexture();
  const auto& colours = engine.colors.colours.value;
  // Without an image or a colour there is nothing to draw a ray with.
  if (record == nullptr || colours.empty()) {
    mech->quadCounts[0] = 0;
    return;
  }
  const auto q = static_cast<std::uint32_t>(std::min<std::size_t>(particles.size(), RayCount()) * 3u);
  const bool remade = mech->GrowLayer(0, q);
  QuadMeshLayer::Vertex* v = mech->LockLayer(0);
  if (v == nullptr) {
    if (remade) mech->quadCounts[0] = 0;
    return;
  }
  const D3DXVECTOR3 c1 = beam.corners[0].value, c2 = beam.corners[1].value;
  const D3DXVECTOR3 c3 = beam.corners[2].value, c4 = beam.corners[3].value;
  const float A = headFade.scaled, B = tailFade.scaled, G = widening.scaled, F = sideFade.scaled;
  const float U = record->uScale, V = record->vScale;
  const D3DXVECTOR3 topDir = Unit(c3 - c1), bottomDir = Unit(c4 - c2);
  const D3DCOLOR clear = QuadVertexColor(colours.front(), 0.0f);
  std::uint32_t k = 0;
  for (auto it = particles.begin(); it != particles.end() && k < q; ++it, k += 3, v += 12) {
    const RoutineParticle& p = **it;
    const float u = p.position.x;
    float f = u < F ? u / F : (u > 1.0f - F ? (1.0f - u) / F : 1.0f);
    // A ray beyond the sides is transparent, whatever its own opacity.
    if (!(f > 0.0f)) f = 0.0f;
    const D3DXVECTOR3 T = c3 + (c1 - c3) * u, D = c4 + (c2 - c4) * u;
    const D3DXVECTOR3 P1 = T + (D - T) * A, P2 = D + (T - D) * B;
    const float h = p.random0 * 0.5f;
    const D3DXVECTOR3 a = topDir * h, b = bottomDir * (G * h);
    const D3DXVECTOR3 w1 = a + (b - a) * A, w2 = b + (a - b) * B;
    const float vHead = V * A, vTail = V * (1.0f - B);
    const QuadMeshLayer::Vertex quads[12] = {
        At(P2 - w2, 0.0f, vTail), At(P1 - w1, 0.0f, vHead), At(P2 + w2, U, vTail), At(P1 + w1, U, vHead),
        At(P1 - w1, 0.0f, vHead), At(T - a, 0.0f, 0.0f),    At(P1 + w1, U, vHead), At(T + a, U, 0.0f),
        At(D - b, 0.0f, V),       At(P2 - w2, 0.0f, vTail), At(D + b, U, V),       At(P2 + w2, U, vTail)};
    std::copy(std::begin(quads), std::end(quads), v);
    for (int quad = 0; quad < 3; ++quad) mech->WriteQuadColor(v + 4 * quad, p.random1 * f);
    v[5].color = v[7].color = v[8].color = v[10].color = clear;
  }
  mech->UnlockLayer(0);
}

void RegisterRayOfLightReader() { RegisterStandardReader<DS_ABObj_Constructor, DS_RayOfLight>(u"DS_RayOfLight"); }
