#include "sprites/arrays/scenes.h"

#include <algorithm>
#include <cmath>

#include "platform/base/random.h"
#include "platform/d3dx9/d3dx9.h"
#include "sprites/arrays/fx.h"

namespace {

// Meshes of the scenes: position, normal, one texture coordinate.
constexpr UINT kSceneVertexStride = 32;
constexpr float kHalfPi = 1.5707964f;
constexpr float kMaxStep = 0.2f;

D3DXMATRIX Scaling(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, x, y, z);
  return m;
}
D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}
D3DXMATRIX RotX(float radians) {
  D3DXMATRIX m;
  D3DXMatrixRotationX(&m, radians);
  return m;
}
D3DXMATRIX RotY(float radians) {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, radians);
  return m;
}
D3DXMATRIX RotZ(float radians) {
  D3DXMATRIX m;
  D3DXMatrixRotationZ(&m, radians);
  return m;
}

// Stores an edge of a rectangle with its change history in step, telling nobody else.
void StoreEdge(MediaParamT<int>& edge, int v) {
  edge.value = v;
  edge.undo.OnParamChanged(nullptr);
}

// The mesh of a link: the bytes the project stores for it, else its module's (the store falls back to the
// player's own resources); empty when there are none or they do not load.
MeshRecord LoadLinkMesh(const DS_FileLink3& link) {
  DS_DocResManager* store = CurrentDocStore();
  if (!store || link.name.empty()) return {};
  std::vector<StoredResource>& records = store->StoredRecords(link);
  if (records.empty()) {
    StoredResource record;
    record.moduleName = link.name;
    record.resourceId = static_cast<DWORD>(link.id);
    if (!LoadStoredResourceFromModule(record)) return {};
    records.push_back(std::move(record));
  }
  const StoredResource& bytes = records.front();
  MeshRecord mesh;
  if (!bytes.data || bytes.size == 0 ||
      FAILED(LoadMeshFromMemory(bytes.data.get(), bytes.size, kSceneVertexStride, mesh)))
    return {};
  return mesh;
}

}  // namespace

// ---- Meshes and actors ----------------------------------------------------------------------------------------

void SceneMesh::SetBuffers(const MeshRecord& record) {
  buffers = record;
  draw.mesh = MeshDraw{};
  draw.mesh.frame = &node;
  draw.mesh.vertexBuffer = buffers.vertices.get();
  draw.mesh.indexBuffer = buffers.indices.get();
  draw.mesh.vertexCount = buffers.vertexCount;
  draw.mesh.primitiveType = D3DPT_TRIANGLELIST;
  draw.mesh.indexedPrimitiveCount = buffers.faceCount;
}

void SceneMesh::LoadFromLinks(const DS_FileLink3& meshLink, const DS_ImageFileLink& imageLink) {
  HoldTexture(texture, CurrentLinkTexture(imageLink));
  draw.texture = texture.get();
  SetBuffers(LoadLinkMesh(meshLink));
}

void SceneMesh::RefreshWindings() {
  for (InstancedMesh::Instance& instance : draw.instances)
    if (instance.frame) instance.mirrored = instance.frame->frontClockwise;
}

SVI_Frame* SceneActor::AddChild(std::unique_ptr<SVI_Frame> child) {
  root->children.push_back(child.get());
  children.push_back(std::move(child));
  return children.back().get();
}

// ---- Scene description and runtime ----------------------------------------------------------------------------

DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl() { viewSpeed.value = 50; }

DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& other)
    : DS_ViewObjCtrl(other), actorCount(other.actorCount), actorSize(other.actorSize), image(other.image),
      mesh(other.mesh) {}

void DS_3D_Obj_Ctrl::ReadSceneLevel(DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  ar.ReadBaseHeader();
  ar.ReadUInt32(actorCount.value);
  ar.ReadUInt32(actorSize.value);
  ReadImageFileLink(ar, image);
  ReadFileLink(ar, mesh);
  const DS_IOF_Archive::BlockNesting view(ar);
  ReadViewBlock(ar, ar.ReadBaseHeader());
}

DS_ABObj* DS_3D_Obj_Ctrl::CreateRenderObject() { return new DS_3DObjArray(Clone()); }

DS_3DObjArray::DS_3DObjArray(DS_3D_Obj_Ctrl* clone) : DS_ABObj(clone), owner3D(clone) {
  clone->BuildMeshes(meshes);
  controls.Bind(this);
  controls.AddSetter(&DS_3DObjArray::SetActorCount, clone->actorCount);
}

