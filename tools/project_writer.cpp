#include "tools/project_writer.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/base/utf16.h"
#include "tests/support/archive_writer.h"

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
void WriteGeometryBase(ArchiveWriter& w, const ParticleGeometrySpec& g) {
  w.Class(u"SVI_PtclSys_Geometry", 1).WString(u"geometry").Float(g.x).Float(g.y).Float(0.0f);
  auto oscillation = [&w](std::uint32_t depth) { w.U32(depth).U32(50).I32(0); };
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

// An image-file texture source of one stored image.
void WriteImageTexture(ArchiveWriter& w, const std::u16string& name, std::int64_t id) {
  w.Class(u"SVI_ImgFileTex", 1).Class(u"SVI_TextureSRC", 1);
  w.WString(name).U32(1).WString(name).I64(id);
  w.U32(5).I32(1).I32(1).WString(name).I64(id).U8(0).Float(0.0f).Float(0.0f).Float(0.0f).I32(-1);
  w.U32(100).I32(0);  // frame speed, not reversed
}

void WriteNodeHeader(ArchiveWriter& w, const ParticleGeometrySpec& geometry) {
  w.Class(u"SVI_PSTree_Node", 1).WString(u"node");
  WriteParticleGeometry(w, geometry);
}

void WriteParticleLeaf(ArchiveWriter& w, const ParticleLeafSpec& leaf) {
  w.Class(u"SVI_PSTree_Leaf", 5).WString(u"assetpack.dll").I32(202).I32(0);
  WriteImageTexture(w, leaf.imageName, leaf.imageId);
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
  }
  WriteGeometryBase(w, g);
}

void WriteParticleTree(ArchiveWriter& w, const ParticleTreeSpec& tree) {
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
  w.Class(u"DS_2D_Light", 3).WString(slide.imageName).I64(slide.imageId);
  WriteCamera(w, slide.camera);
  w.I32(static_cast<std::int32_t>(slide.descriptions.size() + slide.trees.size()));
  for (const auto& block : slide.descriptions) w.Raw(block);
  for (const ParticleTreeSpec& tree : slide.trees) WriteParticleTree(w, tree);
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
  w.U32(static_cast<std::uint32_t>(backgrounds.size()));
  for (const auto& [key, slide] : backgrounds) {
    w.WString(key.first).I64(key.second).U32(1);
    w.Stored(0, u"", slide->imageBytes, key.first);
  }
  w.U32(0);  // frame durations
  w.U32(0);  // byte records
  w.U32(0);  // GUID images
  // The images texture sources link: their frames (one frame each, no duration).
  w.U32(static_cast<std::uint32_t>(project.images.size()));
  for (const ImageSpec& image : project.images) {
    w.WString(image.name).I64(image.id).U32(1);
    w.U32(0).U32(static_cast<std::uint32_t>(image.bytes.size())).Raw(image.bytes).Float(0.0f);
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

namespace {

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

bool ParseGeometryKind(const std::string& word, ParticleGeometryKind* out) {
  static const std::map<std::string, ParticleGeometryKind> kinds = {{"point", ParticleGeometryKind::kPoint},
                                                                    {"swarm", ParticleGeometryKind::kSwarm},
                                                                    {"group", ParticleGeometryKind::kGroup},
                                                                    {"trace", ParticleGeometryKind::kTrace}};
  const auto it = kinds.find(word);
  if (it == kinds.end()) return false;
  *out = it->second;
  return true;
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
  const auto it = values.find(key);
  return it != values.end() && ToUInt(value, it->second);
}

// Sets one leaf value by its key, else one of its geometry's values.
bool SetLeafValue(ParticleLeafSpec& leaf, const std::string& key, const std::string& value) {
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
  return SetGeometryValue(leaf.geometry, key, value);
}

}  // namespace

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
        return fail("tree needs X Y [size P] [transparency P] [speed P]");
      for (std::size_t i = 3; i + 1 < w.size(); i += 2) {
        std::uint32_t* target = w[i] == "size" ? &tree.size : w[i] == "transparency" ? &tree.transparency
                                : w[i] == "speed" ? &tree.speed : nullptr;
        if (!target || !ToUInt(w[i + 1], target)) return fail("tree: unknown setting '" + w[i] + "'");
      }
      slide->trees.push_back(std::move(tree));
    } else if (key == "stem") {
      if (slide->trees.empty()) return fail("stem before the first tree");
      ParticleGeometrySpec& g = slide->trees.back().stems.emplace_back();
      if (n < 1 || n % 2 != 1 || !ParseGeometryKind(w[1], &g.kind))
        return fail("stem needs point|swarm|group|trace and KEY VALUE pairs");
      for (std::size_t i = 2; i + 1 < w.size(); i += 2)
        if (!SetGeometryValue(g, w[i], w[i + 1])) return fail("stem: bad setting '" + w[i] + "'");
    } else if (key == "leaf") {
      if (slide->trees.empty()) return fail("leaf before the first tree");
      ParticleLeafSpec leaf;
      leaf.colours.clear();
      std::uint32_t size = 0;
      if (n < 3 || n % 2 != 1 || !ParseGeometryKind(w[1], &leaf.geometry.kind) || !ToUInt(w[3], &size))
        return fail("leaf needs point|swarm|group|trace IMAGE SIZE and KEY VALUE pairs");
      leaf.size = size;
      for (std::size_t i = 4; i + 1 < w.size(); i += 2)
        if (!SetLeafValue(leaf, w[i], w[i + 1])) return fail("leaf: bad setting '" + w[i] + "'");
      if (leaf.colours.empty()) leaf.colours.push_back(0xFFFFFF);
      leaf.imageName = utf16::FromUtf8(std::filesystem::path(w[2]).filename().string());
      auto [it, added] = imageIds.emplace(leaf.imageName, nextImageId);
      if (added) {
        ++nextImageId;
        ImageSpec image{leaf.imageName, it->second, {}};
        if (!ReadWholeFile(baseDir / w[2], &image.bytes)) return fail("cannot read image " + w[2]);
        project.images.push_back(std::move(image));
      }
      leaf.imageId = it->second;
      slide->trees.back().leaves.push_back(std::move(leaf));
    } else {
      return fail("unknown word '" + key + "'");
    }
  }
  *out = std::move(project);
  return true;
}
