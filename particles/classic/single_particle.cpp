#include "particles/classic/single_particle.h"

#include <algorithm>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "particles/classic/runtime.h"
#include "particles/classic/system_support.h"

namespace {

// Vertex order of the one quad: corner 2, corner 1, corner 4, corner 3.
constexpr int kCornerOfVertex[4] = {1, 0, 3, 2};

void SetPosition(QuadMeshLayer::Vertex& v, const D3DXVECTOR3& p) {
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
}

}  // namespace

// ---- One quad from four corners ------------------------------------------------------------------------------

bool SVI_SingleParticle::ReadSingleLevel(DS_IOF_Archive& ar) {
  ar.ReadClassName();
  ar.ReadVersion();
  ReadMediaQuad(ar, corners);
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

void SVI_SingleParticle::BindOneQuad(SVI_ParticleSystemMech* runtime) {
  if (runtime == nullptr) return;
  runtime->ResizeLayers(1);
  runtime->SetLayerQuads(0, 1, engine.FirstTexture(), engine);
}

void SVI_SingleParticle::BindMech(SVI_ParticleSystemMech* runtime) {
  SVI_ParticleSystemCtrl::BindMech(runtime);
  BindOneQuad(runtime);
  // Its own refresh, not the virtual one: a subclass replacing the refresh still starts from the corners.
  WriteCornerQuad();
}

void SVI_SingleParticle::RefreshQuad() { WriteCornerQuad(); }

void SVI_SingleParticle::WriteCornerQuad() {
  if (mech == nullptr || mech->layers.empty()) return;
  QuadMeshLayer::Vertex* v = mech->LockLayer(0);
  if (v == nullptr) return;
  for (int i = 0; i < 4; ++i) SetPosition(v[i], corners.corners[kCornerOfVertex[i]].value);
  mech->UnlockLayer(0);
  mech->FillLayer(0, engine.FirstTexture(), engine);
}

// ---- Static object -------------------------------------------------------------------------------------------

SVI_StaticObject::SVI_StaticObject() {
  rotationSpeed.factor = kDegreesPerUnit;
  rotationSpeed.Recompute();
}

SVI_StaticObject::SVI_StaticObject(const SVI_StaticObject& other)
    : SVI_SingleParticle(other), rotationSpeed(other.rotationSpeed), reverse(other.reverse), angle(other.angle) {}

SVI_StaticObject::~SVI_StaticObject() = default;

SVI_ParticleSystemCtrl* SVI_StaticObject::Clone() const { return new SVI_StaticObject(*this); }

bool SVI_StaticObject::Read(DS_IOF_Archive& ar) {
  ReadSet(ar, rotationSpeed);
  std::int32_t r = 0;
  ar.ReadInt32(r);
  StoreQuietly(reverse, static_cast<int>(r));
  return ReadSingleLevel(ar);
}

void SVI_StaticObject::Advance(float t) {
  engine.AdvanceClocks(t);
  if (mech != nullptr && !mech->layers.empty()) {
    if (QuadMeshLayer::Vertex* v = mech->LockLayer(0)) {
      mech->WriteQuadColor(v, PresenceOf(*this));
      mech->UnlockLayer(0);
    }
  }
  if (rotationSpeed.value != 0) {
    float step = rotationSpeed.Advance(t);
    if (reverse.value != 0) step = -step;
    angle += step;
  } else {
    angle = 0.0f;
  }
  if (mech == nullptr || mech->layers.empty()) return;
  const float cx = (corners.corners[0].value.x + corners.corners[3].value.x) / 2.0f;
  const float cy = (corners.corners[0].value.y + corners.corners[3].value.y) / 2.0f;
  D3DXMATRIX to, turn, back;
  D3DXMatrixTranslation(&to, -cx, -cy, 0.0f);
  const D3DXVECTOR3 axis(0.0f, 0.0f, 1.0f);
  D3DXMatrixRotationAxis(&turn, &axis, angle * 2.0f * 3.1415927f / 360.0f);
  D3DXMatrixTranslation(&back, cx, cy, 0.0f);
  const D3DXMATRIX m = to * turn * back;
  mech->layers[0].UpdateWorld(&m);
}

// ---- Path description ----------------------------------------------------------------------------------------

bool SVI_ParticlePathCtrl::ReadPathLevel(DS_IOF_Archive& ar) {
  ar.ReadClassName();
  ar.ReadVersion();
  ReadSmartPntList(ar, path.points);
  return ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
}

void SVI_ParticlePathCtrl::BindMech(SVI_ParticleSystemMech* runtime) {
  SVI_ParticleSystemCtrl::BindMech(runtime);
  if (idValid == 0) {
    const CanvasSize canvas = CurrentCanvasSize();
    path.points.clear();
    path.points.emplace_back(new DX_SmartPnt(D3DXVECTOR3(canvas.w / 3.0f, canvas.h / 2.0f, 0.0f)));
    path.points.emplace_back(new DX_SmartPnt(D3DXVECTOR3(2.0f * canvas.w / 3.0f, canvas.h / 2.0f, 0.0f)));
  }
  path.Rebuild();
  ResetWalker();
}

void SVI_ParticlePathCtrl::ResetWalker() {
  path.walkedDistance = 0.0f;
  path.currentIndex = 0;
  path.walkerDirection = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  path.forward = true;
}

// ---- Object on a path ----------------------------------------------------------------------------------------

SVI_SigleObjectPath::SVI_SigleObjectPath() {
  travelSpeed.factor = kUnitsPerValue;
  travelSpeed.Recompute();
}

SVI_SigleObjectPath::SVI_SigleObjectPath(const SVI_SigleObjectPath& other)
    : SVI_ParticlePathCtrl(other), travelSpeed(other.travelSpeed), orientation(other.orientation) {}

SVI_SigleObjectPath::~SVI_SigleObjectPath() = default;

SVI_ParticleSystemCtrl* SVI_SigleObjectPath::Clone() const { return new SVI_SigleObjectPath(*this); }

bool SVI_SigleObjectPath::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadSet(ar, travelSpeed);
  std::int32_t mode = 0;
  ar.ReadInt32(mode);
  StoreQuietly(orientation, static_cast<int>(mode));
  return ReadPathLevel(ar);
}

