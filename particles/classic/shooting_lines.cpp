#include "particles/classic/shooting_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "object_model/archive/archive.h"
#include "object_model/archive/registry.h"
#include "object_model/timing/smart_timing.h"
#include "particles/classic/routines.h"
#include "particles/classic/runtime.h"
#include "particles/classic/system_support.h"
#include "platform/base/random.h"
#include "player/document/document.h"

namespace {

constexpr float kPrewarmStep = 0.1f;
constexpr float kTwoPi = 6.2831855f;

float Rand01() { return static_cast<float>(svi_rand()) / 32767.0f; }

// The wobble of one particle: factor 6 follows cos(distance x frequency + phase), set at once.
void AddWobble(RoutineParticle& p, const SVI_ShootingLine& system, float phase) {
  p.AddRoutine(RoutineHolder(new IPR_Harmonic(RoutineParticle::kSideFactor, phase, 0.0f,
                                              system.wobbleFrequency.scaled, 1.0f)),
               true);
}

// The length of one image tile along a ribbon: its width at the image's aspect.
float TileLength(const ClassicParticleEngine& engine, unsigned int width) {
  const ImageTexture* record = engine.FirstTexture();
  return static_cast<float>(width) * (record != nullptr ? record->aspect : 1.0f);
}

// Edges for a node whose next node is known: across the direction towards it. The node keeps its tangent.
void MakeEdgesTowards(RibbonNode& node, const RibbonNode& next, float width) {
  const D3DXVECTOR3 tangent = node.tangent;
  const D3DXVECTOR3 d = next.position - node.position;
  D3DXVec3Normalize(&node.tangent, &d);
  SetRibbonEdges(node, width);
  node.tangent = tangent;
}

}  // namespace

// ---- Trails ---------------------------------------------------------------------------------------------------

ShotTrail::ShotTrail(const RoutineParticle& shot, SVI_ShootingLine& system, float phase)
    : head(new RoutineParticle(D3DXVECTOR3(0.0f, 0.0f, 0.0f))),
      tail(new RoutineParticle(D3DXVECTOR3(0.0f, 0.0f, 0.0f))),
      phase(phase) {
  head->side = tail->side = shot.side;
  head->SetLifeRoutine(LifeRoutineHolder(
      new IPR_ConstDistance(std::numeric_limits<float>::infinity(), &system.shotSpeed)));
  for (RoutineParticle* p : {head.get(), tail.get()}) {
    AddWobble(*p, system, phase);
    p->AddRoutine(RoutineHolder(new IPR_PathPoint(system.cursor, &system.wobbleWidth)), false);
  }
}

// ---- The system -----------------------------------------------------------------------------------------------

SVI_ShootingLine::SVI_ShootingLine() {
  counter.minInterval.value = 0.5f;
  counter.maxInterval.value = 1.5f;
}

SVI_ShootingLine::SVI_ShootingLine(const SVI_ShootingLine& other)
    : SVI_ParticleSystemCtrl(other),
      path(other.path),
      line(other.line),
      shotSpeed(other.shotSpeed),
      wobbleWidth(other.wobbleWidth),
      trailLength(other.trailLength),
      trailWidthEnvelope(other.trailWidthEnvelope),
      trailWidth(other.trailWidth),
      wobbleFrequency(other.wobbleFrequency),
      withParticles(other.withParticles),
      storedFloats{other.storedFloats[0], other.storedFloats[1]} {
  counter.minInterval.value = other.counter.minInterval.value;
  counter.maxInterval.value = other.counter.maxInterval.value;
}

// Trails and shots hold routines that point into this system: they go before its parameters.
SVI_ShootingLine::~SVI_ShootingLine() {
  trails.clear();
  DestroyRoutineParticleList(particles);
}

SVI_ParticleSystemCtrl* SVI_ShootingLine::Clone() const { return new SVI_ShootingLine(*this); }

bool SVI_ShootingLine::Read(DS_IOF_Archive& ar, std::uint32_t version) {
  ReadBSplinePntVector(ar, path.points);
  if (path.points.size() > kMaxLinePathPoints) path.points.resize(kMaxLinePathPoints);
  ReadLineEngine(ar, line);
  ar.ReadFloat(counter.minInterval.value);
  ar.ReadFloat(counter.maxInterval.value);
  ReadSet(ar, shotSpeed);
  ar.ReadUInt32(wobbleWidth.value);
  ar.ReadUInt32(trailLength.value);
  ReadSet(ar, trailWidth);
  trailWidthEnvelope.Read(ar);
  ReadSet(ar, wobbleFrequency);
  ar.ReadInt32(withParticles.value);
  ar.ReadFloat(storedFloats[0].value);
  ar.ReadFloat(storedFloats[1].value);
  const bool read = ReadLevelAs<SVI_ParticleSystemCtrl>(*this, ar);
  // The oldest blocks stored the two engines the other way round.
  if (version <= 1) ExchangeEngines(line.engine, engine);
  return read;
}

