// Requests from outside to end the process (SIGTERM, SIGINT, SIGHUP) turned into a flag that the program's
// loop reads, so that it shuts down in order on its own thread. The handler only records the signal; it then
// gives the signal back its default action, so that a second one ends a process that no longer responds.
#pragma once

// Installs the handlers; call before the window and sound systems start, which leave installed handlers alone.
void InstallQuitSignalHandlers();
// The signal that asked the process to end; 0 while none has.
int QuitSignal();
