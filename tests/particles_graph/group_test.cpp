// Groups: the group offset in both modes, members made once from the stored descriptions and linked to the
// group, members moved every frame and stepped and drawn only while attached, and member lists that would
// make a group carry itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "particles/graph/graph_object.h"
#include "particles/graph/group.h"
#include "tests/particles_graph/graph_blocks.h"
#include "tests/particles_graph/graph_fixture.h"
#include "tools/project_writer.h"

namespace {

// What a member was asked to do.
struct MemberLog {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  int positions = 0;
  int updates = 0;
  int renders = 0;
};

class StubObject final : public DS_ABObj {
 public:
  StubObject(DS_ABObj_Constructor* description, MemberLog* log) : DS_ABObj(description), log_(log) {}
  void Update(float) override { ++log_->updates; }
  void Render(DS_2D_Light*, std::int32_t*) override { ++log_->renders; }
  std::int32_t NeedsPrePass() override { return 1; }
  void SetPosition(float x, float y, float z) override {
    log_->position = D3DXVECTOR3(x, y, z);
    ++log_->positions;
  }

 private:
  MemberLog* log_;
};

class StubDescription final : public DS_ABObj_Constructor {
 public:
  explicit StubDescription(MemberLog* log) : log_(log) {}
  DS_ABObj* CreateRenderObject() override { return new StubObject(new StubDescription(*this), log_); }

 private:
  MemberLog* log_;
};

GUID MakeGuid(unsigned char tag) {
  GUID g{};
  g.Data1 = 0x1000u + tag;
  return g;
}

// A group description with a stub member for every log (an empty entry where the log is null).
std::unique_ptr<SVI_Group_Constructor> MakeGroup(std::initializer_list<MemberLog*> logs, bool detached = false) {
  auto group = std::make_unique<SVI_Group_Constructor>();
  group->id = MakeGuid(1);
  group->detached.value = detached;
  for (MemberLog* log : logs)
    group->storedMembers->emplace_back(log != nullptr ? new StubDescription(log) : nullptr);
  return group;
}

SVI_Group_Obj* Instantiate(SVI_Group_Constructor& description, RuntimeObjectList& out) {
  RuntimeObjectCache cache;
  description.Instantiate(out, cache);
  return out.empty() ? nullptr : dynamic_cast<SVI_Group_Obj*>(out.back().get());
}

}  // namespace

TEST(Group, MembersAreMadeOnceAndLinkedToTheGroup) {
  MemberLog a, b;
  auto description = MakeGroup({&a, nullptr, &b});
  RuntimeObjectList out;
  SVI_Group_Obj* group = Instantiate(*description, out);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(out.size(), 1u);  // the members are the group's, not the slide's
  ASSERT_EQ(group->Members().size(), 2u);  // the empty entry is skipped
  for (const auto& member : group->Members()) {
    ASSERT_TRUE(member && member->owner);
    EXPECT_EQ(std::memcmp(&member->owner->linkedId, &group->owner->id, sizeof(GUID)), 0);
  }
  // The stored descriptions are used up: another runtime object from the same description has no members,
  // and the original can still be destroyed.
  EXPECT_TRUE(description->storedMembers->empty());
  RuntimeObjectList again;
  SVI_Group_Obj* second = Instantiate(*description, again);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->Members().empty());
  description.reset();
  EXPECT_EQ(group->Members().size(), 2u);
  EXPECT_EQ(group->GetKind(), 10);
}

TEST(Group, AttachedGroupsMoveStepAndDrawTheirMembers) {
  struct Case {
    bool detached;
    int updates, renders, prePasses;
    std::size_t listed;
  };
  for (const Case& c : {Case{false, 1, 1, 2, 2}, Case{true, 0, 0, 0, 0}}) {
    MemberLog a, b;
    auto description = MakeGroup({&a, &b}, c.detached);
    SVI_GroupNode& node = *description->groupNode;
    node.reference = D3DXVECTOR3(100.0f, 50.0f, 0.0f);
    node.physics->offset.value = D3DXVECTOR3(130.0f, 40.0f, 0.0f);
    RuntimeObjectList out;
    SVI_Group_Obj* group = Instantiate(*description, out);
    ASSERT_NE(group, nullptr);
    group->Tick(0.5f);
    RuntimeObjectList drawList;
    EXPECT_TRUE(group->ExpandInto(drawList));
    group->Render(nullptr, nullptr);
    for (const MemberLog* log : {&a, &b}) {
      // Detached or not, every member is moved by the group offset.
      EXPECT_EQ(log->positions, 1);
      EXPECT_FLOAT_EQ(log->position.x, 30.0f);
      EXPECT_FLOAT_EQ(log->position.y, -10.0f);
      EXPECT_EQ(log->updates, c.updates) << c.detached;
      EXPECT_EQ(log->renders, c.renders) << c.detached;
    }
    EXPECT_EQ(group->NeedsPrePass(), c.prePasses);
    EXPECT_EQ(drawList.size(), c.listed);
    EXPECT_EQ(group->ListedMemberCount(), c.detached ? 2u : 0u);
  }
}

