// Text conversion of the Win32 subset: UTF-8 to wide text, the one way every name and label of the
// tuner is widened for drawing and for the menus.
#pragma once

#include "windef.h"

#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008

// UTF-8 (code page CP_UTF8 only) to wide text. `bytes` of -1 reads up to and including the NUL. Returns
// the characters written, or with `capacity` 0 the characters needed; 0 on failure (a code page other
// than CP_UTF8, a buffer too small, or with MB_ERR_INVALID_CHARS an ill-formed sequence). Without that
// flag an ill-formed sequence (a stray or cut byte, an overlong form, a surrogate) becomes U+FFFD, one
// per maximal ill-formed part, as Windows does. WCHAR is 32 bits here, so every code point is one WCHAR
// (no surrogate pairs).
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteCount, LPWSTR wide,
                               int capacity);
