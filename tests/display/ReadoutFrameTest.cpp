// Pixel predicates on frames drawn into the surface: the lit key, the bar meter, the waiting text, what a
// waiting tick leaves alone, and the text state the quality line inherits.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <string>

#include "SurfaceFixture.h"

namespace displaytest {
namespace {

// The key columns of the 240-wide handheld layout, as the keyboard must come out.
struct KeySpan {
    int left, right;  // columns [left, right)
};
constexpr KeySpan kWhiteKeys[7] = {{0, 34},    {35, 68},   {69, 102}, {103, 136},
                                   {137, 170}, {171, 204}, {205, 238}};
constexpr KeySpan kBlackKeys[5] = {{24, 46}, {92, 114}, {126, 148}, {194, 216}, {228, 250}};
constexpr int kBlackKeyOf[12] = {-1, 0, -1, -1, 1, -1, 2, -1, -1, 3, -1, 4};  // index into kBlackKeys
constexpr int kWhiteKeyOf[12] = {0, -1, 1, 2, -1, 3, -1, 4, 5, -1, 6, -1};
constexpr int kKeysTop = 121, kKeysBottom = 200, kBlackBottom = 160;

// The whole keyboard band as it must look with `lit` (a note index, or -1), over the surface's 241 columns.
std::vector<uint32_t> ExpectedKeyboard(int lit) {
    constexpr int width = 241;
    std::vector<uint32_t> band(static_cast<size_t>(width) * (kKeysBottom - kKeysTop), Black);
    auto fill = [&](KeySpan span, int bottom, uint32_t colour) {
        for (int y = kKeysTop; y < bottom; ++y) {
            for (int x = span.left; x < std::min(span.right, width); ++x) {
                band[static_cast<size_t>(y - kKeysTop) * width + x] = colour;
            }
        }
    };
    for (int i = 0; i < 7; ++i) {
        fill(kWhiteKeys[i], kKeysBottom, lit >= 0 && kWhiteKeyOf[lit] == i ? Red : White);
    }
    for (int j = 0; j < 5; ++j) {
        fill(kBlackKeys[j], kBlackBottom, lit >= 0 && kBlackKeyOf[lit] == j ? Red : Black);
    }
    return band;
}

class KeyboardFrames : public SurfaceFixture, public testing::WithParamInterface<int> {};

TEST_P(KeyboardFrames, ExactlyTheNotesKeyIsRed) {
    const int note = GetParam();
    DrawFrame(NoteReading(note));
    const std::vector<uint32_t> actual = Pixels({0, kKeysTop, 241, kKeysBottom});
    const std::vector<uint32_t> expected = ExpectedKeyboard(note);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i])
            << "note " << note << " at (" << i % 241 << ", " << kKeysTop + static_cast<int>(i / 241) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryNote, KeyboardFrames, testing::Range(0, 12));

TEST_F(SurfaceFixture, WaitingLightsNoKey) {
    DrawFrame(WaitingReading());
    EXPECT_EQ(Pixels({0, kKeysTop, 241, kKeysBottom}), ExpectedKeyboard(-1));
}

// BarRect (161, 0, 240, 120): BarHeight 10, bars end at column 220, lengths relative to NeighbourMax.
TEST_F(SurfaceFixture, BarMeterRowsAndColumns) {
    TunerReading reading = NoteReading(0);
    std::fill(std::begin(reading.NeighbourBins), std::end(reading.NeighbourBins), 0.0f);
    reading.NeighbourBins[0] = 2.0f;  // full length: from column 161
    reading.NeighbourBins[8] = 1.0f;  // half of 59, truncated: 29, from column 191
    reading.NeighbourBins[4] = 2.0f;  // the centre bar
    reading.NeighbourBins[9] = 0.5f;  // takes part in the maximum only
    reading.NeighbourMax = 2.0f;
    DrawFrame(reading);

    const auto rowsOf = [&](int x, uint32_t colour) {
        std::vector<int> rows;
        for (int y = 0; y < 120; ++y) {
            if (Pixel(x, y) == colour) {
                rows.push_back(y);
            }
        }
        return rows;
    };
    const std::vector<int> bar0{101, 102, 103, 104, 105, 106, 107, 108, 109};
    EXPECT_EQ(rowsOf(161, Blue), bar0);
    EXPECT_EQ(rowsOf(190, Blue), bar0);
    const std::vector<int> bar8{21, 22, 23, 24, 25, 26, 27, 28, 29};
    std::vector<int> both = bar8;
    both.insert(both.end(), bar0.begin(), bar0.end());
    EXPECT_EQ(rowsOf(191, Blue), both);
    EXPECT_EQ(rowsOf(219, Blue), both);
    EXPECT_TRUE(rowsOf(220, Blue).empty());
    EXPECT_EQ(rowsOf(161, Orange), (std::vector<int>{61, 62, 63, 64, 65, 66, 67, 68, 69}));
    // Nothing above slot 9 and nothing in slot 0.
    for (const int y : {0, 10, 19, 110, 119}) {
        EXPECT_EQ(Pixel(200, y), Black) << "row " << y;
    }
}

