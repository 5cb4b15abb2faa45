// The application: the one PlayerApp object with the document it plays, the shell (entry, window, message loop,
// window procedure) and the play-list operations. The device callbacks are in device_callbacks.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/windows.h"

class DS_SlideShow_Light;

// The embedded project's resource id, read at start-up when no project file is given.
inline constexpr std::uint32_t kEmbeddedProjectResource = 107;
// The failure message of start-up.
inline constexpr char16_t kStartFailureText[] = u"Cannot open file: Wrong file format.";
inline constexpr char16_t kStartFailureCaption[] = u"Velloran Manager";
// The window class of the player window.
inline constexpr char16_t kPlayerWindowClass[] = u"VODArurazi";
// The command that closes the player.
inline constexpr WPARAM kCloseCommand = 40001;

class PlayerApp {
 public:
  // Reads the player's own project (resource "DDS" id) again: the old document is destroyed, a new render
  // context is made current, the store read becomes current and the play list starts. Throws the integer
  // 0x8200000B when the resource is missing or empty.
  void LoadProjectFromResource(std::uint32_t id);
  // Replaces the document (the old one is destroyed) and makes it the one that links move.
  void SetDocument(DS_SlideShow_Light* show);
  // Prepares every slide, extracts embedded music and plays the first track, muted.
  void StartPlaylist();
  // A music-graph event: a completed track moves the play list on.
  void OnMediaEvent(long code);
  void SetPlayerVolume(std::int32_t percent, bool mute);

  DS_SlideShow_Light* document = nullptr;
  std::uint32_t resourceId = 0;
  std::int32_t volumePercent = 0;
  bool muted = true;
  float trackGain = 1.0f;
  std::size_t nextTrack = 0;  // position in the play list of the track after the one playing
  HWND window = nullptr;
  std::intptr_t resetContext = 0;

 private:
  void PlayTrack(std::size_t index);
  void ApplyVolume();
};

// The application object, made on first use and never destroyed (the framework's shutdown at exit still
// reaches its document).
PlayerApp& ThePlayerApp();
// The published application: null until the device and media set-up has finished; the device callbacks do
// nothing while it is null.
PlayerApp* PublishedPlayerApp();
void PublishPlayerApp(PlayerApp* app);

// The music volume for put_Volume in hundredths of a decibel: -10000 muted, else 40 per cent of the
// distance below 100 per cent, never above full level.
LONG PlayerMusicVolume(std::int32_t percent, float gain, bool mute);

// The client size for a wanted size on a work area of W x H: shrunk to fit, keeping the aspect ratio.
struct ClientSize {
  int width;
  int height;
};
ClientSize FitClientSize(int workWidth, int workHeight, int width, int height);

// The shell. wWinMain ends every run with ShutdownPlayer, and a termination signal (quit_signals.h) closes the
// player window as a key does.
int wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
bool CreatePlayerWindow(HINSTANCE instance, LPCWSTR path);
bool AppStart(HWND window, LPCWSTR path);
std::int32_t AppInit(LPCWSTR path);
LRESULT PlayerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the player window class (once per process); false when registration fails.
bool RegisterPlayerWindowClass(HINSTANCE instance);
// The player window handle stored by AppStart.
HWND PlayerWindow();

// Start-up's first steps: registers the readers of the player core and of every family, stores the window,
// makes the default render context and the animation clock current, sets up the device and media (windowed
// or full screen) and runs the families' device hooks. False when the set-up fails.
bool PrepareDevice(HWND window, bool windowed);
// Reads the project that start-up plays: the file at path when it exists, else the embedded project; then
// sets every slide's mode and the volume. Throws what the loaders throw.
void LoadStartupProject(LPCWSTR path, bool fileExists);
// The message of a start-up exception, for tools that report it: the format refusal's own text, or the
// failure to open.
std::string DescribeStartFailure();
// Ends what start-up made: the document and its store, the framework with its device and window, the music;
// unpublishes the application and resets its fields. The next start-up begins afresh (tools and tests).
void ShutdownPlayer();
