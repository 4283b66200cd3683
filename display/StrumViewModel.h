// What the strum view shows, pure: every string of the instrument with its latest reading from the
// strum estimator, the texts of its cents and state, and the layout of the row of strings for a client
// rectangle of any size (from 240 x 320 up). Drawn by display/StrumView.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/strum/StrumTracker.h"
#include "analysis/tuning/Tuning.h"
#include "display/PreciseViewModel.h"  // PitchPipeShown, TuneOf
#include "win32/windef.h"

// What the musician has set that the strum view shows.
struct StrumSettings {
    tuning::Tuning tuning = tuning::DefaultTuning();  // the instrument read: never chromatic
    bool guitarInstead = false;  // the settings' instrument has no strings: a guitar is read instead
    PitchPipeShown pipe;
    std::string notice;  // one line about the recording, when there is something to say
};

struct StrumViewState {
    std::vector<strum::StrumString> strings;     // low to high, as the instrument lists them
    std::vector<strum::StringReading> readings;  // one per string, the latest
    double now_s = 0.0;
    uint64_t updates = 0;  // readings taken since the start
};

// A fresh state for `strings`, every string not heard.
StrumViewState StartStrumView(std::vector<strum::StrumString> strings);
// Takes one reading of the estimator (its strings in the state's order).
void UpdateStrumView(StrumViewState& state, const strum::StrumReading& reading);

// The word a string not read shows under its note: "hidden" (its partials lie on another string's),
// "far off" (more than 50 cents from its target); empty for a string heard or simply quiet.
std::wstring StateWord(strum::StringState state);
// "+3.2" (one decimal, two below a tenth of a cent of error bar; no sign when it shows as zero).
std::wstring StrumCentsText(double cents, double sigma);
// "±0.4", with the decimals of the cents.
std::wstring StrumSigmaText(double sigma);

// One string's column: its note at the top, a vertical bar meter (sharp up), its cents and error bar,
// and its state word.
struct StrumColumn {
    RECT note{};
    RECT meter{};
    RECT cents{};
    RECT sigma{};
    RECT state{};
};

struct StrumLayout {
    RECT usable{};                     // the client above the menu bar
    RECT settings{};                   // the instrument, A4, temperament (and the fall-back to a guitar)
    RECT notice{};                     // the recording's line
    RECT pipe{};                       // the pitch pipe while it plays
    std::vector<StrumColumn> columns;  // low string on the left
    int32_t margin = 6;
    int32_t noteCell = 0;  // font cell heights in pixels
    int32_t mediumCell = 0;
    int32_t smallCell = 0;
};

// The design is 240 x 320; every length scales with the smaller of the window's two ratios to it, the
// note and cents also bounded by the column's width so the longest note name ("C#4") fits.
StrumLayout ComputeStrumLayout(const RECT& client, size_t strings);
