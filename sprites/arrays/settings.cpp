#include "sprites/arrays/settings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "object_model/timing/timing.h"
#include "platform/base/random.h"

namespace {

// The view clock runs at viewSpeed fiftieths; its step is capped like every clock's.
constexpr float kViewSpeedUnit = 0.02f;
constexpr float kMaxStep = 0.2f;

// The largest float below the int range; a product from there on is held at the int top.
constexpr float kPixelTop = 2147483520.0f;

// Whether a fraction times a canvas size lies outside what the pixel rectangle holds (below 0 or past the int
// range), so that its pixel value is only the limit it was held at.
bool HeldAtLimit(float fraction, UINT size) {
  const float v = fraction * static_cast<float>(size);
  return v < 0.0f || v >= kPixelTop;
}

// A fraction times a canvas size as the pixel rectangle stores it: a negative product is taken as 0 before
// the unsigned truncation (which would wrap it), and a product beyond the int range is held at its top.
int FractionToPixels(float fraction, UINT size) {
  const float v = fraction * static_cast<float>(size);
  if (!(v > 0.0f)) return 0;
  if (v >= kPixelTop) return std::numeric_limits<int>::max();
  return static_cast<int>(static_cast<std::uint32_t>(v));
}

void SyncCoordinate(MediaParamT<int>& coordinate, int value) {
  if (coordinate.value == value) return;
  coordinate.value = value;
  coordinate.NotifyControls(nullptr);
}

// value / size into a fraction. A canvas of no size (no document yet) leaves the fraction alone, and so does
// the limit a fraction outside the rectangle's range was held at: a view that starts left of or above the
// canvas keeps its fraction through every copy and resize.
void StoreFraction(float& fraction, int value, UINT size) {
  if (size == 0) return;
  if (HeldAtLimit(fraction, size) && value == FractionToPixels(fraction, size)) return;
  fraction = static_cast<float>(value) / static_cast<float>(size);
}

}  // namespace

float UniformRandom() { return static_cast<float>(svi_rand()) / 32767.0f; }

float UniformBetween(float low, float high) { return UniformRandom() * (high - low) + low; }

float DegreesToRadians(float degrees) { return degrees * 2.0f * 3.1415927f / 360.0f; }

void ReadFiniteFloat(DS_IOF_Archive& ar, float& target, float fallback) {
  ar.ReadFloat(target);
  if (!std::isfinite(target)) target = fallback;
}

// ---- DS_ViewObjCtrl -----------------------------------------------------------------------------------------

DS_ViewObjCtrl::DS_ViewObjCtrl() { BindViewRect(); }

DS_ViewObjCtrl::DS_ViewObjCtrl(const DS_ViewObjCtrl& other)
    : DS_ABObj_Constructor(other),
      viewSpeed(other.viewSpeed),
      viewFlag(other.viewFlag),
      viewLeft(other.viewLeft),
      viewRight(other.viewRight),
      viewTop(other.viewTop),
      viewBottom(other.viewBottom) {
  BindViewRect();
}

DS_ViewObjCtrl::~DS_ViewObjCtrl() { viewControls.Clear(); }

void DS_ViewObjCtrl::ReadViewBlock(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadMediaRectangle(ar, viewRect);
  ReadFiniteFloat(ar, viewLeft, 0.0f);
  ReadFiniteFloat(ar, viewRight, 1.0f);
  ReadFiniteFloat(ar, viewTop, 0.0f);
  ReadFiniteFloat(ar, viewBottom, 1.0f);
  std::uint8_t flag = viewFlag ? 1 : 0;
  ar.ReadByte(flag);
  viewFlag = flag != 0;
  if (version > 1) ar.ReadUInt32(viewSpeed.value);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  DS_ABObj_Constructor::Read(ar, ar.ReadBaseHeader());
}

void DS_ViewObjCtrl::Reset() { viewStep = viewTime = viewPrevTime = 0.0f; }

