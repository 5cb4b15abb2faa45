#include "tools/graph_writer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "tests/support/archive_writer.h"

namespace {

void WriteConstGraph(ArchiveWriter& w) { w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1); }

// The default chrono controller: constant, full amplitude.
void WriteChrono(ArchiveWriter& w) {
  w.Class(u"SVI_Chrono_Default", 1).I32(0).Float(1.0f).Float(0.0f);
  WriteConstGraph(w);
  w.U32(100).U32(0).Class(u"SVI_ChronoCtrl", 1);
}

// A stripe of no width along a polyline, start 0 %, end 100 %.
void WriteStripe(ArchiveWriter& w, const std::vector<float>& curve) {
  w.Class(u"SVI_VGeom2D_Stripe", 2).Class(u"SVI_VGeom2D_Polyline", 1).I32(static_cast<std::int32_t>(curve.size() / 2));
  for (std::size_t i = 0; i + 1 < curve.size(); i += 2)
    w.I32(1).Float(curve[i]).Float(curve[i + 1]).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0);
  w.Class(u"SVI_VGeom2D_Curve", 2).Class(u"SVI_VGeom2D", 1);
  w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).U32(0).U32(0).U32(0).U32(100).Class(u"SVI_VGeom2D", 1);
}

// A stripe runs along `curve`.
void WriteFigure(ArchiveWriter& w, const GraphFigureSpec& f, const std::vector<float>& curve) {
  if (f.kind == GraphFigureKind::kStripe) {
    WriteStripe(w, curve);
    return;
  }
  if (f.kind == GraphFigureKind::kRect) {
    w.Class(u"SVI_VGeom2D_Rect", 1).U32(f.width).U32(f.height);
  } else {
    w.Class(u"SVI_VGeom2D_Sector", 1).U32(f.outer).U32(f.inner).U32(f.direction).U32(f.span);
  }
  w.Class(u"SVI_VGeom2D_Figure", 1).Float(f.x).Float(f.y).Float(0.0f).Class(u"SVI_VGeom2D", 1);
}

// The point-list level and the physics base with the figure, when there is one.
void WritePointsBase(ArchiveWriter& w, const GraphFigureSpec& figure, const std::vector<float>& curve = {}) {
  w.Class(u"SVI_PtclSysPhys_Points", 1).Class(u"SVI_PtclSys_Physics", 3).WString(u"");
  w.U32(figure.kind != GraphFigureKind::kNone ? 1 : 0);
  if (figure.kind != GraphFigureKind::kNone) WriteFigure(w, figure, curve);
}

void WriteConstGroup(ArchiveWriter& w, const GraphPictureSpec& p) {
  w.Class(u"SVI_PtclSysPhys_ConstPntGroup", 1).U32(p.count);
  WritePointsBase(w, p.figure, p.text.curve);
}

// The scattering level of the swarm and the flow.
void WriteNest(ArchiveWriter& w, const GraphPictureSpec& p) {
  w.Class(u"SVI_PtclSysPhys_PntNest", 2);
  WriteConstGroup(w, p);
}

void WriteEffectBase(ArchiveWriter& w, std::u16string_view name, bool effectTime);

void WritePhysics(ArchiveWriter& w, const GraphPictureSpec& p) {
  switch (p.physics) {
    case GraphPhysicsKind::kGroup:
      WriteConstGroup(w, p);
      return;
    case GraphPhysicsKind::kSwarm:
      // Speed scale, vertical scale, change rate, steering time.
      w.Class(u"SVI_PtclSysPhys_Swarm", 2).I32(1).U32(p.speed).U32(100).U32(50).U32(20);
      WriteNest(w, p);
      return;
    case GraphPhysicsKind::kFlow:
      // Speed, speed jitter, direction, waviness.
      w.Class(u"SVI_PtclSysPhys_Flow", 2).I32(1).U32(p.speed).U32(0).U32(p.direction).U32(0);
      WriteNest(w, p);
      return;
    case GraphPhysicsKind::kExplode:
      // Whole and burst ranges, pieces; scale 8 %, life 0.5 s and speed 600 each with half jitter; a spin of
      // 100 (ten degrees a second each) either way; one whole picture per parent.
      w.Class(u"SVI_PtclSysPhys_ExplodingPic", 1).U32(p.wholeTime).U32(p.wholeTime).U32(p.burstTime);
      w.U32(p.burstTime).U32(p.pieces).U32(8).U32(50).U32(50).U32(50).U32(60).U32(50);
      w.Class(u"SVI_PtclSysEffect_Spin", 1).U32(100).U32(100).I32(2).Class(u"SVI_PtclSysEffect_Angle", 1);
      WriteEffectBase(w, u"spin", false);
      WriteConstGroup(w, p);
      return;
    case GraphPhysicsKind::kFixedSpots:
      // No loop: the loop record's step (graph, value, jitter), direction and mode follow unused.
      w.Class(u"SVI_PtclSysPhys_FixedSpots", 2).U32(p.columns).U32(p.rows).I32(0).I32(2);
      WriteConstGraph(w);
      w.U32(0).U32(0).U32(0).I32(0);
      w.Class(u"SVI_PtclSysPhys_LifeEndless", 1);
      WriteConstGraph(w);
      w.U32(p.spotLife).U32(0);  // the life in tenths of a second, cycling
      WritePointsBase(w, p.figure);
      return;
    case GraphPhysicsKind::kSource:
    case GraphPhysicsKind::kLattice: {
      GraphSourceSpec source = p.source;
      source.lattice = p.physics == GraphPhysicsKind::kLattice;
      WriteSourceLevels(w, source);
      WritePointsBase(w, p.figure);
      return;
    }
    case GraphPhysicsKind::kText:
      WriteTextLevels(w, p.text);
      WriteConstGroup(w, p);
      return;
    case GraphPhysicsKind::kTrack:
    case GraphPhysicsKind::kPerspective: {
      GraphTrackSpec track = p.track;
      track.perspective = p.physics == GraphPhysicsKind::kPerspective;
      WriteTrackLevels(w, track);
      WriteConstGroup(w, p);
      return;
    }
  }
}

