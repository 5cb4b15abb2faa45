#include "sprites/generators/radial_rays.h"

#include <algorithm>
#include <cmath>

#include "geometry/geometry.h"
#include "object_model/archive/archive.h"
#include "platform/base/random.h"
#include "player/render/render.h"

DS_RadialRays::DS_RadialRays() {
  SetScale(rotationSpeed, 0.02f, 0.0f, rotationSpeed.value);
  D3DXMatrixIdentity(&rotation);
}

bool DS_RadialRays::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadStored(ar, rayLength);
  ReadStored(ar, rayWidth);
  ReadStored(ar, rayCount);
  ReadStored(ar, imageIndex);
  ReadStored(ar, random);
  ReadStored(ar, seed);
  ReadSet(ar, shortestRay);
  ReadSet(ar, rotationSpeed);
  ReadStored(ar, rotationMode);
  ReadSet(ar, presenceFloor);
  ReadSet(ar, swingAmplitude);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadClassName();
  return DS_StaticGenerator::Read(ar, ar.ReadVersion());
}

void DS_RadialRays::AcquireResources(DS_ParticlesObj* object) {
  DS_StaticGenerator::AcquireResources(object);
  CreateTargetSet();
  if (object == nullptr) return;
  object->SetLayerCount(1);
  BuildRays(object);
}

float DS_RadialRays::Angle() const {
  const float a = rotationSpeed.time;
  switch (rotationMode.value) {
    case kBackward:
      return -a;
    case kSwing:
      return std::sin(a) * swingAmplitude.scaled;
    default:
      return a;
  }
}

void DS_RadialRays::Update(float t, DS_ParticlesObj*) {
  rotationSpeed.Advance(t);
  D3DXMatrixRotationZ(&rotation, Angle());
}

void DS_RadialRays::BuildRays(DS_ParticlesObj* object) {
  const unsigned int saved = static_cast<unsigned int>(svi_rand());
  const bool randomFan = random.value != 0;
  if (randomFan) svi_srand(seed.value);
  const auto n = std::min<unsigned int>(rayCount.value, QuadBatch::kMaxQuads);
  object->SetQuadCount(0, n);
  if (object->LockLayer(0)) {
    float length = static_cast<float>(rayLength.value), width = static_cast<float>(rayWidth.value);
    float alpha = static_cast<float>(colour1.alpha.scaled);
    const float q = presenceFloor.scaled;
    const float f = (1.0f - q) * PresenceOf(*this) + q;
    if (timing.timeMode.value == 0) {
      length *= f;
      width *= f;
    } else if (timing.timeMode.value == 1) {
      alpha = std::trunc(alpha * f);
    }
    const D3DCOLOR colour = QuadVertexColor(colour1.colour.value, alpha);
    const float k = shortestRay.scaled;
    const float gap = 6.2831855f / static_cast<float>(n);
    D3DXVECTOR3 d;
    const D3DXVECTOR3 first(length, 0.0f, 0.0f);
    D3DXVec3TransformCoord(&d, &first, &rotation);
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, gap);
    for (unsigned int i = 0; i < n; ++i) {
      const float m = randomFan ? k + RandomUnit() * (1.0f - k) : 1.0f;
      QuadMeshLayer::Vertex v[4]{};
      BuildSegmentQuad(v, origin.value, d * m, m * width, m * width, m * length);
      // The image stretched along the ray, 1 % in from every edge.
      constexpr float kU[4] = {0.01f, 0.01f, 0.99f, 0.99f}, kV[4] = {0.99f, 0.01f, 0.99f, 0.01f};
      for (int j = 0; j < 4; ++j) {
        v[j].u = kU[j];
        v[j].v = kV[j];
        v[j].color = colour;
      }
      if (randomFan) D3DXMatrixRotationZ(&turn, k * gap + RandomUnit() * (2.0f - 2.0f * k) * gap);
      const D3DXVECTOR3 previous = d;
      D3DXVec3TransformCoord(&d, &previous, &turn);
      object->SetQuad(0, i, v);
    }
    object->UnlockLayer(0);
  }
  if (randomFan) svi_srand(saved);
}

void DS_RadialRays::Render(DS_2D_Light* renderer, DS_ParticlesObj* object) {
  if (renderer == nullptr || object == nullptr) return;
  // An index naming none of the images draws nothing.
  if (imageIndex.value < 0 || static_cast<std::size_t>(imageIndex.value) >= textures.size()) return;
  BuildRays(object);
  RenderBlendMask(renderer, object, FrameTexture(static_cast<std::size_t>(imageIndex.value)));
}
