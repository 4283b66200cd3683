// Local memory of the Win32 subset.
#pragma once

#include "windef.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// A zero-filled block with LMEM_ZEROINIT, or null when no memory is left.
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
// Null on success; the block's handle back when it is not a live block of LocalAlloc.
HLOCAL WINAPI LocalFree(HLOCAL block);
