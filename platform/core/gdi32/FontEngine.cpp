// FreeType and fontconfig behind FontFace. Sizes are computed in integer 26.6 units, so the same LOGFONTW
// gives the same pixels on every run and at every optimisation level.
#include "core/gdi32/FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <tuple>

#include "core/runtime/Utf8.h"

namespace platform::gdi {
namespace {

constexpr LONG kDefaultCellHeight = 13;
constexpr LONG kLargestPixels = 1024;  // keeps absurd LOGFONTW sizes from exhausting memory
constexpr size_t kKeptFaces = 32;      // faces kept open with no font using them

// An empty path means that no font was found, and Open then returns an EmptyFace. The index picks
// one face in a file that holds several.
struct FontFile {
    std::string path;
    int index = 0;
};

// One library for the whole run, never closed: faces are kept until the process ends.
FT_Library Library() {
    // Runs once, and a failed start is remembered as null, so every later Open falls back to an
    // EmptyFace.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

// fontconfig's best file for a family, weight and slant; empty when there is none.
FontFile MatchFile(const std::string& family, int weight, bool italic) {
    FontFile file;
    if (FcInit() == FcFalse) {
        return file;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Weights are reduced to two: 500 asks for regular, 700 for bold. FileFor's key uses the same
    // limit of 600, and the two must change together or one cached file would answer for different
    // requests.
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions have to come before FcFontMatch, which expects a pattern completed with
    // the configuration's rules and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        FcChar8* path = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            // The string belongs to the match pattern, so it is copied before that pattern is
            // destroyed.
            file.path = reinterpret_cast<const char*>(path);
        }
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
            file.index = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// Remembers the answer for each family, boldness and slant, including a failed search. The
// returned reference stays valid because map entries don't move and none is erased.
const FontFile& FileFor(const LOGFONTW& font) {
    static std::map<std::tuple<std::string, bool, bool>, FontFile> files;
    std::string family = Utf8(font.lfFaceName);
    if (family.empty()) {
        family = "DejaVu Sans";
    }
    const auto key = std::make_tuple(family, font.lfWeight >= 600, font.lfItalic != 0);
    auto it = files.find(key);
    if (it == files.end()) {
        it = files.emplace(key, MatchFile(family, font.lfWeight, font.lfItalic != 0)).first;
    }
    return it->second;
}

class EmptyFace final : public FontFace {
  public:
    // The two parts always add up to the cell: 13 gives a descent of 2, an ascent of 11 and an
    // advance of 6 for every character.
    explicit EmptyFace(int cell) : ascent_(cell - cell / 5), descent_(cell / 5) { blank_.advance = cell / 2; }
    int Ascent() const override { return ascent_; }
    int Descent() const override { return descent_; }
    const GlyphImage& Glyph(char32_t) override { return blank_; }

  private:
    int ascent_, descent_;
    GlyphImage blank_;
};

// Owns the FT_Face and closes it, hence no copying. Ascent and descent are the values Open
// computed, not FreeType's own scaled metrics.
class FreeTypeFace final : public FontFace {
  public:
    FreeTypeFace(FT_Face face, int ascent, int descent) : face_(face), ascent_(ascent), descent_(descent) {}
    ~FreeTypeFace() override { FT_Done_Face(face_); }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    int Ascent() const override { return ascent_; }
    int Descent() const override { return descent_; }

    // Renders a character on first use and keeps it, even when rendering failed. References to
    // unordered_map elements survive rehashing, so a returned glyph stays valid as long as the
    // face.
    const GlyphImage& Glyph(char32_t c) override {
        auto it = glyphs_.find(c);
        if (it == glyphs_.end()) {
            it = glyphs_.emplace(c, Render(c)).first;
        }
        return it->second;
    }

  private:
    GlyphImage Render(char32_t c) {
        GlyphImage image;
        // The face has a single glyph slot that the next load overwrites, so everything needed is
        // copied into the image. A failure leaves an empty image with advance 0.
        if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            return image;
        }
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Rounds 26.6 units to the nearest whole pixel: 480 units (7.5 pixels) become 8.
        image.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        image.left = slot->bitmap_left;
        image.top = slot->bitmap_top;
        // The metrics are already set here, so a bitmap in another format still moves the pen but
        // draws nothing.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) {
            return image;
        }
        image.width = static_cast<int>(bitmap.width);
        image.rows = static_cast<int>(bitmap.rows);
        image.coverage.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.rows));
        for (int y = 0; y < image.rows; ++y) {
            // Source rows lie `pitch` bytes apart, which may be more than the width; the coverage
            // is packed without gaps.
            const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            std::copy_n(row, image.width, image.coverage.begin() + static_cast<ptrdiff_t>(y) * image.width);
        }
        IndexSpans(image);
        return image;
    }

    FT_Face face_;
    int ascent_, descent_;
    std::unordered_map<char32_t, GlyphImage> glyphs_;
};

// Uses the size without its sign, held within 1 and kLargestPixels: -20 gives 20.
LONG ClampPixels(LONG v) {
    return std::clamp<LONG>(v < 0 ? -v : v, 1, kLargestPixels);
}

