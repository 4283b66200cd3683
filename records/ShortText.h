// Names and paths in messages: a device's name or a file's path may be kilobytes long, and one line of
// stderr or the view's notice shows its start, cut between characters and marked with "...".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t MessageNameLength = 80;

inline std::string ShortText(std::string_view text, size_t limit = MessageNameLength) {
    if (text.size() <= limit || limit < 4)
        return std::string(text);
    size_t cut = limit - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a UTF-8 character
    return std::string(text.substr(0, cut)) + "...";
}
