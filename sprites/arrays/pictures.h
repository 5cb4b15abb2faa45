// Sprites placed on one spot of the canvas: a (possibly animated) picture at a centre, size and rotation,
// a flower swaying about its foot, and discharges whose strip jumps to a random other frame.
#pragma once

#include "sprites/arrays/settings.h"

class DS_StatObjConstructor : public DS_ParticleSystemCtrl {
 public:
  DS_StatObjConstructor();
  DS_StatObjConstructor(const DS_StatObjConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  QuadVerts GetViewQuad() const override;
  bool ContainsPoint(float x, float y) const override { return MediaRectangleHitTest(area, x, y); }
  bool CheckCount(const std::int32_t*) override { return false; }
  void InitParticle(SpriteRecord& s) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_StatObjConstructor(*this); }

  MediaRectangle area;
  MediaParamT<unsigned int> rotation{0u};
  D3DXMATRIX turn;
};

class DS_FlowerConstructor : public DS_StatObjConstructor {
 public:
  DS_FlowerConstructor() = default;
  DS_FlowerConstructor(const DS_FlowerConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void UpdateParticle(SpriteRecord& s) override;
  std::uint32_t FadeColour(std::uint32_t argb) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_FlowerConstructor(*this); }

  float flowerSway = 1.5f;
};

class DS_DischargeConstructor : public DS_StatObjConstructor {
 public:
  DS_DischargeConstructor() = default;
  DS_DischargeConstructor(const DS_DischargeConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // A random frame other than `frame`; 0 with a single frame, drawing no random number.
  std::int32_t NextFrame(std::int32_t frame) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_DischargeConstructor(*this); }
};

void RegisterPictureReaders();