// The effect base level: name, no attachment, the use-effect-time flag.
void WriteEffectBase(ArchiveWriter& w, std::u16string_view name, bool effectTime) {
  w.Class(u"SVI_ParticlSystem_Effect", 3).WString(name).WString(u"").Bool(effectTime);
}

// A colour over life: gradient mode with the stops and an empty discrete list.
void WriteLifeColours(ArchiveWriter& w, const std::vector<std::pair<float, std::uint32_t>>& stops) {
  w.Class(u"SVI_PtclSysEffect_ColorD", 1).I32(1).I32(1).I32(0);
  w.I32(1).I32(static_cast<std::int32_t>(stops.size()));
  for (const auto& [place, colour] : stops) w.Float(place).U32(colour);
  WriteEffectBase(w, u"colour", false);
}

// A cosine wave (no value pair, the oscillator's third value 100, a fixed phase of 0).
void WritePulsation(ArchiveWriter& w, const GraphEffectsSpec& e) {
  w.Class(u"SVI_PtclSysEffect_Pulsation", 1).I32(e.pulseChannel);
  w.Class(u"SVI_PtclSysEffect_TimeFunc", 2).U32(0).U32(0);
  w.I32(1).I32(0).U32(e.pulseFrequency).U32(e.pulseAmplitude).U32(100).I32(0).U32(0);
  WriteEffectBase(w, u"pulsation", false);
}

void WriteGravitation(ArchiveWriter& w, const GraphEffectsSpec& e) {
  w.Class(u"SVI_PtclSysEffect_ForceGravitation", 1).U32(e.gravityDirection).U32(e.gravity);
  WriteEffectBase(w, u"gravitation", false);
}

// A factor per particle on a float parameter (mode 0: the weights are unused).
void WriteVariator(ArchiveWriter& w, const GraphEffectsSpec& e) {
  w.Class(u"SVI_PtclSysEff_VariatorMF", 1).U32(e.varyLevel).U32(e.varyJitter);
  w.Class(u"SVI_PtclSysEff_Multiplicator", 2).I32(e.varyChannel).I32(0).Float(0.0f).Float(0.0f).Float(0.0f);
  WriteEffectBase(w, u"multiplicator", false);
}

// The size factor x of a particle following a line from 0 at its birth to 1 at the end of its life.
void WriteReveal(ArchiveWriter& w) {
  w.Class(u"SVI_PtclSysEff_Graph", 1);
  w.Class(u"SVI_VGraph_Line", 1).U32(2).Float(0.0f).Float(0.0f).Float(1.0f).Float(1.0f).Class(u"SVI_VGraph", 1);
  w.Class(u"SVI_PtclSysEff_Multiplicator", 2).I32(6).I32(1).Float(1.0f).Float(0.0f).Float(0.0f);
  WriteEffectBase(w, u"reveal", false);
}

// The size factor x over the particle's life along a line from 0 to sweep percent: a line node's moving window.
void WriteSweep(ArchiveWriter& w, const GraphEffectsSpec& e) {
  w.Class(u"SVI_PtclSysEff_Graph", 1);
  w.Class(u"SVI_VGraph_Line", 1).U32(2).Float(0.0f).Float(0.0f).Float(1.0f);
  w.Float(static_cast<float>(e.sweep) / 100.0f).Class(u"SVI_VGraph", 1);
  w.Class(u"SVI_PtclSysEff_Multiplicator", 2).I32(6).I32(1).Float(1.0f).Float(0.0f).Float(0.0f);
  WriteEffectBase(w, u"sweep", false);
}

