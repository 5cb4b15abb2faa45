// The process's private temporary folder. Every temporary file of the process lives in it: a folder of mode
// 0700 under the system temporary folder, named "scene_player-<pid>-<start>-XXXXXX" (the process id, the
// process's start time in clock ticks since boot, and a random tail), removed with everything in it when the
// process exits. Folders left by processes that were killed are removed by the next process that sweeps.
#pragma once

#include <string>
#include <sys/types.h>

// The private folder (no trailing separator), made on first use; made again when it has gone or the system
// temporary folder has changed. Empty when it cannot be made.
std::string ProcessTempFolder();

// Removes every private folder made by this process, now. The next use makes a new one.
void RemoveProcessTempFolders();

// Removes from `parent` (the system temporary folder when empty) the private folders of processes that no
// longer exist: only names of the pattern above, only real folders (never a symbolic link) owned by this
// user, their contents removed without following symbolic links. Returns how many folders were removed.
int RemoveStaleTempFolders(const std::string& parent = std::string());

// The start time of process `pid` in clock ticks since boot; 0 when it cannot be read.
unsigned long long ProcessStartTime(pid_t pid);

// The name of a private folder of process `pid` started at `start`, before its random tail.
std::string TempFolderStem(pid_t pid, unsigned long long start);
