// A small program of the platform layer alone: a window drawn with GDI through an off-screen surface, a
// timer that redraws it, the menu bar ("File" > "Exit", "Info"), an Info dialog and two accelerators
// (Ctrl+A Info, Ctrl+Q exit). Runs on any host.
#pragma once

#include <span>

#include "platform/Runtime.h"

namespace demo {

inline constexpr WORD kCmdFile = 40001, kCmdInfo = 40003, kCmdExit = 40012;

std::span<const platform::ResourceEntry> Resources();
int WINAPI DemoWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

}  // namespace demo
