// The program's entry, called by the start-up runtime; its result is the process's exit code.
#pragma once

#include "win32/windows.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
