// The node tree and the node-graph particle object: the stored blocks, the frame walk and its order, the
// per-particle set-up of emitter nodes, the frames of root and emitter, reseeding on a figure change, the
// object's clock and its time-line mode. Trees built in code use small test nodes and physics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/figures_2d.h"
#include "particles/graph/particle_graph.h"
#include "player/document/family.h"
#include "tests/support/archive_writer.h"

namespace {

// ---- Stored blocks -------------------------------------------------------------------------------------

// The point-list and physics base levels of version 1: no handle name, no figure.
ArchiveWriter& PointsBase(ArchiveWriter& w) {
  return w.Class(u"SVI_PtclSysPhys_Points", 1).Class(u"SVI_PtclSys_Physics", 1);
}

ArchiveWriter RootPhysics(float x, float y) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_RootPnt", 1).Float(x).Float(y).Float(0.0f).I32(2).I32(0).U32(0).U32(0);
  PointsBase(w);
  return w;
}

ArchiveWriter ConstGroup(std::uint32_t countPerParent) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysPhys_ConstPntGroup", 1).U32(countPerParent);
  PointsBase(w);
  return w;
}

// A node block; version 1 ends after the children.
ArchiveWriter& NodeBlock(ArchiveWriter& w, std::initializer_list<const ArchiveWriter*> children,
                         std::initializer_list<const ArchiveWriter*> effects = {}, std::int32_t version = 2) {
  w.Class(u"SVI_PtclSys_Node", version).WString(u"node").U32(static_cast<std::uint32_t>(children.size()));
  for (const ArchiveWriter* child : children) w.Raw(child->Bytes());
  if (version < 2) return w;
  w.WString(u"").U32(static_cast<std::uint32_t>(effects.size()));
  for (const ArchiveWriter* effect : effects) w.Raw(effect->Bytes());
  return w;
}

ArchiveWriter EmitterBlock(const ArchiveWriter& physics, std::initializer_list<const ArchiveWriter*> children = {},
                           std::int32_t nodeVersion = 2) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysNode_Emitter", 1).Raw(physics.Bytes());
  NodeBlock(w, children, {}, nodeVersion);
  return w;
}

ArchiveWriter RootBlock(std::initializer_list<const ArchiveWriter*> children,
                        std::initializer_list<const ArchiveWriter*> effects = {}) {
  ArchiveWriter w;
  w.Class(u"SVI_PtclSysNode_Root", 1).Raw(RootPhysics(100.0f, 50.0f).Bytes());
  NodeBlock(w, children, effects);
  return w;
}

// A class without a reader, with no body: the last entry of a list, so nothing after it is read out of step.
ArchiveWriter Unknown() {
  ArchiveWriter w;
  w.Class(u"SVI_NotAClass", 1);
  return w;
}

ArchiveWriter Description(const ArchiveWriter& root, std::uint32_t speed, bool builder = false) {
  ArchiveWriter w;
  if (builder) w.Class(u"SVI_PtclSys_Builder", 1);
  w.Class(u"SVI_PtclSys_Constructor", 2).Raw(root.Bytes()).U32(speed);
  w.Class(u"DS_ABObj_Constructor", 1).WString(u"graph");
  return w;
}

std::unique_ptr<SVI_PtclSys_Constructor> ReadDescription(const ArchiveWriter& w, std::size_t* remaining = nullptr) {
  RegisterSceneFamilies();
  MemoryArchive in(w);
  auto object = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  if (remaining != nullptr) *remaining = in.Remaining();
  return std::unique_ptr<SVI_PtclSys_Constructor>(dynamic_cast<SVI_PtclSys_Constructor*>(object.release()));
}

SVI_PtclSysNode_Emitter* EmitterAt(SVI_PtclSys_Node& node, std::size_t i) {
  return dynamic_cast<SVI_PtclSysNode_Emitter*>(node.children.value.at(i).get());
}

// ---- Trees built in code -------------------------------------------------------------------------------

