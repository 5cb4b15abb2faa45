// The trace node: a picture node that draws the trails its moving particles leave behind. A trace physics
// keeps a trail of past positions for every particle it tracks; each trail becomes a band whose width follows
// the size of its points and whose colour is the node's trace colour with the points' alpha. The node is also
// the "Trace" option: its on/off value switches the tracking, the trails and the drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "particles/graph/curve_physics.h"
#include "particles/graph/line_geometry.h"
#include "particles/graph/picture.h"

class SVI_PtclSysNode_Trace : public SVI_PtclSysNode_Picture, public SVI_PtclSys_Option {
 public:
  // The module image the node starts with.
  static constexpr std::int32_t kDefaultImage = 228;
  enum DrawingMode : std::int32_t { kRibbon = 0, kOffsetBand = 1 };

  SVI_PtclSysNode_Trace();
  ~SVI_PtclSysNode_Trace() override;

  void Accept(SVI_PtclSysOptionVisitor& visitor) override { visitor.VisitTrace(*this); }

  // The picture's clear, then every trail killed.
  void Clear() override;
  // The picture's step (particles, children); with the trace on the trails follow and the picture's records
  // are counted, else none. A node without a trace physics neither steps nor draws.
  std::int32_t Update(float dt, const ParticleCells* rootParticles) override;
  // With the trace on, the picture's records with the trails in the node's own record; else none.
  void BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index) override;
  // With the trace on, the picture's drawing; else nothing.
  void Render(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer, std::int32_t* pass) override;
  // The picture's pre-passes while the trace is on; none while it is off (nothing is drawn).
  std::int32_t Count() override;
  // Age inheritance only; with the trace on the particle is tracked from its birth.
  void SetupParticle(const ParticleCell& particle) override;

  // The trace physics block, the trace colour, the option part, then the picture block (class name,
  // version and body). A physics block that is not a trace line leaves the node without one.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // Whether the node draws: the trace is on and the node has a trace physics.
  bool Tracing() const { return IsOn() && trace; }
  // Runs on every change of the on/off value: tracks the parent's particles, or kills everything.
  void OnSwitched();
  // Runs on every change of the texture: acquires (filter 1) and prepares the frames.
  void OnTextureChanged();

  DS_SafePtr<SVI_PtclSysPhys_TraceLine> trace;
  SmartCOLORREF traceColour{0xFFFFFF};
  // 1: offset band of the skeleton offsetter; any other value: ribbon. Not stored.
  MediaParamT<int> drawingMode{kOffsetBand};
  OwnedControlList<SVI_PtclSysNode_Trace> controls;

 protected:
  void FillOwnRecord(DrawBatchRecord& record, const ParticleCells& particles) override;

 private:
  // Half width and A8R8G8B8 colour of a trail point.
  void PointLook(const ParticleRecord& point, ParentView& view, float& halfWidth, std::uint32_t& colour) const;
  void FillOffsetBands(DrawBatchRecord& record);
  void FillRibbons(DrawBatchRecord& record);

  StripRun trail_;                            // one trail's samples in ribbon mode, reused
  std::vector<D3DXVECTOR3> trailPositions_;   // one trail's points handed to the offsetter, reused
  ParticleCells trailNewborn_;                // the trace physics' (unused) newborn list, reused
};

// Registers the trace node's reader (a second call changes nothing).
void RegisterTraceNodeReader();
