#include "tools/project_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <span>
#include <sstream>

#include "platform/base/utf16.h"
#include "tests/support/archive_writer.h"
#include "tools/background_writer.h"
#include "tools/effect_writer.h"
#include "tools/compiled_effect.h"
#include "tools/shot_writer.h"
#include "tools/sprite_array_writer.h"
#include "tools/sprite_writer.h"
#include "tools/text_object_writer.h"
#include "tools/text_sprite_writer.h"

namespace {

constexpr std::u16string_view kMagic = u"QTR v 5.0.0";
// The camera's own image: the authoring tool's default, kept but never drawn.
constexpr std::u16string_view kCameraImageModule = u"assetpack.dll";
constexpr std::int64_t kCameraImageId = 6;

}  // namespace

void WriteProjectHeader(ArchiveWriter& w) { w.WString(kMagic).I32(1); }

void WriteCamera(ArchiveWriter& w, const CameraSpec& camera) {
  w.Class(u"DSM_Camera", 3);
  w.I32(camera.mode).I32(camera.pathViewWidth).I32(camera.pathViewHeight);
  w.U32(static_cast<std::uint32_t>(camera.points.size()));
  for (const CameraPointSpec& p : camera.points) w.I32(1).Float(p.x).Float(p.y).Float(p.z).Float(p.travel).I32(p.zoom);
  w.I32(camera.zoom).I32(camera.speed);
  w.WString(kCameraImageModule).I64(kCameraImageId);
}

namespace {

// The "SVI_PtclSys_Geometry" block: name, spawn offset, neutral oscillations and envelopes, size and
// transparency, a spin block without spin.
// Emitted particles run the oscillations: an emitter stores them without depth, so its particles hold still.
void WriteGeometryBase(ArchiveWriter& w, const ParticleGeometrySpec& g) {
  w.Class(u"SVI_PtclSys_Geometry", 1).WString(u"geometry").Float(g.x).Float(g.y).Float(0.0f);
  const bool emitter = g.kind >= ParticleGeometryKind::kEmitPoint;
  auto oscillation = [&w, emitter](std::uint32_t depth) { w.U32(emitter ? 0 : depth).U32(50).I32(0); };
  auto envelope = [&w]() { w.I32(1).U32(0).U32(0).U32(100).U32(100).U32(0).U32(0).U32(1); };
  oscillation(100);
  oscillation(100);
  w.U32(g.size).U32(g.sizeJitter).U32(g.transparency).U32(0);
  envelope();
  envelope();
  oscillation(50);
  oscillation(50);
  w.I32(1).I32(0).U32(50).U32(0).I32(0).U32(0).U32(0);
}

// An image-file texture source of stored images, one link each; the first is the current one.
void WriteImageTexture(ArchiveWriter& w, const std::vector<ImageLinkSpec>& links) {
  w.Class(u"SVI_ImgFileTex", 1).Class(u"SVI_TextureSRC", 1);
  w.WString(links.front().name).U32(static_cast<std::uint32_t>(links.size()));
  for (const ImageLinkSpec& link : links) w.WString(link.name).I64(link.id);
  w.U32(5).I32(1).I32(1).WString(links.front().name).I64(links.front().id);
  w.U8(0).Float(0.0f).Float(0.0f).Float(0.0f).I32(-1);
  w.U32(100).I32(0);  // frame speed, not reversed
}

// An envelope block: neutral (full level over the whole life) or fading from full to nothing.
void WriteEnvelope(ArchiveWriter& w, bool fading = false) {
  w.I32(1).U32(0).U32(0).U32(fading ? 0 : 100).U32(100).U32(0).U32(0).U32(1);
}

// Force parameters (version 2): no drag, no gravity.
void WriteForces(ArchiveWriter& w) { w.I32(2).I32(0).I32(0).U32(0).U32(0); }

// The "SVI_PSGeometry_Emitter" block with its rectangle figure, then the base block.
void WriteEmitterBlock(ArchiveWriter& w, const ParticleGeometrySpec& g) {
  const EmitterSpec& e = g.emitter;
  w.Class(u"SVI_PSGeometry_Emitter", 2).Float(e.life).U32(g.count).Float(e.period).Float(e.pause).Float(e.delay);
  w.U32(g.speed).U32(e.speedJitter).I32(e.attached);
  w.Class(u"SVI_VFigure_Rect", 1).U32(g.width).U32(g.height);
  w.Class(u"SVI_VFigure", 1).Float(0.0f).Float(0.0f).Float(0.0f);
  WriteGeometryBase(w, g);
}

// The "SVI_PSGeometry_Line" block: the control points (each with two zero handles), then the emitter block.
void WriteLineBlock(ArchiveWriter& w, const ParticleGeometrySpec& g) {
  w.Class(u"SVI_PSGeometry_Line", 1).I32(static_cast<std::int32_t>(g.emitter.points.size()));
  for (const auto& [x, y] : g.emitter.points) {
    w.I32(1).Float(x).Float(y).Float(0.0f);
    for (int i = 0; i < 6; ++i) w.Float(0.0f);
  }
  WriteEmitterBlock(w, g);
}

// The emitter kinds' own blocks, each followed by the blocks of the levels below it.
void WriteEmitterGeometry(ArchiveWriter& w, const ParticleGeometrySpec& g) {
  const EmitterSpec& e = g.emitter;
  switch (g.kind) {
    case ParticleGeometryKind::kEmitPoint:
      w.Class(u"SVI_PSGeomEmit_Point", 3).I32(0);
      WriteForces(w);
      w.I32(e.inward);
      break;
    case ParticleGeometryKind::kEmitCircular:
      w.Class(u"SVI_PSGeomEmit_Circular", 2).I32(0).U32(e.radialSpeed).U32(0).I32(e.radialDirection);
      break;
    case ParticleGeometryKind::kEmitSector:
      w.Class(u"SVI_PSGeomEmit_Sector", 2).U32(e.direction).U32(e.spread);
      WriteForces(w);
      break;
    case ParticleGeometryKind::kEmitRect:
      w.Class(u"SVI_PSGeomEmit_Rect", 3).U32(e.direction).U32(e.spread);
      WriteForces(w);
      w.I32(e.outline);
      break;
    case ParticleGeometryKind::kEmitField:
      w.Class(u"SVI_PSGeomEmit_Field", 1).U32(g.width).U32(g.height).U32(e.perspective);
      break;
    case ParticleGeometryKind::kEmitStream: {
      const std::pair<float, float> none{0.0f, 0.0f};
      const auto& a = e.points.size() > 0 ? e.points[0] : none;
      const auto& b = e.points.size() > 1 ? e.points[1] : none;
      w.Class(u"SVI_PSGeomEmit_Stream", 1).Float(a.first).Float(a.second).Float(0.0f);
      w.Float(b.first).Float(b.second).Float(0.0f).U32(e.direction).U32(e.secondDirection).I32(0);
      break;
    }
    case ParticleGeometryKind::kEmitLine:
      w.Class(u"SVI_PSGeomEmit_Line", 2);
      WriteLineBlock(w, g);
      return;
    case ParticleGeometryKind::kEmitPath:
      w.Class(u"SVI_PSGeomEmit_Path", 1).I32(e.absolute).U32(e.direction).U32(e.spread);
      WriteLineBlock(w, g);
      return;
    default:
      return;
  }
  WriteEmitterBlock(w, g);
}

void WriteNodeHeader(ArchiveWriter& w, const ParticleGeometrySpec& geometry) {
  w.Class(u"SVI_PSTree_Node", 1).WString(u"node");
  WriteParticleGeometry(w, geometry);
}

void WriteParticleLeaf(ArchiveWriter& w, const ParticleLeafSpec& leaf) {
  // A trace leaf and a balloon store their own fields before the leaf block.
  if (leaf.type == ParticleLeafType::kTrace) {
    w.Class(u"SVI_PSTree_Trace", 1).Float(leaf.trailLifetime);
    WriteEnvelope(w);        // width
    WriteEnvelope(w, true);  // opacity
  } else if (leaf.type == ParticleLeafType::kBalloon) {
    w.Class(u"SVI_PartyBalloon", 1).U32(leaf.lightOpacity[0]).U32(leaf.lightOpacity[1]);
  } else if (leaf.type == ParticleLeafType::kCurve) {
    WriteCurveLeafFields(w, leaf);
  }
  w.Class(u"SVI_PSTree_Leaf", 5).WString(u"assetpack.dll").I32(202).I32(0);
  std::vector<ImageLinkSpec> links{{leaf.imageName, leaf.imageId}};
  if (leaf.type == ParticleLeafType::kBalloon) links.insert(links.end(), leaf.lightMaps.begin(), leaf.lightMaps.end());
  WriteImageTexture(w, links);
  w.I32(0).I32(0).U32(leaf.size);
  w.U32(0).U32(static_cast<std::uint32_t>(leaf.colours.size()));
  for (std::uint32_t c : leaf.colours) w.U32(c);
  w.I32(leaf.colourMode).I32(0).U32(leaf.transparency);
  w.I32(leaf.blend).I32(leaf.glowMode).U32(leaf.glowQuality).U32(leaf.glowColour).U32(leaf.glowBrightness);
  w.I32(leaf.glowBlur);
  w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).U32(100).U32(0);  // stretch 100 %, no jitter
  w.U32(0).U32(50).U32(50);  // stretch direction, centred pivot
  WriteNodeHeader(w, leaf.geometry);
  w.U32(0);
}

}  // namespace

