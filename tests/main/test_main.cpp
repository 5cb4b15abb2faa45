// Entry point of every test binary: headless SDL drivers unless the caller chose others, llvmpipe on the
// calling thread, the leak suppressions for system libraries, and no leak checker in the programs the tests
// start.
#include <cstdlib>
#include <fstream>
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

// The leak checker's exit scan stops every thread and reads its stack and thread-local storage; in processes
// that have loaded Mesa's GL driver it faults now and then under load ("Tracer caught signal 11" inside the
// checker's own thread suspender, after every test passed), whatever the driver's thread count. Such a
// process is left unchecked at exit; processes that never made a GL device (the object model, geometry,
// audio, text and the other CPU-only binaries, and shards whose tests draw nothing) keep the check.
extern "C" int __lsan_is_turned_off() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("_dri.so") != std::string::npos) return 1;
  return 0;
}

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // llvmpipe draws on the calling thread instead of starting a rasterizer thread per core: test processes
  // run side by side on every core already, so its threads only oversubscribed them.
  setenv("LP_NUM_THREADS", "0", 0);
  // Programs the tests start (the player, render_frames) all draw, so they run without the leak checker, as
  // the drawing test processes do (above).
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
