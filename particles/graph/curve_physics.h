// The physics of the line-like nodes: for every head particle a stripe, a point list whose particles are the
// vertices of one strip. The trace line lays a trail of points behind a moving head; the curves give every
// parent particle a head with a procedural curve in a unit space from (0,0,0) to (1,0,0): straight, fractal
// midpoint displacement, a random polyline that keeps moving to new targets, and a moving octave noise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "object_model/params/scaled_params.h"
#include "particles/core/particle_core.h"
#include "particles/graph/physics.h"

// Most points one curve holds (a fractal of depth 12); larger stored counts are cut to fit.
constexpr std::size_t kMaxCurvePoints = 4097;
constexpr std::uint32_t kMaxFractalDepth = 12;
// Most stripes one physics keeps, and points its stripes hold together: past them no curve or trail point
// is made.
constexpr std::size_t kMaxStripes = kMaxPhysicsParticles;
constexpr std::size_t kMaxStripePoints = std::size_t{1} << 17;

using StripeCell = DS_SafePtr<SVI_PtclSysPhys_Points>;

// A head particle (its cell may become empty) and its stripe.
struct StripeEntry {
  ParticleCell head;
  StripeCell stripe;
};

class SVI_PtclSysPhys_PntStripes : public SVI_PtclSys_Physics {
 public:
  // Every entry is released and the list emptied; the particles are not flagged dead.
  void KillAll() override;
  // Starts a stripe with no points for `head` (nothing once kMaxStripes are kept).
  void AddStripe(const ParticleCell& head);
  void PushStripe(StripeEntry entry);
  void EraseStripe(std::size_t position);

  // The "SVI_PtclSysPhys_PntStripes" header (skipped), then the base block.
  void ReadStripesBase(DS_IOF_Archive& ar);
  // Points all stripes hold.
  std::size_t HeldPoints() const;

  std::vector<StripeEntry> stripes;

 protected:
  bool HoldsParticles() const override { return !stripes.empty(); }
};

// Trails of points behind moving heads: every point ages over the trail life, sized and faded by their graphs.
class SVI_PtclSysPhys_TraceLine : public SVI_PtclSysPhys_PntStripes {
 public:
  SVI_PtclSysPhys_TraceLine();
  // Ages every trail; a live head drags its trail's last point and leaves a point every 3 units; a head that
  // jumped starts a new trail; a trail whose head is gone lives until its last point dies. No newborns.
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  GraphedFloatPair life;   // seconds (factor 0.1)
  GraphedFloatPair size;   // scale of the points
  GraphedFloatPair alpha;  // opacity of the points (factor 0.01)

 private:
  // Drags the last point to the head or leaves a new one; a new point is made while `held` is under the cap.
  void AddTrailPoint(StripeEntry& entry, std::size_t& held);
  ParticleCell MakeTrailPoint(const D3DXVECTOR3& at, const ParticleRecord& head) const;
  // Makes `p` what MakeTrailPoint makes, in place.
  void RenewTrailPoint(ParticleRecord& p, const D3DXVECTOR3& at, const ParticleRecord& head) const;
  // The life of a new point; 0 (ends at once) when it is not finite and positive.
  float TrailLife() const;
};

// A head particle per parent with a procedural curve of points.
class SVI_PtclSysPhys_Curves : public SVI_PtclSysPhys_PntStripes {
 public:
  SVI_PtclSysPhys_Curves();
  // One head per parent (parent-relative, dies with it) with its stripe; the heads are the newborns.
  void Emit(ParticleCells& newborn, const ParticleCells* parents) override;
  // Steps every head (an entry whose head dies goes), then moves its stripe. No newborns.
  void Update(ParticleCells& newborn, const ParticleCells* roots, float dt) override;
  // Makes the curve's points for `head` into a new stripe.
  virtual void BuildStripe(StripeCell& stripe, ParticleCell& head) = 0;
  // How many points BuildStripe makes with the current settings.
  virtual std::size_t StripePointCount() const = 0;
  // Inherited age, the line-shape values, alpha and spin.
  void AttachCurveTransforms(ParticleCell& head);

  // The "SVI_PtclSysPhys_Curves" header and fields, then the stripes level.
  void ReadCurvesLevel(DS_IOF_Archive& ar);

  // The first three stored blocks as the stripe-line nodes use them: the size of the whole curve and the
  // width and opacity profiles along it.
  const GraphedFloatPair& SizeBlock() const { return shape1; }
  const GraphedFloatPair& WidthBlock() const { return shape0; }
  const GraphedFloatPair& OpacityBlock() const { return alpha; }

  GeomSharedParams spin;
  GraphedFloatPair shape1;  // line-shape value 1: length factor
  GraphedFloatPair shape0;  // line-shape value 0: width factor
  GraphedFloatPair alpha;
  GraphedFloatPair shape2;  // line-shape value 2: start of the visible part
  GraphedFloatPair shape3;  // line-shape value 3: end of the visible part

 protected:
  // Advances the clocks once a frame, before any entry moves.
  virtual void BeginStep(float) {}
  // Moves the points of a stripe whose head lives on; the straight curve's points stay.
  virtual void MoveStripe(StripeEntry&) {}
  // `n` points at (i / (n - 1), 0, 0), without transforms.
  static void StraightPoints(ParticleCells& points, std::size_t n);
};

class SVI_PtclSysPhys_LineCurv : public SVI_PtclSysPhys_Curves {
 public:
  void BuildStripe(StripeCell& stripe, ParticleCell& head) override;
  std::size_t StripePointCount() const override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  MediaParamT<unsigned int> count{10};  // segments; 0 acts as 1
};