void WriteParticleGeometry(ArchiveWriter& w, const ParticleGeometrySpec& g) {
  switch (g.kind) {
    case ParticleGeometryKind::kPoint:
      w.Class(u"SVI_PSGeometry_Point", 1);
      break;
    case ParticleGeometryKind::kTrace:
      w.Class(u"SVI_PSGeometry_Trace", 1);
      break;
    case ParticleGeometryKind::kSwarm:
      w.Class(u"SVI_PSGeometry_Swarm", 1).U32(g.count).U32(g.speed).U32(g.changeRate).U32(g.steering);
      w.U32(g.width).U32(g.height);
      break;
    case ParticleGeometryKind::kGroup:
      w.Class(u"SVI_PSSource_Group", 1).U32(g.rows).U32(g.columns).I32(g.random).U32(g.rowPhase).U32(g.columnPhase);
      w.Class(u"SVI_PtclSys_Source", 1).Class(u"SVI_VFigure_Rect", 1).U32(g.width).U32(g.height);
      w.Class(u"SVI_VFigure", 1).Float(0.0f).Float(0.0f).Float(0.0f);
      break;
    default:
      WriteEmitterGeometry(w, g);
      return;
  }
  WriteGeometryBase(w, g);
}

void WriteParticleTree(ArchiveWriter& w, const ParticleTreeSpec& tree) {
  if (tree.preset) w.Class(u"SVI_PtclSysPreset", 1).U32(tree.presetValue);
  w.Class(u"SVI_PSTree_Root", 4).WString(u"assetpack.dll").I32(185).I32(0);
  w.Float(tree.x).Float(tree.y).Float(0.0f).I32(0).I32(1).U32(tree.size).U32(tree.transparency).U32(tree.speed);
  // Each stem holds the next; the last one holds the leaves (without stems the root holds them).
  if (!tree.stems.empty()) w.U32(1);
  for (std::size_t i = 0; i < tree.stems.size(); ++i) {
    w.Class(u"SVI_PSTree_Stem", 1);
    WriteNodeHeader(w, tree.stems[i]);
    if (i + 1 < tree.stems.size()) w.U32(1);
  }
  w.U32(static_cast<std::uint32_t>(tree.leaves.size()));
  for (const ParticleLeafSpec& leaf : tree.leaves) WriteParticleLeaf(w, leaf);
  w.Class(u"DS_ABObj_Constructor", 1).WString(u"particle tree");
}

void WriteSlide(ArchiveWriter& w, const SlideSpec& slide) {
  w.Class(u"DS_SlideContainer", 6);
  w.U32(slide.mode).Float(slide.fadeIn).Float(slide.fadeOut).Float(slide.showTime);
  w.U32(0).WString(slide.name);
  w.Raw(slide.renderer);
  w.Class(u"DS_2D_Light", 3).WString(slide.imageName).I64(slide.imageId);
  WriteCamera(w, slide.camera);
  w.I32(static_cast<std::int32_t>(slide.descriptions.size() + slide.trees.size() + slide.graphs.size() +
                                  slide.groups.size()));
  for (const auto& block : slide.descriptions) w.Raw(block);
  for (const ParticleTreeSpec& tree : slide.trees) WriteParticleTree(w, tree);
  for (const ParticleGraphSpec& graph : slide.graphs) WriteParticleGraph(w, graph);
  for (const GraphGroupSpec& group : slide.groups) WriteGraphGroup(w, group);
  w.I32(0);  // no second object list
}

void WriteTrack(ArchiveWriter& w, const TrackSpec& track) {
  w.Class(u"DS_AudioFile", 3).WString(track.name).Embedded(track.bytes, track.path);
  w.U32(track.volume).Float(0.0f).Float(0.0f);
}

void WriteSlideShow(ArchiveWriter& w, const ProjectSpec& project) {
  w.Class(u"DS_SlideShow_Light", 2).U32(static_cast<std::uint32_t>(project.slides.size()));
  for (const SlideSpec& slide : project.slides) WriteSlide(w, slide);
  w.U32(static_cast<std::uint32_t>(project.tracks.size()));
  for (const TrackSpec& track : project.tracks) WriteTrack(w, track);
  w.U32(project.setting);
}

void WriteResourceStore(ArchiveWriter& w, const ProjectSpec& project) {
  // Background images are image records, one per link; a link that several slides share is stored once.
  std::map<std::pair<std::u16string, std::int64_t>, const SlideSpec*> backgrounds;
  for (const SlideSpec& slide : project.slides)
    if (!slide.imageBytes.empty()) backgrounds.emplace(std::make_pair(slide.imageName, slide.imageId), &slide);
  w.Class(u"DS_DocResManager", 4);
  w.U32(static_cast<std::uint32_t>(backgrounds.size() + project.moduleCopies.size()));
  for (const auto& [key, slide] : backgrounds) {
    w.WString(key.first).I64(key.second).U32(1);
    w.Stored(0, u"", slide->imageBytes, key.first);
  }
  for (const ImageSpec& copy : project.moduleCopies) {
    w.WString(copy.name).I64(copy.id).U32(1);
    w.Stored(static_cast<std::uint32_t>(copy.id), copy.name, copy.bytes, u"");
  }
  w.U32(0);  // frame durations
  w.U32(static_cast<std::uint32_t>(project.byteRecords.size()));
  for (const ByteRecordSpec& record : project.byteRecords) {
    w.WString(record.module).I64(record.id).U32(1);
    w.Stored(static_cast<std::uint32_t>(record.id), record.module, record.bytes, record.module);
  }
  w.U32(static_cast<std::uint32_t>(project.guidImages.size()));
  for (const GuidImageSpec& image : project.guidImages)
    w.Guid(image.guid).WString(image.name).U8(image.flag).Embedded(image.bytes, image.name);
  // The images texture sources link: their frames (one frame each, no duration).
  w.U32(static_cast<std::uint32_t>(project.images.size() + project.framedImages.size()));
  for (const ImageSpec& image : project.images) {
    w.WString(image.name).I64(image.id).U32(1);
    w.U32(0).U32(static_cast<std::uint32_t>(image.bytes.size())).Raw(image.bytes).Float(0.0f);
  }
  for (const FramedImageSpec& image : project.framedImages) {
    w.WString(image.name).I64(image.id).U32(static_cast<std::uint32_t>(image.frames.size()));
    for (const auto& [bytes, duration] : image.frames)
      w.U32(0).U32(static_cast<std::uint32_t>(bytes.size())).Raw(bytes).Float(duration);
  }
}