DS_3DObjArray::~DS_3DObjArray() {
  controls.Clear();
  // The actors' listeners sit on the owner's parameters: they go before the owner does.
  actors.clear();
}

void DS_3DObjArray::SetActorCount(unsigned int n) {
  n = std::min(n, kMaxSceneActors);
  actors.reserve(n);
  while (actors.size() < n) actors.push_back(owner3D->CreateActor());
  if (actors.size() > n) actors.erase(actors.begin(), actors.begin() + static_cast<std::ptrdiff_t>(actors.size() - n));
  owner3D->AttachActors(actors, meshes);
}

void DS_3DObjArray::Update(float localTime) {
  owner3D->AdvanceViewClock(localTime);
  for (SceneActor& actor : actors) actor.root->UpdateWorld(nullptr);
  for (const auto& item : meshes) item->RefreshWindings();
}

void DS_3DObjArray::Draw(DS_2D_Light* renderer) {
  if (!renderer) return;
  for (const auto& item : meshes) renderer->DrawMeshInstances(item->draw);
}

// Every actor's children on the second item's list, its root on the first's.
static void AttachRootsAndChildren(const std::vector<SceneActor>& actors, SceneMeshes& meshes) {
  if (meshes.size() < 2) return;
  meshes[0]->draw.instances.clear();
  meshes[1]->draw.instances.clear();
  for (const SceneActor& actor : actors) {
    for (const auto& child : actor.children)
      meshes[1]->draw.instances.push_back({child.get(), child->frontClockwise});
    meshes[0]->draw.instances.push_back({actor.root.get(), actor.root->frontClockwise});
  }
}

// ---- Butterflies ----------------------------------------------------------------------------------------------

DS_ButterflyConstructor::DS_ButterflyConstructor() {
  mesh = DS_MeshFile(u"assetpack.dll", 69);
  viewFlag = true;
  actorSize.value = 100;
}

bool DS_ButterflyConstructor::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadImageFileLink(ar, bodyImage);
  ReadFileLink(ar, bodyMesh);
  ReadSet(ar, reservedFirst);
  ReadSet(ar, reservedSecond);
  if (version > 1) ReadFiniteFloat(ar, wingScale, 1.0f);
  ReadSceneLevel(ar);
  return true;
}

void DS_ButterflyConstructor::BuildMeshes(SceneMeshes& meshes) {
  meshes.clear();
  meshes.push_back(std::make_unique<SceneMesh>());
  meshes.push_back(std::make_unique<SceneMesh>());
  meshes[0]->LoadFromLinks(bodyMesh, bodyImage);
  meshes[1]->LoadFromLinks(mesh, image);
  meshes[1]->draw.twoSided = true;
}

void DS_ButterflyConstructor::AttachActors(const std::vector<SceneActor>& actors, SceneMeshes& meshes) {
  AttachRootsAndChildren(actors, meshes);
}

SceneActor DS_ButterflyConstructor::CreateActor() {
  SceneActor actor;
  actor.root = std::make_unique<SVI_Frame>();
  auto* left = new AC_ButterflyWing();
  auto* right = new AC_ButterflyWing();
  actor.root->SetController(new AC_Butterfly(this, left, right));
  for (AC_ButterflyWing* wing : {left, right}) {
    auto node = std::make_unique<SVI_Frame>();
    node->local = Scaling(wingScale, wingScale, wingScale);
    node->SetController(wing);
    actor.AddChild(std::move(node));
  }
  actor.root->local = Scaling(0.5f, 0.5f, 0.5f) * RotY(kHalfPi);
  return actor;
}

AC_ButterflyWing::AC_ButterflyWing() { D3DXMatrixIdentity(&matrix); }

void AC_ButterflyWing::UpdateWorld(SVI_Frame* frame) {
  frame->world = frame->local * matrix;
  frame->frontClockwise = clockwise;
}

void Approach::Resign() { rate = target > value ? std::fabs(rate) : -std::fabs(rate); }

void Approach::Step(float s) {
  if (value == target) return;
  value += s * rate;
  if ((rate > 0.0f && value > target) || (rate < 0.0f && value < target)) value = target;
}

AC_Butterfly::AC_Butterfly(DS_ButterflyConstructor* owner, AC_ButterflyWing* left, AC_ButterflyWing* right)
    : owner(owner), left(left), right(right) {
  position = owner->RandomPointInView();
  position.z = 0.0f;
  const float h = UniformRandom() * 360.0f;
  heading = Approach{h, h, 350.0f};
  D3DXMatrixRotationX(&tilt, 0.17453294f);
  D3DXMatrixScaling(&mirror, -1.0f, 1.0f, 1.0f);
  D3DXMatrixIdentity(&sizeMatrix);
  controls.Bind(this);
  controls.AddSetter(&AC_Butterfly::SetSize, owner->actorSize);
}

