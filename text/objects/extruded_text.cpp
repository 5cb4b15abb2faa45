#include "text/objects/extruded_text.h"

#include <algorithm>
#include <cmath>

#include "object_model/archive/archive.h"
#include "platform/d3d9/d3d9.h"
#include "text/objects/text_support.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegreesToRadians = 0.017453292f;
// The lock flag the stored mesh is written with.
constexpr DWORD kLockDiscard = D3DLOCK_DISCARD;

D3DXVECTOR3 CentreOf(const MediaQuad& q, float z) {
  return {(q.corners[0].value.x + q.corners[3].value.x) / 2.0f, (q.corners[0].value.y + q.corners[3].value.y) / 2.0f,
          z};
}

// Translation(-p) x m x Translation(p).
D3DXMATRIX About(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  D3DXMATRIX to, back;
  D3DXMatrixTranslation(&to, -p.x, -p.y, -p.z);
  D3DXMatrixTranslation(&back, p.x, p.y, p.z);
  return to * m * back;
}

// Reads `count` bytes into nothing, a block at a time; stops at the end of the data.
void SkipBytes(DS_IOF_Archive& ar, std::uint64_t count) {
  std::uint8_t scratch[4096];
  count = std::min<std::uint64_t>(count, ar.Remaining());
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scratch));
    ar.ReadRaw(n, scratch);
    count -= n;
  }
}

// Reads `bytes` raw bytes into a locked buffer and unlocks it; a failed lock skips them.
template <class Lock, class Unlock>
void ReadLocked(DS_IOF_Archive& ar, std::uint64_t bytes, Lock lock, Unlock unlock) {
  void* data = nullptr;
  if (FAILED(lock(&data)) || data == nullptr) {
    SkipBytes(ar, bytes);
    return;
  }
  ar.ReadRaw(static_cast<std::size_t>(bytes), data);
  unlock();
}

}  // namespace

SVI_3DTex::SVI_3DTex() {
  letterSpeed.factor = 0.01f;
  letterSpeed.Recompute();
  D3DXMatrixIdentity(&world);
  D3DXMatrixIdentity(&objectMatrix);
}

SVI_3DTex::SVI_3DTex(const SVI_3DTex& other)
    : SVI_Text(other),
      position(other.position),
      depth(other.depth),
      ambient(other.ambient),
      lightElevation(other.lightElevation),
      lightAzimuth(other.lightAzimuth),
      axis(other.axis),
      textAnimation(other.textAnimation),
      swing(other.swing),
      turnSpeed(other.turnSpeed),
      letterAnimation(other.letterAnimation),
      letterRepeat(other.letterRepeat),
      letterAmplitude(other.letterAmplitude),
      letterSpeed(other.letterSpeed),
      letterDelay(other.letterDelay),
      letterPeriod(other.letterPeriod),
      arcAngle(other.arcAngle),
      arcDirection(other.arcDirection),
      mesh(other.mesh),
      world(other.world),
      objectMatrix(other.objectMatrix),
      bounds(other.bounds),
      letterCount(other.letterCount),
      letterQuads(other.letterQuads),
      letterMatrices(other.letterMatrices) {}

SVI_3DTex::~SVI_3DTex() = default;

bool SVI_3DTex::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ar.ReadFloat(position.value.x);
  ar.ReadFloat(position.value.y);
  ar.ReadFloat(position.value.z);
  position.undo.OnParamChanged(nullptr);
  ReadSet(ar, depth);
  std::int32_t skipped = 0;  // the writer stores 1 here
  ar.ReadInt32(skipped);
  ReadQuietly(ar, ambient);
  ReadQuietly(ar, lightElevation);
  ReadQuietly(ar, lightAzimuth);
  ReadQuietly(ar, axis);
  ReadQuietly(ar, textAnimation);
  ReadSet(ar, swing);
  ReadSet(ar, turnSpeed);
  ReadQuietly(ar, letterAnimation);
  ReadQuietly(ar, letterRepeat);
  ReadQuietly(ar, letterAmplitude);
  ReadSet(ar, letterSpeed);
  ReadSet(ar, letterDelay);
  ReadSet(ar, letterPeriod);
  ReadMesh(ar);
  ReadMediaQuad(ar, bounds);
  // Each letter quad is four corners of three floats.
  const std::uint32_t n = ar.ReadCount(4 * 3 * sizeof(float));
  letterQuads.clear();
  letterQuads.resize(n);
  for (MediaQuad& q : letterQuads) ReadMediaQuad(ar, q);
  letterCount = n;
  letterMatrices.assign(n, D3DXMATRIX());
  for (D3DXMATRIX& m : letterMatrices) D3DXMatrixIdentity(&m);
  if (version > 1) {
    ReadSet(ar, arcAngle);
    ReadQuietly(ar, arcDirection);
  } else {
    arcAngle.Set(0u, nullptr);
    StoreTextValue(arcDirection, 0);
  }
  return ReadTextLevel(ar);
}

