#include "particles/graph/exploding.h"

#include "geometry/vector_utils.h"
#include "object_model/archive/archive.h"
#include "object_model/timing/svi_timing.h"
#include "particles/core/particle_core.h"

namespace {

void ReadPair(DS_IOF_Archive& ar, ScaledFloatPair& pair) {
  ReadNotified(ar, pair.value);
  ReadNotified(ar, pair.jitter);
}

// value x (r x (1 - j) + j), j the jitter factor (1 - jitter percent / 100).
float Jittered(const ScaledFloatPair& pair) {
  const float j = pair.jitter.scaled;
  return pair.value.scaled * (RandomUnit() * (1.0f - j) + j);
}

void SetPair(ScaledFloatPair& pair, float factor, unsigned int value, unsigned int jitterPercent) {
  pair.value.factor = factor;
  pair.value.Set(value, nullptr);
  pair.value.Recompute();
  pair.jitter.Set(jitterPercent, nullptr);
}

}  // namespace

float TimeRange::Draw() const {
  const float a = minimum.scaled, b = maximum.scaled;
  return RandomUnit() * (b - a) + a;
}

// ---- Physics ------------------------------------------------------------------------------------------------

SVI_PtclSysPhys_ExplodingPic::SVI_PtclSysPhys_ExplodingPic() {
  SetPair(pieceScale, 0.01f, 8, 50);
  SetPair(pieceLife, 0.01f, 50, 50);
  SetPair(pieceSpeed, 10.0f, 60, 50);
  // The spin: ten degrees a second per unit, each piece at its own share, turning either way.
  if (spinner.speed) {
    spinner.speed->value.factor = 10.0f;
    spinner.speed->value.Recompute();
    spinner.speed->jitter.Set(100, nullptr);
  }
  if (spinner.turning.turningMode) spinner.turning.turningMode->value = 2;
  phaseLength = wholeTime.Draw();
}

void SVI_PtclSysPhys_ExplodingPic::KillAll() {
  SVI_PtclSysPhys_Points::KillAll();
  phaseClock = 0.0f;
  phase = kWhole;
  phaseLength = wholeTime.Draw();
}

void SVI_PtclSysPhys_ExplodingPic::Update(ParticleCells& newborn, const ParticleCells* roots, float dt) {
  SVI_PtclSysPhys_Points::Update(newborn, roots, dt);
  newborn.clear();
  phaseClock += dt;
  // A clock exactly at the phase length has not passed it; one flip at most per step.
  if (!(phaseClock > phaseLength)) return;
  phaseClock -= phaseLength;
  if (phase == kBurst) {
    phase = kWhole;
    phaseLength = wholeTime.Draw();
    Emit(newborn, roots);
    return;
  }
  phase = kBurst;
  phaseLength = burstTime.Draw();
  SVI_PtclSysPhys_Points::KillAll();
  Explode(newborn, roots);
}

void SVI_PtclSysPhys_ExplodingPic::Explode(ParticleCells& newborn, const ParticleCells* parents) {
  newborn.clear();
  if (parents == nullptr) return;
  // Pieces x parents count against the cap like any other births.
  const std::size_t total = BirthsThatFit(pieceCount.value, parents->size(), Room());
  if (total == 0) return;
  newborn.reserve(total);
  for (const ParticleCell& parent : *parents) {
    for (unsigned int i = 0; i < pieceCount.value && newborn.size() < total; ++i) {
      newborn.emplace_back(new ParticleRecord(parent));
      MakePiece(*newborn.back());
    }
  }
  AppendParticles(particles, newborn.data(), newborn.data() + newborn.size());
}

void SVI_PtclSysPhys_ExplodingPic::MakePiece(ParticleRecord& p) {
  AddTransform<PtclTr_PrmMultiplicator>(p, static_cast<int>(kPtclScale), Jittered(pieceScale));
  D3DXVECTOR3 d;
  RandomDirectionZY(&d, 1.0f, 0.0f, 360.0f);
  p.direction() = d;
  p.position() = d * 0.5f;
  p.velocity() = d * Jittered(pieceSpeed);
  AddTransform<PtclTr_DieOnTimer>(p, Jittered(pieceLife));
  // A copy of the spinner: shared speed and mode cells, its own draw and sign.
  AddTransform<Spinner>(p, spinner);
}

// ---- Stored block -------------------------------------------------------------------------------------------

void SVI_PtclSysPhys_ExplodingPic::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadNotified(ar, wholeTime.minimum);
  ReadNotified(ar, wholeTime.maximum);
  ReadNotified(ar, burstTime.minimum);
  ReadNotified(ar, burstTime.maximum);
  ar.ReadUInt32(pieceCount.value);
  ReadPair(ar, pieceScale);
  ReadPair(ar, pieceLife);
  ReadPair(ar, pieceSpeed);
  ar.ReadClassName();
  spinner.Read(ar, ar.ReadVersion());
  ar.ReadBaseHeader();
  ReadGroupLevel(ar);
  // The first whole phase lasts what the stored range says, not what the defaults said.
  phaseLength = wholeTime.Draw();
}

// ---- Node ---------------------------------------------------------------------------------------------------

SVI_PtclSysNodePic_Explode::SVI_PtclSysNodePic_Explode() { SetPhysics(new SVI_PtclSysPhys_ExplodingPic()); }

void SVI_PtclSysNodePic_Explode::SetupParticle(const ParticleCell& particle) {
  SVI_PtclSysNode_Picture::SetupParticle(particle);
  ParticleRecord* p = particle.get();
  if (p == nullptr) return;
  // Positions are in picture units (the picture spans -0.5 to 0.5) and the scale is the piece's size.
  const float cx = p->position().x + 0.5f, cy = p->position().y + 0.5f, half = p->scale() * 0.5f;
  p->cellRect[0] = cx - half;
  p->cellRect[1] = cx + half;
  p->cellRect[2] = cy - half;
  p->cellRect[3] = cy + half;
  const float width = static_cast<float>(size.value);
  p->position().x *= width * rightAxis.x;
  p->position().y *= width * upAxis.y;
}

void SVI_PtclSysNodePic_Explode::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadClassName();
  ReadPictureFields(ar, ar.ReadVersion());
}

void RegisterExplodingReaders() {
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysPhys_ExplodingPic>(u"SVI_PtclSysPhys_ExplodingPic");
  RegisterStandardReader<SVI_IOF_Item, SVI_PtclSysNodePic_Explode>(u"SVI_PtclSysNodePic_Explode");
}