QuadVerts DS_ViewObjCtrl::GetViewQuad() const {
  QuadVerts q;
  const ViewEdges e = Edges();
  q.SetRect(e.left, e.top, e.right - e.left, e.bottom - e.top);
  return q;
}

void DS_ViewObjCtrl::SyncViewRect() {
  const DocCanvas& canvas = GetDocCanvas();
  SyncCoordinate(viewRect.xMin, FractionToPixels(viewLeft, canvas.width));
  SyncCoordinate(viewRect.xMax, FractionToPixels(viewRight, canvas.width));
  SyncCoordinate(viewRect.yMin, FractionToPixels(viewTop, canvas.height));
  SyncCoordinate(viewRect.yMax, FractionToPixels(viewBottom, canvas.height));
}

void DS_ViewObjCtrl::BindViewRect() {
  SyncViewRect();
  viewControls.Clear();
  viewControls.Bind(this);
  viewControls.AddSetter(&DS_ViewObjCtrl::SetViewLeft, viewRect.xMin);
  viewControls.AddSetter(&DS_ViewObjCtrl::SetViewRight, viewRect.xMax);
  viewControls.AddSetter(&DS_ViewObjCtrl::SetViewTop, viewRect.yMin);
  viewControls.AddSetter(&DS_ViewObjCtrl::SetViewBottom, viewRect.yMax);
}

void DS_ViewObjCtrl::SetViewLeft(int v) { StoreFraction(viewLeft, v, GetDocCanvas().width); }
void DS_ViewObjCtrl::SetViewRight(int v) { StoreFraction(viewRight, v, GetDocCanvas().width); }
void DS_ViewObjCtrl::SetViewTop(int v) { StoreFraction(viewTop, v, GetDocCanvas().height); }
void DS_ViewObjCtrl::SetViewBottom(int v) { StoreFraction(viewBottom, v, GetDocCanvas().height); }

ViewEdges DS_ViewObjCtrl::Edges() const {
  const DocCanvas& canvas = GetDocCanvas();
  const auto w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  return ViewEdges{viewLeft * w, viewRight * w, viewTop * h, viewBottom * h};
}

D3DXVECTOR3 DS_ViewObjCtrl::RandomPointInView() const {
  const ViewEdges e = Edges();
  const float x = UniformRandom() * (e.right - e.left) + e.left;
  const float y = UniformRandom() * (e.bottom - e.top) + e.top;
  return D3DXVECTOR3(x, y, 0.0f);
}

void DS_ViewObjCtrl::AdvanceViewClock(float t) {
  const float d = std::min(std::fabs(t - viewPrevTime), kMaxStep);
  viewPrevTime = t;
  viewStep = static_cast<float>(viewSpeed.value) * kViewSpeedUnit * d;
  viewTime += viewStep;
}

// ---- DS_BaseSpriteProp --------------------------------------------------------------------------------------

DS_BaseSpriteProp::DS_BaseSpriteProp() {
  spriteSpeed.factor = 0.01f;
  spriteSpeed.Set(100, nullptr);
}

