// The player executable: plays the project named by its first argument, or its own embedded project.
#include "platform/base/command_line.h"
#include "platform/base/process_temp.h"
#include "platform/base/quit_signals.h"
#include "player/app/player_app.h"
#include "resources/player_resources.h"

int main(int argc, char** argv) {
  // Termination signals close the player in order; installed before the window system starts.
  InstallQuitSignalHandlers();
  // Private temporary folders of players that were killed.
  RemoveStaleTempFolders();
  SetProcessCommandLine(argc, argv);
  RegisterPlayerResources();
  const int code = wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
  // Ended by a signal: the shell's conventional code for it, after the orderly shutdown.
  if (const int signal = QuitSignal()) return 128 + signal;
  return code;
}