// A drawing node that logs its walks and takes one record.
class LogNode final : public SVI_PtclSys_Node {
 public:
  LogNode(std::string tag, std::vector<std::string>& log) : tag_(std::move(tag)), log_(log) {}
  std::int32_t Update(float dt, const ParticleCells*) override {
    log_.push_back("u:" + tag_);
    steps.push_back(dt);
    return 1;
  }
  void BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index) override {
    log_.push_back("f:" + tag_ + std::to_string(index));
    if (object.Record(index) != nullptr) ++index;
  }
  void Render(SVI_PtclSys_Obj&, std::size_t& index, DS_2D_Light*, std::int32_t*) override {
    log_.push_back("r:" + tag_ + std::to_string(index++));
  }
  std::int32_t Count() override { return 1; }

  std::vector<float> steps;

 private:
  std::string tag_;
  std::vector<std::string>& log_;
};

// A constant group whose newborns carry extra flags, and which may ask for depth sorting.
class TestGroup final : public SVI_PtclSysPhys_ConstPntGroup {
 public:
  TestGroup(unsigned int count, std::uint32_t flags = 0, bool sorted = false) : flags_(flags), sorted_(sorted) {
    countPerParent.value = count;
  }
  void AttachMotion(ParticleCell& cell) override {
    SVI_PtclSysPhys_ConstPntGroup::AttachMotion(cell);
    cell->flags |= flags_;
  }
  bool QueryOption() const override { return sorted_; }

 private:
  std::uint32_t flags_;
  bool sorted_;
};

SVI_PtclSysNode_Emitter* NewEmitter(SVI_PtclSys_Physics* physics) {
  auto* node = new SVI_PtclSysNode_Emitter();
  node->SetPhysics(physics);
  return node;
}

// Counts the priming calls it receives.
class CountingTransform final : public SVI_PtclTransform {
 public:
  explicit CountingTransform(int& primed) : primed_(primed) {}
  void Init(ParticleRecord&) override { ++primed_; }
  bool Apply(float, ParticleRecord&) override { return true; }

 private:
  int& primed_;
};

// An effect whose set-up appends transforms to its particle, as a motion law does.
class AppendingEffect final : public SVI_ParticlSystem_Effect {
 public:
  AppendingEffect(int count, int& primed) : count_(count), primed_(primed) {}
  bool Init(ParticleRecord* p) override {
    for (int i = 0; i < count_; ++i) AddTransform<CountingTransform>(*p, primed_);
    return true;
  }
  bool Apply(const EffectTimeState&, ParticleRecord*) override { return true; }
  SVI_ParticlSystem_Effect* Clone() const override { return new AppendingEffect(*this); }
  void Accept(EffectVisitor&) override {}

 private:
  int count_;
  int& primed_;
};

template <class T>
bool Has(const ParticleRecord& p) {
  for (SVI_PtclTransform* t : p.transforms)
    if (dynamic_cast<T*>(t) != nullptr) return true;
  return false;
}

std::unique_ptr<SVI_PtclSys_Obj> MakeObject(SVI_PtclSys_Constructor& description) {
  return std::unique_ptr<SVI_PtclSys_Obj>(static_cast<SVI_PtclSys_Obj*>(description.CreateRenderObject()));
}

}  // namespace

TEST(NodeGraph, ReadersAreRegisteredForThePlayer) {
  RegisterSceneFamilies();
  EXPECT_NE(FindReader<DS_ABObj_Constructor>(u"SVI_PtclSys_Constructor"), nullptr);
  EXPECT_NE(FindReader<DS_ABObj_Constructor>(u"SVI_PtclSys_Builder"), nullptr);
  EXPECT_NE(FindReader<SVI_IOF_Item>(u"SVI_PtclSysNode_Root"), nullptr);
  EXPECT_NE(FindReader<SVI_IOF_Item>(u"SVI_PtclSysNode_Emitter"), nullptr);
}

TEST(NodeGraph, ReadsTheStoredTreeUnderBothClassNames) {
  const ArchiveWriter inner = EmitterBlock(ConstGroup(2), {}, 1);
  const ArchiveWriter outer = EmitterBlock(ConstGroup(3), {&inner});
  for (const bool builder : {false, true}) {
    std::size_t remaining = 1;
    auto description = ReadDescription(Description(RootBlock({&outer}), 50, builder), &remaining);
    ASSERT_NE(description, nullptr) << builder;
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(dynamic_cast<SVI_PtclSys_Builder*>(description.get()) != nullptr, builder);
    EXPECT_FLOAT_EQ(description->speed.scaled, 0.5f);
    EXPECT_EQ(description->name, u"graph");
    SVI_PtclSysNode_Root* root = description->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Origin(), D3DXVECTOR3(100.0f, 50.0f, 0.0f));
    SVI_PtclSysNode_Emitter* first = EmitterAt(*root, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parent, root);
    ASSERT_NE(first->Points(), nullptr);
    SVI_PtclSysNode_Emitter* second = EmitterAt(*first, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parent, first);
    EXPECT_TRUE(second->effects.value.empty());  // a version 1 node block has no effects
    // Prepared: 3 particles on the root particle, 2 on each of those.
    auto object = MakeObject(*description);
    EXPECT_EQ(first->Particles()->size(), 3u);
    EXPECT_EQ(second->Particles()->size(), 6u);
    EXPECT_TRUE(object->DrawsPremultiplied());
  }
}

