// Reading stored effects through the registry as a project load does, and the time-line presence of a
// description.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "effects/effects.h"
#include "object_model/timing/svi_timing.h"
#include "tests/support/archive_writer.h"
#include "tests/support/read_registered.h"
#include "tools/effect_writer.h"

namespace effects_test {

// The object the bytes hold when it is a T (null otherwise); every byte must be read.
template <class T>
std::unique_ptr<T> ReadEffect(const ArchiveWriter& w) {
  RegisterImageEffectReaders();
  return test_support::ReadRegistered<T>(w);
}

template <class T>
std::unique_ptr<T> ReadEffect(const ImageEffectSpec& desc) {
  ArchiveWriter w;
  WriteImageEffect(w, desc);
  return ReadEffect<T>(w);
}

// Sets the presence of the description's current time line.
inline void SetPresence(DS_FX_Constructor& fx, float presence) {
  SVI_Timing* line = fx.CurrentTimeLine();
  ASSERT_NE(line, nullptr);
  line->presence = presence;
}

}  // namespace effects_test