std::uint32_t SVI_ShootingLine::PrePassCount() const { return LinePrePassCount(line, withParticles.value, engine); }

void SVI_ShootingLine::BindMech(SVI_ParticleSystemMech* runtime) {
  SVI_ParticleSystemCtrl::BindMech(runtime);
  if (runtime != nullptr) runtime->ResizeLayers(2);
  line.engine.LoadTextures();
  line.AcquireDevice();
  RebuildCursor();
}

void SVI_ShootingLine::RebuildCursor() {
  samples = path.BuildSamples(kLineSamplesPerSegment, false);
  cursor = DS_SafePtr<CurveCursor>(new CurveCursor(&samples));
}

float SVI_ShootingLine::PrewarmTime() { return path.totalLength / shotSpeed.scaled; }

void SVI_ShootingLine::PrewarmStep(float dt) {
  EmitStep(dt);
  for (ShotTrail& trail : trails) trail.head->Update(dt);
}

std::size_t SVI_ShootingLine::EmitParticles(float dt) {
  if (path.points.size() < 2) return 0;
  int n = counter.Count(dt * PresenceOf(*this));
  // Shots and trails stay within what one layer draws, even when nothing ever reaches the path's end.
  const std::size_t cap = static_cast<std::size_t>(kMaxParticleBirths);
  const D3DXVECTOR3 start = path.points.front()->value;
  for (; n > 0 && particles.size() < cap && trails.size() < cap; --n) {
    ParticleHolder shot(new RoutineParticle(start));
    InitShot(shot, Rand01() * kTwoPi);
    shot->Update(dt);
    particles.push_back(shot);
  }
  return 0;
}

void SVI_ShootingLine::InitShot(const ParticleHolder& shot, float phase) {
  if (!shot) return;
  shot->side = 2.0f * Rand01() - 1.0f;
  InitRoutineParticle(engine, shot, LifeRoutineHolder(new IPR_ConstPath(0.0f, &shotSpeed, &path)));
  AddWobble(*shot, *this, phase);
  shot->AddRoutine(RoutineHolder(new IPR_PathPoint(cursor, &wobbleWidth)), false);
  trails.emplace_back(*shot, *this, phase);
}

void SVI_ShootingLine::Advance(float t) {
  const float step = speed.Advance(t);
  engine.AdvanceClocks(t);
  EmitStep(step);
  engine.BuildQuads(particles, mech, engine.size.value, 0);
  BuildTrailQuads(StepTrails(step));
}

std::uint32_t SVI_ShootingLine::StepTrails(float dt) {
  const float L = path.totalLength;
  const float behind = static_cast<float>(trailLength.value);
  std::size_t quads = 0;
  for (auto it = trails.begin(); it != trails.end();) {
    RoutineParticle& head = *it->head;
    RoutineParticle& tail = *it->tail;
    // Past the path's end the head's path routine leaves it on the end point; the trail keeps it.
    head.Update(dt);
    tail.age = std::max(0.0f, head.age - behind);
    if (!(tail.age <= L)) {
      it = trails.erase(it);
      continue;
    }
    tail.Update(0.0f);
    quads += 1u + static_cast<std::size_t>(std::max(0, head.pathIndex - tail.pathIndex));
    ++it;
  }
  return static_cast<std::uint32_t>(std::min(quads, kMaxLayerQuads));
}

void SVI_ShootingLine::BuildTrailQuads(std::uint32_t quads) {
  if (mech == nullptr || mech->layers.size() < 2) return;
  const bool remade = mech->GrowLayer(1, quads);
  QuadMeshLayer::Vertex* v = mech->LockLayer(1);
  if (v == nullptr) {
    if (remade) mech->quadCounts[1] = 0;
    return;
  }
  const std::uint32_t room = mech->quadCounts[1];
  std::uint32_t written = 0;
  for (const ShotTrail& trail : trails) {
    if (written >= room) break;
    const std::uint32_t n = WriteTrail(trail, v + 4u * written, room - written);
    written += n;
  }
  mech->quadCounts[1] = written;
  mech->UnlockLayer(1);
}

