// Stored effect blocks as the tests expect them, and helpers that read what an effect did to a particle.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geometry/geometry.h"
#include "particles/core/particle_core.h"
#include "tests/support/archive_writer.h"

namespace effect_fixture {

// The "SVI_ParticlSystem_Effect" block at `version`: name, from 2 an empty attachment name, from 3 the flag.
inline ArchiveWriter& WriteEffectBase(ArchiveWriter& w, std::int32_t version = 3, std::u16string_view name = u"",
                                      bool useEffectTime = false) {
  w.Class(u"SVI_ParticlSystem_Effect", version).WString(name);
  if (version >= 2) w.WString(u"");
  if (version >= 3) w.Bool(useEffectTime);
  return w;
}

// Reads an effect block by class name, with the family's readers registered.
inline std::unique_ptr<SVI_ParticlSystem_Effect> ReadEffect(MemoryArchive& in) {
  RegisterGeometryReaders();
  RegisterParticleCoreReaders();
  return ReadPolymorphic<SVI_ParticlSystem_Effect>(in.ar());
}

// Reads one whole effect block by class name; every byte must be used.
inline EffectCell ReadEffectCell(const ArchiveWriter& w) {
  MemoryArchive in(w);
  std::unique_ptr<SVI_ParticlSystem_Effect> effect = ReadEffect(in);
  EXPECT_NE(effect, nullptr);
  EXPECT_EQ(in.Remaining(), 0u);
  return EffectCell(effect.release());
}

// A clone of `description` applied once to `p` (after the frame reset) with `time`.
inline void ApplyClone(const EffectCell& description, ParticleRecord& p, const EffectTimeState& time = {}) {
  std::unique_ptr<SVI_ParticlSystem_Effect> instance(description->Clone());
  p.BeginFrame();
  instance->Apply(time, &p);
}

// `v` turned by the particle's rotation matrix.
inline D3DXVECTOR3 Turned(const ParticleRecord& p, const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &p.rotation);
  return out;
}

// The turn about z of the particle's rotation, in degrees (-180, 180].
inline float TurnDegrees(const ParticleRecord& p) {
  const D3DXVECTOR3 x = Turned(p, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
  return std::atan2(x.y, x.x) * 180.0f / std::numbers::pi_v<float>;
}

inline void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, int tag, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance) << tag;
  EXPECT_NEAR(a.y, b.y, tolerance) << tag;
  EXPECT_NEAR(a.z, b.z, tolerance) << tag;
}

}  // namespace effect_fixture
