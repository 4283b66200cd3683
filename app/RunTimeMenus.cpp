/*
 * Fills the precise menu bar's pop-ups from the current settings and device list, and carries out
 * the commands of the items it adds for devices and the musician's own tunings. An item's command
 * is its list's first id plus the entry's index, which RunRunTimeMenuCommand subtracts again to
 * find the name. Settings keep that name, not the index, and the marks are found by looking the
 * name up in the lists.
 */
#include "app/RunTimeMenus.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/tuning/Instruments.h"
#include "analysis/tuning/Notes.h"
#include "analysis/tuning/Temperaments.h"
#include "app/PitchPipeCommands.h"
#include "app/TunerSettings.h"
#include "audio/InputChoice.h"
#include "platform/WideText.h"
#include "resources/ResourceIds.h"

namespace {

// The precise menu bar's places of the pop-ups that get items.
constexpr LPARAM FilePlace = 0;
constexpr LPARAM A4Place = 1;
constexpr LPARAM StringsPlace = 2;
constexpr LPARAM TuningPlace = 3;
// File's template: Switch View, then Exit, which stays last.
constexpr UINT DevicesPlace = 1;
// Characters of an item's text: wider would not fit the 240-pixel screen.
constexpr size_t ItemCharacters = 30;

// The range is half open: with first 100 and count 5 it takes 100 to 104.
bool InRange(int command, int first, int count) {
    return command >= first && command < first + count;
}

std::wstring Cut(std::wstring text) {
    // The ellipsis counts towards the limit: 30 characters stay whole, 31 become the first 29 and
    // the ellipsis.
    if (text.size() > ItemCharacters) {
        text.resize(ItemCharacters - 1);
        text += L'\u2026';
    }
    return text;
}

std::wstring Widen(const std::string& text) {
    return platform::WidenUtf8(text);
}

void FillDevices(HMENU menu) {
    const std::vector<std::string> names = InputDeviceNames();
    if (names.empty()) {
        return;  // the default alone: nothing to choose
    }
    const UINT chosen = ChosenInputDevice();
    UINT place = DevicesPlace;
    // Each insert pushes Exit one place down. With two devices the default goes to place 1, the
    // devices to 2 and 3, and Exit ends at 4.
    InsertMenuW(menu, place++, MF_BYPOSITION | MF_STRING, CmdInputDefault,
                InputItemText("Default input", chosen == WAVE_MAPPER).c_str());
    for (size_t id = 0; id < names.size() && id < InputDeviceItems; ++id) {
        InsertMenuW(menu, place++, MF_BYPOSITION | MF_STRING, CmdInputDeviceFirst + id,
                    InputItemText(names[id], chosen == id).c_str());
    }
}

void Mark(HMENU menu, int command) {
    CheckMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | MF_CHECKED);
}

// The item of the list's entry named `name`: `first` + its place, or 0 when it has none.
template <typename List>
int ItemOfName(const List& list, const std::string& name, int first, int count) {
    // The first of two equal names wins. An entry at or past `count` has no menu item, so it gives
    // 0 even when its name matches.
    for (size_t k = 0; k < list.size() && k < static_cast<size_t>(count); ++k) {
        if (list[k].name == name) {
            return first + static_cast<int>(k);
        }
    }
    return 0;
}

// The preset that A4 is marks its item; any other value gets a line of its own, marked.
void FillA4(HMENU menu) {
    const double a4 = CurrentSettings().a4;
    constexpr std::pair<double, int> Presets[] = {
        {440.0, CmdA4Reset}, {442.0, CmdA4Orchestra}, {415.0, CmdA4Baroque}};
    for (const auto& [hz, command] : Presets) {
        // An A4 reached in steps may differ from the preset in its last binary digits, so the two
        // are not compared for equality. A value such as 441.3 matches none and gets its own line
        // below.
        if (std::abs(a4 - hz) < 1e-6) {
            Mark(menu, command);
            return;
        }
    }
    wchar_t text[32];
    std::swprintf(text, 32, L"A4 %.1f Hz", a4);
    AppendMenuW(menu, MF_STRING, CmdA4Shown, text);
    Mark(menu, CmdA4Shown);
}

