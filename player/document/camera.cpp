#include "player/document/camera.h"

#include <cmath>

#include "geometry/control_points.h"
#include "object_model/timing/svi_timing.h"
#include "platform/base/random.h"
#include "player/render/quads.h"
#include "player/render/render_context.h"

namespace {

// Unsigned truncation of a non-negative float; anything else gives 0.
unsigned int TruncateUnsigned(float f) {
  if (!(f >= 0.0f) || f >= 4294967296.0f) return 0;
  return static_cast<unsigned int>(f);
}

// A path point's zoom percentage as a factor; a stored 0 means no zoom rather than a collapsed picture.
float PointZoom(const DX_CamPathPnt& point) {
  const auto percent = static_cast<std::int32_t>(point.zoom.value);
  return percent == 0 ? 1.0f : static_cast<float>(percent) * 0.01f;
}

float RandomUnit() { return 2.0f * static_cast<float>(svi_rand()) / 32767.0f - 1.0f; }

}  // namespace

DSM_Camera::DSM_Camera() {
  speed.factor = 0.02f;
  speed.Set(50u);
}

DSM_Camera& DSM_Camera::operator=(const DSM_Camera& other) {
  if (this == &other) return *this;
  mode.Set(other.mode.value);
  zoom.Set(other.zoom.value);
  speed.Set(other.speed.value);
  enabled.Set(other.enabled.value);
  image = other.image;
  image.NotifyControls(nullptr);
  pathViewWidth.Set(other.pathViewWidth.value);
  pathViewHeight.Set(other.pathViewHeight.value);
  path.points = other.path.points;
  start = other.start;
  target = other.target;
  startZoom = other.startZoom;
  targetZoom = other.targetZoom;
  startTime = other.startTime;
  endTime = other.endTime;
  imageWidth = other.imageWidth;
  imageHeight = other.imageHeight;
  pathPos = other.pathPos;
  forward = other.forward;
  return *this;
}

bool DSM_Camera::Write(DS_IOF_Archive& ar) const {
  ar.WriteInt32(mode.value);
  ar.WriteInt32(pathViewWidth.value);
  ar.WriteInt32(pathViewHeight.value);
  ar.WriteUInt32(static_cast<std::uint32_t>(path.points.size()));
  for (const auto& point : path.points) {
    ar.WriteInt32(1);
    ar.WriteFloat(point->value.x);
    ar.WriteFloat(point->value.y);
    ar.WriteFloat(point->value.z);
    ar.WriteFloat(point->transitionTime.value);
    ar.WriteInt32(static_cast<std::int32_t>(point->zoom.value));
  }
  ar.WriteInt32(static_cast<std::int32_t>(zoom.value));
  ar.WriteInt32(static_cast<std::int32_t>(speed.value));
  WriteFileLink(ar, image);
  return true;
}

void DSM_Camera::ReadBody(DS_IOF_Archive& ar, std::uint32_t version) {
  if (version >= 3) {
    ar.ReadInt32(mode.value);
    mode.undo.OnParamChanged(nullptr);
    ar.ReadInt32(pathViewWidth.value);
    pathViewWidth.undo.OnParamChanged(nullptr);
    ar.ReadInt32(pathViewHeight.value);
    pathViewHeight.undo.OnParamChanged(nullptr);
    // A point holds at least its format value, three floats and its travel time.
    const std::uint32_t count = ar.ReadCount(4 + 12 + 4);
    path.points.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
      DS_SafePtr<DX_CamPathPnt> point;
      ReadCamPathPnt(ar, point);
      path.points.push_back(std::move(point));
    }
  } else {
    std::int32_t on = 0;
    ar.ReadInt32(on);
    mode.value = on != 0 ? kRandom : kNone;
    mode.undo.OnParamChanged(nullptr);
  }
  auto readNotified = [&ar](MediaParamTB<unsigned int>& param) {
    std::int32_t v = static_cast<std::int32_t>(param.value);
    ar.ReadInt32(v);
    param.Set(static_cast<unsigned int>(v));
  };
  readNotified(zoom);
  readNotified(speed);
  if (version >= 2) ReadImageFileLink(ar, image);
}

float DSM_Camera::ZoomFactor() const {
  const float z = zoom.scaled;
  return (z > 0.0f && std::isfinite(z)) ? z : 1.0f;
}

