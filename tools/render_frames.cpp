// Plays a project offscreen through the player's own frame flow and writes chosen frames as PNG files:
//   render_frames [PROJECT] --out DIR [--size WxH] [--fps N] [--at T1,T2,...] [--audio FILE.wav] [--clock H:M:S]
// The show is stepped from time 0 at a fixed frame rate; the frame at each listed show time (seconds) is written
// as DIR/at-<milliseconds>.png. Without PROJECT the player's embedded project plays. With --audio, what the
// sounds and music play over the same span is mixed without a sound device and written as a WAVE file. With
// --clock, clocks in the show tell that local time of day instead of the wall clock's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/command_line.h"
#include "platform/base/files.h"
#include "platform/base/process_temp.h"
#include "platform/base/quit_signals.h"
#include "platform/base/utf16.h"
#include "platform/d3d9/capture.h"
#include "player/app/device_callbacks.h"
#include "player/app/player_app.h"
#include "player/render/device_utils.h"
#include "resources/player_resources.h"
#include "sound/mix_recorder.h"

namespace {

struct Options {
  std::string project;
  std::string out;
  int width = 640, height = 360;
  double fps = 30.0;
  std::vector<double> at{0.0};
  std::string audio;
  // The local time of day that clocks show (--clock H:M:S); the wall clock without it.
  bool fixedClock = false;
  LocalTimeOfDay clock;
};

int Usage(const char* why) {
  std::fprintf(stderr, "render_frames: %s\nusage: render_frames [PROJECT] --out DIR [--size WxH] [--fps N] "
               "[--at T1,T2,...] [--audio FILE.wav] [--clock H:M:S]\n", why);
  return 2;
}

bool ParseTimes(const std::string& text, std::vector<double>* out) {
  out->clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    char* end = nullptr;
    const double t = std::strtod(item.c_str(), &end);
    if (item.empty() || *end != '\0' || !(t >= 0.0) || t > 86400.0) return false;
    out->push_back(t);
    start = comma + 1;
  }
  return !out->empty();
}

// 0 when the arguments are usable, else the exit code.
int ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--out" && hasValue) {
      o->out = argv[++i];
    } else if (arg == "--size" && hasValue) {
      if (std::sscanf(argv[++i], "%dx%d", &o->width, &o->height) != 2 || o->width < 1 || o->height < 1 ||
          o->width > 8192 || o->height > 8192)
        return Usage("--size needs WxH (1 to 8192)");
    } else if (arg == "--fps" && hasValue) {
      char* end = nullptr;
      o->fps = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(o->fps >= 1.0 && o->fps <= 1000.0)) return Usage("--fps needs a rate from 1 to 1000");
    } else if (arg == "--at" && hasValue) {
      if (!ParseTimes(argv[++i], &o->at)) return Usage("--at needs times in seconds, separated by commas");
    } else if (arg == "--audio" && hasValue) {
      o->audio = argv[++i];
    } else if (arg == "--clock" && hasValue) {
      LocalTimeOfDay& c = o->clock;
      char tail = 0;
      if (std::sscanf(argv[++i], "%d:%d:%d%c", &c.hours, &c.minutes, &c.seconds, &tail) != 3 || c.hours < 0 ||
          c.hours > 23 || c.minutes < 0 || c.minutes > 59 || c.seconds < 0 || c.seconds > 59)
        return Usage("--clock needs H:M:S (0:0:0 to 23:59:59)");
      o->fixedClock = true;
    } else if (arg.rfind("--", 0) == 0) {
      return Usage(("unknown or incomplete option " + arg).c_str());
    } else if (o->project.empty()) {
      o->project = arg;
    } else {
      return Usage("only one project can be played");
    }
  }
  if (o->out.empty()) return Usage("--out DIR is needed");
  if (*std::max_element(o->at.begin(), o->at.end()) * o->fps > 1e6) return Usage("more than a million frames asked");
  return 0;
}

// A frameless window of exactly width x height, so that the back buffer has that size: unlike a framed window,
// it is not cut to the screen.
HWND CreateFrameWindow(int width, int height) {
  HINSTANCE self = GetModuleHandleW(nullptr);
  if (!RegisterPlayerWindowClass(self)) return nullptr;
  return CreateWindowExW(0, kPlayerWindowClass, u"render_frames", WS_POPUP | WS_SYSMENU, 0, 0, width, height,
                         nullptr, nullptr, self, nullptr);
}

