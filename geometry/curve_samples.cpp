#include "geometry/curve_samples.h"

#include <cmath>

namespace {

float LengthSq2(const D3DXVECTOR3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

// Binary search for the sample segment that holds s: samples lo and hi bound it.
void FindSegment(const CurveSamples& samples, float s, int& lo, int& hi) {
  lo = 0;
  hi = static_cast<int>(samples.size()) - 1;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (s > samples[mid].cumulative) {
      lo = mid;
    } else if (samples[mid].cumulative - samples[mid].length > s) {
      hi = mid;
    } else {
      lo = mid;
      hi = mid + 1;
      return;
    }
  }
}

}  // namespace

float SamplesLength(const CurveSamples& samples) {
  return samples.size() < 2 ? 0.0f : samples[samples.size() - 2].cumulative;
}

bool SamplesProjectPoint(const CurveSamples& samples, const D3DXVECTOR3& p, D3DXVECTOR3* nearest,
                         D3DXVECTOR3* direction) {
  if (samples.size() < 2) return false;
  float best = 0.0f;
  D3DXVECTOR3 bestPoint, bestDirection;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const D3DXVECTOR3& a = samples[i].position;
    const D3DXVECTOR3& b = samples[i + 1].position;
    const float len = samples[i].length;
    D3DXVECTOR3 candidate = a;
    D3DXVECTOR3 dir;
    if (len != 0.0f) {
      const D3DXVECTOR3 ab = b - a;
      const D3DXVECTOR3 ap = p - a;
      const float t = D3DXVec3Dot(&ap, &ab) / (len * len);
      candidate = t < 0.0f ? a : (t > 1.0f ? b : a + ab * t);
      dir = ab / len;
    }
    const float d = LengthSq2(p - candidate);
    if (i == 0 || d < best) {
      best = d;
      bestPoint = candidate;
      bestDirection = dir;
    }
  }
  if (nearest) *nearest = bestPoint;
  if (direction) *direction = bestDirection;
  return true;
}

bool SamplesDirectionAtLength(const CurveSamples& samples, float s, D3DXVECTOR3* direction) {
  if (s < 0.0f || samples.size() < 2) return false;
  int lo = 0, hi = 0;
  FindSegment(samples, s, lo, hi);
  if (direction) *direction = Normalized(samples[hi].position - samples[lo].position);
  return true;
}

void CurveCursor::Park() {
  const int n = static_cast<int>(samples_->size());
  index_ = n - 2;
  distance_ = (*samples_)[index_].length;
}

bool CurveCursor::Settle(float step) {
  const int n = static_cast<int>(samples_->size());
  distance_ += step;
  // Each pass either returns or moves one segment on, so the walk ends at the last segment.
  while (true) {
    if (index_ < 0) index_ = 0;
    if (index_ >= n - 1) {
      Park();
      return false;
    }
    const float len = (*samples_)[index_].length;
    if (distance_ <= len) return true;
    distance_ -= len;
    ++index_;
  }
}

bool CurveCursor::Advance(D3DXVECTOR3* position, D3DXVECTOR3* tangent, float step) {
  const CurveSamples& s = *samples_;
  if (s.size() < 2) return false;
  const bool inside = Settle(step);
  const CurveSample& a = s[index_];
  const CurveSample& b = s[index_ + 1];
  const float f = a.length > 0.0f ? distance_ / a.length : 0.0f;
  if (position) *position = a.position + (b.position - a.position) * f;
  if (tangent) *tangent = a.tangent + (b.tangent - a.tangent) * f;
  return inside;
}

bool CurveCursor::AdvanceOffset(D3DXVECTOR3* position, D3DXVECTOR3* chord, float step, float offset) {
  const CurveSamples& s = *samples_;
  if (s.size() < 2) return false;
  const bool inside = Settle(step);
  const CurveSample& a = s[index_];
  const CurveSample& b = s[index_ + 1];
  const D3DXVECTOR3 ao(a.position.x + offset * a.tangent.y, a.position.y - offset * a.tangent.x, 0.0f);
  const D3DXVECTOR3 bo(b.position.x + offset * b.tangent.y, b.position.y - offset * b.tangent.x, 0.0f);
  const float f = a.length > 0.0f ? distance_ / a.length : 0.0f;
  if (position) *position = ao + (bo - ao) * f;
  if (chord) *chord = bo - ao;
  return inside;
}

bool CurveCursor::Seek(D3DXVECTOR3* position, D3DXVECTOR3* chord, float s, float offset) {
  if (position) *position = D3DXVECTOR3(0, 0, 0);
  if (chord) *chord = D3DXVECTOR3(1, 0, 0);
  const CurveSamples& samples = *samples_;
  if (!(s >= 0.0f)) return false;
  if (samples.size() == 1) {
    if (position) *position = samples[0].position;
    if (chord) *chord = samples[0].tangent;
    return true;
  }
  if (samples.empty()) return false;
  if (s > SamplesLength(samples)) {
    Park();
    AdvanceOffset(position, chord, 0.0f, offset);
    return false;
  }
  int lo = 0, hi = 0;
  FindSegment(samples, s, lo, hi);
  index_ = lo;
  distance_ = 0.0f;
  return AdvanceOffset(position, chord, s - (samples[lo].cumulative - samples[lo].length), offset);
}