void DS_BaseSpriteProp::ReadSpriteProps(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadViewBlock(ar, ar.ReadBaseHeader());
  ar.ReadUInt32(count.value);
  // Older files kept the view speed here; it replaces the one of the view block.
  if (version < 3) ar.ReadUInt32(viewSpeed.value);
  ar.ReadUInt32(size.value);
  ReadSet(ar, transparency);
  std::uint32_t word = static_cast<std::uint32_t>(additive.value);
  ar.ReadUInt32(word);
  additive.value = static_cast<int>(word);
  DWORD rgb = static_cast<DWORD>(colour.value);
  ar.ReadDWord(rgb);
  colour.value = rgb;
  ReadFiniteFloat(ar, fadeRate, 0.0f);
  ReadFiniteFloat(ar, fadeMin, 0.0f);
  ReadFiniteFloat(ar, fadeMax, 1.0f);
  ReadFiniteFloat(ar, scaleMin, 1.0f);
  ReadFiniteFloat(ar, scaleMax, 1.0f);
  if (version == 1) {
    ar.ReadNamedEmbeddedFileList(legacyFrames);
    ar.ReadStoredResource(legacySecond);
  } else {
    ReadImageFileLink(ar, image);
    ReadImageFileLink(ar, secondImage);
  }
  ar.ReadInt32(reservedInt);
  ar.ReadFloat(reservedFloat);
  ar.ReadInt32(frameCount);
  ReadFiniteFloat(ar, frameRate, 0.0f);
  std::uint8_t strip = frameStrip ? 1 : 0;
  ar.ReadByte(strip);
  frameStrip = strip != 0;
  if (version == 1) {
    // Bounded by the bytes left: four bytes a value.
    const std::uint32_t n = ar.ReadCount(4);
    legacyDurations.assign(n, 0u);
    for (std::uint32_t& d : legacyDurations) ar.ReadUInt32(d);
    return;
  }
  if (version > 3) ar.ReadInt32(textureMode);
  auto readInt = [&ar](MediaParamT<int>& param) {
    std::uint32_t v = static_cast<std::uint32_t>(param.value);
    ar.ReadUInt32(v);
    param.value = static_cast<int>(v);
  };
  if (version > 4) {
    readInt(flipVertical);
    readInt(flipHorizontal);
  }
  if (version > 5) readInt(staticGeometry);
  if (version > 6) ReadSet(ar, spriteSpeed);
}

void DS_BaseSpriteProp::GetPreview(ObjectPreview& out, bool) {
  out = ObjectPreview{&image, textureMode, false, 1.0f / static_cast<float>(Frames())};
}

std::int32_t DS_BaseSpriteProp::NextFrame(std::int32_t frame) { return (frame + 1) % Frames(); }

float DS_BaseSpriteProp::Presence() const {
  SVI_Timing* line = CurrentTimeLine();
  return line ? line->GetPresence() : 1.0f;
}

std::uint32_t DS_BaseSpriteProp::FadeColour(std::uint32_t argb) {
  const float alpha = static_cast<float>(argb >> 24) * Presence();
  const auto a = static_cast<std::uint32_t>(TruncateToInt32(alpha)) & 0xFFu;
  return (a << 24) | (argb & 0x00FFFFFFu);
}

std::uint32_t DS_BaseSpriteProp::SpriteColour(float opacity) const {
  const auto a = static_cast<std::uint32_t>(TruncateToInt32(static_cast<float>(transparency.scaled) * opacity)) & 0xFFu;
  const auto c = static_cast<std::uint32_t>(colour.value);
  return (a << 24) | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

void DS_BaseSpriteProp::Shape(SpriteRecord& s) const {
  const float base = static_cast<float>(size.value) * s.scale * 0.5f;
  if (s.aspect < 1.0f) {
    s.halfWidth = base;
    s.halfHeight = base * s.aspect;
  } else {
    s.halfWidth = base / s.aspect;
    s.halfHeight = base;
  }
}

void DS_BaseSpriteProp::ImportLegacyImages() {
  if (!image.name.empty()) return;
  if (DS_DocResManager* store = CurrentDocStore()) {
    std::vector<float> durations;
    durations.reserve(legacyDurations.size());
    for (std::uint32_t d : legacyDurations) durations.push_back(std::bit_cast<float>(d));
    const DS_ImageFileLink first = store->ImportResourceList(legacyFrames, durations);
    image.name = first.name;
    image.id = first.id;
    image.undo.OnParamChanged(nullptr);
    if (legacySecond.data && legacySecond.size != 0) {
      const DS_ImageFileLink second = store->ImportResource(legacySecond);
      secondImage.name = second.name;
      secondImage.id = second.id;
      secondImage.undo.OnParamChanged(nullptr);
    }
  }
  legacyFrames.clear();
  legacyDurations.clear();
}
