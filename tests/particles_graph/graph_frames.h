// The project the node-graph frame tests play: one held 320 x 180 slide of a solid grey level showing the
// given systems, with the images they name.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tools/project_writer.h"

namespace graph_test {

inline ProjectSpec GreySlideProject(std::uint8_t grey, std::vector<ParticleGraphSpec> graphs,
                                    std::vector<ImageSpec> images) {
  ProjectSpec project;
  SlideSpec slide;
  slide.imageName = u"ground.bmp";
  slide.imageBytes = app_test::SolidBmp(320, 180, grey, grey, grey);
  slide.mode = 1;
  slide.graphs = std::move(graphs);
  project.slides.push_back(std::move(slide));
  project.images = std::move(images);
  return project;
}

}  // namespace graph_test