void AC_Butterfly::SetSize(unsigned int n) {
  const float k = static_cast<float>(n) / 100.0f;
  D3DXMatrixScaling(&sizeMatrix, k, k, k);
}

void AC_Butterfly::UpdateWorld(SVI_Frame* frame) {
  const float s = owner->viewStep;
  const DocCanvas& canvas = GetDocCanvas();
  const auto W = static_cast<float>(canvas.width), H = static_cast<float>(canvas.height);
  D3DXMATRIX world = RotY(DegreesToRadians(heading.value)) * frame->local;
  // Banking into turns.
  const float d = heading.value - heading.target;
  if (d < -5.0f) {
    bank.target = 25.0f;
    bank.Resign();
  } else if (d > 5.0f) {
    bank.target = -25.0f;
    bank.Resign();
  }
  // The nose drops at low speed.
  if (speed.value < 100.0f) world = RotX(DegreesToRadians((1.0f - speed.value / 100.0f) * 15.0f)) * world;
  world = tilt * world;
  world = RotZ(DegreesToRadians(bank.value)) * world;
  if (bank.value == bank.target) {
    bank.target = 0.0f;
    bank.rate = bank.value >= 0.0f ? -std::fabs(bank.rate) : std::fabs(bank.rate);
  }
  // The wing beat, rising at 100 and falling at -160, and the body bobbing with it.
  wingAngle += s * 7.0f * wingSpeed;
  if (wingAngle > wingMax) wingSpeed = -160.0f;
  if (wingAngle < wingMin) wingSpeed = 100.0f;
  world = Translation(0.0f, wingAngle * -3.0f / 45.0f, 0.0f) * world;
  const D3DXMATRIX beat = RotZ(DegreesToRadians(wingAngle));
  left->matrix = beat;
  right->matrix = beat * mirror;
  left->clockwise = wingAngle > 0.0f;
  right->clockwise = wingAngle < 0.0f;
  // Flight.
  D3DXVECTOR3 v;
  const D3DXVECTOR3 forward(speed.value, 0.0f, 0.0f);
  const D3DXMATRIX turn = RotY(DegreesToRadians(heading.value));
  D3DXVec3TransformCoord(&v, &forward, &turn);
  position.x += v.x * s;
  position.y += climb.value * s;
  position.z = 0.0f;
  world = world * Translation(position.x, position.y, 0.0f);
  for (Approach* a : {&climb, &bank, &heading, &speed}) a->Step(s);
  // The view rectangle's edges turn the butterfly back.
  if (position.y < owner->viewTop * H) {
    climbMode = 1;
    climb.target = 100.0f;
    climb.Resign();
  } else if (position.y > owner->viewBottom * H) {
    climbMode = 0;
    climb.target = -190.0f;
    climb.Resign();
  }
  bool turned = true;
  if (position.x < owner->viewLeft * W)
    heading.target = 0.0f;
  else if (position.x > owner->viewRight * W)
    heading.target = -180.0f;
  else
    turned = false;
  if (turned) {
    heading.rate = heading.target > heading.value ? 350.0f : -350.0f;
    speed.target = 300.0f;
    speed.Resign();
  }
  Decide(owner->viewTime);
  frame->world = sizeMatrix * world;
}

void AC_Butterfly::Decide(float t) {
  if (glide == climbMode) {
    if (t - lastDecision <= 0.25f) return;
    switch (svi_rand() % 5) {
      case 0:
        climbMode = 0;
        climb.target = UniformRandom() * 190.0f - 190.0f;
        climb.Resign();
        break;
      case 1:
        climbMode = 1;
        climb.target = UniformRandom() * 50.0f + 100.0f;
        climb.Resign();
        break;
      case 2:
        climbMode = 0;
        speed.target = UniformRandom() * 325.0f - 25.0f;
        speed.Resign();
        break;
      default:
        if (glide == 0 && heading.value == heading.target) {
          const bool right = (svi_rand() & 1) != 0;
          const float a = UniformRandom() * 300.0f + 50.0f;
          const float target = right ? UniformRandom() * 50.0f - 25.0f : UniformRandom() * 50.0f + 155.0f;
          heading.target = target;
          heading.rate = target > heading.value ? a : -a;
        }
        break;
    }
    lastDecision = t;
  } else if (climbMode == 1) {
    // Gliding down: the wings stop half-way down.
    wingMax = 0.0f;
    if (wingAngle < wingMin * 0.5f) {
      wingSpeed = -std::fabs(wingSpeed) / 100.0f;
      glide = 1;
    }
  } else {
    wingMax = -wingMin;
    glide = 0;
    wingSpeed = speed.value > 20.0f ? UniformRandom() * (speed.value / 3.0f - 50.0f + 160.0f) - 160.0f : 160.0f;
  }
}

