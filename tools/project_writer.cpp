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

void WriteSlide(ArchiveWriter& w, const SlideSpec& slide) {
  w.Class(u"DS_SlideContainer", 6);
  w.U32(slide.mode).Float(slide.fadeIn).Float(slide.fadeOut).Float(slide.showTime);
  w.U32(0).WString(slide.name);
  w.Class(u"DS_2D_Light", 3).WString(slide.imageName).I64(slide.imageId);
  WriteCamera(w, slide.camera);
  w.I32(static_cast<std::int32_t>(slide.descriptions.size()));
  for (const auto& block : slide.descriptions) w.Raw(block);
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
  // One record per image link; a link that several slides share is stored once.
  std::map<std::pair<std::u16string, std::int64_t>, const SlideSpec*> images;
  for (const SlideSpec& slide : project.slides)
    if (!slide.imageBytes.empty()) images.emplace(std::make_pair(slide.imageName, slide.imageId), &slide);
  w.Class(u"DS_DocResManager", 4);
  w.U32(static_cast<std::uint32_t>(images.size()));
  for (const auto& [key, slide] : images) {
    w.WString(key.first).I64(key.second).U32(1);
    w.Stored(0, u"", slide->imageBytes, key.first);
  }
  w.U32(0);  // frame durations
  w.U32(0);  // byte records
  w.U32(0);  // GUID images
  w.U32(0);  // frames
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
    } else {
      return fail("unknown word '" + key + "'");
    }
  }
  *out = std::move(project);
  return true;
}