class SVI_PtclSysPhys_FractalCurv : public SVI_PtclSysPhys_Curves {
 public:
  SVI_PtclSysPhys_FractalCurv();
  void BuildStripe(StripeCell& stripe, ParticleCell& head) override;
  std::size_t StripePointCount() const override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  std::uint32_t Depth() const;

  MediaParamT<unsigned int> count{5};  // subdivision depth
  UINTSclaleTo<float> amplitude{0.004f, 0.0f, 50};
  MediaSpeedParam speed;  // factor 0.1

 protected:
  void BeginStep(float dt) override { speed.AdvanceBy(dt); }
  void MoveStripe(StripeEntry& entry) override;

 private:
  void UpdateMidpoints(ParticleCells& points, std::size_t lo, std::size_t hi);
};

class SVI_PtclSysPhys_RandomCurv : public SVI_PtclSysPhys_Curves {
 public:
  SVI_PtclSysPhys_RandomCurv();
  void BuildStripe(StripeCell& stripe, ParticleCell& head) override;
  std::size_t StripePointCount() const override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);
  // Segments of the polyline: the count, 0 acting as 1, cut to fit kMaxCurvePoints.
  std::uint32_t Segments() const;
  // A random polyline of `segments` + 1 points from (0,0,0) to (1,0,0) into `out`.
  static void MakeRandomPolyline(std::uint32_t segments, float amplitude, std::vector<D3DXVECTOR3>& out);

  MediaParamT<unsigned int> count{20};
  UINTSclaleTo<float> amplitude{0.016f, 0.0f, 50};
  MediaSpeedParam speed;  // factor 0.1

 protected:
  void BeginStep(float dt) override { speed.AdvanceBy(dt); }
  void MoveStripe(StripeEntry& entry) override;

 private:
  std::vector<D3DXVECTOR3> from_, to_;  // polylines, kept between renewals
};

class PtclTr_PerlinOctave;

class SVI_PtclSysPhys_PerlinCurv : public SVI_PtclSysPhys_Curves {
 public:
  SVI_PtclSysPhys_PerlinCurv();
  void BuildStripe(StripeCell& stripe, ParticleCell& head) override;
  std::size_t StripePointCount() const override;
  void Read(DS_IOF_Archive& ar, std::uint32_t version);

  // Octaves, knot base and count as the build uses them: cut so that a curve keeps within kMaxCurvePoints.
  // No octaves or a knot base of 0 leave a curve without points.
  struct Layout {
    std::uint32_t octaves = 0;
    std::uint32_t base = 0;
    std::uint32_t count = 0;
    std::size_t points = 0;
  };
  Layout EffectiveLayout() const;

  MediaParamT<unsigned int> count{5};
  GraphedFloatPair amplitude;  // factor 0.002
  MediaParamT<unsigned int> octaves{2};
  MediaParamT<unsigned int> knotBase{1};
  MediaSpeedParam speed;        // factor 0.05: knot change
  MediaSpeedParam scrollSpeed;  // factor 0.01

 protected:
  void BeginStep(float dt) override {
    speed.AdvanceBy(dt);
    scrollSpeed.AdvanceBy(dt);
  }
  void MoveStripe(StripeEntry& entry) override;
};

// Writes the four line-shape values of a head every frame: graph at its age x value x a fresh jitter factor.
class PtclTr_LineGeom final : public SVI_PtclTransform {
 public:
  explicit PtclTr_LineGeom(const SVI_PtclSysPhys_Curves* owner) : owner(owner) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const SVI_PtclSysPhys_Curves* owner;
};

// A fractal point: the midpoint of its neighbours displaced across them by a smoothly wandering amount.
class PtclTr_FractalPnt final : public SVI_PtclTransform {
 public:
  PtclTr_FractalPnt(const SVI_PtclSysPhys_FractalCurv* owner, ParticleCell left, ParticleCell right, float phase,
                    float from, float to)
      : owner(owner), left(std::move(left)), right(std::move(right)), from(from), to(to), phase(phase) {}
  bool Apply(float dt, ParticleRecord& p) override;
  const SVI_PtclSysPhys_FractalCurv* owner;
  ParticleCell left, right;
  float from, to;  // -1..1
  float phase;     // 0..1
};

struct PerlinKnot {
  float from = 0.0f;
  float to = 0.0f;
  float phase = 0.0f;
  float value = 0.0f;
};

// One noise octave shared by every point of a stripe: adds its contribution to the point's offset along.
class PtclTr_PerlinOctave final : public PtclTr_FloatPrm {
 public:
  PtclTr_PerlinOctave(const SVI_PtclSysPhys_PerlinCurv* owner, float weight, std::size_t knotCount);
  bool Apply(float dt, ParticleRecord& p) override;
  // Moves every knot on by the owner's speed step.
  void AdvanceKnots();
  const SVI_PtclSysPhys_PerlinCurv* owner;
  std::uint32_t segments;
  float weight;
  std::vector<PerlinKnot> knots;
};

// On the head of a Perlin curve: moves the knots of every octave once a frame.
class PtclTr_PerlinCurve final : public SVI_PtclTransform {
 public:
  explicit PtclTr_PerlinCurve(const SVI_PtclSysPhys_PerlinCurv* owner) : owner(owner) {}
  bool Apply(float dt, ParticleRecord& p) override;
  std::vector<TransformCell> octaves;  // each a PtclTr_PerlinOctave
  const SVI_PtclSysPhys_PerlinCurv* owner;
};

// graph(t) x value x (r x (1 - J) + J) with a fresh r = rand() / 32767, J the pair's jitter factor.
float JitteredAt(const GraphedFloatPair& g, float t);

// Registers the readers of the trace line and the four curve kinds.
void RegisterCurvePhysicsReaders();