TEST(Group, EnablingTheGroupEnablesItsMembers) {
  MemberLog a;
  auto description = MakeGroup({&a});
  RuntimeObjectList out;
  SVI_Group_Obj* group = Instantiate(*description, out);
  ASSERT_NE(group, nullptr);
  group->SetEnabled(false);
  EXPECT_EQ(group->enabled, 0);
  EXPECT_EQ(group->Members().front()->enabled, 0);
}

TEST(Group, AMemberNamingItsGroupOrAGroupAboveIsSkipped) {
  MemberLog kept, itself, above;
  auto outer = MakeGroup({&kept, &itself});
  outer->storedMembers->back()->id = outer->id;  // names the group itself
  // A nested group whose member names the outer group.
  auto inner = std::make_unique<SVI_Group_Constructor>();
  inner->id = MakeGuid(2);
  inner->detached.value = false;
  inner->storedMembers->emplace_back(new StubDescription(&above));
  inner->storedMembers->back()->id = outer->id;
  outer->storedMembers->emplace_back(inner.release());
  RuntimeObjectList out;
  SVI_Group_Obj* group = Instantiate(*outer, out);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Members().size(), 2u);  // the stub and the nested group
  auto* nested = dynamic_cast<SVI_Group_Obj*>(group->Members().back().get());
  ASSERT_NE(nested, nullptr);
  EXPECT_TRUE(nested->Members().empty());
  group->Tick(1.0f);
  EXPECT_EQ(kept.updates, 1);
  EXPECT_EQ(itself.updates + above.updates, 0);
}

TEST(Group, OffsetInBothModes) {
  auto* line = new SVI_VGeom2D_Polyline;
  line->InitFromCorners(D3DXVECTOR3(10.0f, 20.0f, 0.0f), D3DXVECTOR3(110.0f, 20.0f, 0.0f));
  SVI_Group_Constructor group;
  SVI_GroupNode& node = *group.groupNode;
  node.physics->offset.value = D3DXVECTOR3(40.0f, 30.0f, 0.0f);
  node.reference = D3DXVECTOR3(40.0f, 30.0f, 0.0f);
  node.SetCurve(line);
  struct Case {
    int mode;
    unsigned int travel;
    bool curve;
    float x, y;
  };
  for (const Case& c : {Case{0, 50, true, 0.0f, 0.0f}, Case{1, 0, true, -30.0f, -10.0f},
                        Case{1, 100, true, 70.0f, -10.0f}, Case{1, 0, false, 0.0f, 0.0f}}) {
    node.mode.value = c.mode;
    node.travel.Set(c.travel, nullptr);
    node.travel.SetChronoFactor(1.0f);  // as the clock does every frame
    if (!c.curve) node.SetCurve(nullptr);
    const D3DXVECTOR3 offset = group.GroupOffset();
    EXPECT_NEAR(offset.x, c.x, 1e-3f) << c.mode << " " << c.travel;
    EXPECT_NEAR(offset.y, c.y, 1e-3f) << c.mode << " " << c.travel;
  }
}

namespace {

// A root node block at (x, y) without children.
ArchiveWriter& RootNodeBlock(ArchiveWriter& w, float x, float y) {
  w.Class(u"SVI_PtclSysNode_Root", 1);
  w.Class(u"SVI_PtclSysPhys_RootPnt", 1).Float(x).Float(y).Float(0.0f).I32(2).I32(0).U32(0).U32(0);
  graph_fixture::PointsBase(w, nullptr, 1);
  return w.Class(u"SVI_PtclSys_Node", 2).WString(u"node").U32(0).WString(u"").U32(0);
}

// A node-graph particle object whose root stands at (x, y).
ArchiveWriter& ParticleObjectBlock(ArchiveWriter& w, float x, float y) {
  RootNodeBlock(w.Class(u"SVI_PtclSys_Constructor", 2), x, y).U32(100);
  return w.Class(u"DS_ABObj_Constructor", 1).WString(u"member");
}

}  // namespace

