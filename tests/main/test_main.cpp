// Entry point of every test binary: headless SDL drivers unless the caller chose others, the leak
// suppressions for system libraries, and no leak checker in the programs the tests start.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

extern "C" const char* __lsan_default_suppressions() {
  // Leaks inside system libraries only (Mesa's drivers, the GL/EGL loaders, SDL's back ends,
  // X and D-Bus clients); the project's own leaks are never suppressed.
  return "leak:libGLX_mesa\n"
         "leak:libEGL_mesa\n"
         "leak:libgallium\n"
         "leak:swrast_dri\n"
         "leak:libLLVM\n"
         "leak:libSDL2\n"
         "leak:libX11\n"
         "leak:libdbus\n"
         "leak:libglapi\n"
         "leak:libGLdispatch\n"
         "leak:libEGL.so\n"
         "leak:libGLX.so\n";
}

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Programs the tests start (the player, render_frames) run without the leak checker: its exit scan can
  // fault on the thread-local ranges that llvmpipe's threads leave behind, failing a run that did its work.
  // The test processes themselves keep it, and they run the same code.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