void SVI_SigleObjectPath::BindMech(SVI_ParticleSystemMech* runtime) {
  SVI_ParticlePathCtrl::BindMech(runtime);
  if (runtime == nullptr) return;
  runtime->ResizeLayers(1);
  runtime->SetLayerQuads(0, 1, engine.FirstTexture(), engine);
}

void SVI_SigleObjectPath::Advance(float t) {
  speed.Advance(t);
  engine.AdvanceClocks(t);
  travelSpeed.Advance(t);
  if (mech == nullptr || mech->layers.empty()) return;
  QuadMeshLayer::Vertex* v = mech->LockLayer(0);
  if (v == nullptr) return;
  // The distance is added once a frame, whatever the frame's length.
  path.walkedDistance += travelSpeed.scaled;
  // Without a polyline the walker stays where it is (the first control point, or the origin).
  D3DXVECTOR3 p = path.polyline.empty() ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : path.polyline[0];
  path.StepPingPong(&p);
  const D3DXVECTOR3 d = path.walkerDirection;
  D3DXVECTOR3 r(1.0f, 0.0f, 0.0f), u(0.0f, 1.0f, 0.0f);
  switch (orientation.value) {
    case 1:
      r = d;
      u = D3DXVECTOR3(d.y, -d.x, 0.0f);
      break;
    case 2:
      if (d.x < 0.0f) r = D3DXVECTOR3(-1.0f, 0.0f, 0.0f);
      break;
    case 3:
      if (d.y > 0.0f) u = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
      break;
    default:
      break;
  }
  const ImageTexture* record = engine.FirstTexture();
  const std::uint32_t pw = record != nullptr ? record->imageWidth : 0u;
  const std::uint32_t ph = record != nullptr ? record->imageHeight : 0u;
  const float w = static_cast<float>(pw * engine.size.value) * 0.01f / 2.0f;
  const float h = static_cast<float>(ph * engine.size.value) * 0.01f / 2.0f;
  SetPosition(v[0], p - r * w + u * h);
  SetPosition(v[1], p - r * w - u * h);
  SetPosition(v[2], p + r * w + u * h);
  SetPosition(v[3], p + r * w - u * h);
  mech->WriteQuadColor(v, 1.0f);
  mech->UnlockLayer(0);
  mech->FillLayer(0, record, engine);
}

void RegisterSingleParticleReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_StaticObject>(u"SVI_StaticObject");
  RegisterStandardReader<DS_ABObj_Constructor, SVI_SigleObjectPath>(u"SVI_SigleObjectPath");
}
