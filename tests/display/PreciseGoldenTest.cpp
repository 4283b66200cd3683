// Golden frames of the precise view at window sizes in both orientations, each from readings fed through
// the view's model: a guitar's G4 past the E string (240 x 320), a vibrato with its centre and the key hint
// (360 x 780), a changed A4 and a transposition with a silent input (1280 x 800, the strip beside the
// note) and the overlay of the keys (800 x 480).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "GoldenImage.h"
#include "PreciseCanvas.h"

using namespace displaytest;

namespace {

struct GoldenCase {
    const char* name;
    int width, height;
    void (*prepare)(PreciseViewState&, PreciseSettings&);
};

void Instrument(PreciseSettings& settings, const char* name) {
    settings.tuning.instrument = *tuning::ParseInstrument(name, {}).value;
}

void Feed(PreciseViewState& s, const PreciseSettings& settings, double hz, double seconds,
          double meanHz = 0) {
    for (double t = 0.0; t < seconds; t += 0.032) {
        UpdatePreciseView(s, ReadingOf(hz, s.now_s + 0.032, 0.05, meanHz), settings.tuning);
    }
}

void GuitarPastTheString(PreciseViewState& s, PreciseSettings& settings) {
    Instrument(settings, "guitar");
    settings.inputDbfs = -18.0;
    Feed(s, settings, 392.0, 1.0);
}

void VibratoWithItsCentre(PreciseViewState& s, PreciseSettings& settings) {
    settings.keyHint = true;
    settings.inputDbfs = -9.5;
    const double centre = 440.0 * std::exp2(-3.0 / 1200.0);
    for (int i = 0; i < 90; ++i) {
        const double t = i * 0.032;
        const double cents = -3.0 + 20.0 * std::sin(2.0 * std::numbers::pi * 5.0 * t);
        UpdatePreciseView(s, ReadingOf(440.0 * std::exp2(cents / 1200.0), t, 0.3, centre), settings.tuning);
    }
}

void ChangedSettingsSilentInput(PreciseViewState& s, PreciseSettings& settings) {
    Instrument(settings, "guitar");
    settings.tuning.a4 = 442.0;
    settings.tuning.transposition = tuning::Transpositions()[1];
    settings.inputSilent = true;
    settings.inputDbfs = -120.0;
    settings.notice = "recording from the default device: 'USB Mic' is gone";
    Feed(s, settings, 112.0, 2.0);
}

void KeysOverlay(PreciseViewState& s, PreciseSettings& settings) {
    settings.keyOverlay = true;
    settings.keys = {
        {"F1, ?", "these keys"},        {"Up, Down", "A4 by 0.1 Hz"},  {"0", "A4 back to 440 Hz"},
        {"I", "the next instrument"},   {"T", "the next temperament"}, {"R", "the temperament's root"},
        {"K", "the transposition"},     {"P", "the pitch pipe"},       {"1-9", "the pipe plays string"},
        {"Ctrl+V", "the classic view"}, {"F10", "the menus"}};
    Feed(s, settings, 329.0, 0.5);
}

const GoldenCase Cases[] = {
    {"guitar-240x320", 240, 320, GuitarPastTheString},
    {"vibrato-360x780", 360, 780, VibratoWithItsCentre},
    {"settings-1280x800", 1280, 800, ChangedSettingsSilentInput},
    {"keys-800x480", 800, 480, KeysOverlay},
};

TEST(PreciseGolden, FramesAtWindowSizesMatchTheirGolden) {
    for (const GoldenCase& c : Cases) {
        PreciseCanvas canvas(c.width, c.height);
        PreciseViewState state;
        PreciseSettings settings;
        c.prepare(state, settings);
        canvas.Draw(state, settings);
        const platform::gdi::Surface& s = canvas.Pixels();
        EXPECT_TRUE(golden::MatchesGolden(std::string("display/precise-") + c.name,
                                          golden::Image{s.width, s.height, s.pixels}));
    }
}

}  // namespace