// The effect list of a picture: its spin, then the effects its settings ask for.
void WriteNodeEffects(ArchiveWriter& w, const GraphPictureSpec* owner) {
  if (owner == nullptr) {
    w.U32(0);
    return;
  }
  const GraphEffectsSpec& e = owner->effects;
  const bool spin = owner->spin != 0, colours = !e.lifeColours.empty(), pulse = e.pulseFrequency != 0;
  const bool gravity = e.gravity != 0, vary = e.varyLevel != 0, sweep = e.sweep != 0;
  const bool reveal = owner->stripe.reveal != 0;
  w.U32(static_cast<std::uint32_t>(spin + colours + pulse + gravity + vary + sweep + reveal));
  if (spin) {
    // Degrees per second of effect time.
    w.Class(u"SVI_PtclSysEffect_Spin", 1).U32(owner->spin).U32(0).I32(0).Class(u"SVI_PtclSysEffect_Angle", 1);
    WriteEffectBase(w, u"spin", true);
  }
  if (colours) WriteLifeColours(w, e.lifeColours);
  if (pulse) WritePulsation(w, e);
  if (gravity) WriteGravitation(w, e);
  if (vary) WriteVariator(w, e);
  if (reveal) WriteReveal(w);
  if (sweep) WriteSweep(w, e);
}

void WriteNodeBlock(ArchiveWriter& w, const GraphPictureSpec* owner, const std::vector<GraphPictureSpec>& children) {
  w.Class(u"SVI_PtclSys_Node", 2).WString(u"node").U32(static_cast<std::uint32_t>(children.size()));
  for (const GraphPictureSpec& child : children) WriteGraphPicture(w, child);
  w.WString(u"");
  WriteNodeEffects(w, owner);
}

// An image-file source of one stored image, its atlas grid and cell mode, then frame speed and direction.
void WriteImageSource(ArchiveWriter& w, std::u16string_view name, std::int64_t id, std::int32_t columns,
                      std::int32_t rows, std::int32_t cellMode) {
  w.Class(u"SVI_ImgFileTex", 1).Class(u"SVI_TextureSRC", 1).WString(name).U32(1).WString(name).I64(id);
  w.U32(5).I32(columns).I32(rows).WString(name).I64(id).U8(0).Float(0.0f).Float(0.0f).Float(0.0f).I32(cellMode);
}

void WriteSoftCircle(ArchiveWriter& w) {
  w.Class(u"SVI_SoftCircleTex", 1).U32(64).U32(64).I32(50).Class(u"SVI_TextureSRC", 1).WString(u"").U32(0);
  w.U32(5).I32(1).I32(1).WString(u"").I64(0).U8(0).Float(0.0f).Float(0.0f).Float(0.0f).I32(-1);
}

void WriteOptions(ArchiveWriter& w, const GraphPictureSpec& p) {
  const GraphGlowSpec& g = p.glow;
  w.I32(1).I32(g.on).WString(u"Outer Glow").I32(2).I32(g.blend).I32(g.passes).U32(g.colour).U32(g.brightness);
  w.U32(g.quality);
  const GraphRadialGlowSpec& r = p.radialGlow;
  w.I32(1).I32(r.on).WString(u"Radial Glow").I32(1).U32(r.size).I32(r.blend).U32(r.colour).U32(r.transparency);
  if (r.imageName.empty())
    WriteSoftCircle(w);
  else
    WriteImageSource(w, r.imageName, r.imageId, 1, 1, -1);
  const GraphShadowSpec& s = p.shadow;
  w.I32(1).I32(1).I32(1).I32(s.on).WString(u"Shadow").U32(s.quality).U32(s.colour).I32(s.passes).U32(s.opacity);
  WriteConstGraph(w);
  w.U32(s.distance).U32(0).U32(s.direction);
}

void WriteRootPoint(ArchiveWriter& w, const ParticleGraphSpec& graph) {
  // Offset, sub-version 2, no spin, angle 0; scale 100 % and transparency 0 with constant controllers.
  w.Class(u"SVI_PtclSysPhys_RootPnt", 3).Float(graph.x).Float(graph.y).Float(0.0f).I32(2).I32(0).U32(0).U32(0);
  w.I32(1).U32(100);
  WriteChrono(w);
  w.I32(1).U32(0);
  WriteChrono(w);
  WritePointsBase(w, GraphFigureSpec{});
}

// An emitter node, or a track node over its emitter level, holding the physics and the children.
void WriteGraphEmitter(ArchiveWriter& w, const GraphPictureSpec& p) {
  if (p.node == GraphNodeKind::kTrack) w.Class(u"SVI_PtclSysNode_Track", 1);
  w.Class(u"SVI_PtclSysNode_Emitter", 1);
  WritePhysics(w, p);
  WriteNodeBlock(w, nullptr, p.children);
}

// ---- Stripe-line nodes ---------------------------------------------------------------------------------------

// A constant (or, tapering, a falling line) graph with its value and no jitter.
void WriteGraphedValue(ArchiveWriter& w, std::uint32_t value, bool taper = false) {
  if (taper)
    w.Class(u"SVI_VGraph_Line", 1).U32(2).Float(0.0f).Float(1.0f).Float(1.0f).Float(0.0f).Class(u"SVI_VGraph", 1);
  else
    WriteConstGraph(w);
  w.U32(value).U32(0);
}

