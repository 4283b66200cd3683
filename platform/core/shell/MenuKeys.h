// The menus from the keyboard (MenuKeys.cpp), for the input delivery of user32.
#pragma once

#include "platform/Host.h"

namespace platform::shell {

// A key for the menus (F10 or Alt, then arrows, Enter and Escape): true when the menus took it, so it
// goes no further.
bool MenuKey(const InputEvent& event);

}  // namespace platform::shell
