#include "particles/core/tree.h"

#include <cmath>

#include "object_model/archive/archive.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "player/render/render.h"
#include "player/resources/resources.h"

// ---- Node lists ---------------------------------------------------------------------------------------------

void ReadNodeList(DS_IOF_Archive& ar, NodeList& list) {
  // Each entry holds at least its class name's length and its version.
  const std::uint32_t count = ar.ReadCount(1 + 4);
  list.AppendMany(count, list.selected,
                  [&ar] { return DS_SafePtr<SVI_PSTree_Node>(ReadPolymorphic<SVI_PSTree_Node>(ar).release()); });
}

namespace {

}  // namespace

// ---- SVI_PSTree_Node ----------------------------------------------------------------------------------------

void SVI_PSTree_Node::ReadNode(DS_IOF_Archive& ar) {
  const DS_IOF_Archive::BlockNesting nesting(ar);
  (void)ar.ReadBaseHeader();
  ar.ReadWString(name);
  // A geometry class without a reader leaves the node without geometry; every walk then skips it.
  geometry = DS_SafePtr<SVI_PtclSys_Geometry>(ReadPolymorphic<SVI_PtclSys_Geometry>(ar).release());
  ReadNodeList(ar, children);
  if (SVI_PtclSys_Geometry* g = Geometry()) g->OnOwnerNode(this);
  for (const auto& child : children.value)
    if (SVI_PSTree_Node* node = child.get()) node->AttachTo(this);
}

void SVI_PSTree_Node::Restart() {
  if (SVI_PtclSys_Geometry* g = Geometry())
    for (const ParticleCell& cell : g->particles) cell->flags |= kPtclDead;
  if (parentNode != nullptr) parentNode->SeedChild(this);
}

void SVI_PSTree_Node::Seed(const ParticleCells& parents) {
  for (const ParticleCell& cell : parents) SpawnFromParent(cell);
}

void SVI_PSTree_Node::SpawnFromParent(const ParticleCell& parent) {
  SVI_PtclSys_Geometry* g = Geometry();
  if (g == nullptr) return;
  spawned_.clear();
  g->SpawnFromParent(spawned_, parent);
  if (spawned_.empty()) return;
  for (const auto& child : children.value)
    if (SVI_PSTree_Node* node = child.get()) node->Seed(spawned_);
  spawned_.clear();
}

void SVI_PSTree_Node::Prepare() {
  for (const auto& child : children.value)
    if (SVI_PSTree_Node* node = child.get()) node->Prepare();
}

void SVI_PSTree_Node::ClearAll() {
  if (SVI_PtclSys_Geometry* g = Geometry()) g->ClearParticles();
  for (const auto& child : children.value)
    if (SVI_PSTree_Node* node = child.get()) node->ClearAll();
}

void SVI_PSTree_Node::SeedChild(SVI_PSTree_Node* child) {
  if (SVI_PtclSys_Geometry* g = Geometry(); g != nullptr && child != nullptr) child->Seed(g->particles);
}

void SVI_PSTree_Node::AttachTo(SVI_PSTree_Node_Parent* parent) {
  parentNode = parent;
  depth = parent != nullptr ? parent->ChildDepth() : 0;
  if (SVI_PtclSys_Geometry* g = Geometry()) g->depth = depth;
}

// ---- SVI_PSTree_Stem ----------------------------------------------------------------------------------------

void SVI_PSTree_Stem::Read(DS_IOF_Archive& ar, std::uint32_t) { ReadNode(ar); }

std::int32_t SVI_PSTree_Stem::NeedsPrePass() {
  if (Geometry() == nullptr) return 0;
  std::int32_t sum = 0;
  for (const auto& child : children.value)
    if (SVI_PSTree_Node* node = child.get()) sum += node->NeedsPrePass();
  return sum;
}

std::int32_t SVI_PSTree_Stem::Update(float dt, const ParticleCells& parentParticles) {
  SVI_PtclSys_Geometry* g = Geometry();
  if (g == nullptr) return 0;
  newborn_.clear();
  for (const ParticleCell& parent : parentParticles) g->Emit(newborn_, dt, parent);
  for (const auto& child : children.value)
    if (SVI_PSTree_Node* node = child.get()) node->Seed(newborn_);
  newborn_.clear();
  g->AdvanceParticles(dt);
  std::int32_t count = 0;
  for (const auto& child : children.value)
    if (SVI_PSTree_Node* node = child.get()) count += node->Update(dt, g->particles);
  return count;
}

void SVI_PSTree_Stem::BuildDrawRecords(SVI_PtclSys_Mesh& owner, std::size_t& index) {
  if (Geometry() == nullptr) return;
  for (auto it = children.value.rbegin(); it != children.value.rend(); ++it)
    if (SVI_PSTree_Node* node = it->get()) node->BuildDrawRecords(owner, index);
}

void SVI_PSTree_Stem::Render(SVI_PtclSys_Mesh& owner, std::size_t& index, ID3DXEffect* effect,
                             DS_2D_Light* renderer, std::int32_t* pass) {
  if (Geometry() == nullptr) return;
  for (auto it = children.value.rbegin(); it != children.value.rend(); ++it) {
    SVI_PSTree_Node* node = it->get();
    if (node == nullptr) continue;
    // Each child draws with a counted reference of its own.
    const ComRef<ID3DXEffect> own = ComRef<ID3DXEffect>::Share(effect);
    node->Render(owner, index, own.get(), renderer, pass);
  }
}

// ---- SVI_PSTree_Root ----------------------------------------------------------------------------------------

