// The program's icon group (icon 101) as the resource table holds it.
#pragma once

#include "win32/windows.h"

namespace vellora::icons {

// Null when the resource table has no such icon.
const ICONGROUPW* ProgramIcon();

}  // namespace vellora::icons