// The show times to step through: the frame grid up to the last wanted time, and the wanted times themselves.
std::vector<double> StepTimes(const Options& o) {
  const double last = *std::max_element(o.at.begin(), o.at.end());
  std::set<double> times(o.at.begin(), o.at.end());
  for (long k = 0; static_cast<double>(k) / o.fps < last; ++k) times.insert(static_cast<double>(k) / o.fps);
  return {times.begin(), times.end()};
}

// Writes the back buffer as DIR/at-<milliseconds>.png; false (with a message) when it cannot.
bool WriteFrame(IDirect3DDevice9* device, double t, const std::string& dir) {
  CapturedImage image;
  if (FAILED(CaptureBackBuffer(device, &image))) {
    std::fprintf(stderr, "render_frames: cannot read the frame at %g s\n", t);
    return false;
  }
  // The back buffer's alpha is never written: the window shows the colour alone.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 0xFF;
  const std::string name = "at-" + std::to_string(std::llround(t * 1000.0)) + ".png";
  const std::string file = (std::filesystem::path(dir) / name).string();
  if (!WritePng(file, image)) {
    std::fprintf(stderr, "render_frames: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

int Run(const Options& o) {
  const std::u16string path = utf16::FromUtf8(o.project);
  const bool hasProject = !o.project.empty();
  if (hasProject && !PathFileExistsW(path.c_str())) {
    std::fprintf(stderr, "render_frames: %s: Cannot open file: no such file.\n", o.project.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(o.out, ec);
  // The mix is pulled frame by frame instead of by a sound device, so it follows the show's own clock.
  if (!o.audio.empty()) MixRecorder::UseManualMixing();
  MixRecorder recorder;
  HWND window = CreateFrameWindow(o.width, o.height);
  const D3DSURFACE_DESC frame = window && PrepareDevice(window, true) ? GetBackBufferDesc() : D3DSURFACE_DESC{};
  if (frame.Width != static_cast<UINT>(o.width) || frame.Height != static_cast<UINT>(o.height)) {
    std::fprintf(stderr, "render_frames: cannot create a %dx%d device\n", o.width, o.height);
    if (GetPlayerDevice()) ShutdownPlayer();
    return 1;
  }
  // A termination signal during the load ends the reading at the next block or image; the tool then stops.
  const auto stopped = [] {
    const int signal = QuitSignal();
    if (signal == 0) return 0;
    std::fprintf(stderr, "render_frames: stopped by signal %d\n", signal);
    ShutdownPlayer();
    return 128 + signal;
  };
  try {
    LoadStartupProject(hasProject ? path.c_str() : nullptr, hasProject);
  } catch (...) {
    if (const int code = stopped()) return code;
    std::fprintf(stderr, "render_frames: %s: %s\n", hasProject ? o.project.c_str() : "embedded project",
                 DescribeStartFailure().c_str());
    ShutdownPlayer();
    return 1;
  }
  const std::set<double> wanted(o.at.begin(), o.at.end());
  int status = 0;
  double previous = 0.0;
  for (double t : StepTimes(o)) {
    // A termination signal stops the tool at once; nothing more is written.
    if (const int code = stopped()) return code;
    IDirect3DDevice9* device = GetPlayerDevice();
    const float elapsed = static_cast<float>(t - previous);
    previous = t;
    OnFrameMove(t, elapsed, nullptr);
    OnD3D9FrameRender(device, t, elapsed, nullptr);
    if (!o.audio.empty()) recorder.AdvanceTo(t);
    // Music events move the play list on, as in the player; other messages (painting, input) are not ours.
    for (MSG msg{}; PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE);) DispatchMessageW(&msg);
    if (wanted.count(t) && !WriteFrame(device, t, o.out)) status = 1;
    // Every frame is presented, as the player does, so the drawing is done and its memory let go.
    if (FAILED(device->Present(nullptr, nullptr, nullptr, nullptr))) {
      std::fprintf(stderr, "render_frames: cannot present the frame at %g s\n", t);
      status = 1;
    }
  }
  if (!o.audio.empty() && !recorder.WriteWave(o.audio)) {
    std::fprintf(stderr, "render_frames: cannot write %s\n", o.audio.c_str());
    status = 1;
  }
  ShutdownPlayer();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Termination signals stop the tool in order (the window system would otherwise take them for itself).
  InstallQuitSignalHandlers();
  RemoveStaleTempFolders();
  // Offscreen and silent, whatever the environment offers.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SetProcessCommandLine(argc, argv);
  RegisterPlayerResources();
  Options options;
  if (const int bad = ParseOptions(argc, argv, &options)) return bad;
  if (options.fixedClock) SetFixedLocalTimeOfDay(&options.clock);
  return Run(options);
}