void SVI_3DTex::ReadMesh(DS_IOF_Archive& ar) {
  std::uint32_t faces = 0, vertices = 0, options = 0, fvf = 0, stride = 0;
  ar.ReadUInt32(faces);
  ar.ReadUInt32(vertices);
  ar.ReadUInt32(options);
  ar.ReadUInt32(fvf);
  ar.ReadUInt32(stride);
  mesh = ComRef<ID3DXMesh>();
  const std::uint64_t vertexBytes = std::uint64_t{stride} * vertices;
  const std::uint64_t indexBytes = std::uint64_t{faces} * 3 * sizeof(std::uint16_t);
  const std::uint64_t attributeBytes = std::uint64_t{faces} * sizeof(DWORD);
  const std::uint64_t announced = vertexBytes + indexBytes + attributeBytes;
  // The indices are stored 16-bit whatever the options say, and the vertices at the FVF's own size: any
  // other header would read the buffers out of step. Counts beyond the data left are hostile.
  const bool sound = stride == D3DXGetFVFVertexSize(fvf) && (options & D3DXMESH_32BIT) == 0 &&
                     announced <= ar.Remaining() && faces > 0 && vertices > 0;
  ID3DXMesh* made = nullptr;
  if (!sound || FAILED(D3DXCreateMeshFVF(faces, vertices, options, fvf, GetPlayerDevice(), &made)) ||
      made == nullptr) {
    SkipBytes(ar, announced);
    return;
  }
  mesh = ComRef<ID3DXMesh>(made);
  ReadLocked(ar, vertexBytes, [&](void** p) { return made->LockVertexBuffer(kLockDiscard, p); },
             [&] { made->UnlockVertexBuffer(); });
  ReadLocked(ar, indexBytes, [&](void** p) { return made->LockIndexBuffer(kLockDiscard, p); },
             [&] { made->UnlockIndexBuffer(); });
  ReadLocked(ar, attributeBytes,
             [&](void** p) {
               DWORD* a = nullptr;
               const HRESULT hr = made->LockAttributeBuffer(kLockDiscard, &a);
               *p = a;
               return hr;
             },
             [&] { made->UnlockAttributeBuffer(); });
  // Faces sorted by letter once, so that drawing a letter draws one range.
  made->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr);
}

void SVI_3DTex::Reset() {
  turnSpeed.time = turnSpeed.previousTime = 0.0f;
  letterSpeed.time = letterSpeed.previousTime = 0.0f;
}

D3DXMATRIX SVI_3DTex::TextAnimation(float alpha) const {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  // An axis outside X, Y and Z names none: the text does not turn.
  if (axis.value < 0 || axis.value > 2) return m;
  D3DXVECTOR3 unit(0.0f, 0.0f, 0.0f);
  (&unit.x)[axis.value] = 1.0f;
  const float s = swing.scaled;
  switch (textAnimation.value) {
    case 1: D3DXMatrixRotationAxis(&m, &unit, alpha * kDegreesToRadians); break;
    case 2: D3DXMatrixRotationAxis(&m, &unit, -alpha * kDegreesToRadians); break;
    case 3: D3DXMatrixRotationAxis(&m, &unit, std::sin(0.1f * alpha) * s * kDegreesToRadians); break;
    case 4: {
      const float k = 1.0f + std::sin(0.1f * alpha) * s * 0.01f;
      D3DXMatrixScaling(&m, k, k, k);
      break;
    }
    default: return m;
  }
  D3DXVECTOR3 k = CentreOf(bounds, -depth.scaled / 2.0f);
  D3DXVec3TransformCoord(&k, &k, &world);
  return About(k, m);
}

float SVI_3DTex::LetterU(std::size_t letter, float letterTime) const {
  float tau = letterTime - static_cast<float>(letter) * letterDelay.scaled;
  if (letterRepeat.value == 1) {
    const float period = letterPeriod.scaled * letterSpeed.scaled;
    if (period != 0.0f) {
      float whole = 0.0f;
      tau = std::modf(tau / period, &whole) * period;
      if (tau < 0.0f || tau > 1.0f) tau = 0.0f;
    } else {
      tau = 0.0f;
    }
  }
  float whole = 0.0f;
  const float phi = std::modf(tau, &whole);
  return 1.0f - 2.0f * phi;
}

