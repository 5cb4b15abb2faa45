// The transform node at the start of every drawable record: world and local matrices, an optional
// controller that computes the world matrix, and child nodes updated below it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3dx9/d3dx9math.h"

struct SVI_Frame;

// Computes a node's world matrix (a moving actor). Owned by exactly one node at a time.
class FrameController {
 public:
  virtual ~FrameController() = default;
  virtual void UpdateWorld(SVI_Frame* frame) = 0;
};

struct SVI_Frame {
  SVI_Frame();
  // A copy takes the matrices, the four values, the flag and the child list, but no controller:
  // a controller has one owner, and two nodes deleting it would free it twice.
  SVI_Frame(const SVI_Frame& other);
  SVI_Frame& operator=(const SVI_Frame& other);
  ~SVI_Frame();

  // world = controller's matrix (or local), times `parent` when given; then every child below it.
  void UpdateWorld(const D3DXMATRIX* parent);
  // Takes ownership of `c` (the previous controller is deleted).
  void SetController(FrameController* c);

  D3DXMATRIX world;
  D3DXMATRIX local;
  std::uint32_t values[4] = {0, 0, 0, 0};
  std::unique_ptr<FrameController> controller;
  bool frontClockwise = true;
  std::vector<SVI_Frame*> children;  // not owned
};
