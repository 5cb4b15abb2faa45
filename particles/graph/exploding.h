// Exploding pictures: a physics that keeps a picture whole for a while, then bursts it into small spinning
// pieces that fly outward and vanish, then stands it whole again; and the picture node that draws each piece
// as the window of its picture at the piece's place.
#pragma once

#include <cstdint>

#include "object_model/params/scaled_params.h"
#include "particles/core/particle_core.h"
#include "particles/graph/picture.h"
#include "particles/graph/point_groups.h"

// A range of seconds, minimum and maximum, each stored in hundredths.
struct TimeRange {
  TimeRange() {
    minimum.Set(100, nullptr);
    maximum.Set(100, nullptr);
  }
  // r x (maximum - minimum) + minimum: a minimum above the maximum draws from the reversed range.
  float Draw() const;

  TimeParam minimum;
  TimeParam maximum;
};

class SVI_PtclSysPhys_ExplodingPic : public SVI_PtclSysPhys_ConstPntGroup {
 public:
  using Spinner = SVI_PtclSysEffect<SVI_PtclSysEffect_Spiner>;
  enum Phase : std::int32_t { kWhole = 0, kBurst = 1 };

  SVI_PtclSysPhys_ExplodingPic();

  // The point list emptied; the clock starts a whole phase again.
  void KillAll() override;
  // Steps the particles, then at most one phase flip: a new whole picture per root particle, or the whole
  // pictures killed and burst into pieces.
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // pieceCount pieces for each parent in order (as many as fit under the cap), appended and returned.
  void Explode(ParticleCells& newborn, const ParticleCells* parents);
  // Gives a new piece its size, motion from the picture's centre outward, life and spin.
  void MakePiece(ParticleRecord& p);

  TimeRange wholeTime;
  TimeRange burstTime;
  MediaParamT<unsigned int> pieceCount{100};
  ScaledFloatPair pieceScale;  // fraction of the picture
  ScaledFloatPair pieceLife;   // seconds
  ScaledFloatPair pieceSpeed;  // scene units per second
  Spinner spinner;
  std::int32_t phase = kWhole;
  float phaseLength = 0.0f;
  float phaseClock = 0.0f;
};

// A picture node whose particles are pieces of its picture: each piece shows the window of the cell at its
// place and is moved to its place in the scene.
class SVI_PtclSysNodePic_Explode : public SVI_PtclSysNode_Picture {
 public:
  SVI_PtclSysNodePic_Explode();

  // The picture's set-up, then the piece's window from its position and scale in picture units, and the
  // position taken into scene units.
  void SetupParticle(const ParticleCell& particle) override;
  // No fields: the picture block (class name, version and body) follows.
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
};

// Registers the exploding physics and the exploding picture node (a second call changes nothing).
void RegisterExplodingReaders();