SVI_PSTree_Root::SVI_PSTree_Root() : rootParticle(new ParticleRecord()) {
  speed.factor = 0.01f;
  speed.Set(100, nullptr);
  rootCells_.push_back(rootParticle);
}

SVI_PSTree_Root::SVI_PSTree_Root(const SVI_PSTree_Root& other)
    : DS_ABObj_Constructor(other),
      SVI_PSTree_Node_Parent(),
      effect(other.effect),
      position(other.position),
      stems(other.stems),
      restartOnReset(other.restartOnReset),
      size(other.size),
      transparency(other.transparency),
      storedValue(other.storedValue),
      speed(other.speed),
      mesh(other.mesh),
      rootParticle(other.rootParticle),
      compiledEffect(other.compiledEffect) {
  rootCells_.push_back(rootParticle);
}

void SVI_PSTree_Root::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadFileLink(ar, effect);
  ar.ReadFloat(position.value.x);
  ar.ReadFloat(position.value.y);
  ar.ReadFloat(position.value.z);
  ar.ReadInt32(storedValue);
  if (version >= 2) ar.ReadInt32(restartOnReset.value);
  if (version >= 3) {
    ReadSet(ar, size);
    ReadSet(ar, transparency);
  }
  if (version >= 4) ReadSet(ar, speed);
  ReadNodeList(ar, stems);
  DS_ABObj_Constructor::Read(ar, ar.ReadBaseHeader());
  for (const auto& stem : stems.value)
    if (SVI_PSTree_Node* node = stem.get()) node->AttachTo(this);
}

void SVI_PSTree_Root::SeedChild(SVI_PSTree_Node* child) {
  if (child != nullptr) child->SpawnFromParent(rootParticle);
}

void SVI_PSTree_Root::Reset() {
  if (restartOnReset.value == 0) return;
  for (const auto& stem : stems.value)
    if (SVI_PSTree_Node* node = stem.get()) node->ClearAll();
  rootParticle->age() = 0.0f;
  for (const auto& stem : stems.value)
    if (SVI_PSTree_Node* node = stem.get()) node->SpawnFromParent(rootParticle);
}

DS_ABObj* SVI_PSTree_Root::CreateRenderObject() {
  auto* clone = new SVI_PSTree_Root(*this);
  auto* object = new SVI_PtclSys_Mesh(clone);
  clone->mesh = object;
  clone->Prepare();
  return object;
}

void SVI_PSTree_Root::Prepare() {
  DS_DocResManager* store = CurrentDocStore();
  compiledEffect = ComRef<ID3DXEffect>(store != nullptr ? store->GetEffect(effect) : nullptr);
  // Every description the player holds was read from a project, so the stored position is kept; only one
  // that was never read is centred.
  if (idValid == 0) {
    const RenderContext* context = RenderContext::Current();
    position.Set(D3DXVECTOR3(context->imageWidth / 2.0f, context->imageHeight / 2.0f, 0.0f), nullptr);
  }
  for (const auto& stem : stems.value) {
    SVI_PSTree_Node* node = stem.get();
    if (node == nullptr) continue;
    node->Prepare();
    node->SpawnFromParent(rootParticle);
    node->AttachTo(this);
  }
}

void SVI_PSTree_Root::Step(float time) {
  // The first frame after creation steps nothing: the clock has never been advanced (the first advance
  // only anchors it), so the second frame steps by its real gap.
  const bool firstFrame = speed.time == 0.0f && std::isinf(speed.previousTime);
  const float step = speed.Advance(time);
  const float dt = firstFrame ? 0.0f : step;
  ParticleRecord& root = *rootParticle;
  root.position() = position.value;
  root.alpha() = transparency.scaled;
  root.render = ScalingAbout(root.position(), size.scaled);
  std::int32_t count = 0;
  for (const auto& stem : stems.value)
    if (SVI_PSTree_Node* node = stem.get()) count += node->Update(dt, rootCells_);
  root.age() += dt;
  if (mesh == nullptr) return;
  mesh->records.resize(static_cast<std::size_t>(count));
  std::size_t index = 0;
  for (auto it = stems.value.rbegin(); it != stems.value.rend(); ++it)
    if (SVI_PSTree_Node* node = it->get()) node->BuildDrawRecords(*mesh, index);
}

// ---- SVI_PtclSys_Mesh ---------------------------------------------------------------------------------------

SVI_PtclSys_Mesh::SVI_PtclSys_Mesh(SVI_PSTree_Root* clone) : DS_ABObj(clone), clone_(clone) {}

void SVI_PtclSys_Mesh::Update(float localTime) { clone_->Step(localTime); }

void SVI_PtclSys_Mesh::Draw(DS_2D_Light* renderer) { DrawStems(renderer, nullptr); }

void SVI_PtclSys_Mesh::Render(DS_2D_Light* renderer, std::int32_t* prePassCount) {
  DrawStems(renderer, prePassCount);
}

void SVI_PtclSys_Mesh::DrawStems(DS_2D_Light* renderer, std::int32_t* prePassCount) {
  std::size_t index = 0;
  ID3DXEffect* effect = clone_->compiledEffect.get();
  for (auto it = clone_->stems.value.rbegin(); it != clone_->stems.value.rend(); ++it)
    if (SVI_PSTree_Node* node = it->get()) node->Render(*this, index, effect, renderer, prePassCount);
}

std::int32_t SVI_PtclSys_Mesh::NeedsPrePass() {
  if (enabled == 0) return 0;
  std::int32_t sum = 0;
  for (auto it = clone_->stems.value.rbegin(); it != clone_->stems.value.rend(); ++it)
    if (SVI_PSTree_Node* node = it->get()) sum += node->NeedsPrePass();
  return sum;
}
