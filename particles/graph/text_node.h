// The 2D-text picture node: draws each glyph particle of a text physics as a quad cut from the text's glyph
// texture. The glyph's size factors hold its width and height, its cell rectangle its window of the texture
// and its second rectangle the share of the glyph that shows (a crawling text cuts glyphs at the ends of
// its curve); all the glyphs' motion comes from the text physics.
#pragma once

#include <cstdint>

#include "particles/graph/picture.h"

class SVI_PtclSysNodePic_2DText : public SVI_PtclSysNode_Picture {
 public:

  // The picture's preparation, then the description's time-line choice handed to the physics, so that the
  // glyphs follow the object's time line.
  void PrepareDevice(SVI_PtclSys_Constructor* description) override;
  // Nothing: the text physics prepares its glyph particles itself.
  void SetupParticle(const ParticleCell& particle) override;
  // No fields: the picture block (class name, version and body) follows.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

 protected:
  // One quad per glyph, from its left edge, cut by its second rectangle.
  void FillOwnRecord(DrawBatchRecord& record, const ParticleCells& particles) override;
};

// Registers the 2D-text node's reader (a second call changes nothing).
void RegisterTextNodeReader();
