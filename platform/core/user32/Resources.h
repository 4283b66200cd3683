// Resources loaded through user32 handles.
#pragma once

#include "win32/windows.h"

namespace platform::user32 {

// The icon group behind an icon handle, or null.
const ICONGROUPW* IconGroupOf(HICON icon);

}  // namespace platform::user32
