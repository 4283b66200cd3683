// The strum view's pure parts: its layout at every window size and string count (inside the window, the
// columns side by side, text and meters growing with the window), the texts of the cents and error bar,
// the state words, and the readings it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/ScreenLayout.h"
#include "display/StrumViewModel.h"

namespace {

bool Inside(const RECT& r, const RECT& outer) {
    return r.left >= outer.left && r.right <= outer.right && r.top >= outer.top && r.bottom <= outer.bottom &&
           r.left < r.right && r.top < r.bottom;
}

struct LayoutCase {
    int width, height;
};

class StrumLayoutSizes : public testing::TestWithParam<LayoutCase> {};

// From 4 strings (bass, violin) to 12, every part lies in the client above the menu bar, the columns
// follow one another from the left without overlap, and each meter is taller than the note.
TEST_P(StrumLayoutSizes, KeepEveryPartInsideTheWindow) {
    const LayoutCase& c = GetParam();
    const RECT client{0, 0, c.width, c.height};
    for (size_t strings = 4; strings <= 12; ++strings) {
        const StrumLayout l = ComputeStrumLayout(client, strings);
        ASSERT_EQ(l.columns.size(), strings);
        EXPECT_EQ(l.usable.bottom, c.height - MenuBarAllowance);
        for (const RECT* r : {&l.settings, &l.notice, &l.pipe}) {
            EXPECT_TRUE(Inside(*r, l.usable)) << c.width << "x" << c.height << " " << strings;
        }
        for (size_t s = 0; s < strings; ++s) {
            const StrumColumn& col = l.columns[s];
            for (const RECT* r : {&col.note, &col.meter, &col.cents, &col.sigma, &col.state}) {
                EXPECT_TRUE(Inside(*r, l.usable)) << c.width << "x" << c.height << " string " << s;
            }
            EXPECT_GE(col.note.top, l.notice.bottom);
            EXPECT_GE(col.meter.top, col.note.bottom);
            EXPECT_GE(col.cents.top, col.meter.bottom);
            EXPECT_LE(col.state.bottom, l.pipe.top);
            EXPECT_GT(col.meter.bottom - col.meter.top, col.note.bottom - col.note.top);
            if (s > 0) {
                EXPECT_GE(col.note.left, l.columns[s - 1].note.right);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, StrumLayoutSizes,
                         testing::Values(LayoutCase{240, 320}, LayoutCase{320, 240}, LayoutCase{480, 640},
                                         LayoutCase{800, 480}, LayoutCase{360, 780}, LayoutCase{1280, 800},
                                         LayoutCase{1920, 1080}, LayoutCase{3840, 2160}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The text grows with the window: the note of a six-string row is at least three times as tall in a
// 1920 x 1080 window as at 240 x 320, and never narrower than its column allows.
TEST(StrumLayout, TextGrowsWithTheWindow) {
    const StrumLayout small = ComputeStrumLayout({0, 0, 240, 320}, 6);
    const StrumLayout large = ComputeStrumLayout({0, 0, 1920, 1080}, 6);
    EXPECT_GE(small.noteCell, 16);
    EXPECT_GE(large.noteCell, 3 * small.noteCell);
    EXPECT_GE(large.mediumCell, 3 * small.mediumCell);
    EXPECT_GT(large.smallCell, small.smallCell);
}

struct CentsCase {
    double cents, sigma;
    const wchar_t* text;
    const wchar_t* bar;
};

class StrumTexts : public testing::TestWithParam<CentsCase> {};

TEST_P(StrumTexts, ReadAsTheirErrorBarAllows) {
    const CentsCase& c = GetParam();
    EXPECT_EQ(StrumCentsText(c.cents, c.sigma), c.text);
    EXPECT_EQ(StrumSigmaText(c.sigma), c.bar);
}

// One decimal, two below a tenth of a cent of error bar; no sign on a value that shows as zero; an error
// bar below the last digit reads "<0.01".
INSTANTIATE_TEST_SUITE_P(Cases, StrumTexts,
                         testing::Values(CentsCase{3.24, 0.4, L"+3.2", L"\u00B10.4"},
                                         CentsCase{-12.0, 0.05, L"-12.00", L"\u00B10.05"},
                                         CentsCase{-0.004, 0.05, L"0.00", L"\u00B10.05"},
                                         CentsCase{-0.04, 0.2, L"0.0", L"\u00B10.2"},
                                         CentsCase{0.47, 0.001, L"+0.47", L"\u00B1<0.01"}));

TEST(StrumView, StateWordsAndKeptReadings) {
    EXPECT_EQ(StateWord(strum::StringState::Hidden), L"hidden");
    EXPECT_EQ(StateWord(strum::StringState::FarOff), L"far off");
    EXPECT_EQ(StateWord(strum::StringState::Quiet), L"");
    EXPECT_EQ(StateWord(strum::StringState::Heard), L"");

    StrumViewState s = StartStrumView({{2, "A2", 110.0}, {1, "E4", 329.63}});
    ASSERT_EQ(s.readings.size(), 2U);
    EXPECT_FALSE(s.readings[0].Heard());
    strum::StrumReading r;
    r.time_s = 0.55;
    r.strings.resize(2);
    r.strings[1].state = strum::StringState::Heard;
    r.strings[1].cents = 4.0;
    UpdateStrumView(s, r);
    EXPECT_EQ(s.updates, 1U);
    EXPECT_DOUBLE_EQ(s.now_s, 0.55);
    EXPECT_TRUE(s.readings[1].Heard());
    EXPECT_DOUBLE_EQ(s.readings[1].cents, 4.0);
    EXPECT_FALSE(s.readings[0].Heard());
}

}  // namespace
