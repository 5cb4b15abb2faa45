#include "object_model/params/vgraph.h"

void RegisterGraphReaders() {
  static const bool registered = RegisterStandardReader<SVI_VGraph, SVI_VGraph_Const>(u"SVI_VGraph_Const");
  (void)registered;
}

SVI_VGraph::~SVI_VGraph() = default;

bool SVI_VGraph_Const::Write(DS_IOF_Archive& ar) const {
  ar.WriteWString(u"SVI_VGraph_Const");
  ar.WriteInt32(1);
  ar.WriteWString(u"SVI_VGraph");
  ar.WriteInt32(1);
  return true;
}

void SVI_VGraph_Const::Read(DS_IOF_Archive& ar, std::uint32_t) {
  const std::uint32_t baseVersion = ar.ReadBaseHeader();
  SVI_VGraph::Read(ar, baseVersion);
}

SVI_CustomGraph::SVI_CustomGraph() {
  RegisterGraphReaders();
  DS_SafePtr<SVI_VGraph> graph(CreateDefault<SVI_VGraph>(u"SVI_VGraph_Const").release());
  if (graph) forward.Watch(graph->ChangeParam());
  Set(graph, nullptr);
}

SVI_CustomGraph::SVI_CustomGraph(const SVI_CustomGraph& other) : MediaObjectParam<SVI_VGraph>(other) {}

SVI_CustomGraph& SVI_CustomGraph::operator=(const SVI_CustomGraph& other) {
  MediaObjectParam<SVI_VGraph>::operator=(other);
  return *this;
}

void ReadCustomGraph(DS_IOF_Archive& ar, SVI_CustomGraph& graph) {
  std::unique_ptr<SVI_VGraph> read = ReadPolymorphic<SVI_VGraph>(ar);
  if (!read) return;
  DS_SafePtr<SVI_VGraph> cell(read.release());
  graph.forward.Watch(cell->ChangeParam());
  graph.Set(cell, nullptr);
}

void ReadGraphedValues(DS_IOF_Archive& ar, SVI_CustomGraph& graph, UINTSclaleTo<float>& value,
                       UINTSclaleTo<float>& jitter) {
  ReadCustomGraph(ar, graph);
  ReadSet(ar, value);
  ReadSet(ar, jitter);
}

void GraphedFloatPair::Read(DS_IOF_Archive& ar) { ReadGraphedValues(ar, graph, pair.value, pair.jitter); }
