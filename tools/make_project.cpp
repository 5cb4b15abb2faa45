// Writes a project archive from its readable description:
//   make_project DESCRIPTION OUT [GENERATED_DIR]
// Paths inside the description are relative to the description's folder; a track found there is carried
// inside the project, and so is one made at build time into GENERATED_DIR.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/project_writer.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make_project DESCRIPTION OUT [GENERATED_DIR]\n");
    return 2;
  }
  const std::filesystem::path description = argv[1];
  std::vector<std::uint8_t> text;
  if (!ReadWholeFile(description, &text)) {
    std::fprintf(stderr, "make_project: cannot read %s\n", argv[1]);
    return 1;
  }
  ProjectSpec project;
  std::string error;
  if (!ParseProjectDescription(std::string(text.begin(), text.end()), description.parent_path(), &project, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (argc == 4) {
    const std::filesystem::path generated = argv[3];
    for (TrackSpec& track : project.tracks) {
      const std::filesystem::path stored{std::u16string_view(track.path)};
      if (!track.bytes.empty() || !ReadWholeFile(generated / stored, &track.bytes)) continue;
      track.path = stored.filename().u16string();
    }
  }
  const std::vector<std::uint8_t> bytes = ProjectBytes(project);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_project: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
