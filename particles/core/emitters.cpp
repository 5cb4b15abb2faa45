#include "particles/core/emitters.h"

#include <algorithm>
#include <cmath>

#include "object_model/archive/archive.h"
#include "particles/core/presets.h"
#include "particles/core/trace_leaf.h"
#include "particles/core/transforms.h"

namespace {

// MaxAge, the seven standard ones, at most two of the kind's and the two multipliers.
constexpr std::size_t kEmittedTransforms = 12;

// A schedule value that is usable: finite and not negative.
bool Usable(float v) { return std::isfinite(v) && v >= 0.0f; }

}  // namespace

SVI_PSGeometry_Emitter::SVI_PSGeometry_Emitter() = default;

int SVI_PSGeometry_Emitter::EmitCount(float dt, float t) const {
  const float p = period.value, gap = pause.value, wait = delay.value;
  if (!Usable(life.value) || !Usable(p) || !Usable(gap) || !Usable(wait) || !Usable(dt) || !std::isfinite(t)) return 0;
  if (p <= 0.0f || count.value == 0) return 0;
  const float since = t - wait;
  if (since < 0.0f) return 0;
  const float step = p / static_cast<float>(count.value);
  const float m = static_cast<float>(std::fmod(static_cast<double>(since), static_cast<double>(p + gap)));
  float due = 0.0f;
  if (m + dt < p)
    due = std::trunc((m + dt) / step) - std::trunc(m / step);
  else if (m < p)
    due = std::trunc(p / step) - std::trunc(m / step);
  // A frame never releases more than one period's count.
  return static_cast<int>(std::clamp(due, 0.0f, static_cast<float>(std::min<unsigned int>(count.value, 1u << 30))));
}

std::size_t SVI_PSGeometry_Emitter::Room() const {
  if (figure.object() == nullptr) return 0;
  return particles.size() >= kMaxGeometryParticles ? 0 : kMaxGeometryParticles - particles.size();
}

float SVI_PSGeometry_Emitter::RandomSpeed() const { return JitterRef(speed).At(RandomUnit()); }

ParticleCells& SVI_PSGeometry_Emitter::SpawnBatch(float dt, const ParticleCell& parent) {
  const ParticleRecord* up = parent.get();
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(EmitCount(dt, up != nullptr ? up->prm[kPtclAge] : 0.0f)), Room());
  ParticleCells& out = batch_;
  out.clear();
  for (std::size_t i = 0; i < n; ++i) {
    ParticleCell cell(new ParticleRecord(parent));
    ParticleRecord& p = *cell;
    p.transforms.reserve(kEmittedTransforms);
    if (attached.value != 0) p.flags |= kPtclParentRelative;
    AddTransform<PtclTr_MaxAge>(p, life.value);
    p.position() = spawnOffset.value;
    if (attached.value == 0 && up != nullptr) p.position() += up->GetWorldPosition();
    InitParticle(p);
    out.push_back(std::move(cell));
  }
  return out;
}

float SVI_PSGeometry_Emitter::ParentEnvelopeFactor(int channel, const ParticleRecord& parent) const {
  return EnvelopeAt(channel == kPtclScale ? scaleEnvelope : alphaEnvelope, parent.prm[kPtclLife]);
}

void SVI_PSGeometry_Emitter::AddEnvelopeMultipliers(ParticleRecord& p, const ParticleRecord* parent) const {
  for (int channel : {kPtclScale, kPtclAlpha}) {
    const float factor = parent != nullptr ? ParentEnvelopeFactor(channel, *parent) : 1.0f;
    AddTransform<PtclTr_PrmMultiplicator>(p, channel, factor);
  }
}

void SVI_PSGeometry_Emitter::Commit(ParticleCells& out, ParticleCells& batch) {
  for (ParticleCell& cell : batch) {
    particles.push_back(cell);
    out.push_back(std::move(cell));
  }
  batch.clear();
}

void SVI_PSGeometry_Emitter::ReadEmitter(DS_IOF_Archive& ar) {
  {
    const DS_IOF_Archive::BlockNesting nesting(ar);
    const std::uint32_t version = ar.ReadBaseHeader();
    ar.ReadFloat(life.value);
    ar.ReadUInt32(count.value);
    ar.ReadFloat(period.value);
    ar.ReadFloat(pause.value);
    ar.ReadFloat(delay.value);
    ReadSet(ar, speed.value);
    ReadSet(ar, speed.jitter);
    ar.ReadInt32(attached.value);
    if (version >= 2) {
      // A figure class without a reader leaves the emitter without a figure: it then emits nothing.
      std::unique_ptr<SVI_VFigure> read = ReadPolymorphic<SVI_VFigure>(ar);
      figure.SetFigure(DS_SafePtr<SVI_VFigure>(read.release()), nullptr);
    }
  }
  ReadBase(ar);
}

void RegisterParticleEmitterReaders() {
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeomEmit_Point", StandardReader<SVI_IOF_Item, SVI_PSGeomEmit_Point>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeomEmit_Circular", StandardReader<SVI_IOF_Item, SVI_PSGeomEmit_Circular>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeomEmit_Sector", StandardReader<SVI_IOF_Item, SVI_PSGeomEmit_Sector>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeomEmit_Rect", StandardReader<SVI_IOF_Item, SVI_PSGeomEmit_Rect>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeomEmit_Field", StandardReader<SVI_IOF_Item, SVI_PSGeomEmit_Field>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeomEmit_Stream", StandardReader<SVI_IOF_Item, SVI_PSGeomEmit_Stream>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeomEmit_Line", StandardReader<SVI_IOF_Item, SVI_PSGeomEmit_Line>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSGeomEmit_Path", StandardReader<SVI_IOF_Item, SVI_PSGeomEmit_Path>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PSTree_Trace", StandardReader<SVI_IOF_Item, SVI_PSTree_Trace>());
  RegisterReader<SVI_IOF_Item>(u"SVI_PartyBalloon", StandardReader<SVI_IOF_Item, SVI_PartyBalloon>());
  RegisterReader<DS_ABObj_Constructor>(u"SVI_PtclSysPreset", StandardReader<DS_ABObj_Constructor, SVI_PtclSysPreset>());
}
