// Entry point of every test binary: headless SDL drivers unless the caller chose others, llvmpipe on the
// calling thread, the leak suppressions for system libraries, and no leak checker in the programs the tests
// start.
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
  // llvmpipe draws on the calling thread instead of starting a rasterizer thread per core. Test processes run
  // side by side on every core already, so its threads only oversubscribed them; and the leak checker's exit
  // scan, which stops and reads every live thread, faulted now and then on those driver threads under load.
  setenv("LP_NUM_THREADS", "0", 0);
  // Programs the tests start (the player, render_frames) run without the leak checker: its exit scan still
  // faults now and then in them under load ("Tracer caught signal 11" inside the checker's own thread
  // suspender), failing a run that did its work. The test processes keep it, and they run the same code.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
