#include "geometry/curve.h"

bool SVI_Curve::ProjectPoint(const D3DXVECTOR3& point, D3DXVECTOR3* nearest, D3DXVECTOR3* direction) const {
  return SamplesProjectPoint(samples, point, nearest, direction);
}

float SVI_Curve::Length() const { return SamplesLength(samples); }

bool SVI_Curve::PointAtLength(float s, float offset, D3DXVECTOR3* position, D3DXVECTOR3* chord) const {
  CurveCursor cursor(&samples);
  D3DXVECTOR3 p;
  const bool ok = cursor.Seek(&p, chord, s, offset);
  p.z = 0.0f;
  if (position) *position = p;
  return ok;
}

bool SVI_Curve::DirectionAtLength(float s, D3DXVECTOR3* direction) const {
  return SamplesDirectionAtLength(samples, s, direction);
}

void SVI_Curve::Rebuild() { samples = BuildSamples(density); }

CurveSamples SVI_Curve::BuildSamples(int) { return {}; }

void SVI_Curve::ForEachSegment(const SegmentFunction& function) const {
  for (std::size_t i = 1; i < samples.size(); ++i) function(samples[i - 1].position, samples[i].position);
}

void SVI_Curve::ForEachSpan(const SpanFunction& function) const {
  if (samples.size() < 2) return;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i)
    function(i == 0 ? 0.0f : samples[i - 1].cumulative, samples[i].cumulative);
}
