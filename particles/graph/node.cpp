#include "particles/graph/node.h"

#include <memory>

#include "particles/core/particle_core.h"

namespace {

// Turns a held object of the family into the wanted class; empty when it is of another class.
template <class Wanted, class Family>
DS_SafePtr<Wanted> CellOf(std::unique_ptr<Family> object) {
  auto* wanted = dynamic_cast<Wanted*>(object.get());
  if (wanted == nullptr) return DS_SafePtr<Wanted>();
  object.release();
  return DS_SafePtr<Wanted>(wanted);
}

D3DXMATRIX TranslationBy(const D3DXVECTOR3& v) {
  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, v.x, v.y, v.z);
  return t;
}

}  // namespace

// ---- SVI_PtclSys_Node -----------------------------------------------------------------------------------

SVI_PtclSys_Node::SVI_PtclSys_Node() { changeLinks.Bind(this); }

SVI_PtclSys_Node::~SVI_PtclSys_Node() {
  // The change links call back into this node: they go before anything else of it.
  changeLinks.Clear();
}

void SVI_PtclSys_Node::ReadNode(DS_IOF_Archive& ar) {
  const std::uint32_t version = ar.ReadBaseHeader();
  ar.ReadWString(name);
  // Each child block holds at least a class name header and a version.
  const std::uint32_t childCount = ar.ReadCount(4 + 4);
  children.AppendMany(childCount, children.selected,
                      [&ar] { return DS_SafePtr<SVI_PtclSys_Node>(ReadPolymorphic<SVI_PtclSys_Node>(ar).release()); });
  ForEachChild([this](SVI_PtclSys_Node& child) { child.parent = this; });
  if (version < 2) return;
  svi_string attachmentName;
  ar.ReadWString(attachmentName);
  const auto& registry = NodeRootReaderRegistry();
  const auto found = registry.find(attachmentName);
  if (found != registry.end()) attachment = DS_SafePtr<SVI_IOF_Item>(found->second->CreateDefault());
  const std::uint32_t effectCount = ar.ReadCount(4 + 4);
  effects.AppendMany(effectCount, effects.selected, [&ar] {
    return DS_SafePtr<SVI_ParticlSystem_Effect>(ReadPolymorphic<SVI_ParticlSystem_Effect>(ar).release());
  });
}

void SVI_PtclSys_Node::AppendChild(SVI_PtclSys_Node* child) {
  children.Append(DS_SafePtr<SVI_PtclSys_Node>(child), children.selected);
  if (child != nullptr) child->parent = this;
}

void SVI_PtclSys_Node::AppendEffect(SVI_ParticlSystem_Effect* effect) {
  effects.Append(DS_SafePtr<SVI_ParticlSystem_Effect>(effect), effects.selected);
}

void SVI_PtclSys_Node::ComposeWorldMatrix(D3DXMATRIX& m) const {
  if (parent != nullptr) parent->ComposeWorldMatrix(m);
}

void SVI_PtclSys_Node::ToLocal(D3DXVECTOR3& point) const {
  if (parent != nullptr) parent->ToLocal(point);
}

void SVI_PtclSys_Node::PrepareDevice(SVI_PtclSys_Constructor* description) {
  ForEachChild([description](SVI_PtclSys_Node& child) { child.PrepareDevice(description); });
}

void SVI_PtclSys_Node::Clear() {
  ForEachChild([](SVI_PtclSys_Node& child) { child.Clear(); });
}

void SVI_PtclSys_Node::Seed(const ParticleCells* parents) { SeedChildren(parents); }

void SVI_PtclSys_Node::SeedChildren(const ParticleCells* parents) {
  ForEachChild([parents](SVI_PtclSys_Node& child) { child.Seed(parents); });
}

std::int32_t SVI_PtclSys_Node::Update(float, const ParticleCells*) { return 0; }

std::int32_t SVI_PtclSys_Node::UpdateChildren(float dt, const ParticleCells* rootParticles) {
  std::int32_t count = 0;
  ForEachChild([&](SVI_PtclSys_Node& child) { count += child.Update(dt, rootParticles); });
  return count;
}

void SVI_PtclSys_Node::BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index) {
  ForEachChildBackwards([&](SVI_PtclSys_Node& child) { child.BuildDrawRecords(object, index); });
}

