#include "app/settings/FreeText.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace settings {
namespace {

std::string HexEscape(unsigned char c) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    return hex;
}

// One piece of escaped text per character (per byte in text that is not UTF-8).
std::vector<std::string> EscapedPieces(std::string_view text) {
    const bool utf8 = IsValidUtf8(text);
    std::vector<std::string> pieces;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool edgeBlank = (c == ' ' || c == '\t') && (i == 0 || i + 1 == text.size());
        if (c == '\\')
            pieces.emplace_back("\\\\");
        else if (c < 0x20 || c == 0x7f || c == ';' || c == '#' || edgeBlank || (c >= 0x80 && !utf8))
            pieces.push_back(HexEscape(c));
        else if (utf8 && (c & 0xC0) == 0x80)
            pieces.back() += static_cast<char>(c);  // a character is never split over two lines
        else
            pieces.emplace_back(1, static_cast<char>(c));
    }
    return pieces;
}

}  // namespace

// Lead bytes and the number of continuation bytes after them; overlong three- and four-byte forms are
// let through, as they harm nothing here.
bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else if (c >= 0x80)
            return false;
        if (extra > s.size() - i - 1)
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

std::string EscapedValue(std::string_view text) {
    std::string out;
    for (const std::string& piece : EscapedPieces(text)) out += piece;
    return out;
}

std::optional<std::string> UnescapedValue(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x') {
            unsigned v = 0;
            const auto [end, ec] = std::from_chars(text.data() + i + 2, text.data() + i + 4, v, 16);
            if (ec != std::errc() || end != text.data() + i + 4)
                return std::nullopt;
            out += static_cast<char>(v);
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string FoldedLine(std::string_view key, std::string_view text, size_t width) {
    std::string out = std::string(key) + " =";
    std::string line;
    bool first = true;
    const auto flush = [&] {
        // inih trims each line, so a blank at either end of it is written as an escape.
        if (line.ends_with(' '))
            line.replace(line.size() - 1, 1, "\\x20");
        out += (first ? " " : "\n  ") + line;
        line.clear();
        first = false;
    };
    for (const std::string& piece : EscapedPieces(text)) {
        if (line.size() + piece.size() > width)
            flush();
        line += line.empty() && piece == " " ? "\\x20" : piece;
    }
    if (!line.empty() || first)
        flush();
    return out + "\n";
}

}  // namespace settings
