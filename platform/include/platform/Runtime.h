// The process entry of a Win32-style program on this platform: a host, the program's resources, WinMain.
#pragma once

#include <cstddef>
#include <span>

#include "win32/windows.h"
#include "platform/Host.h"

namespace platform {

// One resource of a program: its type (RT_* ordinal), its id and its data. The data's form per type:
// RT_STRING const wchar_t* (zero-terminated), RT_DIALOG DLGTEMPLATEW, RT_MENU MENUTEMPLATEW,
// RT_RCDATA an array of `size` bytes, RT_ACCELERATOR ACCEL[] (the last entry flagged ACCEL_LASTENTRY),
// RT_GROUP_ICON ICONGROUPW.
struct ResourceEntry {
    LPCWSTR type;
    WORD id;
    const void* data;
    DWORD size;
};

// Registers a program's resources and returns the instance handle they are loaded from.
HINSTANCE RegisterModule(std::span<const ResourceEntry> resources);

using WinMainFunction = int (*)(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

// Installs `host`, registers `resources` and runs `winMain`; returns its exit code.
int RunWinMain(Host& host, std::span<const ResourceEntry> resources, WinMainFunction winMain);

}  // namespace platform