D3DXMATRIX SVI_3DTex::LetterAnimation(float u, const D3DXVECTOR3& l) const {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  const float height = bounds.corners[3].value.y - bounds.corners[0].value.y;
  const float a = static_cast<float>(letterAmplitude.value);
  switch (letterAnimation.value) {
    case 1: D3DXMatrixTranslation(&m, 0.0f, height * 0.01f * a * (1.0f - u * u), 0.0f); return m;
    case 2: D3DXMatrixRotationY(&m, (u - 1.0f) * kPi); return About(l, m);
    case 3: D3DXMatrixTranslation(&m, 0.0f, std::sin(u * kPi) * height * 0.01f * a, 0.0f); return m;
    case 4: D3DXMatrixRotationY(&m, std::sin(u * kPi) * a * 0.9f * kDegreesToRadians); return About(l, m);
    case 5: {
      const float k = 1.0f + (std::cos(u * kPi) + 1.0f) * a * 0.0025f;
      D3DXMatrixScaling(&m, k, k, k);
      return About(l, m);
    }
    case 6: {
      const float k = 1.0f - (std::cos(u * kPi) + 1.0f) * a * 0.0025f;
      D3DXMatrixScaling(&m, k, k, k);
      return About(l, m);
    }
    default: return m;
  }
}

D3DXMATRIX SVI_3DTex::ArcBend(const D3DXVECTOR3& l) const {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  if (arcAngle.value == 0) return m;
  const float c0x = bounds.corners[0].value.x, c3x = bounds.corners[3].value.x;
  float radius = (c3x - c0x) / (arcAngle.scaled * kDegreesToRadians);
  if (arcDirection.value == 0) radius = -radius;
  if (radius == 0.0f || !std::isfinite(radius)) return m;
  const float mid = (c0x + c3x) / 2.0f;
  const float theta = (l.x - mid) / radius;
  const float pivotY = arcDirection.value != 0 ? bounds.corners[3].value.y : bounds.corners[0].value.y;
  D3DXMATRIX to, turn, back, shift;
  D3DXMatrixTranslation(&to, -l.x, -pivotY, 0.0f);
  D3DXMatrixRotationZ(&turn, -theta);
  D3DXMatrixTranslation(&back, l.x, pivotY, 0.0f);
  D3DXMatrixTranslation(&shift, std::sin(theta) * radius + mid - l.x, -(radius - std::cos(theta) * radius), 0.0f);
  return to * turn * back * shift;
}

void SVI_3DTex::Advance(float t) {
  const float s = static_cast<float>(style.fill.height.value);
  const D3DXVECTOR3 c0 = bounds.corners[0].value, c3 = bounds.corners[3].value;
  D3DXMATRIX scale, flip, move;
  D3DXMatrixScaling(&scale, s, s, s);
  D3DXMatrixRotationX(&flip, kPi);
  D3DXMatrixTranslation(&move, position.value.x - s * (c0.x + c3.x) / 2.0f, position.value.y + s * (c0.y + c3.y) / 2.0f,
                        position.value.z);
  world = scale * flip * move;
  float alpha = 0.0f;
  if (turnSpeed.value != 0) {
    turnSpeed.Advance(t);
    alpha = turnSpeed.time;
  } else {
    turnSpeed.time = turnSpeed.previousTime = 0.0f;
  }
  objectMatrix = world * TextAnimation(alpha);
  letterSpeed.Advance(t);
  for (std::size_t i = 0; i < letterMatrices.size(); ++i) {
    const D3DXVECTOR3 l = CentreOf(letterQuads[i], -depth.scaled / 2.0f);
    letterMatrices[i] = LetterAnimation(LetterU(i, letterSpeed.time), l) * ArcBend(l);
  }
}

void SVI_3DTex::SetDrawStates(IDirect3DDevice9* device) const {
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  const DWORD grey = ambient.value & 0xFF;
  device->SetRenderState(D3DRS_AMBIENT, grey | grey << 8 | grey << 16 | grey << 24);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);

  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  const float a = static_cast<float>(lightAzimuth.value) * kDegreesToRadians;
  const float b = static_cast<float>(lightElevation.value) * kDegreesToRadians;
  const float x = std::cos(a), y = std::cos(b) * std::sin(a);
  // Rounding can leave the squares a hair above 1; the light then lies in the screen plane.
  light.Direction = {x, y, std::sqrt(std::max(0.0f, 1.0f - x * x - y * y))};
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);

  const COLORREF c = style.fill.colour.value;
  D3DMATERIAL9 material{};
  material.Diffuse = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                      static_cast<float>((c >> 16) & 0xFF) / 255.0f, 1.0f};
  material.Ambient = material.Diffuse;
  device->SetMaterial(&material);
}

void SVI_3DTex::Render(DS_2D_Light*) {
  IDirect3DDevice9* device = GetPlayerDevice();
  if (device == nullptr) return;
  SetDrawStates(device);
  const RenderContext* context = RenderContext::Current();
  device->SetTransform(D3DTS_VIEW, &context->view);
  device->SetTransform(D3DTS_PROJECTION, &context->projection);
  // A pre-pass target has no depth buffer: the clear fails there and the letters draw untested.
  device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1000.0f, 0);
  device->SetTexture(0, nullptr);
  if (mesh) {
    for (std::uint32_t i = 1; i <= letterCount; ++i) {
      RenderContext::Current()->SetWorldTransform(letterMatrices[i - 1] * objectMatrix);
      mesh->DrawSubset(i);
    }
  }
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
}
