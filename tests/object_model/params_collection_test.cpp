// Shared holders, object and list parameters, editable lists and the default value graph.
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "object_model/params/collection_params.h"
#include "object_model/params/vgraph.h"
#include "tests/object_model/param_counter.h"
#include "tests/support/archive_writer.h"

namespace {

using params_test::Counter;

// Counts its destructions into a flag owned by the test.
struct Tracked {
  explicit Tracked(int* deaths = nullptr, int id = 0) : deaths(deaths), id(id) {}
  virtual ~Tracked() {
    if (deaths) ++*deaths;
  }
  int* deaths;
  int id;
};

TEST(ParamsSafePtr, CountsAndRelease) {
  int deaths = 0;
  {
    DS_SafePtr<Tracked> empty;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_EQ(empty.use_count(), 1);
    DS_SafePtr<Tracked> a(empty), b(empty);
    EXPECT_EQ(empty.use_count(), 3);
    EXPECT_EQ(a.cell(), b.cell());
  }  // the shared empty cell is freed with nothing to destroy (ASan checks the cell)
  {
    DS_SafePtr<Tracked> holder(new Tracked(&deaths));
    DS_SafePtr<Tracked> other(new Tracked(&deaths));
    DS_SafePtr<Tracked> copy(holder);
    copy = copy;  // self-assignment keeps the share
    EXPECT_EQ(holder.use_count(), 2);
    copy = other;  // leaves holder's cell with one share
    EXPECT_EQ(holder.use_count(), 1);
    EXPECT_EQ(other.use_count(), 2);
    holder.swap(copy);
    EXPECT_EQ(holder.get(), other.get());
    EXPECT_EQ(deaths, 0);
    copy = DS_SafePtr<Tracked>();  // the last share of the first object
    EXPECT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 2);
}

TEST(ParamsObject, SetComparesObjectsAndTheOldOneDiesInsideTheWalk) {
  int deaths = 0;
  MediaObjectParam<Tracked> param;
  Counter counter(param);
  param.SetObject(new Tracked(&deaths, 1));
  EXPECT_EQ(param.value.use_count(), 2);  // the parameter and its history control
  EXPECT_EQ(counter.calls, 1);

  param.Set(DS_SafePtr<Tracked>(param.value));  // same object: nothing happens
  EXPECT_EQ(counter.calls, 1);

  // The listener after the history control finds the old object already gone.
  int deathsSeen = -1;
  struct Probe : Counter {
    using Counter::Counter;
    void OnParamChanged(MediaControl*) override { *seen = *deaths; }
    int* deaths = nullptr;
    int* seen = nullptr;
  } probe(param);
  probe.deaths = &deaths;
  probe.seen = &deathsSeen;
  param.SetObject(new Tracked(&deaths, 2));
  EXPECT_EQ(deathsSeen, 1);
  EXPECT_EQ(param.object()->id, 2);

  // An old object with another holder survives.
  DS_SafePtr<Tracked> keep(param.value);
  param.SetObject(new Tracked(&deaths, 3));
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(keep->id, 2);
}

TEST(ParamsVector, SetComparesElementsInOrder) {
  DS_SafePtr<Tracked> a(new Tracked(nullptr, 1)), b(new Tracked(nullptr, 2));
  SVI_SmartVectorPtr<Tracked> list;
  EXPECT_EQ(list.selected.value, -1);
  Counter counter(list);
  struct Case {
    std::vector<DS_SafePtr<Tracked>> next;
    int calls;
  };
  {
    const Case cases[] = {{{a, b}, 1}, {{a, b}, 1}, {{b, a}, 2}, {{b}, 3}, {{b, DS_SafePtr<Tracked>()}, 4}};
    for (const Case& c : cases) {
      list.Set(c.next);
      EXPECT_EQ(counter.calls, c.calls);
    }
  }
  EXPECT_EQ(a.use_count(), 1);  // no parameter keeps it any more
  EXPECT_EQ(b.use_count(), 3);  // value and history copy

  SVI_SmartArray<std::pair<float, COLORREF>> stops;
  stops.Set({0, {{0.5f, 1}}});
  Counter stopCalls(stops);
  stops.Set({0, {{0.5f, 1}}});
  stops.Set({1, {{0.5f, 1}}});  // only the selected index differs
  const float nan = std::numeric_limits<float>::quiet_NaN();
  stops.Set({1, {{nan, 1}}});
  stops.Set({1, {{nan, 1}}});  // a NaN position always differs
  EXPECT_EQ(stopCalls.calls, 3);
}

TEST(ParamsVector, InsertAndAppendSelectTheNewEntry) {
  SVI_SmartArray<COLORREF> colours;
  Counter counter(colours);
  colours.Append(1);
  colours.Append(2);
  struct Case {
    int index;
    int selected;
    std::vector<COLORREF> items;
  };
  const Case cases[] = {{0, 0, {9, 1, 2}}, {3, 3, {9, 1, 2, 9}}, {1, 1, {9, 9, 1, 2, 9}}, {99, 5, {9, 9, 1, 2, 9, 9}}};
  for (const Case& c : cases) {
    const int before = counter.calls;
    colours.InsertAt(c.index, 9);
    EXPECT_EQ(colours.selected(), c.selected);
    EXPECT_EQ(colours.items(), c.items);
    EXPECT_EQ(counter.calls, before + 1);  // notified without a change test
  }

  SVI_SmartVector<COLORREF> plain;
  MediaParamTB<int> selected{-1};
  Counter listCalls(plain);
  Counter selectedCalls(selected);
  plain.Append(5, selected);
  plain.Append(6, selected);
  EXPECT_EQ(plain.value, (std::vector<COLORREF>{5, 6}));
  EXPECT_EQ(selected.value, 1);
  EXPECT_EQ(listCalls.calls, 2);
  EXPECT_EQ(selectedCalls.calls, 2);
  EXPECT_EQ(plain.undo.current, plain.value);
}

struct Item {
  explicit Item(int id) : id(id) {}
  int id;
};

class ItemList : public ListMediaParam_Impl<Item> {
 public:
  void AddItem() override { Append(new Item(next++)); }
  void RemoveItem(int index) override {
    if (index >= 0 && index < ItemCount()) items.erase(items.begin() + index);
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& item : items) ids.push_back(item->id);
    return ids;
  }
  int next = 0;
};

