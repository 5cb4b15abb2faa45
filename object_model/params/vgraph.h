// Value graphs: serialisable maps from one number to another, held by custom-graph
// parameters. The base and the constant graph live here; the other graphs build on them. A value
// pair shaped by a graph (GraphedFloatPair) is shared by figures and particle blocks.
#pragma once

#include <cstdint>

#include "object_model/archive/registry.h"
#include "object_model/params/collection_params.h"
#include "object_model/params/listeners.h"
#include "object_model/params/scaled_params.h"

class SVI_VGraph : public DS_IOF_Item {
 public:
  // Out of line: every graph class then links the file that registers the constant graph.
  ~SVI_VGraph() override;

  // The parameter through which a graph exposes its own data; no graph has one.
  virtual MediaParam* ChangeParam() { return nullptr; }
  virtual const char* ClassName() const = 0;
  virtual float MaxValue() const = 0;
  // The value at x. `hint` is an in-out segment index; callers start it at 1.
  virtual float ValueAt(float x, int* hint) const = 0;
  virtual bool GetPoint(int index, float& x, float& y) const = 0;

  // The base block stores no fields.
  void Read(DS_IOF_Archive&, std::uint32_t) {}
};

// 1.0 everywhere; the default graph of every custom graph.
class SVI_VGraph_Const : public SVI_VGraph {
 public:
  bool Write(DS_IOF_Archive& ar) const override;
  const char* ClassName() const override { return "SVI_VGraph_Const"; }
  float MaxValue() const override { return 1.0f; }
  float ValueAt(float, int*) const override { return 1.0f; }
  bool GetPoint(int, float&, float&) const override { return false; }

  // No fields of its own; then the base block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// Registers the constant graph's reader (once; later calls do nothing). A custom graph calls it before
// it makes its default graph; start-up calls it with the rest.
void RegisterGraphReaders();

// A graph parameter. Its forwarding listener would pass changes of the graph's own data on
// to this parameter's listeners; no graph exposes such data, so it stays unattached.
class SVI_CustomGraph : public MediaObjectParam<SVI_VGraph> {
 public:
  // Holds a new "SVI_VGraph_Const" (an empty cell when that class has no reader).
  SVI_CustomGraph();
  // Shares the graph; the forwarding listener stays unattached.
  SVI_CustomGraph(const SVI_CustomGraph& other);
  SVI_CustomGraph& operator=(const SVI_CustomGraph& other);

  float ValueAt(float x) const {
    int hint = 1;
    const SVI_VGraph* graph = object();
    return graph ? graph->ValueAt(x, &hint) : 0.0f;
  }

  void Forward(MediaControl* source) { NotifyControls(source); }

  SVI_SmartCalbackCtrl<SVI_CustomGraph> forward{&SVI_CustomGraph::Forward, this, nullptr};
};

// A value with jitter shaped by a graph.
struct GraphedFloatPair {
  // The graph block, then the u32 value and the u32 jitter percent.
  void Read(DS_IOF_Archive& ar);

  ScaledFloatPair pair;
  SVI_CustomGraph graph;
};

// Reads a graph block by class name into `graph` (listeners told when the graph changes). A class without a
// reader keeps the previous graph.
void ReadCustomGraph(DS_IOF_Archive& ar, SVI_CustomGraph& graph);
// The graph block, then the two u32 values of the pair that goes with it (each set).
void ReadGraphedValues(DS_IOF_Archive& ar, SVI_CustomGraph& graph, UINTSclaleTo<float>& value,
                       UINTSclaleTo<float>& jitter);