// The curve physics inside a stripe-line node: its level, the Curves level (no spin; length, width and opacity
// as the node reads them; the shape values 2 and 3 at 1) and the stripes level over an empty physics base.
void WriteStripeCurve(ArchiveWriter& w, const GraphStripeSpec& s) {
  switch (s.kind) {
    case GraphStripeKind::kRandom:
      w.Class(u"SVI_PtclSysPhys_RandomCurv", 1).U32(s.count).U32(s.amplitude).U32(s.speed);
      break;
    case GraphStripeKind::kPerlin:
      w.Class(u"SVI_PtclSysPhys_PerlinCurv", 4).U32(s.count);
      WriteGraphedValue(w, s.amplitude);
      w.U32(2).U32(1).U32(s.speed).U32(0);  // octaves, knot base, knot speed, scroll speed
      break;
    default:
      w.Class(u"SVI_PtclSysPhys_FractalCurv", 2).U32(s.count).U32(s.amplitude).U32(s.speed);
      break;
  }
  w.Class(u"SVI_PtclSysPhys_Curves", 2).I32(1).I32(0).U32(0).U32(0).I32(0).U32(0).U32(0);
  WriteGraphedValue(w, s.length);
  WriteGraphedValue(w, s.width, s.taper != 0);
  WriteGraphedValue(w, s.opacity);
  WriteGraphedValue(w, 1);
  WriteGraphedValue(w, 1);
  w.Class(u"SVI_PtclSysPhys_PntStripes", 1).Class(u"SVI_PtclSys_Physics", 3).WString(u"").U32(0);
}

// The levels a stripe-line node stores before its picture block: the node, its curve, the stripe-line level
// and the dynamic-texture level.
void WriteStripeLineLevels(ArchiveWriter& w, const GraphStripeSpec& s) {
  const char16_t* node = s.kind == GraphStripeKind::kRandom   ? u"SVI_PtclSysNode_RandomLine"
                         : s.kind == GraphStripeKind::kPerlin ? u"SVI_PtclSysNode_PerlinLine"
                                                              : u"SVI_PtclSysNode_FractalLine";
  w.Class(node, 1);
  WriteStripeCurve(w, s);
  w.Class(u"SVI_PtclSysNode_StripeLine", 3).I32(s.grow).I32(s.mapping);
  w.Class(u"SVI_PtclSysNodePic_TexDynamic", 1);
}

// The line node's level: anchor, segments (two stored words, length, opacity, width), window and density,
// then the texture-dynamic header; the picture block follows.
void WriteLineLevel(ArchiveWriter& w, const GraphLineSpec& line) {
  w.Class(u"SVI_PtclSysNode_Line", 2).U32(line.anchor).I32(static_cast<std::int32_t>(line.segments.size()));
  for (const GraphLineSegmentSpec& s : line.segments) {
    w.I32(1).I32(1).U32(s.length);
    WriteConstGraph(w);
    w.U32(s.transparency).U32(0);
    WriteConstGraph(w);
    w.U32(s.width).U32(0);
  }
  w.I32(line.window).U32(line.density);
  w.Class(u"SVI_PtclSysNodePic_TexDynamic", 1);
}

// The trace node's level: the trace physics (life, size, and an alpha fading from 1 to 0 over the life), the
// colour and the option part; the picture block follows.
void WriteTraceLevel(ArchiveWriter& w, const GraphTraceSpec& trace) {
  w.Class(u"SVI_PtclSysNode_Trace", 2).Class(u"SVI_PtclSysPhys_TraceLine", 1);
  WriteConstGraph(w);
  w.U32(trace.life).U32(0);
  WriteConstGraph(w);
  w.U32(trace.size).U32(0);
  w.Class(u"SVI_VGraph_Line", 1).U32(2).Float(0.0f).Float(1.0f).Float(1.0f).Float(0.0f).Class(u"SVI_VGraph", 1);
  w.U32(100).U32(0);
  w.Class(u"SVI_PtclSysPhys_PntStripes", 1).Class(u"SVI_PtclSys_Physics", 3).WString(u"").U32(0);
  w.I32(static_cast<std::int32_t>(trace.colour)).I32(1).I32(trace.on).WString(u"Trace");
}

}  // namespace

void WriteGraphPicture(ArchiveWriter& w, const GraphPictureSpec& p) {
  if (p.node == GraphNodeKind::kEmitter || p.node == GraphNodeKind::kTrack) {
    WriteGraphEmitter(w, p);
    return;
  }
  if (p.node == GraphNodeKind::kText) w.Class(u"SVI_PtclSysNodePic_2DText", 1);
  if (p.stripe.kind != GraphStripeKind::kNone) WriteStripeLineLevels(w, p.stripe);
  if (p.node == GraphNodeKind::kLine) WriteLineLevel(w, p.line);
  if (p.node == GraphNodeKind::kTrace) WriteTraceLevel(w, p.trace);
  if (p.physics == GraphPhysicsKind::kExplode) w.Class(u"SVI_PtclSysNodePic_Explode", 1);
  w.Class(u"SVI_PtclSysNode_Picture", 12).WString(u"assetpack.dll").I32(306).I32(0);
  WriteImageSource(w, p.imageName, p.imageId, p.atlasColumns, p.atlasRows, p.cellMode);
  w.U32(100).I32(0);  // frame speed, not reversed
  w.U32(p.size).I32(0).I32(0).U32(p.colour).U32(p.transparency).I32(p.additive).U32(0).U32(0);
  WriteOptions(w, p);
  w.Class(u"SVI_PtclSysEffect_Rotation", 1).U32(p.rotation).U32(p.rotationSpread);
  WriteEffectBase(w, u"rotation", false);
  w.I32(1).I32(p.childrenOrder);
  w.Class(u"SVI_PtclSysNode_Emitter", 1);
  WritePhysics(w, p);
  WriteNodeBlock(w, &p, p.children);
}