TEST(Group, ReadsItsStoredBlockAndMovesParticleObjectsAlongTheCurve) {
  ArchiveWriter w;
  w.Class(u"SVI_Group_Constructor", 2).U8(0);
  w.Class(u"SVI_GroupNode", 2).Float(100.0f).Float(50.0f).Float(0.0f);
  graph_blocks::Polyline(w, 10.0f, 20.0f, 110.0f, 20.0f);
  w.I32(1).U32(0).U32(0).Class(u"SVI_Chrono_Default", 1).I32(0).Float(1.0f).Float(1.0f);
  graph_fixture::ConstGraph(w).U32(100).U32(0).Class(u"SVI_ChronoCtrl", 1);
  RootNodeBlock(w, 100.0f, 50.0f);
  w.U32(3);
  ParticleObjectBlock(w, 200.0f, 100.0f);
  w.Class(u"SVI_NotAClass", 1);  // an unregistered member: an empty entry
  ParticleObjectBlock(w, 300.0f, 100.0f);
  w.Class(u"DS_ABObj_Constructor", 1).WString(u"group");

  RegisterSceneFamilies();
  MemoryArchive in(w);
  auto read = ReadPolymorphic<DS_ABObj_Constructor>(in.ar());
  auto* description = dynamic_cast<SVI_Group_Constructor*>(read.get());
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_FALSE(description->detached.value);
  ASSERT_NE(description->GroupNode(), nullptr);
  EXPECT_EQ(description->GroupNode()->mode.value, 1);
  EXPECT_FLOAT_EQ(description->GroupNode()->reference.x, 100.0f);
  EXPECT_EQ(description->storedMembers->size(), 3u);

  RuntimeObjectList out;
  SVI_Group_Obj* group = Instantiate(*description, out);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Members().size(), 2u);
  description->GroupNode()->travel.SetChronoFactor(1.0f);  // as the clock does every frame
  group->Tick(0.0f);
  // Travel 0: the group point is the curve's start, so every member moves by start - reference.
  for (const auto& member : group->Members()) {
    auto* object = dynamic_cast<SVI_PtclSys_Obj*>(member.get());
    ASSERT_NE(object, nullptr);
    const D3DXVECTOR3& moved = object->Description()->Root()->physics->inputPosition;
    EXPECT_NEAR(moved.x, -90.0f, 1e-3f);
    EXPECT_NEAR(moved.y, -30.0f, 1e-3f);
  }
}

TEST(Group, ProjectDescriptionLinesMakeGroupsAndExplodingPictures) {
  const auto dir = std::filesystem::temp_directory_path() / "group_description";
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "dot.png") << "image bytes"; }
  const std::string head = "slide S\n  image dot.png\n";
  ProjectSpec project;
  std::string error;
  ASSERT_TRUE(ParseProjectDescription(head +
                                          "  graph 10 20\n"
                                          "    picture explode dot.png whole 150 burst 50 pieces 30\n"
                                          "  group 100 50 line 0,0,200,0 travel 25 glide 4 detached 1\n"
                                          "  member 90 40\n"
                                          "    picture group dot.png\n"
                                          "  member 110 60\n"
                                          "    picture group dot.png\n"
                                          "    child group dot.png\n",
                                      dir, &project, &error))
      << error;
  const SlideSpec& slide = project.slides.at(0);
  ASSERT_EQ(slide.graphs.size(), 1u);
  const GraphPictureSpec& explode = slide.graphs[0].pictures.at(0);
  EXPECT_EQ(explode.physics, GraphPhysicsKind::kExplode);
  EXPECT_EQ(explode.wholeTime, 150u);
  EXPECT_EQ(explode.pieces, 30u);
  ASSERT_EQ(slide.groups.size(), 1u);
  const GraphGroupSpec& group = slide.groups[0];
  EXPECT_FLOAT_EQ(group.x1, 200.0f);
  EXPECT_EQ(group.travel, 25u);
  EXPECT_FLOAT_EQ(group.glide, 4.0f);
  EXPECT_TRUE(group.detached);
  ASSERT_EQ(group.members.size(), 2u);
  EXPECT_FLOAT_EQ(group.members[1].y, 60.0f);
  EXPECT_EQ(group.members[1].pictures.at(0).children.size(), 1u);

  for (const char* bad : {"  member 1 2\n", "  group 1\n", "  group 1 2 line 1,2,3\n", "  group 1 2 glitter 1\n"}) {
    EXPECT_FALSE(ParseProjectDescription(head + bad, dir, &project, &error)) << bad;
    EXPECT_NE(error.find("line 3"), std::string::npos) << bad << error;
  }
  std::filesystem::remove_all(dir);
}
