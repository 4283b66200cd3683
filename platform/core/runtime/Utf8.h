// UTF-8 of the platform's wide strings, for names handed to the host and the desktop.
#pragma once

#include <string>

namespace platform {

// Code points that are no character (surrogates, beyond U+10FFFF) become U+FFFD.
std::string Utf8(const std::wstring& text);

}  // namespace platform
