// The whole Win32 subset the tuner uses.
#pragma once

#include <cwchar>

#include "windef.h"
#include "winbase.h"
#include "winnls.h"
#include "wingdi.h"
#include "winuser.h"
#include "mmsystem.h"
#include "aygshell.h"