std::vector<std::uint8_t> ProjectBytes(const ProjectSpec& project) {
  ArchiveWriter w;
  WriteProjectHeader(w);
  WriteSlideShow(w, project);
  WriteResourceStore(w, project);
  return w.Bytes();
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool ToFloat(const std::string& s, float* out) {
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (s.empty() || *end != '\0') return false;
  *out = v;
  return true;
}

bool ToInt(const std::string& s, std::int32_t* out) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

// A whole number, decimal or hexadecimal (0x...).
bool ToUInt(const std::string& s, std::uint32_t* out) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (s.empty() || *end != '\0' || v < 0 || v > UINT32_MAX) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

bool ToFloats(const std::string& s, std::vector<float>* out, std::size_t count) {
  out->clear();
  std::size_t at = 0;
  while (at <= s.size()) {
    const std::size_t comma = std::min(s.find(',', at), s.size());
    float v = 0.0f;
    if (!ToFloat(s.substr(at, comma - at), &v)) return false;
    out->push_back(v);
    at = comma + 1;
  }
  return out->size() == count;
}

namespace {

bool ParseGeometryKind(const std::string& word, ParticleGeometryKind* out) {
  static const std::map<std::string, ParticleGeometryKind> kinds = {{"point", ParticleGeometryKind::kPoint},
                                                                    {"swarm", ParticleGeometryKind::kSwarm},
                                                                    {"group", ParticleGeometryKind::kGroup},
                                                                    {"trace", ParticleGeometryKind::kTrace},
                                                                    {"emit_point", ParticleGeometryKind::kEmitPoint},
                                                                    {"emit_circular", ParticleGeometryKind::kEmitCircular},
                                                                    {"emit_sector", ParticleGeometryKind::kEmitSector},
                                                                    {"emit_rect", ParticleGeometryKind::kEmitRect},
                                                                    {"emit_field", ParticleGeometryKind::kEmitField},
                                                                    {"emit_stream", ParticleGeometryKind::kEmitStream},
                                                                    {"emit_line", ParticleGeometryKind::kEmitLine},
                                                                    {"emit_path", ParticleGeometryKind::kEmitPath}};
  const auto it = kinds.find(word);
  if (it == kinds.end()) return false;
  *out = it->second;
  return true;
}

// Points written X,Y;X,Y;...
bool ToPoints(const std::string& s, std::vector<std::pair<float, float>>* out) {
  out->clear();
  std::istringstream items(s);
  for (std::string item; std::getline(items, item, ';');) {
    const auto comma = item.find(',');
    std::pair<float, float> p;
    if (comma == std::string::npos || !ToFloat(item.substr(0, comma), &p.first) ||
        !ToFloat(item.substr(comma + 1), &p.second))
      return false;
    out->push_back(p);
  }
  return !out->empty();
}

// Sets one emitter value by its key; false for an unknown key or a bad value.
bool SetEmitterValue(EmitterSpec& e, const std::string& key, const std::string& value) {
  if (key == "points") return ToPoints(value, &e.points);
  const std::map<std::string, float*> floats = {
      {"life", &e.life}, {"period", &e.period}, {"pause", &e.pause}, {"delay", &e.delay}};
  if (const auto it = floats.find(key); it != floats.end()) return ToFloat(value, it->second);
  const std::map<std::string, std::int32_t*> ints = {{"attached", &e.attached}, {"radial_direction", &e.radialDirection},
                                                     {"inward", &e.inward},     {"outline", &e.outline},
                                                     {"absolute", &e.absolute}};
  if (const auto it = ints.find(key); it != ints.end()) return ToInt(value, it->second);
  const std::map<std::string, std::uint32_t*> values = {
      {"speed_jitter", &e.speedJitter},          {"direction", &e.direction},     {"spread", &e.spread},
      {"second_direction", &e.secondDirection}, {"radial_speed", &e.radialSpeed}, {"perspective", &e.perspective}};
  const auto it = values.find(key);
  return it != values.end() && ToUInt(value, it->second);
}

// Sets one geometry value by its key; false for an unknown key or a bad value.
bool SetGeometryValue(ParticleGeometrySpec& g, const std::string& key, const std::string& value) {
  if (key == "x") return ToFloat(value, &g.x);
  if (key == "y") return ToFloat(value, &g.y);
  if (key == "random") return ToInt(value, &g.random);
  const std::map<std::string, std::uint32_t*> values = {
      {"size", &g.size},       {"size_jitter", &g.sizeJitter}, {"transparency", &g.transparency},
      {"count", &g.count},     {"speed", &g.speed},            {"change", &g.changeRate},
      {"steering", &g.steering}, {"width", &g.width},          {"height", &g.height},
      {"rows", &g.rows},       {"columns", &g.columns},        {"row_phase", &g.rowPhase},
      {"column_phase", &g.columnPhase}};
  if (const auto it = values.find(key); it != values.end()) return ToUInt(value, it->second);
  return SetEmitterValue(g.emitter, key, value);
}

// Sets one leaf value by its key, else one of its geometry's values.
bool SetLeafValue(ParticleLeafSpec& leaf, const std::string& key, const std::string& value) {
  if (bool known = false, ok = SetCurveLeafValue(leaf, key, value, &known); known) return ok;
  if (key == "colour") {
    std::uint32_t c = 0;
    if (!ToUInt(value, &c)) return false;
    leaf.colours.push_back(c);
    return true;
  }
  const std::map<std::string, std::int32_t*> ints = {
      {"blend", &leaf.blend}, {"glow", &leaf.glowMode}, {"glow_blur", &leaf.glowBlur}, {"colour_mode", &leaf.colourMode}};
  if (const auto it = ints.find(key); it != ints.end()) return ToInt(value, it->second);
  const std::map<std::string, std::uint32_t*> values = {{"glow_quality", &leaf.glowQuality},
                                                        {"glow_colour", &leaf.glowColour},
                                                        {"glow_brightness", &leaf.glowBrightness},
                                                        {"fade", &leaf.transparency}};
  if (const auto it = values.find(key); it != values.end()) return ToUInt(value, it->second);
  if (key == "trail") {
    leaf.type = ParticleLeafType::kTrace;
    return ToFloat(value, &leaf.trailLifetime);
  }
  if (key == "light_opacity") {
    std::vector<std::pair<float, float>> p;
    if (!ToPoints(value, &p) || p.size() != 1 || !(p[0].first >= 0.0f) || !(p[0].second >= 0.0f)) return false;
    leaf.lightOpacity[0] = static_cast<std::uint32_t>(p[0].first);
    leaf.lightOpacity[1] = static_cast<std::uint32_t>(p[0].second);
    return true;
  }
  return SetGeometryValue(leaf.geometry, key, value);
}

}  // namespace

namespace {
// A classic system's setting by its key (defined with the classic systems' writer below).
bool SetClassicValue(ClassicSystemSpec& system, const std::string& key, const std::string& value);
// The words of a "classic" line (defined with the other classic systems' writer below).
bool ParseClassicVariant(const std::vector<std::string>& words, ClassicVariantSpec* out);
}  // namespace
// A rain or rays line split into words (defined with their writer below); false with the reason.
bool ParseClassicAreaLine(const std::vector<std::string>& words, ClassicAreaSpec* out, std::string* why);
// A static or object_path line split into words (defined with their writer below); false with the reason.
bool ParseClassicQuadLine(const std::vector<std::string>& words, ClassicQuadSpec* out, std::string* why);

bool ParseProjectDescription(std::string_view text, const std::filesystem::path& baseDir, ProjectSpec* out,
                             std::string* error) {
  ProjectSpec project;
  std::istringstream lines{std::string(text)};
  std::string line;
  int lineNo = 0;
  std::int64_t nextImageId = 1;
  std::map<std::u16string, std::int64_t> imageIds;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // Links an image beside the description, storing it in the project the first time; false when unreadable.
  auto linkImage = [&](const std::string& file, ImageLinkSpec* link) {
    link->name = utf16::FromUtf8(std::filesystem::path(file).filename().string());
    auto [it, added] = imageIds.emplace(link->name, nextImageId);
    link->id = it->second;
    if (!added) return true;
    ++nextImageId;
    ImageSpec image{link->name, link->id, {}};
    if (!ReadWholeFile(baseDir / file, &image.bytes)) return false;
    project.images.push_back(std::move(image));
    return true;
  };
  // Stores an image made here (glyphs, frame lists) under a name of its own.
  const GraphImageStore storeImage = [&](const std::string& name, std::vector<std::uint8_t> bytes,
                                         std::u16string* stored, std::int64_t* id) {
    *stored = utf16::FromUtf8(std::to_string(nextImageId) + "-" + name);
    *id = nextImageId++;
    imageIds.emplace(*stored, *id);
    project.images.push_back(ImageSpec{*stored, *id, std::move(bytes)});
    return true;
  };
  const auto storeFrames = [&](const std::string& name, FramedImageSpec image, ImageLinkSpec* link) {
    link->name = image.name = utf16::FromUtf8(std::to_string(nextImageId) + "-" + name);
    link->id = image.id = nextImageId++;
    imageIds.emplace(image.name, image.id);
    project.framedImages.push_back(std::move(image));
    return true;
  };
  // Where picture lines go: the slide's systems, or the members of the last group.
  std::vector<ParticleGraphSpec>* graphList = nullptr;
  while (std::getline(lines, line)) {
    ++lineNo;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string& key = w[0];
    const std::size_t n = w.size() - 1;  // values after the key
    SlideSpec* slide = project.slides.empty() ? nullptr : &project.slides.back();
    auto needSlide = [&]() { return slide != nullptr; };
    if (key == "slide") {
      graphList = nullptr;
      SlideSpec s;
      std::string name;
      for (std::size_t i = 1; i < w.size(); ++i) name += (i > 1 ? " " : "") + w[i];
      s.name = utf16::FromUtf8(name);
      project.slides.push_back(std::move(s));
    } else if (key == "setting") {
      std::int32_t v = 0;
      if (n != 1 || !ToInt(w[1], &v)) return fail("setting needs one whole number");
      project.setting = static_cast<std::uint32_t>(v);
    } else if (key == "track") {
      if (n != 1 && n != 3) return fail("track needs a path and optionally: volume PERCENT");
      TrackSpec t;
      t.path = utf16::FromUtf8(w[1]);
      t.name = t.path;
      if (n == 3) {
        std::int32_t v = 0;
        if (w[2] != "volume" || !ToInt(w[3], &v) || v < 0) return fail("track volume needs a percentage");
        t.volume = static_cast<std::uint32_t>(v);
      }
      // A track whose file is beside the description travels inside the project.
      if (std::vector<std::uint8_t> bytes; ReadWholeFile(baseDir / w[1], &bytes)) {
        t.bytes = std::move(bytes);
        t.path = utf16::FromUtf8(std::filesystem::path(w[1]).filename().string());
      }
      project.tracks.push_back(std::move(t));
    } else if (!needSlide()) {
      return fail("'" + key + "' before the first slide");
    } else if (key == "image") {
      if (n != 1) return fail("image needs one path");
      if (!ReadWholeFile(baseDir / w[1], &slide->imageBytes)) return fail("cannot read image " + w[1]);
      slide->imageName = utf16::FromUtf8(std::filesystem::path(w[1]).filename().string());
      auto [it, added] = imageIds.emplace(slide->imageName, nextImageId);
      if (added) ++nextImageId;
      slide->imageId = it->second;
    } else if (key == "background") {
      BackgroundExtras extras;
      if (std::string why; !ParseBackgroundLine(w, &slide->renderer, &extras, &why)) return fail(why);
      if (!extras.guidImage.empty())
        project.guidImages.push_back(GuidImageSpec{extras.guid, u"", 1, std::move(extras.guidImage)});
      for (const auto& [moduleId, file] : extras.moduleImages) {
        const auto id = moduleId;  // a structured binding cannot be captured by the lambda below
        ImageSpec image{u"assetpack.dll", id, {}};
        const bool stored = std::any_of(project.moduleCopies.begin(), project.moduleCopies.end(),
                                        [&](const ImageSpec& m) { return m.id == id; });
        if (stored) continue;
        if (!ReadWholeFile(baseDir / file, &image.bytes)) return fail("cannot read image " + file);
        project.moduleCopies.push_back(std::move(image));
      }
    } else if (key == "fade_in" || key == "show" || key == "fade_out") {
      float v = 0.0f;
      if (n != 1 || !ToFloat(w[1], &v) || v < 0.0f) return fail(key + " needs a time in seconds");
      (key == "fade_in" ? slide->fadeIn : key == "show" ? slide->showTime : slide->fadeOut) = v;
    } else if (key == "hold") {
      if (n != 0) return fail("hold takes no value");
      slide->mode = 1;
    } else if (key == "camera") {
      static const std::map<std::string, std::int32_t> modes = {{"still", 0}, {"random", 1}, {"path", 2}};
      const auto m = n == 1 ? modes.find(w[1]) : modes.end();
      if (m == modes.end()) return fail("camera needs one of: still, random, path");
      slide->camera.mode = m->second;
    } else if (key == "zoom" || key == "speed") {
      std::int32_t v = 0;
      if (n != 1 || !ToInt(w[1], &v)) return fail(key + " needs a whole number");
      (key == "zoom" ? slide->camera.zoom : slide->camera.speed) = v;
    } else if (key == "view") {
      if (n != 2 || !ToInt(w[1], &slide->camera.pathViewWidth) || !ToInt(w[2], &slide->camera.pathViewHeight))
        return fail("view needs a width and a height");
    } else if (key == "point") {
      CameraPointSpec p;
      if ((n != 3 && n != 4) || !ToFloat(w[1], &p.x) || !ToFloat(w[2], &p.y) || !ToFloat(w[3], &p.travel) ||
          (n == 4 && !ToInt(w[4], &p.zoom)))
        return fail("point needs X Y TRAVEL [ZOOM]");
      slide->camera.points.push_back(p);
    } else if (key == "tree") {
      ParticleTreeSpec tree;
      tree.stems.clear();
      if (n < 2 || n % 2 != 0 || !ToFloat(w[1], &tree.x) || !ToFloat(w[2], &tree.y))
        return fail("tree needs X Y [size P] [transparency P] [speed P] [preset VALUE]");
      for (std::size_t i = 3; i + 1 < w.size(); i += 2) {
        if (w[i] == "preset") tree.preset = true;
        std::uint32_t* target = w[i] == "size" ? &tree.size : w[i] == "transparency" ? &tree.transparency
                                : w[i] == "speed" ? &tree.speed : w[i] == "preset" ? &tree.presetValue : nullptr;
        if (!target || !ToUInt(w[i + 1], target)) return fail("tree: unknown setting '" + w[i] + "'");
      }
      slide->trees.push_back(std::move(tree));
    } else if (key == "stem") {
      if (slide->trees.empty()) return fail("stem before the first tree");
      ParticleGeometrySpec& g = slide->trees.back().stems.emplace_back();
      if (n < 1 || n % 2 != 1 || !ParseGeometryKind(w[1], &g.kind))
        return fail("stem needs a kind (point, swarm, group, trace, emit_...) and KEY VALUE pairs");
      for (std::size_t i = 2; i + 1 < w.size(); i += 2)
        if (!SetGeometryValue(g, w[i], w[i + 1])) return fail("stem: bad setting '" + w[i] + "'");
    } else if (key == "leaf") {
      if (slide->trees.empty()) return fail("leaf before the first tree");
      ParticleLeafSpec leaf;
      leaf.colours.clear();
      std::uint32_t size = 0;
      if (n < 3 || n % 2 != 1 || !ParseGeometryKind(w[1], &leaf.geometry.kind) || !ToUInt(w[3], &size))
        return fail("leaf needs a kind (point, swarm, group, trace, emit_...), IMAGE, SIZE and KEY VALUE pairs");
      leaf.size = size;
      for (std::size_t i = 4; i + 1 < w.size(); i += 2) {
        if (w[i] == "light_maps") {
          // A balloon: two light-map images after the leaf's own.
          const auto comma = w[i + 1].find(',');
          if (comma == std::string::npos) return fail("light_maps needs IMAGE,IMAGE");
          leaf.type = ParticleLeafType::kBalloon;
          for (const std::string& file : {w[i + 1].substr(0, comma), w[i + 1].substr(comma + 1)})
            if (!linkImage(file, &leaf.lightMaps.emplace_back())) return fail("cannot read image " + file);
        } else if (!SetLeafValue(leaf, w[i], w[i + 1])) {
          return fail("leaf: bad setting '" + w[i] + "'");
        }
      }
      if (leaf.colours.empty()) leaf.colours.push_back(0xFFFFFF);
      ImageLinkSpec link;
      if (!linkImage(w[2], &link)) return fail("cannot read image " + w[2]);
      leaf.imageName = link.name;
      leaf.imageId = link.id;
      slide->trees.back().leaves.push_back(std::move(leaf));
    } else if (key == "group" || key == "member") {
      // A group and its members: each member is a system whose pictures follow it.
      if (!needSlide()) return fail(key + " before the first slide");
      if (std::string why; !ParseGroupLine(w, slide->groups, &why)) return fail(why);
      graphList = key == "member" ? &slide->groups.back().members : nullptr;
    } else if (key == "text") {
      // A text whose glyphs are particles of the last graph: its glyph texture is made here and stored.
      if (std::string why; !ParseTextLine(w, graphList != nullptr ? *graphList : slide->graphs, storeImage, &why))
        return fail(why);
    } else if (IsGraphWord(key)) {
      if (!needSlide()) return fail(key + " before the first slide");
      if (key == "graph" || graphList == nullptr) graphList = &slide->graphs;
      // Node-graph particle systems: their pictures link images as the leaves do.
      const GraphImageLinker link = [&](const std::string& file, std::u16string* name, std::int64_t* id) {
        ImageLinkSpec linked;
        if (!linkImage(file, &linked)) return false;
        *name = linked.name;
        *id = linked.id;
        return true;
      };
      if (std::string why; !ParseGraphLine(w, *graphList, link, &why)) return fail(why);
    } else if (key == "burst" || key == "fountain") {
      ClassicSystemSpec system;
      system.kind = key == "burst" ? ClassicSystemKind::kBurst : ClassicSystemKind::kFountain;
      system.colours.clear();
      if (n < 4 || n % 2 != 0 || !ToFloat(w[1], &system.x) || !ToFloat(w[2], &system.y) || !ToUInt(w[4], &system.size))
        return fail(key + " needs X Y IMAGE SIZE and KEY VALUE pairs");
      for (std::size_t i = 5; i + 1 < w.size(); i += 2)
        if (!SetClassicValue(system, w[i], w[i + 1])) return fail(key + ": bad setting '" + w[i] + "'");
      if (system.colours.empty()) system.colours.push_back(0xFFFFFF);
      ImageLinkSpec link;
      if (!linkImage(w[3], &link)) return fail("cannot read image " + w[3]);
      system.imageName = link.name;
      system.imageId = link.id;
      slide->descriptions.push_back(ClassicSystemBytes(system));
    } else if (key == "classic") {
      ClassicVariantSpec variant;
      if (!ParseClassicVariant(w, &variant)) return fail("classic needs CLASS X Y IMAGE SIZE and KEY VALUE pairs");
      ImageLinkSpec link;
      if (!linkImage(w[4], &link)) return fail("cannot read image " + w[4]);
      variant.base.imageName = link.name;
      variant.base.imageId = link.id;
      ArchiveWriter bytes;
      WriteClassicVariant(bytes, variant);
      slide->descriptions.push_back(bytes.Bytes());
    } else if (key == "rain" || key == "rays" || key == "space") {
      ClassicAreaSpec system;
      std::string why;
      if (!ParseClassicAreaLine(w, &system, &why)) return fail(why);
      ImageLinkSpec link;
      if (!linkImage(w[5], &link)) return fail("cannot read image " + w[5]);
      system.look.imageName = link.name;
      system.look.imageId = link.id;
      slide->descriptions.push_back(ClassicAreaSystemBytes(system));
    } else if (IsClassicWandererWord(key)) {
      if (!needSlide()) return fail(key + " before the first slide");
      ClassicWandererSpec system;
      std::vector<std::size_t> images;
      if (std::string why; !ParseClassicWandererLine(w, &system, &images, &why)) return fail(why);
      for (std::size_t i = 0; i < images.size(); ++i) {
        ImageLinkSpec link;
        if (!linkImage(w[images[i]], &link)) return fail("cannot read image " + w[images[i]]);
        ClassicSystemSpec& look = i == 0 ? system.look : system.trail;
        look.imageName = link.name;
        look.imageId = link.id;
      }
      slide->descriptions.push_back(ClassicWandererBytes(system));
    } else if (key == "growing" || key == "sliding") {
      ClassicLineSpec line;
      std::string why;
      if (!ParseClassicLine(w, &line, &why)) return fail(why);
      ImageLinkSpec link;
      if (!linkImage(w[1], &link)) return fail("cannot read image " + w[1]);
      line.ribbon.imageName = link.name;
      line.ribbon.imageId = link.id;
      if (!line.headImageFile.empty() && !linkImage(line.headImageFile, &line.headImage))
        return fail("cannot read image " + line.headImageFile);
      slide->descriptions.push_back(ClassicLineBytes(line));
    } else if (IsImageEffectWord(key)) {
      if (!needSlide()) return fail(key + " before the first slide");
      ImageEffectSpec effect;
      std::string maskFile, why;
      if (!ParseImageEffect(w, &effect, &maskFile, &why)) return fail(why);
      if (!maskFile.empty()) {
        // The mask travels as a GUID image under a key made from its place in the list.
        GuidImageSpec mask;
        mask.guid = GUID{0x6D61736Bu, 0, 0, {0, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(project.guidImages.size() + 1)}};
        mask.name = utf16::FromUtf8(std::filesystem::path(maskFile).filename().string());
        if (!ReadWholeFile(baseDir / maskFile, &mask.bytes)) return fail("cannot read image " + maskFile);
        effect.mask = mask.guid;
        project.guidImages.push_back(std::move(mask));
      }
      // The fire's images travel in the project under the fire's own links.
      for (const auto& [file, name, id] : {std::tuple{effect.patternFile, effect.patternName, effect.patternId},
                                           std::tuple{effect.noiseFile, effect.noiseName, effect.noiseId}}) {
        if (file.empty()) continue;
        bool stored = false;
        for (const ImageSpec& image : project.images) stored = stored || (image.name == name && image.id == id);
        if (stored) continue;
        ImageSpec image{name, id, {}};
        if (!ReadWholeFile(baseDir / file, &image.bytes)) return fail("cannot read image " + file);
        project.images.push_back(std::move(image));
      }
      slide->descriptions.push_back(ImageEffectBytes(effect));
    } else if (IsShotLineWord(key)) {
      if (!needSlide()) return fail(key + " before the first slide");
      ShotLineSpec system;
      if (std::string why; !ParseShotLine(w, &system, &why)) return fail(why);
      ImageLinkSpec look, ribbon;
      if (!linkImage(system.lookFile, &look)) return fail("cannot read image " + system.lookFile);
      if (!linkImage(system.lineFile, &ribbon)) return fail("cannot read image " + system.lineFile);
      system.look.imageName = look.name;
      system.look.imageId = look.id;
      system.line.imageName = ribbon.name;
      system.line.imageId = ribbon.id;
      slide->descriptions.push_back(ShotLineBytes(system));
    } else if (key == "module_copy") {
      // A copy of a resource of "assetpack.dll", stored as the editor stores what a project links.
      std::uint32_t id = 0;
      ImageSpec copy{u"assetpack.dll", 0, {}};
      if (n != 2 || !ToUInt(w[1], &id) || !ReadWholeFile(baseDir / w[2], &copy.bytes))
        return fail("module_copy needs ID FILE");
      copy.id = id;
      project.moduleCopies.push_back(std::move(copy));
    } else if (IsSpriteArrayWord(key)) {
      if (!needSlide()) return fail(key + " before the first slide");
      SpriteArraySpec swarm;
      if (std::string why; !ParseSpriteArray(w, &swarm, &why)) return fail(why);
      ImageLinkSpec look, overlay;
      if (swarm.kind == SpriteArrayKind::kLeaves) {
        // Leaves carry their mesh and texture inside their block.
        if (!ReadWholeFile(baseDir / swarm.imageFile, &swarm.leafTexture) ||
            !ReadWholeFile(baseDir / swarm.meshFile, &swarm.leafMesh))
          return fail("cannot read the leaves' files " + swarm.imageFile + " and " + swarm.meshFile);
      } else if (swarm.imageFile != "-" && !linkImage(swarm.imageFile, &look)) {
        return fail("cannot read image " + swarm.imageFile);
      }
      if (!swarm.secondFile.empty() && !linkImage(swarm.secondFile, &overlay))
        return fail("cannot read image " + swarm.secondFile);
      swarm.imageName = look.name;
      swarm.imageId = look.id;
      swarm.secondName = overlay.name;
      swarm.secondId = overlay.id;
      slide->descriptions.push_back(SpriteArrayBytes(swarm));
    } else if (IsSpriteGeneratorWord(key) || key == "glyphs") {
      if (!needSlide()) return fail(key + " before the first slide");
      if (std::string why; !AddSpriteGenerator(w, baseDir, linkImage, storeImage, storeFrames, slide, &why)) return fail(why);
      // A generator drawing with the compiled picture effect: the project carries the effect's bytes, once.
      const bool compiled = std::find(w.begin(), w.end(), "compiled_effect") != w.end();
      if (compiled && std::none_of(project.byteRecords.begin(), project.byteRecords.end(),
                                   [](const ByteRecordSpec& r) { return r.id == kCompiledPictureEffectId; }))
        project.byteRecords.push_back({u"assetpack.dll", kCompiledPictureEffectId, CompiledPictureEffect()});
    } else if (key == "static" || key == "object_path") {
      ClassicQuadSpec system;
      std::string why;
      if (!ParseClassicQuadLine(w, &system, &why)) return fail(why);
      ImageLinkSpec link;
      const std::string& image = key == "static" ? w[5] : w[1];
      if (!linkImage(image, &link)) return fail("cannot read image " + image);
      system.look.imageName = link.name;
      system.look.imageId = link.id;
      ArchiveWriter bytes;
      WriteClassicQuadSystem(bytes, system);
      slide->descriptions.push_back(bytes.Bytes());
    } else if (IsTextObjectWord(key)) {
      if (!needSlide()) return fail(key + " before the first slide");
      // Text images are rendered here and stored; backgrounds are files beside the description.
      const TextImageHooks hooks{linkImage, [&](const std::string& name, std::vector<std::uint8_t> bytes) {
                                   ImageLinkSpec link{utf16::FromUtf8(std::to_string(nextImageId) + "-" + name),
                                                      nextImageId++};
                                   imageIds.emplace(link.name, link.id);
                                   project.images.push_back(ImageSpec{link.name, link.id, std::move(bytes)});
                                   return link;
                                 }};
      std::vector<std::uint8_t> bytes;
      if (std::string why; !ParseTextObjectLine(w, hooks, &bytes, &why)) return fail(why);
      slide->descriptions.push_back(std::move(bytes));
    } else if (IsTextSpriteWord(key)) {
      // The text image travels as a GUID image under a key made from its place in the list.
      const auto storeGuidImage = [&](std::vector<std::uint8_t> png) {
        const auto n = static_cast<std::uint32_t>(project.guidImages.size() + 1);
        const GUID guid{0x74657874u, static_cast<WORD>(n & 0xFFFFu), static_cast<WORD>(n >> 16), {}};
        project.guidImages.push_back(GuidImageSpec{guid, u"", 1, std::move(png)});
        return guid;
      };
      std::vector<std::uint8_t> bytes;
      if (std::string why; !ParseTextSpriteLine(w, storeGuidImage, &bytes, &why)) return fail(why);
      slide->descriptions.push_back(std::move(bytes));
    } else {
      return fail("unknown word '" + key + "'");
    }
  }
  *out = std::move(project);
  return true;
}

// ---- Classic particle systems ---------------------------------------------------------------------------------

void WriteClassicEngine(ArchiveWriter& w, const ClassicSystemSpec& s) {
  // The image link data (version 5): the links, a 1 x 1 grid, the first link current.
  w.WString(s.imageName).U32(static_cast<std::uint32_t>(1 + s.moreImages.size())).WString(s.imageName).I64(s.imageId);
  for (const ImageLinkSpec& more : s.moreImages) w.WString(more.name).I64(more.id);
  w.U32(5).I32(1).I32(1).WString(s.imageName).I64(s.imageId).U8(0).Float(0.0f).Float(0.0f).Float(0.0f).I32(-1);
  w.WString(u"assetpack.dll").I64(185);
  w.U32(100).I32(0).I32(0).I32(0).U32(s.size);  // frame speed, forward, not mirrored, size
  w.U32(0).U32(static_cast<std::uint32_t>(s.colours.size()));
  for (std::uint32_t c : s.colours) w.U32(c);
  w.I32(s.colourMode).I32(0).U32(s.transparency);
  w.U32(s.growEnd).U32(s.shrinkStart).U32(s.fadeInEnd).U32(s.fadeOutStart);
  w.U32(0).U32(0);          // size and opacity jitter
  w.I32(0).U32(0).U32(0);   // spin direction, speed, jitter
  w.I32(s.blend);
  w.U32(s.startSize).U32(s.endSize).U32(s.startOpacity).U32(s.startOpacity);
  w.I32(0).U32(0).U32(0);   // rotation mode, angle, angle jitter
  w.I32(s.glowMode).U32(s.blurQuality).U32(s.glowColour).U32(s.glowBrightness).I32(s.blurPasses);
  w.WString(u"assetpack.dll").I64(202);
  for (int i = 0; i < 2; ++i) w.U32(100).U32(50).I32(0);  // opacity and size oscillations: none
  w.U32(s.flags).I32(s.gravityDirection).U32(s.gravity).U32(s.airResistance);
  for (int i = 0; i < 2; ++i) w.U32(50).U32(50).I32(0);  // along and across oscillations: none
}

void WriteClassicSystem(ArchiveWriter& w, const ClassicSystemSpec& s) {
  if (s.kind == ClassicSystemKind::kFountain) w.Class(u"SVI_FontainPtclSys", 2).U32(s.rate);
  w.Class(u"SVI_BurstPtclSys", 4).Float(s.x).Float(s.y).Float(0.0f);
  w.U32(s.count).U32(s.speed).U32(s.range).I32(s.spreadInDepth).U32(s.direction).U32(s.spread);
  w.I32(s.focusMode).U32(s.radius);
  w.Class(u"SVI_ParticleSystemCtrl", 5).I32(11).WString(u"");
  WriteClassicEngine(w, s);
  w.U32(s.systemSpeed);
  w.Class(u"DS_ABObj_Constructor", 1).WString(s.kind == ClassicSystemKind::kBurst ? u"burst" : u"fountain");
}

std::vector<std::uint8_t> ClassicSystemBytes(const ClassicSystemSpec& system) {
  ArchiveWriter w;
  WriteClassicSystem(w, system);
  return w.Bytes();
}

namespace {

bool SetClassicValue(ClassicSystemSpec& s, const std::string& key, const std::string& value) {
  if (key == "colour") {
    std::uint32_t c = 0;
    if (!ToUInt(value, &c)) return false;
    s.colours.push_back(c);
    return true;
  }
  const std::map<std::string, std::int32_t*> ints = {
      {"focus", &s.focusMode}, {"depth", &s.spreadInDepth},   {"blend", &s.blend},
      {"glow", &s.glowMode},   {"glow_blur", &s.blurPasses}, {"colour_mode", &s.colourMode},
      {"gravity_direction", &s.gravityDirection}};
  if (const auto it = ints.find(key); it != ints.end()) return ToInt(value, it->second);
  const std::map<std::string, std::uint32_t*> values = {
      {"count", &s.count},           {"speed", &s.speed},
      {"range", &s.range},           {"rate", &s.rate},
      {"direction", &s.direction},   {"spread", &s.spread},
      {"radius", &s.radius},         {"grow_end", &s.growEnd},
      {"shrink_start", &s.shrinkStart}, {"start_size", &s.startSize},
      {"end_size", &s.endSize},      {"fade_in", &s.fadeInEnd},
      {"fade_out", &s.fadeOutStart}, {"start_opacity", &s.startOpacity},
      {"transparency", &s.transparency}, {"glow_quality", &s.blurQuality},
      {"glow_colour", &s.glowColour}, {"glow_brightness", &s.glowBrightness},
      {"gravity", &s.gravity},       {"flags", &s.flags},
      {"system_speed", &s.systemSpeed}};
  const auto it = values.find(key);
  return it != values.end() && ToUInt(value, it->second);
}

}  // namespace

// ---- Other classic systems ------------------------------------------------------------------------------------

namespace {

constexpr std::u16string_view kFountainPresets[] = {u"DS_PtclFire", u"DS_PtclFireStream", u"DS_PtclSmoke",
                                                    u"DS_WaterJet", u"DS_LightBeams"};
constexpr std::u16string_view kSprayPresets[] = {u"DS_PtclFog", u"DS_PtclSmoke3", u"DS_BokehLights", u"DS_Shimmer"};

bool IsIn(std::u16string_view name, std::span<const std::u16string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The corners of a w by h rectangle about (x, y): left top, left bottom, right top, right bottom.
void WriteCentredQuad(ArchiveWriter& w, float x, float y, float width, float height, bool upward) {
  const float l = x - width / 2.0f, r = x + width / 2.0f, t = y - height / 2.0f, b = y + height / 2.0f;
  const float top = upward ? b : t, bottom = upward ? t : b;
  w.Float(l).Float(top).Float(0.0f).Float(l).Float(bottom).Float(0.0f);
  w.Float(r).Float(top).Float(0.0f).Float(r).Float(bottom).Float(0.0f);
}

void WriteVariantLevel(ArchiveWriter& w, const ClassicSystemSpec& s) {
  w.Class(u"SVI_ParticleSystemCtrl", 5).I32(11).WString(u"");
  WriteClassicEngine(w, s);
  w.U32(s.systemSpeed);
  w.Class(u"DS_ABObj_Constructor", 1).WString(u"classic");
}

void WriteSpray(ArchiveWriter& w, const ClassicVariantSpec& v, bool spray) {
  const ClassicSystemSpec& s = v.base;
  if (spray) w.Class(u"SVI_SprayPtclSys", 2).U32(s.rate);
  w.Class(u"SVI_SplashPtclSys", 2);
  WriteCentredQuad(w, s.x, s.y, v.width, v.height, false);
  w.Float(s.x).Float(s.y).Float(0.0f).U32(s.radius).U32(s.direction).U32(s.spread).I32(0).U32(s.count);
  w.U32(v.life).U32(s.direction).U32(s.spread).U32(s.speed);
  WriteVariantLevel(w, s);
}

void WriteStream(ArchiveWriter& w, const ClassicVariantSpec& v, bool upward) {
  const ClassicSystemSpec& s = v.base;
  w.Class(u"DS_StreamPtclSys", 1).U32(s.rate);
  WriteCentredQuad(w, s.x, s.y, v.width, v.height, upward);
  w.U32(v.life).U32(s.speed).U32(0).U32(s.speed).U32(0).U32(0);
  WriteVariantLevel(w, s);
}

void WriteVortex(ArchiveWriter& w, const ClassicVariantSpec& v) {
  const ClassicSystemSpec& s = v.base;
  w.Class(u"SVI_VortexPtclSys", 1).U32(s.rate).Float(s.x).Float(s.y).Float(0.0f).U32(s.speed).U32(v.angular);
  w.I32(0).U32(s.direction).U32(s.spread).U32(v.arms).U32(v.pattern).I32(0).U32(s.range);
  WriteVariantLevel(w, s);
}

void WriteField(ArchiveWriter& w, const ClassicVariantSpec& v) {
  const ClassicSystemSpec& s = v.base;
  w.Class(u"SVI_FieldPtclSys", 1).U32(v.life).U32(v.fill).I32(static_cast<std::int32_t>(v.points.size()));
  for (const auto& [x, y] : v.points) w.Float(s.x + x).Float(s.y + y).Float(0.0f);
  w.U32(s.direction).U32(s.spread).U32(s.speed);
  WriteVariantLevel(w, s);
}

// The preset's own stored values (all 0 but the smoke's wind).
void WritePresetHead(ArchiveWriter& w, const ClassicVariantSpec& v) {
  const std::u16string& name = v.className;
  w.Class(name, name == u"DS_WaterJet" ? 0 : 1);
  if (name == u"DS_PtclFire") w.I32(0).U32(0).U32(0).U32(0);
  if (name == u"DS_PtclFireStream" || name == u"DS_PtclFog" || name == u"DS_PtclSmoke3") w.U32(0);
  if (name == u"DS_PtclSmoke") w.U32(0).U32(v.wind);
  if (name == u"DS_BokehLights") w.I32(0);
  if (name == u"DS_PtclSmoke2") w.U32(0).U32(0).I32(0);
}

bool SetVariantValue(ClassicVariantSpec& v, const std::string& key, const std::string& value) {
  if (key == "width") return ToFloat(value, &v.width);
  if (key == "height") return ToFloat(value, &v.height);
  if (key == "points") return ToPoints(value, &v.points);
  const std::map<std::string, std::uint32_t*> values = {{"life", &v.life},     {"wind", &v.wind},
                                                        {"arms", &v.arms},     {"angular", &v.angular},
                                                        {"pattern", &v.pattern}, {"fill", &v.fill},
                                                        {"air", &v.base.airResistance}};
  if (const auto it = values.find(key); it != values.end()) return ToUInt(value, it->second);
  return SetClassicValue(v.base, key, value);
}

bool ParseClassicVariant(const std::vector<std::string>& w, ClassicVariantSpec* out) {
  ClassicVariantSpec v;
  if (w.size() < 6 || w.size() % 2 != 0) return false;
  v.className.assign(w[1].begin(), w[1].end());
  if (!IsClassicVariantClass(v.className)) return false;
  if (!ToFloat(w[2], &v.base.x) || !ToFloat(w[3], &v.base.y) || !ToUInt(w[5], &v.base.size)) return false;
  v.base.colours.clear();
  for (std::size_t i = 6; i + 1 < w.size(); i += 2)
    if (!SetVariantValue(v, w[i], w[i + 1])) return false;
  if (v.base.colours.empty()) v.base.colours.push_back(0xFFFFFF);
  *out = std::move(v);
  return true;
}

}  // namespace

bool IsClassicVariantClass(std::u16string_view name) {
  constexpr std::u16string_view kSystems[] = {u"SVI_SplashPtclSys", u"SVI_SprayPtclSys", u"DS_StreamPtclSys",
                                              u"DS_PtclSmoke2",     u"SVI_VortexPtclSys", u"SVI_FieldPtclSys"};
  return IsIn(name, kSystems) || IsIn(name, kFountainPresets) || IsIn(name, kSprayPresets);
}

void WriteClassicVariant(ArchiveWriter& w, const ClassicVariantSpec& v) {
  const std::u16string& name = v.className;
  if (IsIn(name, kFountainPresets)) {
    WritePresetHead(w, v);
    ClassicSystemSpec fountain = v.base;
    fountain.kind = ClassicSystemKind::kFountain;
    WriteClassicSystem(w, fountain);
  } else if (IsIn(name, kSprayPresets)) {
    WritePresetHead(w, v);
    WriteSpray(w, v, true);
  } else if (name == u"SVI_SplashPtclSys" || name == u"SVI_SprayPtclSys") {
    WriteSpray(w, v, name == u"SVI_SprayPtclSys");
  } else if (name == u"DS_StreamPtclSys" || name == u"DS_PtclSmoke2") {
    if (name == u"DS_PtclSmoke2") WritePresetHead(w, v);
    WriteStream(w, v, name == u"DS_PtclSmoke2");
  } else if (name == u"SVI_VortexPtclSys") {
    WriteVortex(w, v);
  } else if (name == u"SVI_FieldPtclSys") {
    WriteField(w, v);
  }
}

// ---- Rain on glass and rays of light --------------------------------------------------------------------------

namespace {

// The four corners of a quad block: left top, left bottom, right top, right bottom.
void WriteAreaCorners(ArchiveWriter& w, float topLeft, float topRight, float left, float right, float top,
                      float bottom) {
  for (const auto& [x, y] : {std::pair{topLeft, top}, {left, bottom}, {topRight, top}, {right, bottom}})
    w.Float(x).Float(y).Float(0.0f);
}

bool SetAreaValue(ClassicAreaSpec& s, const std::string& key, const std::string& value) {
  const std::map<std::string, std::uint32_t*> values = {
      {"rate", &s.rate},          {"gravity", &s.gravity},       {"direction", &s.direction},
      {"top_width", &s.topWidth}, {"count", &s.count},           {"life", &s.life},
      {"life_jitter", &s.lifeJitter}, {"width", &s.width},       {"width_jitter", &s.widthJitter},
      {"drift", &s.drift},        {"drift_jitter", &s.driftJitter}, {"widening", &s.widening},
      {"head_fade", &s.headFade}, {"tail_fade", &s.tailFade},    {"side_fade", &s.sideFade},
      {"turn", &s.turn},          {"reverse", &s.reverse},       {"outward", &s.outward},
      {"flight", &s.flight}};
  const auto it = values.find(key);
  if (it != values.end()) return ToUInt(value, it->second);
  return SetClassicValue(s.look, key, value);
}

}  // namespace

void WriteClassicAreaSystem(ArchiveWriter& w, const ClassicAreaSpec& s) {
  if (s.kind == ClassicAreaKind::kRainOnGlass) {
    w.Class(u"DS_RainOnGlass", 1).U32(s.rate);
    WriteAreaCorners(w, s.left, s.right, s.left, s.right, s.top, s.bottom);
    w.U32(s.gravity).U32(s.direction);
  } else if (s.kind == ClassicAreaKind::kThroughSpace) {
    w.Class(u"SVI_ThroughSpaceCtrl", 3).U32(s.rate);
    WriteAreaCorners(w, s.left, s.right, s.left, s.right, s.top, s.bottom);
    w.U32(s.turn).I32(static_cast<std::int32_t>(s.reverse));
    w.Float((s.left + s.right) / 2.0f).Float((s.top + s.bottom) / 2.0f).Float(0.0f);
    w.U8(s.outward != 0 ? 1 : 0).U32(s.flight);
  } else {
    const float middle = (s.left + s.right) / 2.0f;
    const float half = (s.right - s.left) * static_cast<float>(s.topWidth) / 200.0f;
    w.Class(u"DS_RayOfLight", 1);
    WriteAreaCorners(w, middle - half, middle + half, s.left, s.right, s.top, s.bottom);
    w.U32(s.count).U32(s.life).U32(s.lifeJitter).U32(s.width).U32(s.widthJitter).U32(s.drift).U32(s.driftJitter);
    w.U32(s.widening).U32(s.headFade).U32(s.tailFade).U32(s.sideFade).I32(0);
  }
  w.Class(u"SVI_ParticleSystemCtrl", 5).I32(11).WString(u"");
  WriteClassicEngine(w, s.look);
  w.U32(s.look.systemSpeed);
  const char16_t* names[] = {u"rain", u"rays", u"space"};
  w.Class(u"DS_ABObj_Constructor", 1).WString(names[static_cast<int>(s.kind)]);
}

std::vector<std::uint8_t> ClassicAreaSystemBytes(const ClassicAreaSpec& system) {
  ArchiveWriter w;
  WriteClassicAreaSystem(w, system);
  return w.Bytes();
}

bool ParseClassicAreaLine(const std::vector<std::string>& w, ClassicAreaSpec* out, std::string* why) {
  ClassicAreaSpec& s = *out;
  s.kind = w[0] == "rain"   ? ClassicAreaKind::kRainOnGlass
           : w[0] == "rays" ? ClassicAreaKind::kRayOfLight
                            : ClassicAreaKind::kThroughSpace;
  s.look.colours.clear();
  if (w.size() < 7 || w.size() % 2 != 1 || !ToFloat(w[1], &s.left) || !ToFloat(w[2], &s.top) ||
      !ToFloat(w[3], &s.right) || !ToFloat(w[4], &s.bottom) || !ToUInt(w[6], &s.look.size)) {
    *why = w[0] + " needs LEFT TOP RIGHT BOTTOM IMAGE SIZE and KEY VALUE pairs";
    return false;
  }
  for (std::size_t i = 7; i + 1 < w.size(); i += 2)
    if (!SetAreaValue(s, w[i], w[i + 1])) {
      *why = w[0] + ": bad setting '" + w[i] + "'";
      return false;
    }
  if (s.look.colours.empty()) s.look.colours.push_back(0xFFFFFF);
  return true;
}

// ---- Static objects and objects on a path ---------------------------------------------------------------------

void WriteClassicQuadSystem(ArchiveWriter& w, const ClassicQuadSpec& s) {
  if (s.onPath) {
    w.Class(u"SVI_SigleObjectPath", 1).U32(s.travel).I32(s.orientation);
    w.Class(u"SVI_ParticlePathCtrl", 1).I32(static_cast<std::int32_t>(s.points.size()));
    for (const auto& [x, y] : s.points) w.Float(x).Float(y).Float(0.0f);
  } else {
    w.Class(u"SVI_StaticObject", 1).U32(s.rotation).I32(s.reverse);
    // Corners 1 to 4: left top, left bottom, right top, right bottom.
    w.Class(u"SVI_SingleParticle", 1);
    WriteAreaCorners(w, s.left, s.right, s.left, s.right, s.top, s.bottom);
  }
  w.Class(u"SVI_ParticleSystemCtrl", 5).I32(11).WString(u"");
  WriteClassicEngine(w, s.look);
  w.U32(s.look.systemSpeed);
  w.Class(u"DS_ABObj_Constructor", 1).WString(s.onPath ? u"object path" : u"static object");
}

bool ParseClassicQuadLine(const std::vector<std::string>& w, ClassicQuadSpec* out, std::string* why) {
  ClassicQuadSpec& s = *out;
  s.onPath = w[0] == "object_path";
  s.look.colours.clear();
  std::size_t first = 0;
  if (s.onPath) {
    first = 3;
    if (w.size() < 3 || w.size() % 2 != 1 || !ToUInt(w[2], &s.look.size)) {
      *why = "object_path needs IMAGE SIZE and KEY VALUE pairs (points X,Y;X,Y;... among them)";
      return false;
    }
  } else {
    first = 6;
    if (w.size() < 6 || w.size() % 2 != 0 || !ToFloat(w[1], &s.left) || !ToFloat(w[2], &s.top) ||
        !ToFloat(w[3], &s.right) || !ToFloat(w[4], &s.bottom)) {
      *why = "static needs LEFT TOP RIGHT BOTTOM IMAGE and KEY VALUE pairs";
      return false;
    }
  }
  for (std::size_t i = first; i + 1 < w.size(); i += 2) {
    const std::string& key = w[i];
    const std::string& value = w[i + 1];
    bool ok = false;
    if (key == "points") {
      ok = ToPoints(value, &s.points);
    } else if (key == "rotation" || key == "travel") {
      ok = ToUInt(value, key == "rotation" ? &s.rotation : &s.travel);
    } else if (key == "reverse" || key == "orientation") {
      std::uint32_t v = 0;
      ok = ToUInt(value, &v);
      (key == "reverse" ? s.reverse : s.orientation) = static_cast<std::int32_t>(v);
    } else {
      ok = SetClassicValue(s.look, key, value);
    }
    if (!ok) {
      *why = w[0] + ": bad setting '" + key + "'";
      return false;
    }
  }
  if (s.look.colours.empty()) s.look.colours.push_back(0xFFFFFF);
  return true;
}

// ---- Growing and sliding lines --------------------------------------------------------------------------------

namespace {

bool ToEnvelope(const std::string& s, std::uint32_t (&out)[4]) {
  std::istringstream items(s);
  int i = 0;
  for (std::string item; std::getline(items, item, ',');)
    if (i >= 4 || !ToUInt(item, &out[i++])) return false;
  return i == 4;
}

bool SetLineValue(ClassicLineSpec& s, const std::string& key, const std::string& value) {
  if (key == "points") return ToPoints(value, &s.points);
  if (key == "width_envelope") return ToEnvelope(value, s.widthEnvelope);
  if (key == "alpha_envelope") return ToEnvelope(value, s.alphaEnvelope);
  if (key == "fade") return ToFloat(value, &s.fade);
  if (key == "shown") return ToFloat(value, &s.shown);
  if (key == "hidden") return ToFloat(value, &s.hidden);
  if (key == "alternate") return ToInt(value, &s.alternate);
  if (key == "retract") return ToInt(value, &s.retract);
  if (key == "head_image") {
    s.headImageFile = value;
    return true;
  }
  const std::map<std::string, std::uint32_t*> values = {
      {"length", &s.length}, {"head", &s.head}, {"head_colour", &s.headColour}};
  if (const auto it = values.find(key); it != values.end()) return ToUInt(value, it->second);
  return SetClassicValue(s.ribbon, key, value);
}

}  // namespace

bool ParseClassicLine(const std::vector<std::string>& w, ClassicLineSpec* out, std::string* why) {
  ClassicLineSpec& s = *out;
  s.kind = w[0] == "growing" ? ClassicLineKind::kGrowing : ClassicLineKind::kSliding;
  s.ribbon.colours.clear();
  if (w.size() < 3 || w.size() % 2 != 1 || !ToUInt(w[2], &s.width)) {
    *why = w[0] + " needs IMAGE WIDTH and KEY VALUE pairs";
    return false;
  }
  for (std::size_t i = 3; i + 1 < w.size(); i += 2)
    if (!SetLineValue(s, w[i], w[i + 1])) {
      *why = w[0] + ": bad setting '" + w[i] + "'";
      return false;
    }
  if (s.points.size() < 2) {
    *why = w[0] + " needs points X,Y;X,Y;...";
    return false;
  }
  if (s.ribbon.colours.empty()) s.ribbon.colours.push_back(0xFFFFFF);
  return true;
}

bool SetClassicSystemValue(ClassicSystemSpec& system, const std::string& key, const std::string& value) {
  return SetClassicValue(system, key, value);
}

// ---- Particle paths and wanderers -----------------------------------------------------------------------------

void WriteObjectBlockShowing(ArchiveWriter& w, std::u16string_view name, float period, float showStart,
                             float showEnd, const GUID& id, std::int32_t timeMode) {
  const bool named = !(id == GUID{});
  if (!(period > 0.0f) && !named) {
    w.Class(u"DS_ABObj_Constructor", 1).WString(name);
    return;
  }
  w.Class(u"DS_ABObj_Constructor", 4).WString(name).U32(100);
  w.Class(u"SVI_RenderObjData", 2).Guid(id);
  if (!(period > 0.0f)) {
    w.Class(u"SVI_SmartTiming", 1).I32(0).I32(timeMode).I32(0).Class(u"SVI_ContinuesTimeLine", 1);
    w.Class(u"SVI_Timing", 1).U32(1);
    return;
  }
  w.Class(u"SVI_SmartTiming", 1).I32(2).I32(timeMode).I32(0);
  w.Class(u"SVI_ManualTimeLine", 1).U32(static_cast<std::uint32_t>(std::lround(period * 100.0f))).I32(1);
  w.Float(showStart).Float(showEnd).Float(showStart).Float(showEnd);
  w.Class(u"SVI_Timing", 1).U32(1);
}


namespace {

// The description level and the object block; a trace with a period gets a manual time line showing it from
// showStart to showEnd of every period.
void WriteWandererLevel(ArchiveWriter& w, const ClassicWandererSpec& v) {
  w.Class(u"SVI_ParticleSystemCtrl", 5).I32(11).WString(u"");
  WriteClassicEngine(w, v.look);
  w.U32(v.look.systemSpeed);
  WriteObjectBlockShowing(w, u"wanderer", v.period, v.showStart, v.showEnd);
}

void WriteWandererPoints(ArchiveWriter& w, const ClassicWandererSpec& v) {
  w.I32(static_cast<std::int32_t>(v.points.size()));
  for (const auto& [x, y] : v.points) {
    w.I32(1).Float(x).Float(y).Float(0.0f);
    for (int i = 0; i < 6; ++i) w.Float(0.0f);
  }
}

void WriteBrownLevel(ArchiveWriter& w, const ClassicWandererSpec& v) {
  w.Class(u"SVI_BrownAnimation", 1).U32(v.look.count).U32(v.motion).U32(v.change).U32(v.steering);
  WriteAreaCorners(w, v.left, v.right, v.left, v.right, v.top, v.bottom);
  WriteWandererLevel(w, v);
}

bool SetWandererValue(ClassicWandererSpec& v, const std::string& key, const std::string& value) {
  if (key == "points") return ToPoints(value, &v.points);
  if (key == "wave") return ToInt(value, &v.wave);
  if (key == "trail_colour") {
    std::uint32_t c = 0;
    if (!ToUInt(value, &c)) return false;
    v.trail.colours.push_back(c);
    return true;
  }
  if (key == "trail_blend") return ToInt(value, &v.trail.blend);
  if (key == "show") {
    std::vector<std::pair<float, float>> range;
    if (!ToPoints(value, &range) || range.size() != 1) return false;
    v.showStart = range[0].first;
    v.showEnd = range[0].second;
    return true;
  }
  if (key == "period") return ToFloat(value, &v.period);
  const std::map<std::string, std::uint32_t*> values = {
      {"variation", &v.variation},   {"width", &v.width},           {"wave_frequency", &v.waveFrequency},
      {"start_width", &v.startWidth}, {"end_width", &v.endWidth},   {"start_ramp", &v.startRamp},
      {"end_ramp", &v.endRamp},      {"life", &v.life},             {"scatter", &v.scatter},
      {"motion", &v.motion},         {"change", &v.change},         {"steering", &v.steering},
      {"trail_rate", &v.trailRate},  {"trail_life", &v.trailLife},  {"trail_share", &v.trailShare},
      {"trail_spread", &v.trailSpread}};
  if (const auto it = values.find(key); it != values.end()) return ToUInt(value, it->second);
  return SetClassicValue(v.look, key, value);
}

}  // namespace

bool IsClassicWandererWord(const std::string& word) {
  return word == "particle_path" || word == "particle_trace" || word == "brownian" || word == "fireflies";
}

void WriteClassicWanderer(ArchiveWriter& w, const ClassicWandererSpec& v) {
  switch (v.kind) {
    case ClassicWandererKind::kPath:
      w.Class(u"SVI_ParticlePath", 1);
      WriteWandererPoints(w, v);
      w.U32(v.look.rate).U32(v.look.speed).U32(v.variation).U32(v.width).I32(v.wave).U32(v.waveFrequency);
      w.U32(v.startWidth).U32(v.endWidth).U32(v.startRamp).U32(v.endRamp);
      WriteWandererLevel(w, v);
      break;
    case ClassicWandererKind::kTrace:
      w.Class(u"SVI_ParticleTrace", 1);
      WriteWandererPoints(w, v);
      w.U32(v.look.count).U32(v.life).U32(v.scatter).U32(v.look.speed);
      WriteWandererLevel(w, v);
      break;
    case ClassicWandererKind::kBrownian:
      WriteBrownLevel(w, v);
      break;
    case ClassicWandererKind::kFireflies:
      w.Class(u"SVI_Firefly", 2).I32(4).I32(11).WString(u"");
      WriteClassicEngine(w, v.trail);
      w.U32(v.trailRate).U32(v.trailLife).U32(v.trailShare).U32(v.trailSpread);
      WriteBrownLevel(w, v);
      break;
  }
}

std::vector<std::uint8_t> ClassicWandererBytes(const ClassicWandererSpec& system) {
  ArchiveWriter w;
  WriteClassicWanderer(w, system);
  return w.Bytes();
}

bool ParseClassicWandererLine(const std::vector<std::string>& w, ClassicWandererSpec* out,
                              std::vector<std::size_t>* imageWords, std::string* why) {
  ClassicWandererSpec& v = *out;
  const std::string& key = w[0];
  v.kind = key == "particle_path"    ? ClassicWandererKind::kPath
           : key == "particle_trace" ? ClassicWandererKind::kTrace
           : key == "brownian"       ? ClassicWandererKind::kBrownian
                                     : ClassicWandererKind::kFireflies;
  const bool onPath = v.kind == ClassicWandererKind::kPath || v.kind == ClassicWandererKind::kTrace;
  // Words before the key-value pairs: IMAGE SIZE, the area first for wanderers, the trail's after fireflies.
  const std::size_t head = onPath ? 3 : v.kind == ClassicWandererKind::kBrownian ? 7 : 9;
  bool ok = w.size() >= head && (w.size() - head) % 2 == 0;
  if (ok && !onPath)
    ok = ToFloat(w[1], &v.left) && ToFloat(w[2], &v.top) && ToFloat(w[3], &v.right) && ToFloat(w[4], &v.bottom);
  const std::size_t image = onPath ? 1 : 5;
  if (ok) ok = ToUInt(w[image + 1], &v.look.size);
  if (ok && v.kind == ClassicWandererKind::kFireflies) ok = ToUInt(w[8], &v.trail.size);
  if (!ok) {
    *why = key + (onPath ? " needs IMAGE SIZE" : " needs LEFT TOP RIGHT BOTTOM IMAGE SIZE") +
           (v.kind == ClassicWandererKind::kFireflies ? " TRAIL_IMAGE TRAIL_SIZE" : "") + " and KEY VALUE pairs";
    return false;
  }
  v.look.colours.clear();
  for (std::size_t i = head; i + 1 < w.size(); i += 2)
    if (!SetWandererValue(v, w[i], w[i + 1])) {
      *why = key + ": bad setting '" + w[i] + "'";
      return false;
    }
  if (v.look.colours.empty()) v.look.colours.push_back(0xFFFFFF);
  if (v.trail.colours.size() > 1) v.trail.colours.erase(v.trail.colours.begin());
  *imageWords = {image};
  if (v.kind == ClassicWandererKind::kFireflies) imageWords->push_back(7);
  return true;
}

// ---- Curve leaves ------------------------------------------------------------------------------------------

namespace {

// A constant graph, then the value and no jitter.
void WriteConstGraphed(ArchiveWriter& w, std::uint32_t value) {
  w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1).U32(value).U32(0);
}

// A fractal curve physics: no spin, width and length factors 1, opaque, visible from 0 to 1 of the curve.
void WriteFractalCurvePhysics(ArchiveWriter& w, const ParticleCurveSpec& c) {
  w.Class(u"SVI_PtclSysPhys_FractalCurv", 2).U32(c.depth).U32(c.amplitude).U32(c.speed);
  w.Class(u"SVI_PtclSysPhys_Curves", 2).I32(1).I32(0).U32(0).U32(0).I32(0).U32(0).U32(0);
  for (std::uint32_t value : {1u, 1u, 1u, 0u, 1u}) WriteConstGraphed(w, value);  // length, width, alpha, start, end
  w.Class(u"SVI_PtclSysPhys_PntStripes", 1).Class(u"SVI_PtclSys_Physics", 3).WString(u"").U32(0);
}

}  // namespace

void WriteCurveLeafFields(ArchiveWriter& w, const ParticleLeafSpec& leaf) {
  const ParticleCurveSpec& c = leaf.curve;
  w.Class(u"SVI_PSTree_Curve", 4).I32(1);
  WriteFractalCurvePhysics(w, c);
  w.U32(c.length).U32(0).U32(0);  // body, tail, head
  for (int i = 0; i < 6; ++i) w.Class(u"SVI_VGraph_Const", 1).Class(u"SVI_VGraph", 1);  // width, opacity profiles
  w.U32(leaf.size).I32(1).U32(c.glowQuality).U32(c.glowColour).U32(c.glowTransparency);
}

bool SetCurveLeafValue(ParticleLeafSpec& leaf, const std::string& key, const std::string& value, bool* known) {
  ParticleCurveSpec& c = leaf.curve;
  const std::map<std::string, std::uint32_t*> values = {
      {"curve", &c.depth},           {"curve_length", &c.length},   {"curve_amplitude", &c.amplitude},
      {"curve_speed", &c.speed},     {"inner_glow", &c.glowQuality}, {"inner_glow_colour", &c.glowColour},
      {"inner_glow_fade", &c.glowTransparency}};
  const auto it = values.find(key);
  *known = it != values.end();
  if (!*known) return false;
  if (key == "curve") leaf.type = ParticleLeafType::kCurve;
  return ToUInt(value, it->second);
}