std::uint32_t SVI_ShootingLine::WriteTrail(const ShotTrail& trail, QuadMeshLayer::Vertex* v,
                                           std::uint32_t room) const {
  const RoutineParticle& head = *trail.head;
  const RoutineParticle& tail = *trail.tail;
  const int count = static_cast<int>(samples.size());
  // The walker visits the samples between the tail and the head on the trail's wobbling course.
  RoutineParticle walker(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  walker.side = tail.side;
  walker.pathIndex = tail.pathIndex + 1;
  AddWobble(walker, *this, trail.phase);
  walker.AddRoutine(RoutineHolder(new IPR_IndexedPathPoint(cursor, &wobbleWidth)), false);

  RibbonNode previous = MakeTrailNode(tail, trail);
  float previousWidth = TrailNodeWidth(tail, trail);
  std::uint32_t written = 0;
  const auto place = [&](RibbonNode& node) {
    if (previous.edgesValid == 0.0f) MakeEdgesTowards(previous, node, previousWidth);
  };
  for (; walker.pathIndex <= head.pathIndex && written + 1 < room; ++walker.pathIndex) {
    const int i = walker.pathIndex;
    walker.age = i == 0 ? 0.0f : samples[static_cast<std::size_t>(std::min(i - 1, count - 2))].cumulative;
    walker.Update(0.0f);
    RibbonNode node = MakeTrailNode(walker, trail);
    place(node);
    const float w = TrailNodeWidth(walker, trail);
    BuildRibbonQuadAlongSegment(v + 4u * written++, previous, node, w);
    previous = node;
    previousWidth = w;
  }
  const RoutineParticle* last = &head;
  if (head.age >= path.totalLength && count > 0) {
    walker.pathIndex = count - 1;
    walker.age = path.totalLength;
    walker.Update(0.0f);
    last = &walker;
  }
  RibbonNode node = MakeTrailNode(*last, trail);
  place(node);
  BuildRibbonQuadFromTangent(v + 4u * written++, previous, node, TrailNodeWidth(*last, trail));
  return written;
}

namespace {

// The place of a trail particle from the trail's back end (0) to its front end (1).
float TrailFraction(const RoutineParticle& q, const ShotTrail& trail, unsigned int trailLength) {
  // A trail of length 0 is all front.
  if (trailLength == 0) return 1.0f;
  return 1.0f - (trail.head->age - q.age) / static_cast<float>(trailLength);
}

}  // namespace

float SVI_ShootingLine::TrailNodeWidth(const RoutineParticle& q, const ShotTrail& trail) const {
  return trailWidth.scaled * EnvelopeFactor(trailWidthEnvelope, TrailFraction(q, trail, trailLength.value));
}

RibbonNode SVI_ShootingLine::MakeTrailNode(const RoutineParticle& q, const ShotTrail& trail) const {
  RibbonNode node;
  node.position = q.position;
  D3DXVec3Normalize(&node.tangent, &q.velocity);
  const ClassicParticleEngine& e = line.engine;
  const float alpha = TransparencyByte(e) * EnvelopeFactor(e.opacityEnvelope, TrailFraction(q, trail, trailLength.value));
  SetRibbonNodeColour(node, e.colors.colours.value.empty() ? 0xFFFFFFu : e.colors.colours.value.front(), alpha);
  const float tile = TileLength(e, trailWidth.value);
  node.v = tile > 0.0f ? q.age / tile : 0.0f;
  return node;
}

void SVI_ShootingLine::Render(DS_2D_Light* renderer, std::int32_t* pendingPrePass) {
  line.Render(mech, 1, renderer, pendingPrePass);
  if (withParticles.value == 0) return;
  // The shots' pre-pass step keeps the picture drawn so far: the step is handed on without skipping it.
  if (engine.glowMode.value == 2 && renderer != nullptr) renderer->AdvancePrePass(pendingPrePass, false);
  engine.Render(mech, 0, renderer);
}

// ---- Tears ----------------------------------------------------------------------------------------------------

SVI_ParticleSystemCtrl* SVI_Tears::Clone() const { return new SVI_Tears(*this); }

bool SVI_Tears::Read(DS_IOF_Archive& ar, std::uint32_t) { return ReadLevelAs<SVI_ShootingLine>(*this, ar); }

// ---- Readers -------------------------------------------------------------------------------------------------

void RegisterShootingLineReaders() {
  RegisterStandardReader<DS_ABObj_Constructor, SVI_ShootingLine>(u"SVI_ShootingLine");
  RegisterStandardReader<DS_ABObj_Constructor, SVI_Tears>(u"SVI_Tears");
}