void FillTunings(HMENU menu) {
    const settings::Settings& s = CurrentSettings();
    const auto& tunings = s.userTunings;
    for (size_t k = 0; k < tunings.size() && k < UserTuningItems; ++k) {
        // The places 0 to InstrumentItems - 1 are left to the built-in instruments; the first of
        // the musician's tunings goes right after them.
        InsertMenuW(menu, static_cast<UINT>(InstrumentItems + k), MF_BYPOSITION | MF_STRING,
                    CmdUserTuningFirst + k, Cut(Widen(tunings[k].name)).c_str());
    }
    // Built-ins are looked up first, so a user tuning that shares a built-in's name leaves the
    // mark on the built-in.
    int chosen = ItemOfName(tuning::BuiltInInstruments(), s.instrument, CmdInstrumentFirst, InstrumentItems);
    if (chosen == 0) {
        chosen = ItemOfName(tunings, s.instrument, CmdUserTuningFirst, UserTuningItems);
    }
    if (chosen != 0) {
        Mark(menu, chosen);
    }
}

void FillTuning(HMENU menu) {
    const settings::Settings& s = CurrentSettings();
    // The id is given twice, as the item to find and as the id it has afterwards; a different
    // second one would cut the item off from its command.
    ModifyMenuW(menu, CmdNextRoot, MF_BYCOMMAND | MF_STRING, CmdNextRoot,
                RootItemText(s.temperamentRoot).c_str());
    if (const int t =
            ItemOfName(tuning::BuiltInTemperaments(), s.temperament, CmdTemperamentFirst, TemperamentItems)) {
        Mark(menu, t);
    }
    if (const int k = ItemOfName(tuning::Transpositions(), s.transposition, CmdTranspositionFirst,
                                 TranspositionItems)) {
        Mark(menu, k);
    }
}

}  // namespace

std::wstring InputItemText(const std::string& name, bool chosen) {
    // The mark is added before the cut and uses two of the 30 characters: a chosen device with a
    // name of 29 shows 27 of them and the ellipsis.
    return Cut((chosen ? L"\u2713 " : L"") + Widen(name));
}

std::wstring RootItemText(int pitchClass) {
    return L"Root " + Widen(tuning::PitchClassName(pitchClass)) + L": a semitone up\tR";
}

void FillPrecisePopup(HMENU menu, LPARAM place) {
    if (place == FilePlace) {
        FillDevices(menu);
    } else if (place == A4Place) {
        FillA4(menu);
    } else if (place == StringsPlace) {
        FillTunings(menu);
    } else if (place == TuningPlace) {
        FillTuning(menu);
    }
}

bool IsRunTimeMenuCommand(int command) {
    return command == CmdInputDefault || InRange(command, CmdInputDeviceFirst, InputDeviceItems) ||
           InRange(command, CmdUserTuningFirst, UserTuningItems);
}

// Call it only when IsRunTimeMenuCommand is true: whatever is not a tuning item is handled as a
// device choice. A tuning returns false because the recording can run on unchanged.
bool RunRunTimeMenuCommand(HWND window, int command) {
    (void)window;
    settings::Settings s = CurrentSettings();
    if (InRange(command, CmdUserTuningFirst, UserTuningItems)) {
        const auto k = static_cast<size_t>(command - CmdUserTuningFirst);
        if (k < s.userTunings.size()) {
            s.instrument = s.userTunings[k].name;
            ChangeSettings(s);
            RetunePitchPipe();  // the caller redraws
        }
        return false;
    }
    // A device gone since the pop-up opened leaves the default.
    const std::vector<std::string> names = InputDeviceNames();
    const auto k = static_cast<size_t>(command - CmdInputDeviceFirst);
    // CmdInputDefault is tested first because k means nothing for it, and the size test keeps
    // names[k] from reading past the list.
    s.inputDevice = command == CmdInputDefault || k >= names.size() ? std::string() : names[k];
    ChangeSettings(s);
    return true;
}