void DSM_Camera::SetViewport(const QuadVerts& dest, const TextureInfo& info, int fitMode, bool keepDestSize) {
  imageWidth = static_cast<std::int32_t>(info.width);
  imageHeight = static_cast<std::int32_t>(info.height);
  TextureInfo view = info;
  if (enabled.value != 0 && fitMode != RenderContext::kRaw) {
    if (mode.value == kRandom) {
      const float z = ZoomFactor();
      view.width = TruncateUnsigned(static_cast<float>(static_cast<std::uint32_t>(imageWidth)) / z);
      view.height = TruncateUnsigned(static_cast<float>(static_cast<std::uint32_t>(imageHeight)) / z);
    } else if (mode.value == kPath) {
      view.width = static_cast<UINT>(pathViewWidth.value);
      view.height = static_cast<UINT>(pathViewHeight.value);
    }
  }
  if (RenderContext* context = RenderContext::Current())
    context->SetViewport(dest, info, view, fitMode, keepDestSize);
}

void DSM_Camera::Update(float t) {
  const float T = [&] {
    speed.Advance(t);
    return speed.time;
  }();
  const bool active = mode.value != kNone && enabled.value == 1;
  float cx = start.x, cy = start.y, z = 1.0f;
  if (active) {
    if (T >= endTime) NewTarget(T);
    const float span = endTime - startTime;
    // A zero-length segment (a point with no travel time) has arrived: ease factor 1.
    float k = 1.0f;
    if (span != 0.0f) k = (1.0f - std::cos((T - startTime) * 3.1415927f / span)) * 0.5f;
    if (!std::isfinite(k)) k = 1.0f;
    cx = start.x + (target.x - start.x) * k;
    cy = start.y + (target.y - start.y) * k;
    if (mode.value == kPath && path.points.size() > 1) z = startZoom + (targetZoom - startZoom) * k;
  }
  RenderContext* context = RenderContext::Current();
  if (context == nullptr) return;
  context->cameraActive = active;
  if (!active) return;
  const float hw = context->viewWidth * 0.5f, hh = context->viewHeight * 0.5f;
  D3DXMATRIX a, b, c, d;
  D3DXMatrixTranslation(&a, hw - cx, hh - cy, 0.0f);
  D3DXMatrixTranslation(&b, -hw, -hh, 0.0f);
  D3DXMatrixScaling(&c, z, z, 1.0f);
  D3DXMatrixTranslation(&d, hw, hh, 0.0f);
  context->cameraMatrix = a * b * c * d;
  context->cameraOffset.x = static_cast<float>(imageWidth) * 0.5f - cx;
  context->cameraOffset.y = static_cast<float>(imageHeight) * 0.5f - cy;
}

void DSM_Camera::NewTarget(float T) {
  start = target;
  startZoom = targetZoom;
  startTime = T;
  if (mode.value == kRandom) {
    if (svi_rand() & 1) {
      const float z = ZoomFactor();
      const float u1 = RandomUnit();
      const float u2 = RandomUnit();
      target.x = (1.0f + u1 * (1.0f - z) / z) * static_cast<float>(imageWidth) * 0.5f;
      target.y = (1.0f + u2 * (1.0f - z) / z) * static_cast<float>(imageHeight) * 0.5f;
      endTime = 2.0f * static_cast<float>(svi_rand()) / 32767.0f + 5.0f + T;
    } else {
      endTime = T + 0.5f;
    }
    return;
  }
  const std::size_t n = path.points.size();
  if (mode.value != kPath || n <= 1 || pathPos >= n) return;
  float d;
  if (!forward) {
    if (pathPos > 0) --pathPos;
    d = path.points[pathPos]->transitionTime.value;
  } else {
    d = path.points[pathPos]->transitionTime.value;
    ++pathPos;
  }
  endTime = d + T;
  if (pathPos >= n) {
    forward = 0;
    pathPos = n - 2;
    endTime = path.points[pathPos]->transitionTime.value + T;
  }
  if (pathPos == 0) forward = 1;
  const DX_CamPathPnt& point = *path.points[pathPos];
  target = point.value;
  targetZoom = PointZoom(point);
}

void DSM_Camera::Reset(bool enable) {
  enabled.Set(enable ? 1 : 0);
  startTime = endTime = 0.0f;
  startZoom = targetZoom = 1.0f;
  start = target = D3DXVECTOR3(static_cast<float>(imageWidth) * 0.5f, static_cast<float>(imageHeight) * 0.5f, 0.0f);
  pathPos = 0;
  if (mode.value == kPath && !path.points.empty()) {
    const DX_CamPathPnt& first = *path.points.front();
    start = target = first.value;
    startZoom = targetZoom = PointZoom(first);
  }
  forward = 1;
}

void DSM_Camera::SetPathViewSize(float width, float height) {
  pathViewWidth.Set(static_cast<int>(TruncateUnsigned(width * 0.8f)));
  pathViewHeight.Set(static_cast<int>(TruncateUnsigned(height * 0.8f)));
}
