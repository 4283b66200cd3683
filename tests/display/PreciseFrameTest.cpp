// The precise view drawn at window sizes: the note's glyphs' height against the window's (at least 0.11
// at the five sizes a musician uses, printed for the record), the note the tallest text, numbers that keep
// their width as the reading moves, and the lines of the input's state and the keys where they belong.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "PreciseCanvas.h"
#include "display/PreciseDraw.h"
#include "display/PreciseText.h"
#include "display/PreciseView.h"

using namespace displaytest;

namespace {

struct Size {
    int width, height;
};

const Size FiveSizes[] = {{240, 320}, {480, 640}, {1280, 800}, {1920, 1080}, {360, 780}};

PreciseViewState Holding(double hz, const tuning::Tuning& tuning) {
    PreciseViewState s;
    for (int i = 0; i < 20; ++i) {
        UpdatePreciseView(s, ReadingOf(hz, i * 0.032), tuning);
    }
    return s;
}

TEST(PreciseFrame, TheNoteStandsAtLeastElevenHundredthsOfTheWindowHigh) {
    for (const Size& size : FiveSizes) {
        for (const char* instrument : {"chromatic", "guitar"}) {
            PreciseCanvas canvas(size.width, size.height);
            PreciseSettings settings;
            settings.tuning.instrument = *tuning::ParseInstrument(instrument, {}).value;
            canvas.Draw(Holding(440.0, settings.tuning), settings);  // "A4": no round overshoot
            const PreciseLayout l = PreciseLayoutFor(canvas.Client(), settings);
            const auto [top, bottom] = canvas.InkRows(l.NoteRect);
            const double ratio = static_cast<double>(bottom - top) / size.height;
            std::printf("note height %dx%d %s: %d px, %.3f of the window\n", size.width, size.height,
                        instrument, bottom - top, ratio);
            EXPECT_GE(ratio, 0.11) << size.width << "x" << size.height << " " << instrument;
            const auto [centsTop, centsBottom] = canvas.InkRows(l.CentsRect);
            const auto [hzTop, hzBottom] = canvas.InkRows(l.FrequencyRect);
            EXPECT_GT(bottom - top, 2 * (centsBottom - centsTop)) << "the note is the largest thing";
            EXPECT_GT(bottom - top, 2 * (hzBottom - hzTop));
        }
    }
}

// Tabular digits and a fixed layout per error-bar class: the cents and the frequency keep their width
// for every value of a class, at the design size and at 4K.
TEST(PreciseFrame, NumbersKeepTheirWidthAsTheReadingMoves) {
    for (const Size& size : {Size{240, 320}, Size{3840, 2160}}) {
        PreciseCanvas canvas(size.width, size.height);
        const PreciseLayout l = ComputePreciseLayout(canvas.Client());
        const precise::Fonts& fonts = precise::FontsFor(l);
        for (const double sigma : {0.04, 0.7}) {
            std::set<LONG> widths;
            for (double cents = -49.99; cents < 50.0; cents += 1.37) {
                widths.insert(precise::TabularWidth(CentsText(cents, sigma), fonts.medium));
            }
            EXPECT_EQ(widths.size(), 1u) << "error bar " << sigma << " at " << size.width;
        }
        std::set<LONG> hz;
        for (double f = 100.0; f < 1000.0; f += 7.31) {
            hz.insert(precise::TabularWidth(FrequencyText(f), fonts.medium));
        }
        EXPECT_EQ(hz.size(), 1u) << "three-digit frequencies at " << size.width;
    }
}

// The silent input's line, the key hint and the overlay of the keys each put ink where they belong, and
// are gone when their flag is off.
TEST(PreciseFrame, InputStateKeyHintAndOverlayAppearWhenAsked) {
    PreciseCanvas canvas(480, 640);
    PreciseSettings settings;
    const PreciseViewState state = Holding(440.0, settings.tuning);
    const PreciseLayout l = PreciseLayoutFor(canvas.Client(), settings);
    const RECT lines{l.StripRect.left + l.margin, l.StripRect.top,
                     l.StripRect.left + (l.StripRect.right - l.StripRect.left) / 2,
                     l.StripRect.top + 3 * l.smallCell};
    const uint32_t stripBackground = 0x141414;
    canvas.Draw(state, settings);
    const auto quiet = canvas.InkRows(lines, stripBackground);
    settings.inputSilent = true;
    settings.keyHint = true;
    canvas.Draw(state, settings);
    const auto loud = canvas.InkRows(lines, stripBackground);
    EXPECT_GT(loud.second - loud.first, quiet.second - quiet.first + l.smallCell) << "two lines more";
    settings.keyOverlay = true;
    settings.keys = {{"F1", "these keys"}, {"Up", "A4 up 0.1 Hz"}, {"0", "A4 back to 440 Hz"}};
    canvas.Draw(state, settings);
    const platform::gdi::Surface& s = canvas.Pixels();
    const auto at = [&](LONG x, LONG y) { return s.pixels[static_cast<size_t>(y) * s.width + x]; };
    const LONG x = l.UsableRect.right - 2 * l.margin, y = (l.NoteRect.top + l.NoteRect.bottom) / 2;
    EXPECT_EQ(at(x, y), 0x10102Cu) << "the overlay covers the view";
}

}  // namespace
