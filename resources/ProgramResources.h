// The table of every resource of the program, as the runtime registers it with RegisterModule.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/Runtime.h"

// Strings 3, 40021 and 40041, menu 102 and its menu-bar description, accelerators 3, dialogs 103 to 106
// and icon 101. The table and everything it points to live as long as the process.
std::span<const platform::ResourceEntry> ProgramResources();

// The icon group 101 (a 32 x 32 and a 16 x 16 picture of 16 colours).
const ICONGROUPW& AppIconGroup();

// Where the Info box says the user guide is: the configured path unless this is called before the box
// is shown (the program found its guide in another prefix). Paths of kGuidePathCapacity characters or
// more are not taken.
inline constexpr size_t kGuidePathCapacity = 512;
void SetGuidePath(std::wstring_view path);