void SVI_PtclSys_Node::Render(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer,
                              std::int32_t* pass) {
  ForEachChildBackwards([&](SVI_PtclSys_Node& child) { child.Render(object, index, renderer, pass); });
}

std::int32_t SVI_PtclSys_Node::Count() {
  std::int32_t count = 0;
  ForEachChildBackwards([&count](SVI_PtclSys_Node& child) { count += child.Count(); });
  return count;
}

bool SVI_PtclSys_Node::NeedsDepthSort() const { return parent != nullptr && parent->NeedsDepthSort(); }

void SVI_PtclSys_Node::CollectParams(PhysicsParamList& list, std::int32_t flag) {
  ForEachChildBackwards([&](SVI_PtclSys_Node& child) { child.CollectParams(list, flag); });
}

bool SVI_PtclSys_Node::BindChangeSource(SVI_VGeom2D* source) {
  changeLinks.Clear();
  if (source != nullptr) source->AttachChangeCallback(changeLinks, &SVI_PtclSys_Node::Reseed);
  return true;
}

void SVI_PtclSys_Node::Reseed() {
  Clear();
  Seed(parent != nullptr ? parent->Particles() : nullptr);
}

// ---- SVI_PtclSysNode_Root -------------------------------------------------------------------------------

SVI_PtclSysNode_Root::SVI_PtclSysNode_Root() : SVI_PtclSysNode_Root(0.0f, 0.0f, 0.0f) {}

SVI_PtclSysNode_Root::SVI_PtclSysNode_Root(float x, float y, float z)
    : physics(new SVI_PtclSysPhys_RootPnt(D3DXVECTOR3(x, y, z))) {}

SVI_PtclSysNode_Root::~SVI_PtclSysNode_Root() { physics = DS_SafePtr<SVI_PtclSysPhys_RootPnt>(); }

void SVI_PtclSysNode_Root::Read(DS_IOF_Archive& ar, std::uint32_t) {
  physics = CellOf<SVI_PtclSysPhys_RootPnt>(ReadPolymorphic<SVI_PtclSys_Physics>(ar));
  ReadNode(ar);
}

ParticleRecord* SVI_PtclSysNode_Root::RootParticle() const {
  return physics ? physics->Root() : nullptr;
}

D3DXVECTOR3 SVI_PtclSysNode_Root::Origin() const {
  if (!physics) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return physics->Placement();
}

void SVI_PtclSysNode_Root::ComposeWorldMatrix(D3DXMATRIX& m) const {
  SVI_PtclSys_Node::ComposeWorldMatrix(m);
  const D3DXMATRIX t = TranslationBy(Origin());
  D3DXMatrixMultiply(&m, &m, &t);
}

void SVI_PtclSysNode_Root::ToLocal(D3DXVECTOR3& point) const {
  point -= Origin();
  SVI_PtclSys_Node::ToLocal(point);
}

ParticleCells* SVI_PtclSysNode_Root::Particles() { return physics ? &physics->particles : nullptr; }

void SVI_PtclSysNode_Root::Seed(const ParticleCells*) { SeedChildren(Particles()); }

std::int32_t SVI_PtclSysNode_Root::Update(float dt, const ParticleCells*) {
  // The root's own particles are never set up: its newborns are dropped.
  if (physics) {
    physics->Update(newborn_, nullptr, dt);
    newborn_.clear();
  }
  return UpdateChildren(dt, Particles());
}

void SVI_PtclSysNode_Root::CollectParams(PhysicsParamList& list, std::int32_t flag) {
  if (physics) {
    list.push_back(PhysicsParamEntry{u"Size", physics->scale.get()});
    list.push_back(PhysicsParamEntry{u"Translucency", physics->transparency.get()});
  }
  SVI_PtclSys_Node::CollectParams(list, flag);
}

// ---- SVI_PtclSysNode_Emitter ----------------------------------------------------------------------------

SVI_PtclSysNode_Emitter::~SVI_PtclSysNode_Emitter() {
  changeLinks.Clear();
  physics = DS_SafePtr<SVI_PtclSys_Physics>();
}

void SVI_PtclSysNode_Emitter::Read(DS_IOF_Archive& ar, std::uint32_t) {
  std::unique_ptr<SVI_PtclSys_Physics> read = ReadPolymorphic<SVI_PtclSys_Physics>(ar);
  // Only a point list can emit here; any other physics leaves the node inert.
  if (dynamic_cast<SVI_PtclSysPhys_Points*>(read.get()) == nullptr) read.reset();
  SetPhysics(read.release());
  ReadNode(ar);
}

