// The player executable: plays the project named by its first argument, or its own embedded project.
#include "platform/base/command_line.h"
#include "player/app/player_app.h"
#include "resources/player_resources.h"

int main(int argc, char** argv) {
  SetProcessCommandLine(argc, argv);
  RegisterPlayerResources();
  return wWinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
}