void WriteParticleGraph(ArchiveWriter& w, const ParticleGraphSpec& graph) {
  w.Class(u"SVI_PtclSys_Constructor", 2).Class(u"SVI_PtclSysNode_Root", 1);
  WriteRootPoint(w, graph);
  WriteNodeBlock(w, nullptr, graph.pictures);
  w.U32(graph.speed);
  if (graph.timeLineKind == 0) {
    w.Class(u"DS_ABObj_Constructor", 1).WString(u"particle graph");
    return;
  }
  // The kind's own line is stored too; a text's physics hands the object its random line when prepared.
  w.Class(u"DS_ABObj_Constructor", 4).WString(u"particle graph").U32(100);
  w.Class(u"SVI_RenderObjData", 2).Guid(GUID{}).Class(u"SVI_SmartTiming", 1).I32(graph.timeLineKind).I32(0).I32(0);
  w.Class(u"SVI_RandomTimeLine", 1).U32(100).U32(100).U32(100).U32(100).U32(50).U32(50).Class(u"SVI_Timing", 1);
  w.U32(1);
}

void WriteGraphGroup(ArchiveWriter& w, const GraphGroupSpec& group) {
  w.Class(u"SVI_Group_Constructor", 2).U8(group.detached ? 1 : 0);
  w.Class(u"SVI_GroupNode", 2).Float(group.x).Float(group.y).Float(0.0f);
  // A straight polyline: two corner nodes, then the curve and root levels.
  w.Class(u"SVI_VGeom2D_Polyline", 1).I32(2);
  for (const auto& [x, y] : {std::pair{group.x0, group.y0}, std::pair{group.x1, group.y1}})
    w.I32(1).Float(x).Float(y).Float(0).Float(1).Float(1).Float(0).Float(-1).Float(0).Float(0);
  w.Class(u"SVI_VGeom2D_Curve", 1).U32(0).Class(u"SVI_VGeom2D", 1);
  w.I32(group.mode).I32(1).U32(group.travel);
  if (group.glide > 0.0f) {
    // Active for the glide time, no pause, rising from 0 to 1 while active.
    w.Class(u"SVI_Chrono_Default", 1).I32(1).Float(group.glide).Float(0.0f);
    w.Class(u"SVI_VGraph_Line", 1).U32(2).Float(0.0f).Float(0.0f).Float(1.0f).Float(1.0f).Class(u"SVI_VGraph", 1);
    w.U32(100).U32(0).Class(u"SVI_ChronoCtrl", 1);
  } else {
    WriteChrono(w);
  }
  ParticleGraphSpec root;
  root.x = group.x;
  root.y = group.y;
  w.Class(u"SVI_PtclSysNode_Root", 1);
  WriteRootPoint(w, root);
  WriteNodeBlock(w, nullptr, {});
  w.U32(static_cast<std::uint32_t>(group.members.size()));
  for (const ParticleGraphSpec& member : group.members) WriteParticleGraph(w, member);
  w.Class(u"DS_ABObj_Constructor", 1).WString(u"group");
}

// ---- The project description's lines -----------------------------------------------------------------------

