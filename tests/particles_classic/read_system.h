// Reads a whole stored classic system through the registry, as a project load does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "object_model/archive/registry.h"
#include "object_model/timing/svi_timing.h"
#include "particles/classic/description.h"
#include "particles/classic/particle_classic.h"
#include "tests/support/archive_writer.h"
#include "tests/support/read_registered.h"

namespace classic_test {

// The object the bytes hold when it is a T (null otherwise); every byte must be read.
template <class T>
std::unique_ptr<T> ReadClassic(const ArchiveWriter& w) {
  RegisterClassicParticleReaders();
  return test_support::ReadRegistered<T>(w);
}

inline SVI_Timing& LineOf(SVI_ParticleSystemCtrl& system) {
  SVI_Timing* line = system.CurrentTimeLine();
  EXPECT_NE(line, nullptr);
  return *line;
}

// The angle in degrees, 0 to 360, of a canvas vector (y down, angles turning up the screen).
inline float CanvasAngle(const D3DXVECTOR3& v) {
  float a = std::atan2(-v.y, v.x) * 180.0f / 3.14159265f;
  return a < 0.0f ? a + 360.0f : a;
}

}  // namespace classic_test