// Exactly zero bins have no scale: the meter is black with no bars, whatever was there before.
TEST_F(SurfaceFixture, ZeroNeighbourMaxLeavesTheMeterBlack) {
    Paint(layout_.BarRect, RGB(0, 0, 255));
    TunerReading reading = NoteReading(3);
    std::fill(std::begin(reading.NeighbourBins), std::end(reading.NeighbourBins), 0.0f);
    reading.NeighbourMax = 0.0f;
    DrawFrame(reading);
    const std::vector<uint32_t> meter = Pixels(layout_.BarRect);
    EXPECT_TRUE(std::all_of(meter.begin(), meter.end(), [](uint32_t p) { return p == Black; }));
}

TEST_F(SurfaceFixture, WaitingTextIsGreenAtTheBottomOfTheTraceBand) {
    DrawFrame(WaitingReading());
    int top = 1000, bottom = -1, left = 1000, right = -1;
    for (int y = 0; y < 295; ++y) {
        for (int x = 0; x < 241; ++x) {
            const uint32_t p = Pixel(x, y);
            if (p == Green) {
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            // Anti-aliased edges too (green on black), so the small dots at the end count.
            if ((p & 0xFF00FF) == 0 && p != 0) {
                left = std::min(left, x), right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(bottom, 0) << "no green text";
    EXPECT_GE(top, 240) << "the text lies in the lower part of TraceRect (201 ... 267)";
    EXPECT_LE(bottom, 267);
    EXPECT_NEAR((left + right) / 2.0, 120.0, 2.0) << "centred: columns " << left << " ... " << right;
}

TEST_F(SurfaceFixture, WaitingLeavesNoteAndBarAreasAlone) {
    DrawFrame(NoteReading(7, 82.03125f, 2.5f));
    const std::vector<uint32_t> note = Pixels(layout_.NoteRect);
    const std::vector<uint32_t> bars = Pixels(layout_.BarRect);
    DrawFrame(WaitingReading());
    EXPECT_EQ(Pixels(layout_.NoteRect), note);
    EXPECT_EQ(Pixels(layout_.BarRect), bars);
}

// The quality line's band next to the trace: rows 201 ... 216, columns 10 ... 79.
constexpr RECT kQualityArea{10, 202, 80, 217};

bool Contains(const std::vector<uint32_t>& pixels, uint32_t colour) {
    return std::find(pixels.begin(), pixels.end(), colour) != pixels.end();
}

// The quality line sets no text state of its own: black on opaque white on the first tick, then the
// colour and transparent mode the previous tick left.
TEST_F(SurfaceFixture, QualityLineTakesTheTextStateThePreviousTickLeft) {
    DrawFrame(WaitingReading());
    std::vector<uint32_t> line = Pixels(kQualityArea);
    EXPECT_TRUE(Contains(line, White)) << "first tick: opaque white background";
    EXPECT_FALSE(Contains(line, Green));

    DrawFrame(WaitingReading());
    line = Pixels(kQualityArea);
    EXPECT_TRUE(Contains(line, Green)) << "after a waiting tick: green";
    EXPECT_FALSE(Contains(line, White)) << "transparent background";

    DrawFrame(NoteReading(0));
    line = Pixels(kQualityArea);
    EXPECT_TRUE(Contains(line, NoteYellow)) << "a tick with a note: the note name's colour";
    EXPECT_FALSE(Contains(line, Green));

    DrawFrame(WaitingReading());
    EXPECT_TRUE(Contains(Pixels(kQualityArea), NoteYellow)) << "a waiting tick after a note";
}

TEST_F(SurfaceFixture, NoteNameIsDrawnLargeInNoteRect) {
    DrawFrame(NoteReading(0));
    int top = 1000, bottom = -1;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            if (Pixel(x, y) == NoteYellow) {
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(bottom, 0) << "no note name";
    EXPECT_GE(bottom - top, 40) << "rows " << top << " ... " << bottom;
    // The frame runs along NoteRect's last column and just below it.
    EXPECT_EQ(Pixel(159, 60), Orange);
    EXPECT_EQ(Pixel(80, 120), Orange);
}

}  // namespace
}  // namespace displaytest

namespace displaytest {
namespace {

// `text` as the surface's initial font draws it at (10, 0) in `colour` on black, over `width` x `height`.
std::vector<uint32_t> TextAlone(const wchar_t* text, COLORREF colour, int width, int height) {
    HDC scratch = CreateCompatibleDC(DrawingSurface);
    HGDIOBJ bitmap = SelectObject(scratch, CreateCompatibleBitmap(DrawingSurface, width, height));
    const RECT all{0, 0, width, height};
    FillRect(scratch, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(scratch, colour);
    SetBkMode(scratch, TRANSPARENT);
    ExtTextOutW(scratch, 10, 0, 0, nullptr, text, static_cast<UINT>(wcslen(text)), nullptr);
    std::vector<uint32_t> pixels = platform::gdi::SurfaceOfDC(scratch)->pixels;
    DeleteObject(SelectObject(scratch, bitmap));
    DeleteDC(scratch);
    return pixels;
}

// The two lines as drawn: left of the big note name and inside the frame, the frequency line in white at
// (10, NoteRect.top) and the quality line in the note name's colour at (10, TraceRect.top) over the black
// band (the silent trace lies lower). The first row and column are the frames'.
void ExpectLine(const std::vector<uint32_t>& drawn, const wchar_t* text, COLORREF colour, int top) {
    const std::vector<uint32_t> alone = TextAlone(text, colour, 100, 16);
    for (size_t i = 100; i < alone.size(); ++i) {
        if (i % 100 != 0) {
            ASSERT_EQ(drawn[i], alone[i]) << "\"" << testing::PrintToString(std::wstring(text)) << "\" at ("
                                          << i % 100 << ", " << top + static_cast<int>(i / 100) << ")";
        }
    }
}

struct FormatCase {
    const char* name;
    float frequency;
    float quality;
    const wchar_t* frequencyLine;
    const wchar_t* qualityLine;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name << " (f " << c.frequency << ", Q " << c.quality << ": "
        << testing::PrintToString(c.frequencyLine) << ", " << testing::PrintToString(c.qualityLine) << ")";
}

class TextLines : public SurfaceFixture, public testing::WithParamInterface<FormatCase> {};

// "f=%5.1fHz" and "Q=%5.3f": at least five characters, right-aligned; values that are not finite print
// as inf or nan, and a NaN meter scale draws no bars instead of converting a NaN to an integer.
TEST_P(TextLines, FormatsAsDrawn) {
    const FormatCase& c = GetParam();
    TunerReading reading = NoteReading(5, c.frequency, c.quality);
    if (std::isnan(c.quality)) {
        reading.NeighbourBins[4] = c.quality;
        reading.NeighbourMax = c.quality;
    }
    DrawFrame(reading);
    ExpectLine(Pixels({0, 0, 100, 16}), c.frequencyLine, RGB(255, 255, 255), 0);
    ExpectLine(Pixels({0, 201, 100, 217}), c.qualityLine, RGB(255, 255, 100), 201);
    if (std::isnan(c.quality)) {
        const std::vector<uint32_t> meter = Pixels(layout_.BarRect);
        EXPECT_TRUE(std::all_of(meter.begin(), meter.end(), [](uint32_t p) { return p == Black; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Readings, TextLines,
                         testing::Values(FormatCase{"A440", 440.0f, 0.75f, L"f=440.0Hz", L"Q=0.750"},
                                         FormatCase{"LowA", 27.34375f, 5.3f, L"f= 27.3Hz", L"Q=5.300"},
                                         FormatCase{"NotFinite", std::numeric_limits<float>::infinity(),
                                                    std::numeric_limits<float>::quiet_NaN(), L"f=  infHz",
                                                    L"Q=  nan"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace displaytest