namespace {

bool Numbers(const std::string& s, std::vector<long long>* out, std::size_t count) {
  out->clear();
  std::size_t at = 0;
  while (at <= s.size()) {
    const std::size_t comma = std::min(s.find(',', at), s.size());
    const std::string part = s.substr(at, comma - at);
    char* end = nullptr;
    const long long v = std::strtoll(part.c_str(), &end, 0);
    if (part.empty() || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) return false;
    out->push_back(v);
    at = comma + 1;
  }
  return out->size() == count;
}

// The effect settings: life_colour PLACE,COLOUR (repeatable, place in percent of the life), pulse
// FREQUENCY,AMPLITUDE with pulse_channel, gravity STRENGTH with gravity_direction, vary LEVEL,JITTER with
// vary_channel.
bool SetEffectValue(GraphEffectsSpec& e, const std::string& key, const std::string& value) {
  std::vector<long long> v;
  if (key == "life_colour" && Numbers(value, &v, 2)) {
    e.lifeColours.emplace_back(static_cast<float>(v[0]) / 100.0f, static_cast<std::uint32_t>(v[1]));
    return true;
  }
  if ((key == "pulse" || key == "vary") && Numbers(value, &v, 2)) {
    (key == "pulse" ? e.pulseFrequency : e.varyLevel) = static_cast<std::uint32_t>(v[0]);
    (key == "pulse" ? e.pulseAmplitude : e.varyJitter) = static_cast<std::uint32_t>(v[1]);
    return true;
  }
  if (!Numbers(value, &v, 1)) return false;
  if (key == "gravity") return (e.gravity = static_cast<std::uint32_t>(v[0]), true);
  if (key == "gravity_direction") return (e.gravityDirection = static_cast<std::uint32_t>(v[0]), true);
  if (key == "pulse_channel") return (e.pulseChannel = static_cast<std::int32_t>(v[0]), true);
  if (key == "vary_channel") return (e.varyChannel = static_cast<std::int32_t>(v[0]), true);
  if (key == "sweep") return (e.sweep = static_cast<std::uint32_t>(v[0]), true);
  return false;
}

// The line and trace settings: segment LENGTH,WIDTH,FADE (repeatable), anchor, window, density, spot_life
// (tenths of a second), trace_on, trace_colour, trace_life (tenths), trace_size.
bool SetLineOrTraceValue(GraphPictureSpec& p, const std::string& key, const std::string& value) {
  std::vector<long long> v;
  if (key == "segment" && Numbers(value, &v, 3)) {
    if (!p.line.described) p.line.segments.clear();
    p.line.described = true;
    p.line.segments.push_back({static_cast<std::uint32_t>(v[0]), static_cast<std::uint32_t>(v[1]),
                               static_cast<std::uint32_t>(v[2])});
    return true;
  }
  if (!Numbers(value, &v, 1)) return false;
  const auto u = static_cast<std::uint32_t>(v[0]);
  const auto i = static_cast<std::int32_t>(v[0]);
  if (key == "anchor") return (p.line.anchor = u, true);
  if (key == "window") return (p.line.window = i, true);
  if (key == "density") return (p.line.density = u, true);
  if (key == "spot_life") return (p.spotLife = u, true);
  if (key == "trace_on") return (p.trace.on = i, true);
  if (key == "trace_colour") return (p.trace.colour = u, true);
  if (key == "trace_life") return (p.trace.life = u, true);
  if (key == "trace_size") return (p.trace.size = u, true);
  return false;
}

// The stripe-line settings: stripe fractal|random|perlin, stripe_grow, stripe_mapping, stripe_length,
// stripe_width, stripe_opacity, stripe_taper, stripe_count, stripe_amplitude, stripe_speed, stripe_reveal.
bool SetStripeValue(GraphStripeSpec& s, const std::string& key, const std::string& value) {
  if (key == "stripe") {
    static const std::map<std::string, GraphStripeKind> kinds = {
        {"fractal", GraphStripeKind::kFractal}, {"random", GraphStripeKind::kRandom}, {"perlin", GraphStripeKind::kPerlin}};
    const auto it = kinds.find(value);
    return it != kinds.end() && (s.kind = it->second, true);
  }
  if (key.rfind("stripe_", 0) != 0) return false;
  std::vector<long long> v;
  if (!Numbers(value, &v, 1)) return false;
  const auto u = static_cast<std::uint32_t>(v[0]);
  const auto i = static_cast<std::int32_t>(v[0]);
  const std::map<std::string, std::uint32_t*> unsignedKeys = {
      {"stripe_length", &s.length}, {"stripe_width", &s.width}, {"stripe_opacity", &s.opacity},
      {"stripe_count", &s.count}, {"stripe_amplitude", &s.amplitude}, {"stripe_speed", &s.speed}};
  const std::map<std::string, std::int32_t*> signedKeys = {
      {"stripe_grow", &s.grow}, {"stripe_mapping", &s.mapping}, {"stripe_taper", &s.taper},
      {"stripe_reveal", &s.reveal}};
  if (const auto it = unsignedKeys.find(key); it != unsignedKeys.end()) return (*it->second = u, true);
  if (const auto it = signedKeys.find(key); it != signedKeys.end()) return (*it->second = i, true);
  return false;
}

bool SetPictureValue(GraphPictureSpec& p, const std::string& key, const std::string& value,
                     const GraphImageLinker& link) {
  if (SetSourceOrTrackValue(p.source, p.track, key, value)) return true;
  if (SetEffectValue(p.effects, key, value)) return true;
  if (SetStripeValue(p.stripe, key, value)) return true;
  if (SetLineOrTraceValue(p, key, value)) return true;
  if (key == "node") {
    static const std::map<std::string, GraphNodeKind> nodes = {
        {"picture", GraphNodeKind::kPicture}, {"emitter", GraphNodeKind::kEmitter}, {"track", GraphNodeKind::kTrack},
        {"line", GraphNodeKind::kLine}, {"trace", GraphNodeKind::kTrace}};
    const auto it = nodes.find(value);
    return it != nodes.end() && (p.node = it->second, true);
  }
  if (key == "radial_image") {
    p.radialGlow.on = 1;
    return link(value, &p.radialGlow.imageName, &p.radialGlow.imageId);
  }
  std::vector<long long> v;
  if (key == "rect" && Numbers(value, &v, 2)) {
    p.figure.kind = GraphFigureKind::kRect;
    p.figure.width = static_cast<std::uint32_t>(v[0]);
    p.figure.height = static_cast<std::uint32_t>(v[1]);
    return true;
  }
  if (key == "sector" && Numbers(value, &v, 4)) {
    p.figure.kind = GraphFigureKind::kSector;
    p.figure.outer = static_cast<std::uint32_t>(v[0]);
    p.figure.inner = static_cast<std::uint32_t>(v[1]);
    p.figure.direction = static_cast<std::uint32_t>(v[2]);
    p.figure.span = static_cast<std::uint32_t>(v[3]);
    return true;
  }
  if ((key == "at" || key == "grid" || key == "atlas") && Numbers(value, &v, 2)) {
    if (key == "at") {
      p.figure.x = static_cast<float>(v[0]);
      p.figure.y = static_cast<float>(v[1]);
    } else if (key == "grid") {
      p.columns = static_cast<std::uint32_t>(v[0]);
      p.rows = static_cast<std::uint32_t>(v[1]);
    } else {
      p.atlasColumns = static_cast<std::int32_t>(v[0]);
      p.atlasRows = static_cast<std::int32_t>(v[1]);
    }
    return true;
  }
  if (!Numbers(value, &v, 1)) return false;
  const auto u = static_cast<std::uint32_t>(v[0]);
  const auto i = static_cast<std::int32_t>(v[0]);
  // Settings that also switch their option on.
  if (key == "glow") return (p.glow.on = 1, p.glow.blend = i, true);
  if (key == "radial") return (p.radialGlow.on = 1, p.radialGlow.size = u, true);
  if (key == "shadow") return (p.shadow.on = 1, p.shadow.distance = u, true);
  const std::map<std::string, std::uint32_t*> unsignedKeys = {
      {"count", &p.count}, {"speed", &p.speed}, {"direction", &p.direction}, {"size", &p.size},
      {"colour", &p.colour}, {"fade", &p.transparency}, {"rotation", &p.rotation}, {"spread", &p.rotationSpread},
      {"spin", &p.spin}, {"whole", &p.wholeTime}, {"burst", &p.burstTime}, {"pieces", &p.pieces}, {"glow_colour", &p.glow.colour}, {"glow_brightness", &p.glow.brightness},
      {"radial_colour", &p.radialGlow.colour}, {"radial_fade", &p.radialGlow.transparency},
      {"shadow_direction", &p.shadow.direction}, {"shadow_opacity", &p.shadow.opacity},
      {"shadow_colour", &p.shadow.colour}};
  const std::map<std::string, std::int32_t*> signedKeys = {
      {"cells", &p.cellMode}, {"additive", &p.additive}, {"order", &p.childrenOrder},
      {"glow_passes", &p.glow.passes}, {"radial_blend", &p.radialGlow.blend}, {"shadow_passes", &p.shadow.passes}};
  if (const auto it = unsignedKeys.find(key); it != unsignedKeys.end()) return (*it->second = u, true);
  if (const auto it = signedKeys.find(key); it != signedKeys.end()) return (*it->second = i, true);
  return false;
}

bool ParsePhysicsKind(const std::string& word, GraphPhysicsKind* out) {
  static const std::map<std::string, GraphPhysicsKind> kinds = {
      {"group", GraphPhysicsKind::kGroup}, {"swarm", GraphPhysicsKind::kSwarm},
      {"flow", GraphPhysicsKind::kFlow}, {"spots", GraphPhysicsKind::kFixedSpots},
      {"source", GraphPhysicsKind::kSource}, {"lattice", GraphPhysicsKind::kLattice},
      {"track", GraphPhysicsKind::kTrack}, {"perspective", GraphPhysicsKind::kPerspective},
      {"explode", GraphPhysicsKind::kExplode}};
  const auto it = kinds.find(word);
  if (it == kinds.end()) return false;
  *out = it->second;
  return true;
}

}  // namespace

