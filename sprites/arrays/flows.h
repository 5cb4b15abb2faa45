// Flows (sprites drifting one way across the view, each edge wrapping, bouncing or pausing them) and rain
// (a downward flow whose drops flicker).
#pragma once

#include "sprites/arrays/settings.h"

class DS_FlowConstructor;

// What happens to a sprite at one edge of the view rectangle.
class DS_BoundControl : public DS_IOF_Item {
 public:
  enum Edge : std::int32_t { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };
  enum Mode : int { kWrap = 0, kBounce = 1, kPause = 2 };

  explicit DS_BoundControl(std::int32_t edge = kTop) : edge(edge) {}

  // The "DS_BoundControl" block after its class name and version.
  void Read(DS_IOF_Archive& ar);
  // Whether this edge handles the sprite this frame.
  bool Apply(SpriteRecord& s, DS_FlowConstructor& owner);
  // The sprite lies wholly beyond this edge.
  bool Outside(const SpriteRecord& s, const ViewEdges& e) const;
  // The sprite crosses this edge.
  bool Touches(const SpriteRecord& s, const ViewEdges& e) const;

  std::int32_t edge;
  MediaParamT<int> mode{0};
  MediaParamT<unsigned int> fadeOutMs{0u};
  MediaParamT<unsigned int> fadeInMs{0u};
  MediaParamT<unsigned int> minDelayMs{0u};
  MediaParamT<unsigned int> maxDelayMs{0u};

 private:
  void Continue(SpriteRecord& s, DS_FlowConstructor& owner, const ViewEdges& e);
  void Negate(SpriteRecord& s) const;
  float RandomDelay() const;
  bool Vertical() const { return edge == kTop || edge == kBottom; }
};

class DS_FlowConstructor : public DS_ParticleSystemCtrl {
 public:
  DS_FlowConstructor();
  DS_FlowConstructor(const DS_FlowConstructor& other);
  ~DS_FlowConstructor() override;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);
  // The flow block's body (also the body of the rain's nested flow block).
  void ReadFlowBody(DS_IOF_Archive& ar, std::uint32_t version);

  bool CheckCount(const std::int32_t*) override { return changed; }
  void InitParticle(SpriteRecord& s) override;
  void UpdateParticle(SpriteRecord& s) override;
  std::uint32_t GetParticleCount() override;
  std::uint32_t FadeColour(std::uint32_t argb) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_FlowConstructor(*this); }

  void SetDirection(unsigned int degrees);

  MediaParamT<unsigned int> direction{0u};
  MediaFloat<unsigned int> wobble;
  MediaFloat<unsigned int> wobbleRate;
  float flowSpeed = 0.0f;
  MediaParamT<int> orientation{0};
  DS_BoundControl edges[4] = {DS_BoundControl(0), DS_BoundControl(1), DS_BoundControl(2), DS_BoundControl(3)};
  OwnedControlList<DS_FlowConstructor> flowControls;
  D3DXVECTOR4 flowVector{0.0f, 0.0f, 0.0f, 0.0f};
  D3DXVECTOR4 sideVector{0.0f, 1.0f, 0.0f, 0.0f};
  D3DXMATRIX flowMatrix;

 protected:
  // The flow start's shape step: extents, colour and axes by the orientation.
  void ShapeFlowSprite(SpriteRecord& s) const;

 private:
  void BindDirection();
};

class DS_RainConstructor : public DS_FlowConstructor {
 public:
  DS_RainConstructor();
  DS_RainConstructor(const DS_RainConstructor& other) = default;

  bool Read(DS_IOF_Archive& ar, std::uint32_t version);

  bool CheckCount(const std::int32_t* n) override { return n && *n > 1; }
  void InitParticle(SpriteRecord& s) override;
  void UpdateParticle(SpriteRecord& s) override;
  DS_ParticleSystemCtrl* Clone() const override { return new DS_RainConstructor(*this); }

  D3DXMATRIX rainTurn;
};

void RegisterFlowReaders();
