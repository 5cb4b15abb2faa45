// Swarms whose sprites swim about inside the view, turning back at its edges: fish, ghosts (fading with
// the time line and reappearing elsewhere after a hidden phase) and birds (keeping up their speed).
#pragma once

#include "sprites/arrays/settings.h"

class DS_FishConstructor : public DS_ParticleSystemCtrl {
 public:
  DS_FishConstructor() = default;
  DS_FishConstructor(const DS_FishConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  void ReadFishBody(DS_IOF_Archive& ar);

  bool CheckCount(const std::int32_t*) override { return changed; }
  void InitParticle(SpriteRecord& s) override;
  void UpdateParticle(SpriteRecord& s) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_FishConstructor(*this); }

  float maxSpeedX = 80.0f;
  float maxSpeedY = 50.0f;
};

class DS_GhostConstructor : public DS_FishConstructor {
 public:
  DS_GhostConstructor();
  DS_GhostConstructor(const DS_GhostConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  void InitParticle(SpriteRecord& s) override;
  void UpdateParticle(SpriteRecord& s) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_GhostConstructor(*this); }

  bool reappear = false;
};

class DS_BirdConstructor : public DS_FishConstructor {
 public:
  DS_BirdConstructor() = default;
  DS_BirdConstructor(const DS_BirdConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  void UpdateParticle(SpriteRecord& s) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_BirdConstructor(*this); }
};

void RegisterSwimmerReaders();
