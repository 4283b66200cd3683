// What the musician sets and the program remembers between runs: one plain record, owned by app and
// passed down as values.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tuning/Instruments.h"
#include "analysis/tuning/Notes.h"
#include "analysis/tuning/Tuning.h"

namespace settings {

enum class View { Classic, Precise, Strum };

// Window sizes outside these are not windows; 0 leaves the size to the program.
inline constexpr int MinWindowSide = 100;
inline constexpr int MaxWindowSide = 16384;
inline constexpr int DefaultPitchPipeVolume = 50;

struct Settings {
    View view = View::Classic;
    double a4 = tuning::DefaultA4;         // Hz, in tenths from 400 to 480
    std::string instrument = "chromatic";  // a built-in's or a user tuning's name
    std::string temperament = "equal";     // a built-in's name or a Scala file's path
    int temperamentRoot = 0;               // pitch class of the temperament's 1/1, 0 = C
    std::string keyboardMap;               // a Scala keyboard mapping's path; empty: none
    std::string transposition = "C";       // C, Bb, Eb or F
    std::string inputDevice;               // the sound server's name; empty: its default
    int windowWidth = 0;                   // pixels; 0: the program's choice
    int windowHeight = 0;
    int pitchPipeVolume = DefaultPitchPipeVolume;  // percent
    bool keysLearned = false;                      // a key of the precise view was used: no key hint
    std::vector<tuning::Instrument> userTunings;   // written in the settings file by the musician
    bool operator==(const Settings&) const = default;
};

// "classic", "precise" or "strum".
const char* ViewName(View view);
// The view of that name, if any.
std::optional<View> ViewOfName(std::string_view name);

// The settings as the reading needs them: the instrument and transposition looked up, the temperament
// built or its Scala file read. An error names the setting that cannot be used.
tuning::Parsed<tuning::Tuning> TuningOf(const Settings& settings);

// Applies one command-line option to the settings: --a4 HZ, --instrument NAME, --temperament NAME|FILE.scl,
// --temperament-root NOTE, --keyboard-map FILE.kbm, --transpose KEY, --view classic|precise|strum,
// --input-device NAME. Returns the
// message for a bad value ("--a4: A4 must lie between 400 and 480 Hz, not '0'"), empty when applied;
// an option it does not know leaves the settings alone and says so.
std::string ApplyOption(Settings& settings, std::string_view option, std::string_view value);

// Whether ApplyOption knows the option (so a program can hand it every option of this family).
bool IsSettingOption(std::string_view option);

// Every option ApplyOption knows, for a program's option table.
std::span<const std::string_view> SettingOptionNames();

}  // namespace settings
