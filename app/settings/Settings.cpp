/*
 * Turns option texts into checked fields of a Settings record, and such a record into the tuning
 * used for reading. ApplyOption stores a value only once it has been accepted, so a refused one
 * leaves the record as it was. The record keeps names and paths, not the objects they stand for,
 * and TuningOf looks these up again on each call.
 */
#include "app/settings/Settings.h"

#include <array>

#include "analysis/tuning/KeyboardMap.h"
#include "analysis/tuning/Temperaments.h"
#include "app/settings/FreeText.h"
#include "records/ShortText.h"

namespace settings {
namespace {

// ApplyOption refuses whatever is missing here before it looks at the value, so a new option needs
// an entry as well as its own branch.
constexpr std::array<std::string_view, 8> Options = {
    "--keyboard-map",     "--a4",        "--instrument", "--temperament",
    "--temperament-root", "--transpose", "--view",       "--input-device"};

std::string Prefixed(std::string_view option, const std::string& error) {
    return std::string(option) + ": " + error;
}

// Checks a value as the settings file would and stores it; the message when it is refused.
std::string ApplyTunerValue(Settings& s, std::string_view option, std::string_view value) {
    if (option == "--a4") {
        const auto a4 = tuning::ParseA4(value);
        if (a4.value)
            s.a4 = *a4.value;
        return a4.error;
    }
    if (option == "--instrument") {
        const auto i = tuning::ParseInstrument(value, s.userTunings);
        if (i.value)
            s.instrument = i.value->name;
        return i.error;
    }
    if (option == "--temperament") {
        // A Scala file is read now, so that a bad one is reported where it was named.
        const auto t = tuning::ParseTemperament(value);
        // A built-in is kept under the name the parser gives back, a Scala file under the path as
        // typed, since TuningOf has to open it again.
        if (t.value)
            s.temperament = tuning::IsScalaFileName(value) ? std::string(value) : t.value->name;
        return t.error;
    }
    if (option == "--keyboard-map") {
        // Checked against the temperament when the tuning is made; here only the file itself.
        const auto map = tuning::LoadKeyboardMap(std::filesystem::path(value));
        if (map.value)
            s.keyboardMap = value;
        return map.error;
    }
    if (option == "--temperament-root") {
        const auto root = tuning::ParseTemperamentRoot(value);
        if (root.value)
            s.temperamentRoot = *root.value;
        return root.error;
    }
    // No test for the option here: ApplyOption has turned unknown names away and dealt with --view
    // and --input-device itself, so only --transpose is left. A new option without a branch above
    // would be read as a transposition.
    const auto t = tuning::ParseTransposition(value);
    if (t.value)
        s.transposition = t.value->name;
    return t.error;
}

}  // namespace

const char* ViewName(View view) {
    switch (view) {
        case View::Precise:
            return "precise";
        case View::Strum:
            return "strum";
        case View::Classic:
            break;
    }
    return "classic";
}

std::optional<View> ViewOfName(std::string_view name) {
    // Searches through ViewName, so the two directions cannot disagree; a new view must be added
    // to this list too. The match is exact: "Strum" finds nothing.
    for (const View v : {View::Classic, View::Precise, View::Strum})
        if (name == ViewName(v))
            return v;
    return std::nullopt;
}

// A4 and the root are taken as they stand, without a range check; the names and paths can still
// fail, for instance when a Scala file has gone since it was set.
tuning::Parsed<tuning::Tuning> TuningOf(const Settings& s) {
    tuning::Tuning t = tuning::DefaultTuning();
    t.a4 = s.a4;
    t.root = s.temperamentRoot;
    auto instrument = tuning::ParseInstrument(s.instrument, s.userTunings);
    auto temperament = tuning::ParseTemperament(s.temperament);
    auto transposition = tuning::ParseTransposition(s.transposition);
    // All three are parsed before any is used, and the first error in this order is the one
    // returned. The values below are dereferenced only because no error was found.
    for (const std::string* error : {&instrument.error, &temperament.error, &transposition.error})
        if (!error->empty())
            return {std::nullopt, *error};
    t.instrument = std::move(*instrument.value);
    t.temperament = std::move(*temperament.value);
    t.transposition = *transposition.value;
    // Comes last because the map is applied to a tuning that already has its temperament and root.
    if (!s.keyboardMap.empty())
        if (std::string error = tuning::ApplyKeyboardMap(t, s.keyboardMap); !error.empty())
            return {std::nullopt, std::move(error)};
    return {std::move(t), {}};
}

bool IsSettingOption(std::string_view option) {
    for (const std::string_view o : Options)
        if (o == option)
            return true;
    return false;
}

std::span<const std::string_view> SettingOptionNames() {
    // The array lives as long as the program, so the span may be kept.
    return Options;
}

std::string ApplyOption(Settings& s, std::string_view option, std::string_view value) {
    if (!IsSettingOption(option))
        return Prefixed(option, "not a setting");
    if (option == "--view") {
        const std::optional<View> view = ViewOfName(value);
        if (!view)
            return Prefixed(option,
                            "the views are classic, precise and strum, not '" + ShortText(value) + "'");
        s.view = *view;
        return {};
    }
    if (option == "--input-device") {
        // The file keeps no longer name, and a name it could not read back would cost the whole file.
        if (value.size() > MaxFreeTextBytes)
            return Prefixed(option, "a name of " + std::to_string(value.size()) + " bytes ('" +
                                        ShortText(value) + "') is longer than the " +
                                        std::to_string(MaxFreeTextBytes) + " a device's name may have");
        s.inputDevice = value;
        return {};
    }
    const std::string error = ApplyTunerValue(s, option, value);
    return error.empty() ? error : Prefixed(option, error);
}

}  // namespace settings
