// What the precise view shows, updated from the estimator's readings: the last pitched reading (the note
// heard, and with an instrument the nearest string), how long ago it was (live, dimmed, cleared), the
// strobe band's phase and the cents of the last seconds. Pure arithmetic on the readings' own times, so
// frames depend only on the audio.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/pitch/PitchTracker.h"
#include "analysis/tuning/Tuning.h"

// The pitch pipe while it plays: its written note (and string), the frequency it sounds and its volume.
struct PitchPipeShown {
    bool playing = false;
    std::string note;      // "A4"
    int stringNumber = 0;  // 1 = the highest string; 0 without an instrument
    double hz = 0.0;
    int volume = 0;  // percent
};

// What the musician has set that the view reads and shows, passed down as a value: A4, the instrument,
// the temperament with its root and the transposition, resolved; and the pitch pipe.
struct PreciseSettings {
    tuning::Tuning tuning = tuning::DefaultTuning();
    PitchPipeShown pipe;
    std::string notice;  // one line about the recording device, when there is something to say
    std::string input;   // the named recording device that records now; empty for the default
    // The input's state, from the latest captured block.
    double inputDbfs = -120.0;   // its peak, dB of full scale
    bool inputSilent = false;    // digital silence for more than a second
    bool inputClipping = false;  // at full scale within the last second
    // Discoverable keys: a hint line until the first key, the overlay of every key (F1 or ?).
    bool keyHint = false;
    bool keyOverlay = false;
    std::vector<std::pair<std::string, std::string>> keys;  // the view's keys and what each does
};

// A reading stays dimmed this long after the pitch went away, then the note clears.
inline constexpr double DimSeconds = 1.5;
// A pitchless gap this short keeps the reading live: a re-pluck of a string stops the pitch for 30 to
// 90 ms (measured on guitar and violin re-plucks), which must not flash the note grey.
inline constexpr double LiveHoldSeconds = 0.1;
// The strip shows the cents of this many seconds.
inline constexpr double StripSeconds = 3.0;
// Within this many cents a note counts as in tune (green).
inline constexpr double InTuneCents = 1.0;
// Within this many cents it is close (yellow); beyond, out of tune (red).
inline constexpr double CloseCents = 5.0;
// Within this many cents of the nearest string the cents are read against the string; further away they
// are the note heard's own, and the string row says which way to tune.
inline constexpr double StringReachCents = 100.0;
// The strobe's speed on its own scale, whatever its size in pixels: one cent of error moves the band by
// 0.4 of its stripe period a second, so 0.1 cent moves it one period in 25 s, and in tune it stands.
inline constexpr double StrobePeriodsPerCentSecond = 0.4;
// The band shows this many stripe periods across its width at every window size.
inline constexpr double StrobeStripes = 10.0;
// The drift is capped at a third of a period per reading, so fast drift never aliases into a backward
// motion.
inline constexpr double StrobeLargestStep = 1.0 / 3.0;

enum class NoteShade { Live, Dimmed, Cleared };
enum class TuneState { InTune, Close, Out };
// Which way the nearest string must be tuned to sound the note heard: none while within its reach.
enum class TuneWay { None, Up, Down };

struct CentsPoint {
    double time_s = 0.0;
    double cents = 0.0;
    double centre = 0.0;  // the note's centre on the same scale; NaN when the reading has none
    bool pitched = false;
};

struct PreciseViewState {
    pitch::PitchReading shown;  // the last pitched reading: the note heard with its octave, and its cents
                                // (against the string while within its reach, else the note's own)
    bool hasShown = false;
    double shownTarget_hz = 0.0;   // what the shown cents are read against: the string's or the note's
    double shownCentre = 0.0;      // the note's centre (mean_hz) in cents against the same target; NaN: none
    int shownString = 0;           // the nearest string's number, 1 = the highest; 0 without an instrument
    std::string shownStringName;   // its written note, "E2"
    double stringCents = 0.0;      // the note heard against the nearest string
    TuneWay way = TuneWay::None;   // further than StringReachCents from the string: which way to tune it
    double now_s = 0.0;            // time of the latest reading
    double lastPitched_s = -1e30;  // time of the last pitched reading
    double strobePhase = 0.0;      // stripe periods, in [0, 1)
    std::array<CentsPoint, 192> history{};  // ring of the latest readings, at most StripSeconds old
    uint32_t historyCount = 0;
    uint32_t historyHead = 0;  // the slot the next reading goes to
};

// Takes one reading: a pitched one becomes the shown reading; the strobe drifts by its cents over the time
// since the previous reading; the strip remembers it.
void UpdatePreciseView(PreciseViewState& state, const pitch::PitchReading& reading);
// The same under the musician's tuning: the shown note is the note heard, written (transposed) and named
// with its octave, its target the temperament's nearest degree. With an instrument the nearest string is
// kept beside it, and while the note is within StringReachCents of it the cents (needle, strobe, strip)
// are read against the string's target.
void UpdatePreciseView(PreciseViewState& state, const pitch::PitchReading& reading,
                       const tuning::Tuning& tuning);

NoteShade ShadeOf(const PreciseViewState& state);
TuneState TuneOf(double cents);

// The equal-tempered frequency of a MIDI note at A4 = a4.
double TargetFrequency(int midi, double a4);

// The x offset of `cents` from the meter's centre over a half-width of `half` pixels: the inner five cents
// take 40 % of the half-width, so a cent is a visible step; beyond 50 cents the needle stops at the end.
int32_t MeterOffset(double cents, int32_t half);

// One string of the instrument's row: its written note, lit when it is the nearest to the note heard,
// with the way to tune it when the note is beyond its reach.
struct StringCell {
    std::string name;  // "E2"
    int number = 0;    // 1 = the highest
    bool lit = false;
    TuneWay way = TuneWay::None;
};

// The instrument's strings low to high as the row shows them; empty without an instrument. Nothing is lit
// until a note has been shown.
std::vector<StringCell> StringRow(const PreciseViewState& state, const tuning::Tuning& tuning);
