#include "player/render/frame.h"

SVI_Frame::SVI_Frame() {
  D3DXMatrixIdentity(&world);
  D3DXMatrixIdentity(&local);
}

SVI_Frame::SVI_Frame(const SVI_Frame& other)
    : world(other.world), local(other.local), frontClockwise(other.frontClockwise), children(other.children) {
  for (int i = 0; i < 4; ++i) values[i] = other.values[i];
}

SVI_Frame& SVI_Frame::operator=(const SVI_Frame& other) {
  if (this == &other) return *this;
  world = other.world;
  local = other.local;
  for (int i = 0; i < 4; ++i) values[i] = other.values[i];
  frontClockwise = other.frontClockwise;
  children = other.children;
  // This node keeps its own controller: the other node still owns its one.
  return *this;
}

SVI_Frame::~SVI_Frame() = default;

void SVI_Frame::SetController(FrameController* c) { controller.reset(c); }

void SVI_Frame::UpdateWorld(const D3DXMATRIX* parent) {
  if (controller)
    controller->UpdateWorld(this);
  else
    world = local;
  if (parent) world = world * *parent;
  for (SVI_Frame* child : children)
    if (child) child->UpdateWorld(&world);
}
