// DrawTextW: mnemonic prefixes, line breaks, word wrapping and placement in a rectangle. The vertical
// flags place the text block as they ask whether or not DT_SINGLELINE is given.
#include <algorithm>
#include <cwchar>

#include "core/gdi32/TextLayout.h"

using namespace platform::gdi;

namespace {

// "&x" underlines x, "&&" is one ampersand, unless DT_NOPREFIX.
TextRun ApplyPrefixes(const std::wstring& text, bool prefixes) {
    TextRun run;
    if (!prefixes) {
        run.text = text;
        return run;
    }
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool underline = false;
        // An ampersand that has a character after it is skipped, and that next character is copied
        // instead. "&File" becomes "File" with only the F marked; in "a&&b" the second ampersand
        // is copied unmarked. A lone ampersand at the end of the text is dropped.
        if (text[i] == L'&' && i + 1 < text.size()) {
            ++i;
            underline = text[i] != L'&';
        } else if (text[i] == L'&') {
            continue;
        }
        run.text += text[i];
        run.underlined.push_back(underline);
        any = any || underline;
    }
    // The marks are either absent or exactly one per character of the text. Slice and SplitLines
    // test for the empty case before they index them.
    if (!any) {
        run.underlined.clear();
    }
    return run;
}

// Cuts the characters [begin, end) together with their marks, so both stay in step; a run without
// marks gives a slice without marks.
TextRun Slice(const TextRun& run, size_t begin, size_t end) {
    TextRun out{run.text.substr(begin, end - begin), {}};
    if (!run.underlined.empty()) {
        out.underlined.assign(run.underlined.begin() + static_cast<ptrdiff_t>(begin),
                              run.underlined.begin() + static_cast<ptrdiff_t>(end));
    }
    return out;
}

// Greedy wrapping at blanks; a word wider than the rectangle stays whole on a line of its own.
void WrapParagraph(const TextRun& run, size_t begin, size_t end, FontFace& face, int64_t width,
                   std::vector<TextRun>& lines) {
    size_t start = begin;
    while (true) {
        int64_t used = 0;
        size_t lastBlank = std::wstring::npos, i = start;
        for (; i < end; ++i) {
            if (run.text[i] == L' ') {
                // Blanks add to the width but never cause a break themselves. With 10-pixel glyphs
                // and a width of 40, "ab cd" reaches 40 at the c, and the d would make 50, so the
                // line is cut at the blank and "cd" starts the next one.
                lastBlank = i;
            } else if (used + face.Glyph(static_cast<char32_t>(run.text[i])).advance > width &&
                       lastBlank != std::wstring::npos) {
                break;
            }
            used += face.Glyph(static_cast<char32_t>(run.text[i])).advance;
        }
        // The rest either fits or has no blank to break at. An empty paragraph ends here too and
        // adds an empty line, so blank lines keep their height.
        if (i == end) {
            lines.push_back(Slice(run, start, end));
            return;
        }
        // The blanks around a break belong to neither line: they are trimmed from the end of this
        // one and skipped before the next. At least the blank at lastBlank is skipped, so start
        // grows on every round and the loop ends.
        size_t lineEnd = lastBlank;
        while (lineEnd > start && run.text[lineEnd - 1] == L' ') {
            --lineEnd;
        }
        lines.push_back(Slice(run, start, lineEnd));
        start = lastBlank;
        while (start < end && run.text[start] == L' ') {
            ++start;
        }
    }
}

std::vector<TextRun> SplitLines(const TextRun& run, UINT format, FontFace& face, int64_t width) {
    std::vector<TextRun> lines;
    // A single line drops its line break characters instead of breaking at them, and returns
    // before DT_WORDBREAK is looked at. The marks are filtered with the characters to stay
    // aligned.
    if (format & DT_SINGLELINE) {
        TextRun line;
        for (size_t i = 0; i < run.text.size(); ++i) {
            if (run.text[i] != L'\r' && run.text[i] != L'\n') {
                line.text += run.text[i];
                if (!run.underlined.empty()) {
                    line.underlined.push_back(run.underlined[i]);
                }
            }
        }
        lines.push_back(std::move(line));
        return lines;
    }
    size_t begin = 0;
    while (true) {
        // One round per paragraph. "a\r\nb" gives "a" and "b"; "a\n" gives "a" and an empty line,
        // which counts towards the height. Empty text still gives one line.
        size_t end = run.text.find(L'\n', begin);
        const size_t stop = end == std::wstring::npos ? run.text.size() : end;
        size_t trimmed = stop;
        if (trimmed > begin && run.text[trimmed - 1] == L'\r') {
            --trimmed;
        }
        if (format & DT_WORDBREAK) {
            WrapParagraph(run, begin, trimmed, face, width, lines);
        } else {
            lines.push_back(Slice(run, begin, trimmed));
        }
        if (end == std::wstring::npos) {
            return lines;
        }
        begin = end + 1;
    }
}

}  // namespace

int WINAPI DrawTextW(HDC handle, LPCWSTR text, int count, LPRECT rect, UINT format) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    if (dc == nullptr || rect == nullptr || text == nullptr || count < -1) {
        return 0;
    }
    const size_t length = count == -1 ? std::wcslen(text) : static_cast<size_t>(count);
    FontFace& face = FaceOf(*dc);
    const TextRun all = ApplyPrefixes(std::wstring(text, length), (format & DT_NOPREFIX) == 0);
    // Widened to 64 bits so that differences and sums of extreme rectangle edges can't overflow.
    const int64_t left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
    const std::vector<TextRun> lines = SplitLines(all, format, face, right - left);
    const int64_t lineHeight = face.CellHeight();
    const int64_t total = lineHeight * static_cast<int64_t>(lines.size());
    int64_t y = top;
    // DT_BOTTOM wins when both flags are set. A block taller than the rectangle starts above its
    // top: 26 pixels of text centred in 20 begin 3 pixels higher.
    if (format & DT_BOTTOM) {
        y = bottom - total;
    } else if (format & DT_VCENTER) {
        y = top + (bottom - top - total) / 2;
    }
    // Kept because the drawing loop advances y, and the result needs the start. With top 10,
    // bottom 50 and 26 pixels of centred text, y is 17 and the result is 17 + 26 - 10 = 33.
    const int64_t firstY = y;
    const RECT everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    RECT clip = everything;
    // Layout works in the caller's coordinates; the origin is added only here and in the DrawRun
    // call, so clip and text must be shifted by the same amount.
    if ((format & DT_NOCLIP) == 0) {
        const auto shift = [](int64_t v, int64_t by) {
            return static_cast<LONG>(std::clamp<int64_t>(v + by, INT32_MIN, INT32_MAX));
        };
        clip = RECT{shift(left, dc->origin.x), shift(top, dc->origin.y), shift(right, dc->origin.x),
                    shift(bottom, dc->origin.y)};
    }
    for (const TextRun& line : lines) {
        const int64_t width = RunWidth(face, line.text);
        int64_t x = left;
        if (format & DT_CENTER) {
            x = left + (right - left - width) / 2;
        } else if (format & DT_RIGHT) {
            x = right - width;
        }
        DrawRun(*dc, face, line, x + dc->origin.x, y + dc->origin.y, clip);
        y += lineHeight;
    }
    // The platform's result: the text's height, or with DT_VCENTER / DT_BOTTOM the offset from the
    // rectangle's top to the bottom of the drawn text.
    const int64_t result = (format & (DT_VCENTER | DT_BOTTOM)) ? firstY + total - top : total;
    return static_cast<int>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}
