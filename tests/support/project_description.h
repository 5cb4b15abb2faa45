// A project description file (the embedded project's text form) parsed as tools/make_project parses it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/project_writer.h"

namespace test_support {

// False with the reason when the file cannot be parsed; images named by its lines are read beside it.
inline bool ParseProjectDescriptionFile(const std::filesystem::path& file, ProjectSpec* project, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseProjectDescription(text, file.parent_path(), project, error);
}

}  // namespace test_support