TEST(ParamsList, ApplyCommandTable) {
  struct Case {
    int items, current, command;
    int currentAfter;
    std::vector<int> idsAfter;
  };
  const Case cases[] = {
      {3, 1, 2, 2, {0, 1, 2}},      // select
      {3, 1, 1, 1, {0, 1, 2}},      // select the same: still notifies
      {2, 0, -1, 0, {0, 1, 2}},     // add
      {3, 2, -2, 1, {0, 1}},        // remove the last: current moves to the new last
      {1, 0, -2, -1, {}},           // the list becomes empty
      {3, 1, -2, 1, {0, 2}},
      {3, 0, -3, 0, {0, 1, 2}},     // up from the top moves nothing
      {3, 2, -3, 1, {0, 2, 1}},
      {3, 1, -4, 2, {0, 2, 1}},
      {3, 2, -4, 2, {0, 1, 2}},     // down from the bottom moves nothing
      {3, 7, -3, 7, {0, 1, 2}},     // a selection past the end moves nothing
      {3, -1, -4, -1, {0, 1, 2}},   // nor does no selection
      {3, 1, -5, 1, {0, 1, 2}},
      {3, 1, -9, 1, {0, 1, 2}},     // unknown commands only notify
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ItemList list;
    for (int i = 0; i < c.items; ++i) list.AddItem();
    list.current = c.current;
    Counter skipped(list);
    Counter told(list);
    list.ApplyCommand(c.command, &skipped);
    EXPECT_EQ(list.current, c.currentAfter);
    EXPECT_EQ(list.Ids(), c.idsAfter);
    EXPECT_EQ(told.calls, 1);
    EXPECT_EQ(skipped.calls, 0);
  }
}

TEST(ParamsList, HistorySharesItemsAndClearReleasesThem) {
  ItemList list;
  list.AddItem();
  list.AddItem();
  list.NotifyControls(nullptr);
  EXPECT_EQ(list.undo.current.size(), 2u);
  EXPECT_EQ(list.items[0].use_count(), 2);
  list.ClearItems();
  EXPECT_EQ(list.ItemCount(), 0);
  EXPECT_EQ(list.undo.current[0].use_count(), 1);
}

TEST(ParamsGraph, CustomGraphDefaultsToTheConstantGraph) {
  SVI_CustomGraph graph;
  ASSERT_NE(graph.object(), nullptr);
  EXPECT_STREQ(graph.object()->ClassName(), "SVI_VGraph_Const");
  EXPECT_EQ(graph.ValueAt(0.3f), 1.0f);
  EXPECT_EQ(graph.object()->MaxValue(), 1.0f);
  float x = 5, y = 5;
  EXPECT_FALSE(graph.object()->GetPoint(0, x, y));
  EXPECT_EQ(graph.forward.param, nullptr);  // the constant graph exposes no data
  EXPECT_EQ(graph.value.use_count(), 2);

  SVI_CustomGraph copy(graph);
  EXPECT_EQ(copy.object(), graph.object());
  EXPECT_EQ(graph.value.use_count(), 4);
  EXPECT_EQ(copy.forward.param, nullptr);

  Counter counter(copy);
  copy.Forward(nullptr);
  EXPECT_EQ(counter.calls, 1);
}

TEST(ParamsGraph, ConstantGraphBlockIsReadByName) {
  RegisterGraphReaders();
  ArchiveWriter w;
  w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1);
  w.Class(u"SVI_VGraph_Unknown", 1);
  MemoryArchive in(w);
  auto graph = ReadPolymorphic<SVI_VGraph>(in.ar());
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->ValueAt(-7.0f, nullptr), 1.0f);
  EXPECT_EQ(ReadPolymorphic<SVI_VGraph>(in.ar()), nullptr);
  EXPECT_EQ(in.Remaining(), 0u);
}

}  // namespace