TEST(NodeGraph, UnreadableEntriesAndForeignPhysicsLeaveInertParts) {
  // The second emitter's physics block is a root node: not a physics, so that emitter holds none.
  const ArchiveWriter grandchild = EmitterBlock(ConstGroup(1));
  const ArchiveWriter foreign = EmitterBlock(RootBlock({}), {&grandchild});
  const ArchiveWriter good = EmitterBlock(ConstGroup(2));
  const ArchiveWriter unknown = Unknown();
  std::size_t remaining = 1;
  auto description = ReadDescription(Description(RootBlock({&good, &foreign, &unknown}, {&unknown}), 100), &remaining);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(remaining, 0u);
  SVI_PtclSysNode_Root* root = description->Root();
  ASSERT_EQ(root->children.value.size(), 3u);
  EXPECT_EQ(root->children.value[2].get(), nullptr);
  ASSERT_EQ(root->effects.value.size(), 1u);
  EXPECT_EQ(root->effects.value[0].get(), nullptr);
  SVI_PtclSysNode_Emitter* inert = EmitterAt(*root, 1);
  ASSERT_NE(inert, nullptr);
  EXPECT_FALSE(inert->physics);
  auto object = MakeObject(*description);
  for (float t : {0.0f, 0.1f, 0.2f}) object->Update(t);
  EXPECT_EQ(EmitterAt(*root, 0)->Particles()->size(), 2u);
  EXPECT_EQ(inert->Particles(), nullptr);
  EXPECT_TRUE(EmitterAt(*inert, 0)->Particles()->empty());
  EXPECT_TRUE(object->records.empty());
  EXPECT_EQ(object->NeedsPrePass(), 0);
  object->Render(nullptr, nullptr);
}

TEST(NodeGraph, AnEmptyRootCellMakesTheObjectInert) {
  // The root block is an emitter: not a root, so the description holds no tree.
  auto description = ReadDescription(Description(EmitterBlock(ConstGroup(1)), 100));
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->Root(), nullptr);
  auto object = MakeObject(*description);
  object->Update(0.0f);
  object->Update(0.1f);
  object->SetPosition(1.0f, 2.0f, 3.0f);
  object->Render(nullptr, nullptr);
  description->Reset();
  EXPECT_TRUE(object->records.empty());
  EXPECT_EQ(object->NeedsPrePass(), 0);
}

TEST(NodeGraph, UpdatesFirstToLastAndFillsAndDrawsLastToFirst) {
  std::vector<std::string> log;
  SVI_PtclSys_Constructor description;
  auto object = MakeObject(description);
  object->Update(0.0f);
  EXPECT_TRUE(object->records.empty());  // a root without children needs no record
  description.Root()->AppendChild(new LogNode("a", log));
  description.Root()->AppendChild(new LogNode("b", log));
  object->Update(0.1f);
  EXPECT_EQ(object->records.size(), 2u);
  object->Render(nullptr, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"u:a", "u:b", "f:b0", "f:a1", "r:b0", "r:a1"}));
  EXPECT_EQ(object->NeedsPrePass(), 2);
  object->SetEnabled(false);
  EXPECT_EQ(object->NeedsPrePass(), 0);
}