void SVI_PtclSysNode_Emitter::ReadEmitterBlock(DS_IOF_Archive& ar) {
  ar.ReadClassName();
  Read(ar, ar.ReadVersion());
}

void SVI_PtclSysNode_Emitter::SetPhysics(SVI_PtclSys_Physics* next) {
  physics = DS_SafePtr<SVI_PtclSys_Physics>(next);
  if (SVI_VGeom2D* figure = Figure()) BindChangeSource(figure);
}

SVI_PtclSysPhys_Points* SVI_PtclSysNode_Emitter::Points() const {
  return dynamic_cast<SVI_PtclSysPhys_Points*>(physics.get());
}

SVI_VGeom2D* SVI_PtclSysNode_Emitter::Figure() const { return physics ? physics->geometry.object() : nullptr; }

ParticleCells* SVI_PtclSysNode_Emitter::Particles() {
  SVI_PtclSysPhys_Points* points = Points();
  return points != nullptr ? &points->particles : nullptr;
}

D3DXVECTOR3 SVI_PtclSysNode_Emitter::FigurePosition() const {
  D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
  if (const SVI_VGeom2D* figure = Figure()) figure->Centre(&centre);
  return centre;
}

void SVI_PtclSysNode_Emitter::ComposeWorldMatrix(D3DXMATRIX& m) const {
  SVI_PtclSys_Node::ComposeWorldMatrix(m);
  if (Figure() == nullptr) return;
  const D3DXMATRIX t = TranslationBy(FigurePosition());
  D3DXMatrixMultiply(&m, &m, &t);
}

void SVI_PtclSysNode_Emitter::ToLocal(D3DXVECTOR3& point) const {
  if (Figure() != nullptr) point -= FigurePosition();
  SVI_PtclSys_Node::ToLocal(point);
}

void SVI_PtclSysNode_Emitter::Clear() {
  if (physics) physics->KillAll();
  SVI_PtclSys_Node::Clear();
}

bool SVI_PtclSysNode_Emitter::NeedsDepthSort() const {
  if (SVI_PtclSys_Node::NeedsDepthSort()) return true;
  const SVI_PtclSysPhys_Points* points = Points();
  return points != nullptr && points->QueryOption();
}

void SVI_PtclSysNode_Emitter::CollectParams(PhysicsParamList& list, std::int32_t flag) {
  if (physics) physics->CollectParams(list, flag);
  SVI_PtclSys_Node::CollectParams(list, flag);
}

void SVI_PtclSysNode_Emitter::Seed(const ParticleCells* parents) {
  // Without a point-list physics the node emits nothing, and so nothing below it.
  if (Points() == nullptr) return;
  physics->Emit(newborn_, parents);
  AdoptNewborn(newborn_);
}

std::int32_t SVI_PtclSysNode_Emitter::Update(float dt, const ParticleCells* rootParticles) {
  if (Points() == nullptr) return 0;
  physics->Update(newborn_, rootParticles, dt);
  AdoptNewborn(newborn_);
  return UpdateChildren(dt, rootParticles);
}

void SVI_PtclSysNode_Emitter::AdoptNewborn(ParticleCells& newborn) {
  for (const ParticleCell& cell : newborn) SetupParticle(cell);
  SeedChildren(&newborn);
  newborn.clear();
}

void SVI_PtclSysNode_Emitter::SetupParticle(const ParticleCell& cell) {
  ParticleRecord* p = cell.get();
  if (p == nullptr) return;
  SVI_VGeom2D* sourceFigure = parent != nullptr ? parent->Figure() : nullptr;
  AddTransform<PtclTr_EffectsVector>(*p, &effects.value, sourceFigure);
  // By index: an effect's Init may append to the list (a motion law adds its transform), which would
  // invalidate a walk by iterator; what is appended is primed in the same walk.
  for (std::size_t i = 0; i < p->transforms.size(); ++i) {
    SVI_PtclTransform* transform = p->transforms[i];
    if (transform == nullptr) continue;
    transform->Init(*p);
    transform->Apply(0.0f, *p);
  }
  if ((p->flags & kPtclNoKinematic) == 0) AddTransform<PtclTr_Kinematic>(*p);
}
