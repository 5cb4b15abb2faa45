// Sets the document canvas size the renderers lay out on, for one test, and puts the old one back.
#pragma once

#include "player/resources/resources.h"

namespace slide_test {

class CanvasScope {
 public:
  CanvasScope(UINT width, UINT height) : saved_(GetDocCanvas()) {
    GetDocCanvas().width = width;
    GetDocCanvas().height = height;
  }
  ~CanvasScope() { GetDocCanvas() = saved_; }
  CanvasScope(const CanvasScope&) = delete;
  CanvasScope& operator=(const CanvasScope&) = delete;

 private:
  DocCanvas saved_;
};

// A seeded rand()-like generator, so that a rain's steps can be followed without touching rand().
inline std::function<int()> SeededRandom(std::uint32_t seed) {
  return [state = seed]() mutable {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  };
}

}  // namespace slide_test
