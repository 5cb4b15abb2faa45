// Change notification of parameters and the listeners owners attach to them.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "object_model/params/listeners.h"
#include "object_model/params/media_param.h"
#include "platform/base/win_types.h"

namespace {

using Log = std::vector<std::string>;

// Records its name on every call, then runs an optional action.
class Recorder : public MediaControl {
 public:
  Recorder(std::string name, Log& log) : name(std::move(name)), log(log) {}
  void OnParamChanged(MediaControl*) override {
    log.push_back(name);
    if (action) action();
  }
  void Detach() override { detached = true; }

  std::string name;
  Log& log;
  std::function<void()> action;
  bool detached = false;
};

TEST(ParamsNotify, HistoryControlFirstThenRegistrationOrderSkippingTheSource) {
  Log log;
  Recorder a("a", log), b("b", log), c("c", log);
  MediaParamT<int> p(1);
  p.AddControl(&a);
  p.AddControl(&b);
  p.AddControl(&c);

  p.Set(2, &b);
  EXPECT_EQ(log, (Log{"a", "c"}));
  EXPECT_EQ(p.undo.current, 2);  // the change-history control ran before the others

  log.clear();
  p.Set(2, nullptr);  // same value: nobody is told
  EXPECT_TRUE(log.empty());

  p.NotifyControls(&p.undo);  // the history control itself can be the skipped source
  EXPECT_EQ(log, (Log{"a", "b", "c"}));
}

TEST(ParamsNotify, ValueDifferenceTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float held, next;
    bool notifies;
  };
  const Case cases[] = {{1.0f, 1.0f, false}, {1.0f, 2.0f, true}, {0.0f, -0.0f, false},
                        {nan, nan, true},    {1.0f, nan, true},  {nan, 1.0f, true}};
  for (const Case& c : cases) {
    Log log;
    Recorder r("r", log);
    MediaParamT<float> p(c.held);
    p.AddControl(&r);
    p.Set(c.next);
    EXPECT_EQ(!log.empty(), c.notifies) << c.held << " -> " << c.next;
  }

  Log log;
  Recorder r("r", log);
  MediaParamT<GUID> g;
  g.AddControl(&r);
  GUID other;
  other.Data4[7] = 1;
  g.Set(GUID{});
  g.Set(other);
  MediaParamT<std::u16string> text(u"abc");
  text.AddControl(&r);
  std::u16string same(u"abc");
  same.reserve(64);  // another capacity, same units
  text.Set(same);
  text.Set(u"abd");
  EXPECT_EQ(log, (Log{"r", "r"}));
}

TEST(ParamsNotify, DuplicateRegistrationAndRemoval) {
  Log log;
  Recorder a("a", log), b("b", log);
  MediaParamT<int> p(0);
  p.AddControl(&a);
  p.AddControl(&b);
  p.AddControl(&a);
  p.Set(1);
  EXPECT_EQ(log, (Log{"a", "b", "a"}));

  p.RemoveControl(&a);  // every occurrence goes, without telling it
  EXPECT_EQ(p.ControlCount(), 2u);  // history control and b
  EXPECT_FALSE(a.detached);
  log.clear();
  p.Set(2);
  EXPECT_EQ(log, (Log{"b"}));
}

TEST(ParamsNotify, CopyAndAssignmentCopyTheValueOnly) {
  Log log;
  Recorder a("a", log);
  MediaParamT<int> p(5);
  p.AddControl(&a);

  MediaParamT<int> copy(p);
  EXPECT_EQ(copy.value, 5);
  EXPECT_EQ(copy.ControlCount(), 1u);
  EXPECT_TRUE(copy.HasControl(&copy.undo));
  EXPECT_EQ(copy.undo.current, 5);

  MediaParamT<int> source(9);
  p = source;  // nobody but the history control learns of it
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(p.value, 9);
  EXPECT_EQ(p.undo.current, 9);
  EXPECT_EQ(p.ControlCount(), 2u);
  EXPECT_EQ(source.ControlCount(), 1u);
}

TEST(ParamsNotify, ReentrantSetRunsANestedWalk) {
  Log log;
  Recorder a("a", log), b("b", log);
  MediaParamT<int> p(0);
  std::vector<int> seenByB;
  // a pushes every value below 3 one step further; b records what it sees.
  a.action = [&] {
    if (p.value < 3) p.Set(p.value + 1);
    else p.Set(3);  // the same value again: no difference, the recursion stops
  };
  b.action = [&] { seenByB.push_back(p.value); };
  p.AddControl(&a);
  p.AddControl(&b);

  p.Set(1);
  EXPECT_EQ(log, (Log{"a", "a", "a", "b", "b", "b"}));
  EXPECT_EQ(seenByB, (std::vector<int>{3, 3, 3}));  // the walks after the nested one see the newest value
  EXPECT_EQ(p.undo.current, 3);
}

