// The line node: a picture node that draws, for every particle it owns, one textured band laid along the
// node's x axis from straight segments of their own length, width profile and opacity profile. The band is
// rebuilt every frame, cut to a window that the particle's size factor x can reveal or slide, placed by the
// particle's world matrix and tinted by the picture colour and the particle's colour and alpha.
#pragma once

#include <cstdint>
#include <string>

#include "object_model/params/collection_params.h"
#include "object_model/params/scaled_params.h"
#include "particles/graph/line_geometry.h"
#include "particles/graph/picture.h"

class SVI_PtclSysNode_Line : public SVI_PtclSysNodePic_TexDynamic {
 public:
  enum WindowMode : std::int32_t { kWholeBand = 0, kReveal = 1, kSlide = 2 };

  // The node's segments, in the order they are laid along x.
  class LineSegments : public ListMediaParam_Impl<SVI_StraightWidehtLine> {
   public:
    // A default segment after the current one (appended without one); an empty selection then takes the
    // first segment and the list announces the change.
    void AddItem() override;
    // Removes the segment at `index`; an index outside the list does nothing. The selection stays.
    void RemoveItem(int index) override;
    // "Segment 01" for index 0.
    static std::u16string ElementName(int index);
  };

  // One default segment, selected.
  SVI_PtclSysNode_Line();

  // Nothing without segments (the node's particles and children are not stepped); else the picture's step.
  std::int32_t Update(float dt, const ParticleCells* rootParticles) override;
  // Nothing without segments; else the picture's records with this node's band in its own record.
  void BuildDrawRecords(SVI_PtclSys_Obj& object, std::size_t& index) override;
  void Render(SVI_PtclSys_Obj& object, std::size_t& index, DS_2D_Light* renderer, std::int32_t* pass) override;

  // The line body (anchor, segments, window mode and density from version 2), then the texture-dynamic
  // block.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // Lays the samples of every segment end to end and sums their lengths.
  void BuildSamples();
  // The samples one particle shows: all of them in mode 0; else those inside the window of size factor `s`,
  // with interpolated samples at the cuts.
  static void ClipWindow(const StripRun& samples, std::int32_t mode, float s, float totalLength, StripRun& out);
  // v per unit of length: the density's derived value over the first image's height (0 without an image).
  float TextureScale() const;

  UINTSclaleTo<float> anchor{-0.01f, 0.0f, 0};
  MediaParamT<int> windowMode{kWholeBand};
  UINTSclaleTo<float> textureDensity{0.01f, 1.0f, 100};
  StripRun samples;
  float totalLength = 0.0f;
  LineSegments segments;

 protected:
  // The band of every particle into the record: 3n - 1 vertices and 4n - 4 triangles per particle, the
  // record's counts cut where the next band would pass 65,536 vertices.
  void FillOwnRecord(DrawBatchRecord& record, const ParticleCells& particles) override;

 private:
  // One particle's band at the cursor: its window of the samples, moved by the anchor, scaled and placed by
  // the particle. False when it does not fit the record.
  bool WriteBand(const ParticleRecord& p, ParentView& view, const D3DXMATRIX& shift, float vScale,
                 RunMeshCursor& cursor);

  StripRun clipped_;  // one particle's window, reused
};

// Registers the line node's reader (a second call changes nothing).
void RegisterLineNodeReader();