// ---- Clock ----------------------------------------------------------------------------------------------------

float ClockHandAngle(const LocalTimeOfDay& time, bool hourHand) {
  if (hourHand)
    return (static_cast<float>(time.hours % 12) + static_cast<float>(time.minutes) / 60.0f) * 30.0f;
  return (static_cast<float>(time.seconds) / 60.0f + static_cast<float>(time.minutes)) * 6.0f;
}

DS_ClockConstructor::DS_ClockConstructor() {
  mesh = DS_MeshFile(u"assetpack.dll", 70);
  image.name = u"assetpack.dll";
  image.id = 71;
  actorSize.value = 400;
  const DocCanvas& canvas = GetDocCanvas();
  clockRect.extra1.value = static_cast<int>(canvas.width / 2);
  clockRect.extra2.value = static_cast<int>(canvas.height / 2);
  controls.Bind(this);
  controls.AddCallback(&DS_ClockConstructor::OnFaceImageChanged, image);
}

DS_ClockConstructor::DS_ClockConstructor(const DS_ClockConstructor& other)
    : DS_3D_Obj_Ctrl(other), clockRect(other.clockRect), handsImage(other.handsImage) {
  controls.Bind(this);
  controls.AddCallback(&DS_ClockConstructor::OnFaceImageChanged, image);
}

bool DS_ClockConstructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ReadMediaRectangle(ar, clockRect);
  ReadImageFileLink(ar, handsImage);
  ReadSceneLevel(ar);
  return true;
}

QuadVerts DS_ClockConstructor::GetViewQuad() const {
  QuadVerts q;
  const auto l = static_cast<float>(clockRect.xMin.value), r = static_cast<float>(clockRect.xMax.value);
  const auto t = static_cast<float>(clockRect.yMin.value), b = static_cast<float>(clockRect.yMax.value);
  q.SetRect(l, t, r - l, b - t);
  return q;
}

void DS_ClockConstructor::BuildMeshes(SceneMeshes& meshes) {
  meshes.clear();
  meshes.push_back(std::make_unique<SceneMesh>());
  meshes.push_back(std::make_unique<SceneMesh>());
  meshes[0]->LoadFromLinks(mesh, image);
  meshes[1]->LoadFromLinks(mesh, handsImage);
  meshes[0]->draw.twoSided = meshes[1]->draw.twoSided = true;
  meshItems = &meshes;
}

void DS_ClockConstructor::OnFaceImageChanged() {
  if (meshItems && !meshItems->empty()) (*meshItems)[0]->LoadFromLinks(mesh, image);
}

void DS_ClockConstructor::AttachActors(const std::vector<SceneActor>& actors, SceneMeshes& meshes) {
  AttachRootsAndChildren(actors, meshes);
}

SceneActor DS_ClockConstructor::CreateActor() {
  SceneActor actor;
  actor.root = std::make_unique<SVI_Frame>();
  actor.root->local = Scaling(0.01f, 0.01f, 0.01f) * RotX(kHalfPi);
  actor.root->SetController(new AC_Static(this));
  auto hour = std::make_unique<SVI_Frame>();
  hour->local = Scaling(0.01f, 1.0f, 0.3f) * Translation(0.0f, 0.0f, 10.0f);
  hour->SetController(new AC_ClockArrow(true));
  auto minute = std::make_unique<SVI_Frame>();
  minute->local = Scaling(0.01f, 1.0f, 0.38f) * Translation(0.0f, 0.0f, 13.0f);
  minute->SetController(new AC_ClockArrow(false));
  actor.AddChild(std::move(hour));
  actor.AddChild(std::move(minute));
  return actor;
}

