// A beam of light as soft rays: each ray crosses the beam from its top edge to its bottom edge, fades in
// and out over its life, drifts sideways and fades near the beam's sides. The system keeps a fixed number
// of rays and writes three quads per ray (fade-in head, opaque middle, fade-out tail) into its layer.
#pragma once

#include <cstdint>

#include "object_model/params/geometric_params.h"
#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/emitter_shapes.h"

// Most rays one layer draws: three quads each.
constexpr std::uint32_t kMaxRays = static_cast<std::uint32_t>(kMaxParticleBirths) / 3u;

class DS_RayOfLight : public SVI_ParticleSystemCtrl {
 public:
  DS_RayOfLight();
  DS_RayOfLight(const DS_RayOfLight& other);
  ~DS_RayOfLight() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // One layer; an unplaced beam becomes a trapezoid on the design canvas.
  void BindMech(SVI_ParticleSystemMech* mech) override;
  // Speed clock, two updates of every ray, the refill, the rays' quads.
  void Advance(float t) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // Refills the list to the ray count; none is handed back.
  std::size_t EmitParticles(float dt) override;

  // The rays' quads into layer 0.
  void BuildRayQuads();
  // The number of rays kept alive: the stored count, at most what one layer draws.
  std::uint32_t RayCount() const;

  MediaQuad beam;
  MediaParamT<unsigned int> rayCount{0u};
  SVI_JitterParam rayLife;
  SVI_JitterParam rayWidth;
  SVI_JitterParam rayDrift;
  UINTSclaleTo<float> widening{0.05f, 1.0f};
  UINTSclaleTo<float> headFade{0.01f, 0.0f};
  UINTSclaleTo<float> tailFade{0.01f, 0.0f};
  UINTSclaleTo<float> sideFade{0.005f, 0.0f};
  MediaParamT<int> extraFlag{0};
};

void RegisterRayOfLightReader();
