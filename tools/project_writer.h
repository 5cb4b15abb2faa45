// Writes whole project archives: the header, the slide show with its slides, renderers, cameras and play
// list, and a resource store holding the slides' background images. The embedded-project generator writes
// the player's own project with it, and tests write the projects they play.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class ArchiveWriter;

struct CameraPointSpec {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // background-image pixels
  float travel = 4.0f;                  // seconds to the next point
  std::int32_t zoom = 100;              // percent
};

struct CameraSpec {
  std::int32_t mode = 0;  // 0 still, 1 random drift, 2 path
  std::int32_t zoom = 120;
  std::int32_t speed = 50;
  std::int32_t pathViewWidth = 0, pathViewHeight = 0;
  std::vector<CameraPointSpec> points;
};

struct SlideSpec {
  std::uint32_t mode = 0;  // 1 holds the slide
  float fadeIn = 1.0f, showTime = 10.0f, fadeOut = 1.0f;
  std::u16string name;
  // The background image: a file link by name whose bytes travel in the project's store.
  std::u16string imageName;
  std::int64_t imageId = 1;
  std::vector<std::uint8_t> imageBytes;
  CameraSpec camera;
  // Object description blocks, already encoded (class name, version, fields), drawn by the slide.
  std::vector<std::vector<std::uint8_t>> descriptions;
};

struct TrackSpec {
  std::u16string name;
  std::u16string path;              // the file that plays
  std::vector<std::uint8_t> bytes;  // the music itself when it travels in the project
  std::uint32_t volume = 100;
};

struct ProjectSpec {
  std::vector<SlideSpec> slides;
  std::vector<TrackSpec> tracks;
  std::uint32_t setting = 1;
};

// The blocks, in archive order.
void WriteProjectHeader(ArchiveWriter& w);
void WriteSlideShow(ArchiveWriter& w, const ProjectSpec& project);
void WriteSlide(ArchiveWriter& w, const SlideSpec& slide);
void WriteCamera(ArchiveWriter& w, const CameraSpec& camera);
void WriteTrack(ArchiveWriter& w, const TrackSpec& track);
// The store: one image record per distinct background image.
void WriteResourceStore(ArchiveWriter& w, const ProjectSpec& project);
// Header, slide show and store.
std::vector<std::uint8_t> ProjectBytes(const ProjectSpec& project);

// Reads a project from its readable description (see resources/project/player.project). Paths in it are
// relative to `baseDir`. False with a message naming the line when the text cannot be used.
bool ParseProjectDescription(std::string_view text, const std::filesystem::path& baseDir, ProjectSpec* out,
                             std::string* error);

// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* out);