AC_Static::AC_Static(DS_ClockConstructor* owner) : owner(owner) {
  D3DXMatrixIdentity(&sizeMatrix);
  translation = Translation(static_cast<float>(owner->clockRect.extra1.value),
                            static_cast<float>(owner->clockRect.extra2.value), 0.0f);
  controls.Bind(this);
  controls.AddSetter(&AC_Static::SetSize, owner->actorSize);
  controls.AddCallback(&AC_Static::UpdatePlacement, owner->clockRect);
}

void AC_Static::SetSize(unsigned int n) {
  MediaRectangle& r = owner->clockRect;
  const int half = static_cast<int>(n / 2);
  const int cx = r.extra1.value, cy = r.extra2.value;
  StoreEdge(r.xMin, cx - half);
  StoreEdge(r.xMax, cx + half);
  StoreEdge(r.yMin, cy - half);
  StoreEdge(r.yMax, cy + half);
  const auto k = static_cast<float>(owner->actorSize.value);
  D3DXMatrixScaling(&sizeMatrix, k, k, k);
}

void AC_Static::UpdatePlacement() {
  SetSize(owner->actorSize.value);
  translation = Translation(static_cast<float>(owner->clockRect.extra1.value),
                            static_cast<float>(owner->clockRect.extra2.value), 0.0f);
}

void AC_Static::UpdateWorld(SVI_Frame* frame) { frame->world = sizeMatrix * frame->local * translation; }

void AC_ClockArrow::UpdateWorld(SVI_Frame* frame) {
  LocalTimeOfDay now;
  if (!GetLocalTimeOfDay(&now)) return;
  frame->world = frame->local * RotY(DegreesToRadians(ClockHandAngle(now, hourHand)));
}

// ---- Drifting leaves ------------------------------------------------------------------------------------------

void LeafParams::SetAngle(unsigned int degrees) {
  angle = degrees;
  const float a = DegreesToRadians(static_cast<float>(degrees));
  const float b = DegreesToRadians(static_cast<float>(degrees) + 90.0f);
  direction = D3DXVECTOR4(std::cos(a), -std::sin(a), 0.0f, 0.0f);
  normal = D3DXVECTOR4(std::cos(b), -std::sin(b), 0.0f, 0.0f);
}

bool DS_3D_in_2D_array_Constructor::Read(DS_IOF_Archive& ar, std::uint32_t) {
  ar.ReadWString(name);
  ar.ReadUInt32(params.count);
  ar.ReadStoredResource(leafMesh);
  ar.ReadStoredResource(leafTexture);
  ar.ReadUInt32(params.size);
  ar.ReadUInt32(params.flowSpeed);
  ar.ReadUInt32(params.drift);
  ar.ReadUInt32(params.driftRate);
  ar.ReadUInt32(params.spin);
  std::uint32_t angle = 0;
  ar.ReadUInt32(angle);
  params.SetAngle(angle);
  const DS_IOF_Archive::BlockNesting nesting(ar);
  const std::uint32_t version = ar.ReadBaseHeader();
  return DS_ABObj_Constructor::Read(ar, version);
}

DS_ABObj* DS_3D_in_2D_array_Constructor::CreateRenderObject() {
  return new DS_3D_in_2D_array(new DS_3D_in_2D_array_Constructor(*this));
}

DS_SreamAnim::DS_SreamAnim(const LeafParams* params) : params(params) {
  const DocCanvas& canvas = GetDocCanvas();
  const float x = UniformRandom() * static_cast<float>(canvas.width);
  const float y = UniformRandom() * static_cast<float>(canvas.height);
  D3DXMatrixTranslation(&position, x, y, 0.0f);
  drift = 2.0f * UniformRandom() - 1.0f;
  speedFactor = UniformRandom() * 0.059999995f + 0.07f;
}

void DS_SreamAnim::UpdateWorld(SVI_Frame* frame) {
  frame->world = frame->local;
  const float t = params->time;
  step = std::min(std::fabs(t - previousTime), kMaxStep);
  previousTime = t;
  const DocCanvas& canvas = GetDocCanvas();
  const auto W = static_cast<float>(canvas.width), H = static_cast<float>(canvas.height);
  const float half = static_cast<float>(params->size) * 0.5f;
  const float m = static_cast<float>(params->drift) * 0.02f * drift;
  const float speed = static_cast<float>(params->flowSpeed) * speedFactor * step;
  const float vx = (params->direction.x + params->normal.x * m) * speed * 50.0f;
  const float vy = (params->direction.y + params->normal.y * m) * speed * 50.0f;
  float& x = position._41;
  float& y = position._42;
  if (vy > 0.0f && y > H + half) {
    x = UniformRandom() * W;
    y = -half;
  } else if (vy < 0.0f && y < -half) {
    x = UniformRandom() * W;
    y = H + half;
  } else if (vx > 0.0f && x > W + half) {
    x = -half;
    y = UniformRandom() * H;
  } else if (vx < 0.0f && x < -half) {
    x = W + half;
    y = UniformRandom() * H;
  } else {
    x += vx;
    y += vy;
  }
  // A drift rate of 0 never changes the drift.
  if (params->driftRate != 0 &&
      static_cast<float>(params->flowSpeed) * (t - lastDriftChange) * 0.1f > 100.0f / static_cast<float>(params->driftRate)) {
    lastDriftChange = t;
    if (svi_rand() & 1) drift = 2.0f * UniformRandom() - 1.0f;
  }
}

