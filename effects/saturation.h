// The saturation effects: a band of changed saturation sweeping across the effect's quad along a direction,
// and a change of saturation pulsing with a wave shape while the band stands still.
#pragma once

#include "effects/fx_base.h"
#include "object_model/params/geometric_params.h"

// The band runs from the quad corner nearest along the direction to one band width beyond the farthest; the
// shape moves it (0 at its end, 1 sweeping each unit of phase with the strength raising and lowering the
// saturation by turns, 2 there and back, else with the phase itself), faded with the presence.
class DS_SaturationWaveFX : public DS_FX_Constructor {
 public:
  DS_SaturationWaveFX();
  // The body of the "DS_SaturationWaveFX" block (its header read by the caller), then the base's.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void AcquireEffect(IDirect3DTexture9* mask) override;
  void Update(float t) override;
  // A band width of 0 sends an infinite "WaveFreq", as stored projects expect.
  void Apply(DS_2D_Light* renderer) override;
  DS_FX_Constructor* Clone() const override { return new DS_SaturationWaveFX(*this); }

  MediaParamT<int> shape{2};
  UINTSclaleTo<float> extraPercent{0.01f, 0.0f, 50};  // stored only
  UINTSclaleTo<float> saturation{0.01f, 0.0f, 100};
  MediaDirection direction;
  MediaParamT<unsigned int> waveWidth{100u};
  float bandPosition[3] = {0.0f, 0.0f, 0.0f};
  float nearest = 0.0f;
  float farthest = 0.0f;
  std::uint8_t even = 1;
  float strength = 0.0f;

 protected:
  // (direction x, -direction y, direction z): y down the slide.
  D3DXVECTOR3 Travel() const;
};

// The whole picture's saturation changed by the strength times a pulse of the wave shape (0: steady).
class DS_SaturationFX : public DS_SaturationWaveFX {
 public:
  DS_SaturationFX();
  // The "DS_SaturationWaveFX" block (header included) and what follows it.
  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void Update(float t) override;
  DS_FX_Constructor* Clone() const override { return new DS_SaturationFX(*this); }
};
