#include "app/RunTimeMenus.h"

#include <string>
#include <vector>

#include "app/PitchPipeCommands.h"
#include "app/PreciseMeasurement.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "audio/InputChoice.h"
#include "platform/WideText.h"
#include "resources/ResourceIds.h"

namespace {

// The precise menu bar's places of the pop-ups that get items.
constexpr LPARAM FilePlace = 0;
constexpr LPARAM StringsPlace = 2;
// File's template: Switch View, then Exit, which stays last.
constexpr UINT DevicesPlace = 1;
// Characters of an item's text: wider would not fit the 240-pixel screen.
constexpr size_t ItemCharacters = 30;

bool InRange(int command, int first, int count) {
    return command >= first && command < first + count;
}

std::wstring Cut(std::wstring text) {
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
    InsertMenuW(menu, place++, MF_BYPOSITION | MF_STRING, CmdInputDefault,
                InputItemText("Default input", chosen == WAVE_MAPPER).c_str());
    for (size_t id = 0; id < names.size() && id < InputDeviceItems; ++id) {
        InsertMenuW(menu, place++, MF_BYPOSITION | MF_STRING, CmdInputDeviceFirst + id,
                    InputItemText(names[id], chosen == id).c_str());
    }
}

void FillTunings(HMENU menu) {
    const auto& tunings = CurrentSettings().userTunings;
    for (size_t k = 0; k < tunings.size() && k < UserTuningItems; ++k) {
        AppendMenuW(menu, MF_STRING, CmdUserTuningFirst + k, Cut(Widen(tunings[k].name)).c_str());
    }
}

}  // namespace

std::wstring InputItemText(const std::string& name, bool chosen) {
    return Cut((chosen ? L"\u2713 " : L"") + Widen(name));
}

LRESULT FillPopup(HMENU menu, LPARAM place) {
    if (!IsPreciseView()) {
        return 0;
    }
    if (place == FilePlace) {
        FillDevices(menu);
    } else if (place == StringsPlace) {
        FillTunings(menu);
    }
    return 0;
}

bool IsRunTimeMenuCommand(int command) {
    return command == CmdInputDefault || InRange(command, CmdInputDeviceFirst, InputDeviceItems) ||
           InRange(command, CmdUserTuningFirst, UserTuningItems);
}

bool RunRunTimeMenuCommand(HWND window, int command) {
    if (!IsPreciseView()) {
        return false;
    }
    settings::Settings s = CurrentSettings();
    if (InRange(command, CmdUserTuningFirst, UserTuningItems)) {
        const auto k = static_cast<size_t>(command - CmdUserTuningFirst);
        if (k < s.userTunings.size()) {
            s.instrument = s.userTunings[k].name;
            ChangeSettings(s);
            RetunePitchPipe();
            RedrawPreciseView(window);
        }
        return false;
    }
    // A device gone since the pop-up opened leaves the default.
    const std::vector<std::string> names = InputDeviceNames();
    const auto k = static_cast<size_t>(command - CmdInputDeviceFirst);
    s.inputDevice = command == CmdInputDefault || k >= names.size() ? std::string() : names[k];
    ChangeSettings(s);
    return true;
}