DS_LeafFallAnim::DS_LeafFallAnim(const LeafParams* params, float radius) : DS_SreamAnim(params), radius(radius) {
  for (AnglePair& p : spins) {
    const float sign = (svi_rand() & 1) ? -1.0f : 1.0f;
    p.rate = p.angle = (UniformRandom() * 3.0f + 7.0f) * sign;
  }
  for (AnglePair& p : swings) {
    const int on = svi_rand() & 1;
    const int negative = svi_rand() & 1;
    p.rate = p.angle = (UniformRandom() * 4.0f + 3.0f) * static_cast<float>(on) * (negative ? -1.0f : 1.0f);
  }
}

void DS_LeafFallAnim::UpdateWorld(SVI_Frame* frame) {
  DS_SreamAnim::UpdateWorld(frame);
  const float k = static_cast<float>(params->size) * 0.5f / radius;
  for (AnglePair& p : spins) p.angle += p.rate * step * static_cast<float>(params->spin) * 0.4f;
  for (AnglePair& p : swings) p.angle += p.rate * step * static_cast<float>(params->drift) * 0.4f;
  const D3DXMATRIX m = Scaling(k, k, k) * RotX(DegreesToRadians(spins[0].angle)) * RotZ(DegreesToRadians(spins[2].angle)) *
                       RotY(DegreesToRadians(spins[1].angle)) * Translation(0.0f, 0.0f, 50.0f) *
                       RotY(DegreesToRadians(swings[0].angle)) * RotX(DegreesToRadians(swings[1].angle)) * position;
  frame->world = frame->local * m;
}

DS_3D_in_2D_array::DS_3D_in_2D_array(DS_3D_in_2D_array_Constructor* clone) : DS_ABObj(clone), leaves(clone) {
  ResourceCache* cache = ResourceCache::Current();
  if (!cache) return;
  const TextureInfo texture = cache->GetTexture(clone->leafTexture);
  item.texture = ComRef<IDirect3DTexture9>(texture.texture);
  item.draw.texture = item.texture.get();
  item.SetBuffers(cache->GetMesh(clone->leafMesh, kSceneVertexStride));
  // A mesh that did not load, or one of no size, gives no leaves: the scale divides by its radius.
  if (!item.buffers.vertices || !(item.buffers.radius > 0.0f) || !std::isfinite(item.buffers.radius)) return;
  const unsigned int n = std::min(clone->params.count, kMaxLeaves);
  leafNodes.reserve(n);
  item.draw.instances.reserve(n);
  const float* c = item.buffers.center;
  for (unsigned int i = 0; i < n; ++i) {
    auto node = std::make_unique<SVI_Frame>();
    node->SetController(new DS_LeafFallAnim(&clone->params, item.buffers.radius));
    node->local = Translation(-c[0], -c[1], -c[2]);
    item.node.children.push_back(node.get());
    item.draw.instances.push_back({node.get(), node->frontClockwise});
    leafNodes.push_back(std::move(node));
  }
}

DS_3D_in_2D_array::~DS_3D_in_2D_array() {
  item.node.children.clear();
  leafNodes.clear();
}

void DS_3D_in_2D_array::Update(float localTime) {
  leaves->params.time = localTime;
  item.node.UpdateWorld(nullptr);
}

void DS_3D_in_2D_array::Draw(DS_2D_Light* renderer) {
  if (renderer && !item.draw.instances.empty()) renderer->DrawMeshTwoSided(item.draw);
}

void RegisterSceneReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, DS_ButterflyConstructor>(u"DS_ButterflyConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_ClockConstructor>(u"DS_ClockConstructor");
  RegisterStandardReader<DS_ABObj_Constructor, DS_3D_in_2D_array_Constructor>(u"DS_3D_in_2D_array_Constructor");
}
