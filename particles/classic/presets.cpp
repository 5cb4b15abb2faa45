#include "particles/classic/presets.h"

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "particles/classic/routines.h"
#include "particles/classic/system_support.h"

namespace {

}  // namespace

// ---- Fire -----------------------------------------------------------------------------------------------------

SVI_ParticleSystemCtrl* DS_PtclFire::Clone() const { return new DS_PtclFire(*this); }

bool DS_PtclFire::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadInt32(style);
  for (auto& v : values) ar.ReadUInt32(v.value);
  return ReadLevelAs<SVI_FontainPtclSys>(*this, ar);
}

void DS_PtclFire::InitParticle(ParticleHolder particle) {
  SVI_FontainPtclSys::InitParticle(particle);
  if (!particle) return;
  const D3DXVECTOR3 axis(sector.direction.x, -sector.direction.y, sector.direction.z);
  particle->acceleration = axis * engine.gravity.scaled;
}

SVI_ParticleSystemCtrl* DS_PtclFireStream::Clone() const { return new DS_PtclFireStream(*this); }

bool DS_PtclFireStream::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(value.value);
  return ReadLevelAs<SVI_FontainPtclSys>(*this, ar);
}

// ---- Smoke ----------------------------------------------------------------------------------------------------

SVI_ParticleSystemCtrl* DS_PtclSmoke::Clone() const { return new DS_PtclSmoke(*this); }

bool DS_PtclSmoke::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(value.value);
  ReadSet(ar, wind);
  return ReadLevelAs<SVI_FontainPtclSys>(*this, ar);
}

void DS_PtclSmoke::InitParticle(ParticleHolder particle) {
  if (particle) {
    const D3DXVECTOR3 drift(wind.scaled, 0.0f, 0.0f);
    particle->AddRoutine(RoutineHolder(new IPR_Wind(drift, engine.airResistance.scaled)), false);
  }
  // Smoke feels no gravity: the air resistance acts only through the wind.
  engine.flags.value &= ~static_cast<std::uint32_t>(kEngineMotion);
  SVI_FontainPtclSys::InitParticle(particle);
}

// ---- Water jet and light beams --------------------------------------------------------------------------------

SVI_ParticleSystemCtrl* DS_WaterJet::Clone() const { return new DS_WaterJet(*this); }

bool DS_WaterJet::Read(DS_IOF_Archive& ar, std::uint32_t) { return ReadLevelAs<SVI_FontainPtclSys>(*this, ar); }

SVI_ParticleSystemCtrl* DS_LightBeams::Clone() const { return new DS_LightBeams(*this); }

bool DS_LightBeams::Read(DS_IOF_Archive& ar, std::uint32_t) { return ReadLevelAs<SVI_FontainPtclSys>(*this, ar); }

// ---- Fog ------------------------------------------------------------------------------------------------------

DS_PtclFog::DS_PtclFog() {
  engine.spinSpeed.factor = 0.0005f;
  engine.spinSpeed.Recompute();
  particleSpeed.factor = 0.01f;
  particleSpeed.Recompute();
  counter.rate.factor = 0.01f;
  counter.rate.Recompute();
}

SVI_ParticleSystemCtrl* DS_PtclFog::Clone() const { return new DS_PtclFog(*this); }

bool DS_PtclFog::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(value.value);
  return ReadLevelAs<SVI_SprayPtclSys>(*this, ar);
}

// ---- Other sprays ---------------------------------------------------------------------------------------------

SVI_ParticleSystemCtrl* DS_PtclSmoke3::Clone() const { return new DS_PtclSmoke3(*this); }

bool DS_PtclSmoke3::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(value.value);
  return ReadLevelAs<SVI_SprayPtclSys>(*this, ar);
}

SVI_ParticleSystemCtrl* DS_BokehLights::Clone() const { return new DS_BokehLights(*this); }

bool DS_BokehLights::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadInt32(value.value);
  return ReadLevelAs<SVI_SprayPtclSys>(*this, ar);
}

SVI_ParticleSystemCtrl* DS_Shimmer::Clone() const { return new DS_Shimmer(*this); }

bool DS_Shimmer::Read(DS_IOF_Archive& ar, std::uint32_t) { return ReadLevelAs<SVI_SprayPtclSys>(*this, ar); }

// ---- Rising smoke stream --------------------------------------------------------------------------------------

SVI_ParticleSystemCtrl* DS_PtclSmoke2::Clone() const { return new DS_PtclSmoke2(*this); }

bool DS_PtclSmoke2::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadUInt32(first.value);
  ar.ReadUInt32(second.value);
  ar.ReadInt32(third.value);
  return ReadLevelAs<DS_StreamPtclSys>(*this, ar);
}

void DS_PtclSmoke2::BindMech(SVI_ParticleSystemMech* bound) {
  DS_StreamPtclSys::BindMech(bound);
  if (idValid != 0) return;
  // Corners 1 and 2, and 3 and 4, change places: the start edge becomes the bottom edge.
  std::swap(quad.corners[0].value, quad.corners[1].value);
  std::swap(quad.corners[2].value, quad.corners[3].value);
}

void RegisterPresetReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_PtclFire>(u"DS_PtclFire");
  RegisterStandardReader<DS_ABObj_Constructor, DS_PtclFireStream>(u"DS_PtclFireStream");
  RegisterStandardReader<DS_ABObj_Constructor, DS_PtclSmoke>(u"DS_PtclSmoke");
  RegisterStandardReader<DS_ABObj_Constructor, DS_WaterJet>(u"DS_WaterJet");
  RegisterStandardReader<DS_ABObj_Constructor, DS_LightBeams>(u"DS_LightBeams");
  RegisterStandardReader<DS_ABObj_Constructor, DS_PtclFog>(u"DS_PtclFog");
  RegisterStandardReader<DS_ABObj_Constructor, DS_PtclSmoke3>(u"DS_PtclSmoke3");
  RegisterStandardReader<DS_ABObj_Constructor, DS_BokehLights>(u"DS_BokehLights");
  RegisterStandardReader<DS_ABObj_Constructor, DS_Shimmer>(u"DS_Shimmer");
  RegisterStandardReader<DS_ABObj_Constructor, DS_PtclSmoke2>(u"DS_PtclSmoke2");
}