// Win32 sizes: a positive lfHeight is the cell height (ascent + descent), a negative one the em height;
// lfWidth is the average character width, 0 keeping the face's own proportions.
std::shared_ptr<FontFace> Open(const FontFile& file, const LOGFONTW& font) {
    const LONG requested = font.lfHeight == 0 ? kDefaultCellHeight : font.lfHeight;
    FT_Face face = nullptr;
    if (Library() == nullptr || file.path.empty() ||
        FT_New_Face(Library(), file.path.c_str(), file.index, &face) != 0) {
        return std::make_shared<EmptyFace>(ClampPixels(requested));
    }
    const int64_t upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // usWinDescent counts downwards as a positive number, while FreeType's descender is normally
    // negative below the baseline, hence the sign change.
    int64_t ascender = os2 ? os2->usWinAscent : face->ascender;
    int64_t descender = os2 ? os2->usWinDescent : -face->descender;
    // Without usable metrics the em is split 4 to 1, which also keeps cellUnits from being zero as
    // a divisor below.
    if (ascender + descender <= 0) {
        ascender = upem * 4 / 5;
        descender = upem / 5;
    }
    const int64_t cellUnits = ascender + descender;
    const int64_t pixels = ClampPixels(requested);
    int64_t em26, ascent, descent;
    // With 1000 units per em, ascender 900 and descender 300, a height of 24 gives an em of 1280
    // units (20 pixels), ascent 18 and descent 6. The descent is the remainder, so rounding can't
    // change the requested cell height.
    if (requested > 0) {
        em26 = (pixels * 64 * upem + cellUnits / 2) / cellUnits;
        ascent = (pixels * ascender + cellUnits / 2) / cellUnits;
        descent = pixels - ascent;
    } else {
        // With the same font, -20 fixes the em at 20 pixels, and the cell follows as 18 + 6.
        em26 = pixels * 64;
        ascent = (pixels * ascender + upem / 2) / upem;
        descent = (pixels * descender + upem / 2) / upem;
    }
    int64_t width26 = em26;
    if (font.lfWidth != 0) {
        const int64_t average = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
        // Scales the em horizontally until the average character has the requested width: for 10
        // pixels, an average of 500 and 1000 units per em, that is 1280 units, or 20 pixels.
        width26 = (int64_t{ClampPixels(font.lfWidth)} * 64 * upem + average / 2) / average;
    }
    // At 72 dpi a point is a pixel. The lower limit of 1 matters because FreeType reads a zero
    // size as "same as the other one".
    if (FT_Set_Char_Size(face, std::max<int64_t>(width26, 1), std::max<int64_t>(em26, 1), 72, 72) != 0) {
        // No FreeTypeFace owns the face yet, so it is closed here.
        FT_Done_Face(face);
        return std::make_shared<EmptyFace>(static_cast<int>(pixels));
    }
    return std::make_shared<FreeTypeFace>(face, static_cast<int>(ascent), static_cast<int>(descent));
}

}  // namespace

std::shared_ptr<FontFace> FaceFor(const LOGFONTW& font) {
    // A face is shared by every font of its file and size, and open while a font uses it; the last
    // kKeptFaces opened stay open besides, so fonts made again at a size reuse its glyphs, and a view that
    // draws at every size a resized window passes through keeps no more than that.
    using Key = std::tuple<std::string, int, LONG, LONG>;
    static std::map<Key, std::weak_ptr<FontFace>> faces;
    static std::deque<std::shared_ptr<FontFace>> kept;
    const FontFile& file = FileFor(font);
    std::weak_ptr<FontFace>& slot =
        faces[std::make_tuple(file.path, file.index, font.lfHeight, font.lfWidth)];
    std::shared_ptr<FontFace> face = slot.lock();
    if (face) {
        return face;
    }
    face = Open(file, font);
    slot = face;
    kept.push_back(face);
    if (kept.size() > kKeptFaces) {
        kept.pop_front();
        std::erase_if(faces, [](const auto& entry) { return entry.second.expired(); });
    }
    return face;
}

// A row with coverage 0, 128, 255, 255, 0, 64 gives the spans [1, 2) partial, [2, 4) opaque and
// [5, 6) partial. Old spans are cleared first, so it can run again after the coverage changes.
void IndexSpans(GlyphImage& image) {
    image.spans.clear();
    for (int y = 0; y < image.rows; ++y) {
        const uint8_t* row = image.coverage.data() + static_cast<ptrdiff_t>(y) * image.width;
        int x = 0;
        while (x < image.width) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            const bool opaque = row[x] == 255;
            const int begin = x;
            // A span ends at an uncovered pixel or where full and partial coverage meet. Its first
            // pixel always passes the test, so x advances.
            while (x < image.width && row[x] != 0 && (row[x] == 255) == opaque) {
                ++x;
            }
            image.spans.push_back(GlyphSpan{y, begin, x, opaque});
        }
    }
}

}  // namespace platform::gdi
