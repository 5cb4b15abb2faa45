// The player on a real X server, as a user meets it: Xvfb with a window manager, the player program playing a
// project full screen, the pointer and the keys driven by xdotool. The cursor's shape is read through XFixes and
// the frames by a screenshot of the root window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/app_fixture.h"
#include "tools/project_writer.h"

// Xlib's macros (None, Bool, Status, ...) come last, after every other header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;

// The first file called `name` on PATH; empty when there is none.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// A process this test started. It is ended by its id (SIGTERM, then SIGKILL) and reaped when the object goes,
// whatever way the test leaves; the kernel ends it too should the test process die first.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  // Starts `argv` (argv[0] a path) with `env`, standard input from /dev/null and its output appended to `log`.
  // `inheritFd` stays open in the child.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
             int inheritFd = -1) {
    Stop();
    std::vector<char*> args, envs;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) {
      if (in >= 0) ::close(in);
      if (out >= 0) ::close(out);
      return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      for (int fd : {0, 1, 2, inheritFd})  // dup2 onto itself (a test run without stdin) keeps close-on-exec
        if (fd >= 0) ::fcntl(fd, F_SETFD, 0);
      ::execve(args[0], args.data(), envs.data());
      ::_exit(127);
    }
    ::close(in);
    ::close(out);
    if (pid < 0) return false;
    pid_ = pid;
    return true;
  }

  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    pid_ = -1;
    status_ = status;
    return false;
  }

  // The exit code once the process has ended within `seconds`; -1 when it is still running (or died by a
  // signal).
  int WaitExit(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Running()) {
      if (Clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (WaitExit(3.0) < 0 && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
    pid_ = -1;
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

// Polls `done` every 20 ms for up to `seconds`.
bool WaitFor(double seconds, const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A cursor image as the X server shows it.
struct PointerImage {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<unsigned long> pixels;  // ARGB
  bool operator==(const PointerImage& o) const {
    return width == o.width && height == o.height && hotX == o.hotX && hotY == o.hotY && pixels == o.pixels;
  }
  bool Visible() const {
    for (unsigned long p : pixels)
      if ((p >> 24) & 0xFF) return true;
    return false;
  }
};

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The display the tests drive: Xvfb, openbox, and a connection of our own to read the cursor and the screen.
class RealDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(app_test::TestFolder("real_display"));
    xvfb_ = new Child();
    windowManager_ = new Child();
    skip_ = new std::string();
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
      *skip_ = "Xvfb cannot start: it is not installed (scripts/setup.sh installs it)";
      return;
    }
    // Xvfb picks a free display number and writes it to the pipe once it accepts clients.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      *skip_ = "Xvfb cannot start: no pipe";
      return;
    }
    const bool started =
        xvfb_->Start({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten", "tcp"},
                     Environment({}), (*dir_ / "xvfb.log").string(), fds[1]);
    ::close(fds[1]);
    std::string number;
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (started && Clock::now() < end && number.find('\n') == std::string::npos) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        char c[16];
        const ssize_t n = ::read(fds[0], c, sizeof c);
        if (n <= 0) break;
        number.append(c, static_cast<std::size_t>(n));
      }
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      xvfb_->Stop();
      *skip_ = "Xvfb cannot start: " + ReadText(*dir_ / "xvfb.log");
      return;
    }
    display_ = new std::string(":" + number.substr(0, number.find('\n')));
    x_ = XOpenDisplay(display_->c_str());
    ASSERT_NE(x_, nullptr) << "Xvfb runs on " << *display_ << " but takes no client";
    XSetErrorHandler(IgnoreXErrors);
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(x_, &eventBase, &errorBase)) << "the X server has no XFixes";
    // The shapes of the two system cursors the player uses, read before any window of the player exists.
    hand_ = new PointerImage(FontCursorImage(XC_hand2));
    arrow_ = new PointerImage(FontCursorImage(XC_left_ptr));
    ASSERT_TRUE(hand_->Visible());
    ASSERT_FALSE(*hand_ == *arrow_);

    const std::string openbox = FindProgram("openbox");
    ASSERT_FALSE(openbox.empty()) << "openbox is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(windowManager_->Start({openbox}, Environment({}), (*dir_ / "openbox.log").string()));
    const Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
    ASSERT_TRUE(WaitFor(10.0, [&] {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(x_, DefaultRootWindow(x_), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
                         &after, &data);
      if (data) XFree(data);
      return count > 0;
    })) << "openbox did not take the display: " << ReadText(*dir_ / "openbox.log");

    // The show: slide 0 (red) links to slide 1 (blue) by a static text at the bottom left and by a text sprite at
    // the top right; slide 1 links back by a static text at the bottom right. Both hold until a link leaves them.
    // No link lies in the top left corner of the player's window size (466 x 244), where a mouse confined to the
    // window's size before it went full screen would stay.
    app_test::WriteBytes(*dir_ / "red.bmp", app_test::SolidBmp(320, 180, 220, 0, 0));
    app_test::WriteBytes(*dir_ / "blue.bmp", app_test::SolidBmp(320, 180, 0, 0, 220));
    const std::string description =
        "slide Red\n"
        "  image red.bmp\n"
        "  hold\n"
        "  fade_in 0.2\n"
        "  fade_out 0.2\n"
        "  textlink 20 120 140 160 none height 22 slide 1 : Blue\n"
        "  textsprite link 240 60 100 40 height 24 slide 1 : Blue\n"
        "slide Blue\n"
        "  image blue.bmp\n"
        "  hold\n"
        "  fade_in 0.2\n"
        "  fade_out 0.2\n"
        "  textlink 180 120 300 160 none height 22 slide 0 : Red\n";
    ProjectSpec project;
    std::string error;
    ASSERT_TRUE(ParseProjectDescription(description, *dir_, &project, &error)) << error;
    app_test::WriteBytes(*dir_ / "links.vod", ProjectBytes(project));
    ready_ = true;
  }

  static void TearDownTestSuite() {
    ready_ = false;
    if (x_) XCloseDisplay(x_);
    x_ = nullptr;
    delete windowManager_;  // ends openbox, then Xvfb
    delete xvfb_;
    windowManager_ = xvfb_ = nullptr;
    if (dir_ && std::getenv("KEEP_TEST_FRAMES") == nullptr) std::filesystem::remove_all(*dir_);
    delete dir_;
    delete display_;
    delete skip_;
    delete hand_;
    delete arrow_;
    dir_ = nullptr, display_ = nullptr, skip_ = nullptr, hand_ = arrow_ = nullptr;
  }

  void SetUp() override {
    if (!skip_->empty()) GTEST_SKIP() << *skip_;
    ASSERT_TRUE(ready_) << "the display was not set up";
  }

  // This process's environment with DISPLAY set and the given overrides.
  static std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    auto overridden = [&](const std::string& entry) {
      const std::string key = entry.substr(0, entry.find('=') + 1);
      if (key == "DISPLAY=") return true;
      for (const std::string& o : overrides)
        if (o.compare(0, o.find('=') + 1, key) == 0) return true;
      return false;
    };
    for (char** e = environ; *e; ++e)
      if (!overridden(*e)) env.push_back(*e);
    if (display_) env.push_back("DISPLAY=" + *display_);
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
  }

  // Shows a cursor font shape in a window of our own under the pointer and reads its image back.
  static PointerImage FontCursorImage(unsigned int shape) {
    const Window root = DefaultRootWindow(x_);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.cursor = XCreateFontCursor(x_, shape);
    const Window w = XCreateWindow(x_, root, 0, 0, 64, 64, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWCursor, &a);
    XMapRaised(x_, w);
    XWarpPointer(x_, 0, w, 0, 0, 0, 0, 32, 32);
    XSync(x_, False);
    PointerImage shown = ShownCursor();
    XDestroyWindow(x_, w);
    XFreeCursor(x_, a.cursor);
    XSync(x_, False);
    return shown;
  }

  static PointerImage ShownCursor() {
    PointerImage s;
    XFixesCursorImage* image = XFixesGetCursorImage(x_);
    if (!image) return s;
    s.width = image->width, s.height = image->height, s.hotX = image->xhot, s.hotY = image->yhot;
    s.pixels.assign(image->pixels, image->pixels + static_cast<std::size_t>(image->width) * image->height);
    XFree(image);
    return s;
  }

  // The screen's colour at (x, y), 0xRRGGBB.
  static unsigned long ScreenPixel(int x, int y) {
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  // Which slide fills the screen, judged at a place with no text: 0 red, 1 blue, -1 anything else.
  static int ShownSlide() {
    const unsigned long p = ScreenPixel(1200, 440);
    const int r = static_cast<int>(p >> 16) & 0xFF, g = static_cast<int>(p >> 8) & 0xFF, b = static_cast<int>(p) & 0xFF;
    if (r > 180 && g < 60 && b < 60) return 0;
    if (b > 180 && r < 60 && g < 60) return 1;
    return -1;
  }

  // Runs xdotool with the words and waits for it.
  static void XDoTool(const std::vector<std::string>& words) {
    static const std::string program = FindProgram("xdotool");
    ASSERT_FALSE(program.empty()) << "xdotool is not installed (scripts/setup.sh installs it)";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), words.begin(), words.end());
    Child tool;
    ASSERT_TRUE(tool.Start(argv, Environment({}), (*dir_ / "xdotool.log").string()));
    ASSERT_EQ(tool.WaitExit(10.0), 0) << ReadText(*dir_ / "xdotool.log");
  }

  // Starts the player program on the project, full screen, and waits for its first slide on the screen.
  void StartPlayer() {
    ASSERT_TRUE(player_.Start({SCENE_PLAYER_PROGRAM, (*dir_ / "links.vod").string()},
                              Environment({"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}), PlayerLog()));
    ASSERT_TRUE(WaitFor(60.0, [&] { return ShownSlide() == 0 || !player_.Running(); }) && player_.Running())
        << "the player did not show its first slide: " << ReadText(PlayerLog());
  }

  std::string PlayerLog() const { return (*dir_ / "player.log").string(); }

  // Moves the pointer to (x, y) and waits for the cursor shape the player gives it there.
  void Hover(int x, int y, const PointerImage& expected, const char* what) {
    XDoTool({"mousemove", std::to_string(x), std::to_string(y)});
    EXPECT_TRUE(WaitFor(10.0, [&] { return ShownCursor() == expected; })) << what << " at " << x << ", " << y;
  }

  void Click() { XDoTool({"click", "1"}); }

  // Waits for slide `slide` to fill the screen.
  void ExpectSlide(int slide, const char* why) {
    EXPECT_TRUE(WaitFor(10.0, [&] { return ShownSlide() == slide; })) << why << ": slide " << slide << " expected";
  }

  static bool ready_;
  static Display* x_;
  static std::string* display_;
  static std::string* skip_;
  static std::filesystem::path* dir_;
  static Child* xvfb_;
  static Child* windowManager_;
  static PointerImage* hand_;
  static PointerImage* arrow_;
  Child player_;
};

bool RealDisplay::ready_ = false;
Display* RealDisplay::x_ = nullptr;
std::string* RealDisplay::display_ = nullptr;
std::string* RealDisplay::skip_ = nullptr;
std::filesystem::path* RealDisplay::dir_ = nullptr;
Child* RealDisplay::xvfb_ = nullptr;
Child* RealDisplay::windowManager_ = nullptr;
PointerImage* RealDisplay::hand_ = nullptr;
PointerImage* RealDisplay::arrow_ = nullptr;

// The 320 x 180 slides fill the 1280 x 800 screen's width, four screen pixels a canvas pixel, between bars of 40
// rows: canvas (x, y) is screen (4x, 4y + 40).
TEST_F(RealDisplay, FullScreenLinksShowTheHandAndMoveTheShowAndAnyKeyCloses) {
  StartPlayer();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(ShownCursor().Visible()) << "the framework shows the cursor in full screen";

  // Beside the links: the window class's arrow, and a click changes nothing.
  Hover(640, 440, *arrow_, "the arrow beside the links");
  Click();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ShownSlide(), 0) << "a click beside the links keeps the slide";

  // The text sprite's link (canvas 190..290 x 40..80).
  Hover(960, 280, *hand_, "the hand over the text sprite's link");
  Click();
  ExpectSlide(1, "a click on the text sprite's link");

  // Back by the static text on slide 1 (canvas 180..300 x 120..160), then the static text's link on slide 0
  // (canvas 20..140 x 120..160).
  Hover(960, 600, *hand_, "the hand over the link back");
  Click();
  ExpectSlide(0, "a click on the link back");
  Hover(320, 600, *hand_, "the hand over the static text's link");
  Click();
  ExpectSlide(1, "a click on the static text's link");
  Hover(1200, 440, *arrow_, "the arrow again beside the link");

  // Any key closes the player.
  XDoTool({"key", "space"});
  EXPECT_EQ(player_.WaitExit(15.0), 0) << "a key ends the player with exit code 0: " << ReadText(PlayerLog());
}

TEST_F(RealDisplay, TheCloseCommandEndsTheFullScreenPlayer) {
  StartPlayer();
  if (HasFatalFailure()) return;
  // Alt+F4: the window manager's close, which the player takes as WM_CLOSE.
  XDoTool({"key", "alt+F4"});
  EXPECT_EQ(player_.WaitExit(15.0), 0) << "the close command ends the player with exit code 0: "
                                       << ReadText(PlayerLog());
}

}  // namespace
