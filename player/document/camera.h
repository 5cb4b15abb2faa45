// The slide camera: a slow random drift over the background image at a fixed zoom, or a journey
// along an authored path of points, eased with a half-cosine. Writes the pan and zoom matrix, the
// active flag and the parallax offset into the current render context, and decides the size of
// the view rectangle that the context fits into the destination.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/paths.h"
#include "object_model/archive/registry.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "platform/d3dx9/d3dx9math.h"
#include "player/render/device_utils.h"
#include "player/resources/file_link.h"

struct QuadVerts;

class DSM_Camera : public DS_IOF_Item {
 public:
  enum Mode { kNone = 0, kRandom = 1, kPath = 2 };

  DSM_Camera();
  DSM_Camera(const DSM_Camera&) = delete;
  // Copies every field; the parameters tell their listeners.
  DSM_Camera& operator=(const DSM_Camera& other);
  ~DSM_Camera() override = default;

  bool Write(DS_IOF_Archive& ar) const override;
  // The "DSM_Camera" block after its class name and version.
  void ReadBody(DS_IOF_Archive& ar, std::uint32_t version);

  // The view size for the fit (a zoomed or path rectangle while enabled), then the current render
  // context's SetViewport.
  void SetViewport(const QuadVerts& dest, const TextureInfo& image, int fitMode, bool keepDestSize);
  // One frame at the slide time t.
  void Update(float t);
  // Chooses the next segment at camera time T.
  void NewTarget(float T);
  // The motion reset of a slide start.
  void Reset(bool enable);
  void SetPathViewSize(float width, float height);

  // The zoom factor used for drawing: the stored one, or 1 (no zoom) when it is not positive.
  float ZoomFactor() const;
  bool IsEnabled() const { return enabled.value == 1; }

  MediaParamT<int> mode{0};
  UINTSclaleTo<float> zoom{0.01f, 0.0f, 120u};
  MediaSpeedParam speed;
  MediaParamTB<int> enabled{0};
  DS_ImageFileLink image{6, u"assetpack.dll"};
  MediaParamT<int> pathViewWidth{0};
  MediaParamT<int> pathViewHeight{0};
  CameraPath path;

  D3DXVECTOR3 start{0, 0, 0};
  D3DXVECTOR3 target{0, 0, 0};
  float startZoom = 1.0f;
  float targetZoom = 1.0f;
  float startTime = 0.0f;
  float endTime = 0.0f;
  std::int32_t imageWidth = 0;
  std::int32_t imageHeight = 0;
  std::size_t pathPos = 0;
  std::uint8_t forward = 1;
};
