// The window backing stores are gdi32 surfaces; window DCs are made on them.
#pragma once

#include "core/gdi32/Surface.h"
