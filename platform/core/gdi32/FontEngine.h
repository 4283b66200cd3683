// Fonts for GDI text: a LOGFONTW resolved through fontconfig to a font file, rasterised by FreeType at the
// pixel size the LOGFONTW asks for, with every rendered glyph kept for reuse.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "win32/windows.h"

namespace platform::gdi {

// A run of covered pixels in one row of a glyph: all fully covered, or all partly covered.
struct GlyphSpan {
    int row = 0, begin = 0, end = 0;  // columns [begin, end) of the coverage bitmap
    bool opaque = false;              // every pixel's coverage is 255
};

struct GlyphImage {
    int width = 0;  // coverage bitmap size in pixels
    int rows = 0;
    int left = 0;                   // from the pen position to the bitmap's left edge
    int top = 0;                    // from the baseline up to the bitmap's top row
    int advance = 0;                // whole pixels
    std::vector<uint8_t> coverage;  // 0 = background, 255 = text colour; rows * width
    std::vector<GlyphSpan> spans;   // the non-zero coverage by rows, left to right; see IndexSpans
};

// Fills `image.spans` from its coverage, so drawing skips uncovered pixels without looking at them.
void IndexSpans(GlyphImage& image);

// One font file at one size. Text cells are ascent + descent pixels tall, the baseline `ascent` below
// the cell's top.
class FontFace {
  public:
    virtual ~FontFace() = default;
    virtual int Ascent() const = 0;
    virtual int Descent() const = 0;
    virtual const GlyphImage& Glyph(char32_t c) = 0;
    int CellHeight() const { return Ascent() + Descent(); }
};

// The face for a LOGFONTW (shared by every font that maps to the same file and size). Never null: when no
// font file can be found or loaded, a face without glyphs keeps the text layout going.
std::shared_ptr<FontFace> FaceFor(const LOGFONTW& font);

}  // namespace platform::gdi
