#include "sprites/generators/path_animation.h"

#include <algorithm>

#include "object_model/archive/archive.h"
#include "player/render/render.h"

bool DS_PathGenerator::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSmartPntList(ar, path.points);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_TexParticleGenerator::Read(ar, ar.ReadVersion());
}

DS_PathAnimtion::DS_PathAnimtion() {
  SetScale(travelSpeed, 3.0f, 0.0f, travelSpeed.value);
  SetScale(frameSpeed, 0.01f, 0.0f, 100);
}

bool DS_PathAnimtion::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadSet(ar, travelSpeed);
  ReadSet(ar, size);
  ReadStored(ar, orientation);
  ReadStored(ar, pathMirrorV);
  ReadStored(ar, pathMirrorH);
  if (version > 1) ReadSet(ar, frameSpeed);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_PathGenerator::Read(ar, ar.ReadVersion());
}

void DS_PathAnimtion::AcquireResources(DS_ParticlesObj* object) {
  if (idValid == 0) {
    // Not placed yet: across the middle of the design canvas, each time a runtime object is made.
    if (const RenderContext* context = RenderContext::Current()) {
      const float w = context->imageWidth, h = context->imageHeight;
      path.points.clear();
      path.AddControlPoint(DX_SmartPnt(D3DXVECTOR3(w / 3.0f, h / 2.0f, 0.0f)), nullptr);
      path.AddControlPoint(DX_SmartPnt(D3DXVECTOR3(2.0f * w / 3.0f, h / 2.0f, 0.0f)), nullptr);
    }
  }
  DS_TexParticleGenerator::AcquireResources(object);
  emitters.clear();
  if (object != nullptr) object->SetLayerCount(1);
  // The walk goes over the control points themselves, from the first one forwards.
  path.smooth.value = 0;
  path.Rebuild();
  path.walkedDistance = 0.0f;
  path.currentIndex = 0;
  path.forward = true;
  current = previous = path.polyline.empty() ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : path.polyline.front();
  heading = {1.0f, 0.0f, 0.0f};
}

void DS_PathAnimtion::StepAlongPath(float d) {
  previous = current;
  path.walkedDistance += d;
  path.StepPingPong(&current);
}

void DS_PathAnimtion::Update(float t, DS_ParticlesObj* object) {
  const float d = travelSpeed.Advance(t);
  frameSpeed.Advance(t);
  if (!textures.empty()) textures.front().StepRestart(frameSpeed.time);
  if (object == nullptr) return;
  // A path without points has nowhere to show the picture.
  object->SetQuadCount(0, path.polyline.empty() ? 0u : 1u);
  if (path.polyline.empty() || !object->LockLayer(0)) return;
  const float w = textures.empty() ? 0.0f : static_cast<float>(textures.front().imageWidth) * size.scaled;
  const float h = textures.empty() ? 0.0f : static_cast<float>(textures.front().imageHeight) * size.scaled;
  StepAlongPath(d);
  D3DXVECTOR3 moved = current - previous;
  if (D3DXVec3Length(&moved) > 0.0f) D3DXVec3Normalize(&heading, &moved);
  QuadMeshLayer::Vertex v[4];
  if (orientation.value == kAlongTravel) {
    const D3DXVECTOR3 u = heading;
    BuildOrientedQuad(v, current, u * w, D3DXVECTOR3(u.y, -u.x, 0.0f) * h, 1.0f);
  } else {
    BuildSpriteQuad(v, current, w, h);
  }
  bool mirrorU = pathMirrorH.value != 0, mirrorV = pathMirrorV.value != 0;
  if (orientation.value == kMirrorLeft && !(current.x > previous.x)) mirrorU = !mirrorU;
  if (orientation.value == kMirrorDown && current.y > previous.y) mirrorV = !mirrorV;
  const D3DCOLOR colour = SpriteColour(colour1, 1.0f);
  for (auto& vertex : v) {
    if (mirrorU) vertex.u = 1.0f - vertex.u;
    if (mirrorV) vertex.v = 1.0f - vertex.v;
    vertex.color = colour;
  }
  object->SetQuad(0, 0, v);
  object->UnlockLayer(0);
}

void DS_PathAnimtion::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) { RenderPlain(renderer, object); }
