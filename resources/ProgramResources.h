// The table of every resource of the program, as the runtime registers it with RegisterModule.
#pragma once

#include <span>

#include "platform/Runtime.h"

// Strings 3, 40021 and 40041, menu 102 and its menu-bar description, accelerators 3, dialogs 103 to 106
// and icon 101. The table and everything it points to live as long as the process.
std::span<const platform::ResourceEntry> ProgramResources();

// The icon group 101 (a 32 x 32 and a 16 x 16 picture of 16 colours).
const ICONGROUPW& AppIconGroup();
