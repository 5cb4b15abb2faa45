// Sampled curves: the 32-byte sample record, the queries over a sample vector and the arc-length cursor.
#pragma once

#include <vector>

#include "platform/base/slot_pool.h"
#include "platform/d3dx9/d3dx9math.h"

// One sample: position, unit tangent, length of the segment to the next sample and the cumulative arc
// length at that segment's end (both 0 on the last sample).
struct CurveSample {
  D3DXVECTOR3 position;
  D3DXVECTOR3 tangent;
  float length = 0.0f;
  float cumulative = 0.0f;
};
static_assert(sizeof(CurveSample) == 32, "samples are 32-byte records");

using CurveSamples = std::vector<CurveSample>;

// The curve length: the cumulative field of the second-to-last sample (0 with fewer than two samples).
float SamplesLength(const CurveSamples& samples);
// Nearest point over all sample segments and the direction of the segment that holds it.
bool SamplesProjectPoint(const CurveSamples& samples, const D3DXVECTOR3& point, D3DXVECTOR3* nearest,
                         D3DXVECTOR3* direction);
bool SamplesDirectionAtLength(const CurveSamples& samples, float s, D3DXVECTOR3* direction);

// A walking position on a sample vector that it does not own.
class CurveCursor {
 public:
  explicit CurveCursor(const CurveSamples* samples) : samples_(samples) {}
  // A particle that follows a path holds one: cursors are born and dropped with particles.
  SCENE_POOLED_ALLOCATION(CurveCursor)

  bool Advance(D3DXVECTOR3* position, D3DXVECTOR3* tangent, float step);
  bool AdvanceOffset(D3DXVECTOR3* position, D3DXVECTOR3* chord, float step, float offset);
  bool Seek(D3DXVECTOR3* position, D3DXVECTOR3* chord, float s, float offset);

  const CurveSamples* Samples() const { return samples_; }
  int Index() const { return index_; }
  float Distance() const { return distance_; }

 private:
  // Moves on to the segment that holds the walked distance; false when parked past the end.
  bool Settle(float step);
  void Park();

  const CurveSamples* samples_;
  int index_ = 0;
  float distance_ = 0.0f;
};