TEST(ParamsNotify, ListenersRemovedDestroyedOrAddedDuringAWalk) {
  Log log;
  Recorder first("first", log), late("late", log), skipped("skipped", log);
  MediaParamT<int> p(0);
  auto removed = std::make_unique<MediaControlT<MediaParamT<int>>>(&p);
  auto destroyed = std::make_unique<Recorder>("destroyed", log);
  Recorder* removedOnce = &skipped;
  first.action = [&] {
    if (destroyed) {
      p.RemoveControl(destroyed.get());
      destroyed.reset();
    }
    p.RemoveControl(removedOnce);
    removed.reset();  // a bound listener leaves its parameter as it dies
    if (!p.HasControl(&late)) p.AddControl(&late);
  };
  p.AddControl(&first);
  p.AddControl(destroyed.get());
  p.AddControl(removed.get());
  p.AddControl(&skipped);

  p.Set(1);
  EXPECT_EQ(log, (Log{"first", "late"}));  // appended during the walk: reached in the same walk
  EXPECT_EQ(p.ControlCount(), 3u);           // history, first, late

  log.clear();
  p.Set(2);
  EXPECT_EQ(log, (Log{"first", "late"}));
}

TEST(ParamsNotify, EitherSideMayBeDestroyedFirst) {
  {
    auto p = std::make_unique<MediaParamT<int>>(0);
    MediaControlT<MediaParamT<int>> listener(p.get());
    p->AddControl(&listener);
    p.reset();  // the listener is detached ...
    EXPECT_EQ(listener.param, nullptr);
  }  // ... and dies without touching the parameter
  {
    MediaParamT<int> p(0);
    auto listener = std::make_unique<MediaControlT<MediaParamT<int>>>(&p);
    p.AddControl(listener.get());
    listener.reset();  // removes itself
    EXPECT_EQ(p.ControlCount(), 1u);
    p.Set(1);
  }
}

struct Owner {
  void SetLevel(unsigned int v) {
    levels.push_back(v);
  }
  void Changed() { ++changes; }

  std::vector<unsigned int> levels;
  int changes = 0;
};

TEST(ParamsListeners, SetterFiresAtOnceCallbackOnlyOnChange) {
  MediaParamT<unsigned int> level(7);
  MediaParamT<unsigned int> other(0);
  Owner owner;
  {
    OwnedControlList<Owner> list;
    list.Bind(&owner);
    auto* setter = list.AddSetter(&Owner::SetLevel, level);
    list.AddCallback(&Owner::Changed, other);
    EXPECT_EQ(owner.levels, (std::vector<unsigned int>{7}));
    EXPECT_EQ(owner.changes, 0);

    level.Set(8);
    level.Set(9, setter);  // made on the setter's own behalf: not echoed
    other.Set(1);
    EXPECT_EQ(owner.levels, (std::vector<unsigned int>{7, 8}));
    EXPECT_EQ(owner.changes, 1);
  }  // the list goes first: its listeners leave the parameters, the owner stays (owns false)
  level.Set(10);
  other.Set(2);
  EXPECT_EQ(owner.levels.size(), 2u);
  EXPECT_EQ(level.ControlCount(), 1u);
  EXPECT_EQ(other.ControlCount(), 1u);
}

TEST(ParamsListeners, ListOutlivingItsParametersAndOwningItsObject) {
  OwnedControlList<Owner> list;  // owns by default
  list.object = new Owner;
  {
    MediaParamT<unsigned int> level(3);
    list.AddSetter(&Owner::SetLevel, level);
    list.AddCallback(&Owner::Changed, level);
  }  // the parameter dies first and detaches both
  EXPECT_EQ(list.controls.size(), 2u);
  list.Clear();
  EXPECT_TRUE(list.controls.empty());
}  // deletes the owned object (ASan reports a leak otherwise)

// An owner that rebinds its listeners from inside one of their callbacks.
struct Rebinder {
  void Rebind() {
    ++rebinds;
    list.Clear();  // deletes the listener that is running right now
    list.AddCallback(&Rebinder::Count, *watched);
  }
  void Count() { ++counts; }

  OwnedControlList<Rebinder> list;
  MediaParam* watched = nullptr;
  int rebinds = 0;
  int counts = 0;
};

TEST(ParamsListeners, ClearFromInsideACallbackIsSafe) {
  MediaParamT<int> p(0);
  Rebinder owner;
  owner.list.Bind(&owner);
  owner.watched = &p;
  owner.list.AddCallback(&Rebinder::Rebind, p);
  p.Set(1);
  EXPECT_EQ(owner.rebinds, 1);
  EXPECT_EQ(owner.counts, 1);  // the new listener was appended during the walk and reached in it
  EXPECT_EQ(p.ControlCount(), 2u);
  p.Set(2);
  EXPECT_EQ(owner.counts, 2);
}

}  // namespace
