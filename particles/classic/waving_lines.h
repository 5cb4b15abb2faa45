// Straight and waving lines: a ribbon from a start point to an end point that waves sideways like a rope
// held at its start, driven by the system's own clock. The ribbon keeps the straight line's arc length, so
// the stronger it waves the shorter its reach; a head particle rides on its front end.
//
// Layer 0 holds the ribbon (line engine), layer 1 the head particle (base engine).
#pragma once

#include <cstdint>

#include "object_model/params/media_param.h"
#include "object_model/params/scaled_params.h"
#include "particles/classic/description.h"
#include "particles/classic/line_system.h"

// A classic system with a start and an end point; never stored on its own.
class DS_StraightLine : public SVI_ParticleSystemCtrl {
 public:
  DS_StraightLine() = default;
  DS_StraightLine(const DS_StraightLine& other) = default;
  ~DS_StraightLine() override = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<D3DXVECTOR3> start{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
  MediaParamT<D3DXVECTOR3> end{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};

class SVI_WavingLine : public DS_StraightLine {
 public:
  SVI_WavingLine() = default;
  // Every field, the binding-time values included.
  SVI_WavingLine(const SVI_WavingLine& other);
  ~SVI_WavingLine() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  // (line blend mode) + (line glow mode 2) + (head drawn with glow mode 2).
  std::uint32_t PrePassCount() const override;
  // Two layers, the line engine's textures, effects and surface, the line's frame and the head particle.
  void BindMech(SVI_ParticleSystemMech* runtime) override;
  // Clock, the ribbon (layer 0), the head particle's step and quad (layer 1).
  void Advance(float t) override;
  // The ribbon, then the head particle when it is drawn.
  void Render(DS_2D_Light* renderer, std::int32_t* pendingPrePass) override;
  SVI_ParticleSystemCtrl* Clone() const override;
  // The head particle is made at binding; nothing is ever born.
  std::size_t EmitParticles(float) override { return 0; }

  // Sideways offset of node i (0..segments) at the system's accumulated time, and its slope.
  float WaveOffset(float u) const;
  float WaveSlope(float u) const;
  D3DXVECTOR3 WavePoint(int i) const;
  D3DXVECTOR3 WaveTangent(int i) const;
  // The ribbon into layer 0, placing the head particle at its front end.
  void BuildWave();

  PercentParams4 widthEnvelope;
  UINTSclaleTo<float> maxWidth{1.0f, 0.0f};
  LineEngineBlock line;
  MediaParamT<unsigned int> amplitude{0u};
  UINTSclaleTo<float> secondWave{0.01f, 0.0f};
  MediaParamT<int> withParticles{0};
  SVI_MediaFloat headOffsetAcross{0.0f};
  SVI_MediaFloat headOffsetAlong{0.0f};
  std::int32_t segments = 100;
  float length = 0.0f;
  D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};

 private:
  RoutineParticle* Head() const;
  // The node at u along the ribbon's arc length (0..1): colour, opacity and width by the envelopes.
  void ShadeNode(RibbonNode& node, float q) const;
  float NodeWidth(float q) const;
};

void RegisterWavingLineReader();
