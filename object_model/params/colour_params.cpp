#include "object_model/params/colour_params.h"

#include <cmath>

#include "object_model/archive/archive.h"

SmartColorHSB::SmartColorHSB() { Listen(); }

SmartColorHSB::SmartColorHSB(const SmartColorHSB& other)
    : MediaControl(), hue(other.hue), saturation(other.saturation), brightness(other.brightness) {
  Listen();
}

SmartColorHSB::~SmartColorHSB() {
  hue.RemoveControl(this);
  saturation.RemoveControl(this);
  brightness.RemoveControl(this);
}

void SmartColorHSB::Listen() {
  hue.AddControl(this);
  saturation.AddControl(this);
  brightness.AddControl(this);
  Recompute();
}

void SmartColorHSB::SetHSB(unsigned int h, unsigned int s, unsigned int v) {
  hue.value = h;
  hue.undo.OnParamChanged(nullptr);
  saturation.value = s;
  saturation.undo.OnParamChanged(nullptr);
  brightness.value = v;
  brightness.undo.OnParamChanged(nullptr);
  Recompute();
}

void SmartColorHSB::Recompute() {
  a = 1.0f;
  const float s = static_cast<float>(saturation.value) * 0.01f;
  const float v = static_cast<float>(brightness.value) * 0.01f;
  if (s == 0.0f) {
    r = g = b = v;
    return;
  }
  const float h = static_cast<float>(hue.value) / 60.0f;
  const float fl = std::floor(h);
  const int i = fl < 8.0f ? static_cast<int>(fl) : 8;  // 5 and above share the last formula
  const float f = h - fl;
  const float p = (1.0f - s) * v;
  const float q = (1.0f - f * s) * v;
  const float t = (1.0f - (1.0f - f) * s) * v;
  switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
}

SmartGradientColor::SmartGradientColor() {
  Append({0.0f, 0xFFFFFF});
  Append({0.5f, 0x7F7F7F});
  Append({1.0f, 0x000000});
}

ColorListParams::ColorListParams() {
  colours.Append(0xFFFFFF, selected);
  colours.Append(0x000000, selected);
}

void ColorListParams::Read(DS_IOF_Archive& ar) {
  DWORD ignored = 0;
  ar.ReadDWord(ignored);
  // The list is replaced without telling its listeners.
  const std::uint32_t count = ar.ReadCount(4);
  colours.value.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t colour = 0;
    ar.ReadInt32(colour);
    colours.value.push_back(static_cast<COLORREF>(colour));
  }
  ar.ReadInt32(first.value);
  ar.ReadInt32(second.value);
  std::uint32_t transparency = alpha.value;
  ar.ReadUInt32(transparency);
  alpha.Set(transparency, nullptr);
}

ColorChoiceParams::ColorChoiceParams() { colours.Append(0xFFFFFF); }

namespace {

// One colour byte interpolated in float and truncated, keeping the low 8 bits.
COLORREF Channel(COLORREF from, COLORREF to, int shift, float w) {
  const int c0 = static_cast<int>((from >> shift) & 0xFF);
  const int c1 = static_cast<int>((to >> shift) & 0xFF);
  const float mixed = static_cast<float>(c0) + static_cast<float>(c1 - c0) * w;
  return (static_cast<COLORREF>(TruncateToInt32(mixed)) & 0xFF) << shift;
}

}  // namespace

COLORREF ColorChoiceParams::ColorAt(float t) const {
  if (mode.value != 1) {
    // Indices outside the list are clamped; an empty list gives black.
    const auto& list = colours.items();
    if (list.empty()) return 0;
    const float x = std::floor(static_cast<float>(list.size() - 1) * t + 0.5f);
    std::size_t index = 0;
    if (x >= static_cast<float>(list.size() - 1))
      index = list.size() - 1;
    else if (x > 0.0f)
      index = static_cast<std::size_t>(x);
    return list[index];
  }
  if (t < 0.0f || t > 1.0f) return 0;
  const auto& stops = gradient.items();
  if (stops.size() < 2) return 0;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (stops[i].first > t) {
      const auto& [p0, c0] = stops[i - 1];
      const auto& [p1, c1] = stops[i];
      const float w = (t - p0) / (p1 - p0);
      return Channel(c0, c1, 0, w) | Channel(c0, c1, 8, w) | Channel(c0, c1, 16, w);
    }
  }
  return 0;
}