bool IsGraphWord(std::string_view key) { return key == "graph" || key == "picture" || key == "child"; }

bool ParseGraphLine(const std::vector<std::string>& w, std::vector<ParticleGraphSpec>& graphs,
                    const GraphImageLinker& link, std::string* why) {
  const std::string& key = w[0];
  if (key == "graph") {
    ParticleGraphSpec graph;
    std::vector<long long> v;
    if ((w.size() != 3 && w.size() != 5) || !Numbers(w[1], &v, 1)) return (*why = "graph needs X Y [speed P]", false);
    graph.x = static_cast<float>(v[0]);
    if (!Numbers(w[2], &v, 1)) return (*why = "graph needs X Y [speed P]", false);
    graph.y = static_cast<float>(v[0]);
    if (w.size() == 5) {
      if (w[3] != "speed" || !Numbers(w[4], &v, 1)) return (*why = "graph: unknown setting '" + w[3] + "'", false);
      graph.speed = static_cast<std::uint32_t>(v[0]);
    }
    graphs.push_back(std::move(graph));
    return true;
  }
  if (graphs.empty()) return (*why = key + " before the first graph", false);
  std::vector<GraphPictureSpec>& pictures = graphs.back().pictures;
  if (key == "child" && pictures.empty()) return (*why = "child before the first picture", false);
  GraphPictureSpec p;
  if (w.size() < 3 || w.size() % 2 != 1 || !ParsePhysicsKind(w[1], &p.physics))
    return (*why = key + " needs a physics (group, swarm, flow, spots, source, lattice, track, perspective, explode), "
                         "IMAGE and KEY VALUE pairs", false);
  if (!link(w[2], &p.imageName, &p.imageId)) return (*why = "cannot read image " + w[2], false);
  for (std::size_t i = 3; i + 1 < w.size(); i += 2)
    if (!SetPictureValue(p, w[i], w[i + 1], link)) return (*why = key + ": bad setting '" + w[i] + "'", false);
  (key == "child" ? pictures.back().children : pictures).push_back(std::move(p));
  return true;
}

