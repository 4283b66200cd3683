// UTF-8 to the wide text that drawing and the menus take, through MultiByteToWideChar: every name the
// tuner shows (devices, tunings, notes, settings) is widened here, so an accented name reads the same
// everywhere. A character the font lacks is drawn as the font's missing-glyph box.
#pragma once

#include <string>
#include <string_view>

#include "win32/windows.h"

namespace platform {

inline std::wstring WidenUtf8(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

}  // namespace platform
