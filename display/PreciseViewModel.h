// What the precise view shows, updated from the estimator's readings: the last pitched reading, how long
// ago it was (live, dimmed, cleared), the strobe band's phase and the cents of the last seconds. Pure
// arithmetic on the readings' own times, so frames depend only on the audio.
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
// The strip shows the cents of this many seconds.
inline constexpr double StripSeconds = 3.0;
// Within this many cents a note counts as in tune (green).
inline constexpr double InTuneCents = 1.0;
// Within this many cents it is close (yellow); beyond, out of tune (red).
inline constexpr double CloseCents = 5.0;
// Strobe drift in pixels per second for one cent of error, so 0.1 cent moves the band a pixel a second.
inline constexpr double StrobePixelsPerCentSecond = 10.0;
// The drift is capped below a third of the stripe period per reading, so fast drift never aliases into a
// backward motion.
inline constexpr double StrobePeriodPixels = 24.0;

enum class NoteShade { Live, Dimmed, Cleared };
enum class TuneState { InTune, Close, Out };

struct CentsPoint {
    double time_s = 0.0;
    double cents = 0.0;
    bool pitched = false;
};

struct PreciseViewState {
    pitch::PitchReading shown;  // the last pitched reading (note, midi and cents as the tuning reads them)
    bool hasShown = false;
    double shownTarget_hz = 0.0;            // the shown reading's target: the string's or the temperament's
    int shownString = 0;                    // 1 = the highest string; 0 without an instrument
    std::string shownStringName;            // the string's written note, "E2"
    double now_s = 0.0;                     // time of the latest reading
    double lastPitched_s = -1e30;           // time of the last pitched reading
    double strobePhase = 0.0;               // pixels, in [0, StrobePeriodPixels)
    std::array<CentsPoint, 192> history{};  // ring of the latest readings, at most StripSeconds old
    uint32_t historyCount = 0;
    uint32_t historyHead = 0;  // the slot the next reading goes to
};

// Takes one reading: a pitched one becomes the shown reading; the strobe drifts by its cents over the time
// since the previous reading; the strip remembers it.
void UpdatePreciseView(PreciseViewState& state, const pitch::PitchReading& reading);
// The same under the musician's tuning: a pitched reading's note becomes the written note, its cents
// those against the target (the nearest string, else the temperament's nearest degree), and the target
// is kept for the view. The estimator's own note and cents are those of equal temperament.
void UpdatePreciseView(PreciseViewState& state, const pitch::PitchReading& reading,
                       const tuning::Tuning& tuning);

NoteShade ShadeOf(const PreciseViewState& state);
TuneState TuneOf(double cents);

// The equal-tempered frequency of a MIDI note at A4 = a4.
double TargetFrequency(int midi, double a4);

// The x offset of `cents` from the meter's centre over a half-width of `half` pixels: the inner five cents
// take 40 % of the half-width, so a cent is a visible step; beyond 50 cents the needle stops at the end.
int32_t MeterOffset(double cents, int32_t half);