TEST(NodeGraph, TheClockStepsZeroFirstCapsGapsAndScalesBySpeed) {
  struct Case {
    std::uint32_t percent;
    std::vector<float> times;
    std::vector<float> steps;
  };
  const Case cases[] = {
      {100, {3.0f, 3.1f, 4.0f, 3.5f, 3.6f}, {0.0f, 0.1f, 0.2f, 0.0f, 0.1f}},
      {0, {1.0f, 1.1f, 2.0f}, {0.0f, 0.0f, 0.0f}},
      {200, {1.0f, 1.05f, 2.0f}, {0.0f, 0.1f, 0.4f}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    SVI_PtclSys_Constructor description;
    description.speed.Set(c.percent, nullptr);
    auto* node = new LogNode("a", log);
    description.Root()->AppendChild(node);
    auto object = MakeObject(description);
    for (float t : c.times) object->Update(t);
    ASSERT_EQ(node->steps.size(), c.steps.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) EXPECT_NEAR(node->steps[i], c.steps[i], 1e-5f) << c.percent << " " << i;
    EXPECT_EQ(object->records.size(), 1u);  // the first frame still builds the records
  }
}

TEST(NodeGraph, EmitterSetsUpEveryNewbornOnceAndTheRootNone) {
  SVI_PtclSys_Constructor description;
  SVI_PtclSysNode_Emitter* plain = NewEmitter(new TestGroup(2));
  SVI_PtclSysNode_Emitter* still = NewEmitter(new TestGroup(1, kPtclNoKinematic));
  description.Root()->AppendChild(plain);
  description.Root()->AppendChild(still);
  auto object = MakeObject(description);
  for (float t : {0.0f, 0.1f, 0.2f}) object->Update(t);
  const ParticleRecord* root = description.Root()->RootParticle();
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(Has<PtclTr_EffectsVector>(*root));
  EXPECT_FALSE(Has<PtclTr_Kinematic>(*root));
  ASSERT_EQ(plain->Particles()->size(), 2u);
  for (const ParticleCell& cell : *plain->Particles()) {
    ASSERT_EQ(cell->transforms.size(), 2u);
    EXPECT_NE(dynamic_cast<PtclTr_EffectsVector*>(cell->transforms[0]), nullptr);
    EXPECT_NE(dynamic_cast<PtclTr_Kinematic*>(cell->transforms[1]), nullptr);
    EXPECT_EQ(cell->Parent(), root);
  }
  ASSERT_EQ(still->Particles()->size(), 1u);
  const ParticleRecord& flagged = *still->Particles()->front();
  EXPECT_TRUE(Has<PtclTr_EffectsVector>(flagged));
  EXPECT_FALSE(Has<PtclTr_Kinematic>(flagged));
}

TEST(NodeGraph, TransformsAppendedWhileSettingUpArePrimedWithoutBreakingTheWalk) {
  int primed = 0;
  SVI_PtclSys_Constructor description;
  SVI_PtclSysNode_Emitter* emitter = NewEmitter(new TestGroup(1));
  // More than a transform list's first reservation, so the list moves while it is walked.
  emitter->AppendEffect(new AppendingEffect(40, primed));
  description.Root()->AppendChild(emitter);
  auto object = MakeObject(description);
  ASSERT_EQ(emitter->Particles()->size(), 1u);
  const ParticleRecord& p = *emitter->Particles()->front();
  EXPECT_EQ(primed, 40);
  ASSERT_EQ(p.transforms.size(), 42u);
  EXPECT_NE(dynamic_cast<PtclTr_Kinematic*>(p.transforms[41]), nullptr);
}

TEST(NodeGraph, FramesOfRootAndEmitterFollowPositionAndFigureCentre) {
  SVI_PtclSys_Constructor description(100.0f, 50.0f, 0.0f);
  auto* group = new TestGroup(1);
  auto* rect = new SVI_VGeom2D_Rect();
  rect->centre.value = D3DXVECTOR3(30.0f, 40.0f, 0.0f);
  group->SetGeometry(rect);
  SVI_PtclSysNode_Emitter* emitter = NewEmitter(group);
  description.Root()->AppendChild(emitter);
  auto object = MakeObject(description);
  object->SetPosition(5.0f, 6.0f, 0.0f);
  EXPECT_EQ(description.Root()->Origin(), D3DXVECTOR3(105.0f, 56.0f, 0.0f));
  D3DXVECTOR3 centre;
  EXPECT_EQ(emitter->FigurePosition(), *rect->Centre(&centre));
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  emitter->ComposeWorldMatrix(m);
  EXPECT_FLOAT_EQ(m._41, 135.0f);
  EXPECT_FLOAT_EQ(m._42, 96.0f);
  D3DXVECTOR3 point(135.0f, 96.0f, 0.0f);
  emitter->ToLocal(point);
  EXPECT_EQ(point, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  object->Update(0.0f);
  EXPECT_EQ(description.Root()->RootParticle()->position(), D3DXVECTOR3(105.0f, 56.0f, 0.0f));
}

TEST(NodeGraph, AFigureChangeReseedsTheEmitterAndItsSubtree) {
  SVI_PtclSys_Constructor description;
  auto* group = new TestGroup(2);
  auto* rect = new SVI_VGeom2D_Rect();
  group->SetGeometry(rect);
  SVI_PtclSysNode_Emitter* emitter = NewEmitter(group);
  SVI_PtclSysNode_Emitter* child = NewEmitter(new TestGroup(1));
  emitter->AppendChild(child);
  description.Root()->AppendChild(emitter);
  auto object = MakeObject(description);
  const ParticleCells before = *emitter->Particles();
  ASSERT_EQ(before.size(), 2u);
  rect->width.Set(300u, nullptr);
  const ParticleCells& after = *emitter->Particles();
  ASSERT_EQ(after.size(), 2u);
  for (const ParticleCell& old : before) {
    EXPECT_TRUE(old->IsDead());
    EXPECT_NE(old.get(), after[0].get());
    EXPECT_NE(old.get(), after[1].get());
  }
  // The child's particles hang on the new ones.
  ASSERT_EQ(child->Particles()->size(), 2u);
  EXPECT_EQ(child->Particles()->at(0)->Parent(), after[0].get());
}

TEST(NodeGraph, ResetClearsAndSeedsTheTreeAgain) {
  SVI_PtclSys_Constructor description;
  SVI_PtclSysNode_Emitter* emitter = NewEmitter(new TestGroup(3));
  description.Root()->AppendChild(emitter);
  auto object = MakeObject(description);
  const ParticleCell first = emitter->Particles()->front();
  object->Description()->Reset();
  EXPECT_TRUE(first->IsDead());
  EXPECT_EQ(emitter->Particles()->size(), 3u);
  EXPECT_NE(emitter->Particles()->front().get(), first.get());
}

TEST(NodeGraph, TimeLineModeOneMakesTheTreeFollowThePresence) {
  for (const int mode : {0, 1}) {
    SVI_PtclSys_Constructor description;
    description.timing.timeMode.value = mode;
    SVI_PtclSysNode_Emitter* emitter = NewEmitter(new TestGroup(1));
    description.Root()->AppendChild(emitter);
    auto object = MakeObject(description);
    ASSERT_NE(object->Description()->CurrentTimeLine(), nullptr);
    object->Description()->CurrentTimeLine()->presence = 0.25f;
    object->Update(0.0f);
    const float expected = mode == 1 ? 0.25f : 1.0f;
    EXPECT_FLOAT_EQ(description.Root()->RootParticle()->alpha(), expected) << mode;
    EXPECT_FLOAT_EQ(emitter->Particles()->front()->GetWorldAlpha(), expected) << mode;
  }
}

TEST(NodeGraph, DepthSortIsAskedDownTheChain) {
  SVI_PtclSys_Constructor description;
  SVI_PtclSysNode_Emitter* a = NewEmitter(new TestGroup(1));
  SVI_PtclSysNode_Emitter* b = NewEmitter(new TestGroup(1, 0, true));
  SVI_PtclSysNode_Emitter* c = NewEmitter(new TestGroup(1));
  b->AppendChild(c);
  a->AppendChild(b);
  description.Root()->AppendChild(a);
  EXPECT_FALSE(description.Root()->NeedsDepthSort());
  EXPECT_FALSE(a->NeedsDepthSort());
  EXPECT_TRUE(b->NeedsDepthSort());
  EXPECT_TRUE(c->NeedsDepthSort());
}

TEST(NodeGraph, TheRootListsSizeAndTranslucencyFirst) {
  SVI_PtclSys_Constructor description;
  description.Root()->AppendChild(NewEmitter(new TestGroup(1)));
  PhysicsParamList list;
  description.Root()->CollectParams(list, 0);
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0].name, u"Size");
  EXPECT_EQ(list[0].param, description.Root()->physics->scale.get());
  EXPECT_EQ(list[1].name, u"Translucency");
  EXPECT_EQ(list[1].param, description.Root()->physics->transparency.get());
}