bool ParseGroupLine(const std::vector<std::string>& w, std::vector<GraphGroupSpec>& groups, std::string* why) {
  std::vector<long long> v;
  auto number = [&v](const std::string& s, float* out) {
    if (!Numbers(s, &v, 1)) return false;
    *out = static_cast<float>(v[0]);
    return true;
  };
  if (w[0] == "member") {
    if (groups.empty()) return (*why = "member before the first group", false);
    ParticleGraphSpec member;
    if (w.size() != 3 || !number(w[1], &member.x) || !number(w[2], &member.y)) return (*why = "member needs X Y", false);
    groups.back().members.push_back(std::move(member));
    return true;
  }
  GraphGroupSpec group;
  if (w.size() < 3 || w.size() % 2 != 1 || !number(w[1], &group.x) || !number(w[2], &group.y))
    return (*why = "group needs X Y and KEY VALUE pairs", false);
  for (std::size_t i = 3; i + 1 < w.size(); i += 2) {
    const std::string& key = w[i];
    if (key == "line" && Numbers(w[i + 1], &v, 4)) {
      group.x0 = static_cast<float>(v[0]);
      group.y0 = static_cast<float>(v[1]);
      group.x1 = static_cast<float>(v[2]);
      group.y1 = static_cast<float>(v[3]);
    } else if (key == "travel" && Numbers(w[i + 1], &v, 1)) {
      group.travel = static_cast<std::uint32_t>(v[0]);
    } else if (key == "glide" && Numbers(w[i + 1], &v, 1)) {
      group.glide = static_cast<float>(v[0]);
    } else if (key == "mode" && Numbers(w[i + 1], &v, 1)) {
      group.mode = static_cast<std::int32_t>(v[0]);
    } else if (key == "detached" && Numbers(w[i + 1], &v, 1)) {
      group.detached = v[0] != 0;
    } else {
      return (*why = "group: bad setting '" + key + "'", false);
    }
  }
  groups.push_back(std::move(group));
  return true;
}

bool ParseTextLine(const std::vector<std::string>& w, std::vector<ParticleGraphSpec>& graphs,
                   const GraphImageStore& store, std::string* why) {
  if (graphs.empty()) return (*why = "text before the first graph", false);
  const auto colon = std::find(w.begin(), w.end(), std::string(":"));
  const std::size_t settings = static_cast<std::size_t>(colon - w.begin());
  if (w.size() < 2 || (w[1] != "plain" && w[1] != "crawl") || settings % 2 != 0 || colon == w.end() ||
      colon + 1 == w.end())
    return (*why = "text needs plain or crawl, KEY VALUE pairs, ':' and the words", false);
  GraphPictureSpec p;
  p.node = GraphNodeKind::kText;
  p.physics = GraphPhysicsKind::kText;
  p.text.crawl = w[1] == "crawl";
  for (auto it = colon + 1; it != w.end(); ++it) p.text.text += (it == colon + 1 ? "" : " ") + *it;
  std::vector<long long> v;
  for (std::size_t i = 2; i + 1 < settings; i += 2) {
    if (w[i] == "curve" && Numbers(w[i + 1], &v, std::count(w[i + 1].begin(), w[i + 1].end(), ',') + 1) &&
        v.size() >= 4 && v.size() % 2 == 0) {
      p.figure.kind = GraphFigureKind::kStripe;
      p.text.curve.assign(v.begin(), v.end());
    } else if (!SetTextValue(p.text, w[i], w[i + 1])) {
      return (*why = "text: bad setting '" + w[i] + "'", false);
    }
  }
  if (p.text.crawl != (p.figure.kind == GraphFigureKind::kStripe))
    return (*why = "a crawling text needs a curve, a plain one none", false);
  if (!LayOutText(p.text, why)) return false;
  if (!p.text.crawl) {
    // The glyphs are placed on and cut by a rectangle a little larger than the text.
    float width = 0.0f;
    for (const TextLineBox& line : p.text.layout.lines) width = std::max(width, line.width);
    p.figure.kind = GraphFigureKind::kRect;
    p.figure.width = static_cast<std::uint32_t>(width) + 4;
    p.figure.height = static_cast<std::uint32_t>(p.text.height * p.text.layout.lines.size()) * 2 + 4;
  }
  const std::string name = "text-" + std::to_string(graphs.size()) + "-" +
                           std::to_string(graphs.back().pictures.size()) + ".png";
  if (!store(name, p.text.layout.png, &p.imageName, &p.imageId)) return (*why = "cannot store " + name, false);
  // A crawling text runs free; a plain one follows its own time line.
  if (!p.text.crawl) graphs.back().timeLineKind = 1;
  graphs.back().pictures.push_back(std::move(p));
  return true;
}
