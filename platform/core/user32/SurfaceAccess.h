// The window backing stores are gdi32 surfaces; window DCs are made on them.
#pragma once

#if __has_include("core/gdi32/Surface.h")
#include "core/gdi32/Surface.h"
#define VELLORA_HAVE_GDI 1
#else
#include <cstdint>
#include <vector>
namespace platform::gdi {
struct Surface {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
}  // namespace platform::gdi
#define VELLORA_HAVE_GDI 0
#endif
