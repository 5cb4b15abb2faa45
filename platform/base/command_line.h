// The process command line and its splitting by the shell's rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

// Records the process arguments as one command line (quoted where needed); main calls it first.
void SetProcessCommandLine(int argc, const char* const* argv);
// The command line recorded by SetProcessCommandLine (empty before).
LPCWSTR GetCommandLineW();

// Splits a command line: the first argument ends at the next quote when it starts with one,
// else at white space, and knows no escapes; the others follow the backslash-and-quote rules.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);
// The same as one block: an array of `*count` strings, freed with LocalFree. Null with a null
// `count`.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);
void* LocalFree(void* block);
