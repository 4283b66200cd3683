/*
 * Maps keys and menu items to commands and turns each command into a changed copy of the settings.
 * RunSettingsCommand hands that copy to ChangeSettings, then retunes the pipe and redraws
 * whichever view is current. Stepping commands move to the next name in a list and wrap at its
 * end, while direct menu choices take the name at the item's index, so list order and item order
 * have to agree.
 */
#include "app/SettingsCommands.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "analysis/tuning/Temperaments.h"
#include "app/PitchPipeCommands.h"
#include "app/PreciseMeasurement.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "resources/ResourceIds.h"

namespace {

struct KeyCommand {
    WPARAM key;
    int command;
};

// Virtual key codes of letters and digits equal the upper-case characters, with or without Shift.
// A lower-case literal would name another key: 'i' has the code of the number pad's 9.
constexpr KeyCommand KeyCommands[] = {
    {VK_UP, CmdA4Up},          {VK_DOWN, CmdA4Down}, {VK_RIGHT, CmdA4UpHz},
    {VK_LEFT, CmdA4DownHz},    {'0', CmdA4Reset},    {'I', CmdNextInstrument},
    {'T', CmdNextTemperament}, {'R', CmdNextRoot},   {'K', CmdNextTransposition},
};

// The name after `current` in `names`, the first one when `current` is not there (a Scala file).
std::string NextName(const std::vector<std::string>& names, const std::string& current) {
    // `names` must not be empty, since front() needs an element. With A, B and C, B gives C and C
    // gives A.
    const auto at = std::find(names.begin(), names.end(), current);
    return at == names.end() || at + 1 == names.end() ? names.front() : *(at + 1);
}

// Built-ins come first, in their own order; Chosen relies on this when it uses a menu item's
// offset as the index.
std::vector<std::string> InstrumentCycle(const settings::Settings& s) {
    std::vector<std::string> names;
    for (const auto& i : tuning::BuiltInInstruments()) {
        names.push_back(i.name);
    }
    for (const auto& i : s.userTunings) {
        names.push_back(i.name);
    }
    return names;
}

std::vector<std::string> TemperamentCycle() {
    std::vector<std::string> names;
    for (const auto& t : tuning::BuiltInTemperaments()) {
        names.push_back(t.name);
    }
    return names;
}

std::vector<std::string> TranspositionCycle() {
    std::vector<std::string> names;
    for (const auto& t : tuning::Transpositions()) {
        names.push_back(t.name);
    }
    return names;
}

bool InRange(int command, int first, int count) {
    return command >= first && command < first + count;
}

// The menus' direct choices: the n-th built-in of its list.
settings::Settings Chosen(settings::Settings s, int command) {
    if (InRange(command, CmdInstrumentFirst, InstrumentItems)) {
        // Default settings will do here, because a built-in's index does not depend on the tunings
        // that follow it. at() throws if the menu has more items than the list has names.
        s.instrument =
            InstrumentCycle(settings::Settings{}).at(static_cast<size_t>(command - CmdInstrumentFirst));
    } else if (InRange(command, CmdTemperamentFirst, TemperamentItems)) {
        s.temperament = TemperamentCycle().at(static_cast<size_t>(command - CmdTemperamentFirst));
        s.keyboardMap.clear();
    } else if (InRange(command, CmdTranspositionFirst, TranspositionItems)) {
        s.transposition = TranspositionCycle().at(static_cast<size_t>(command - CmdTranspositionFirst));
    }
    return s;
}

settings::Settings Changed(settings::Settings s, int command) {
    switch (command) {
        case CmdA4Up:
        case CmdA4Down:
        case CmdA4UpHz:
        case CmdA4DownHz: {
            // Counted in tenths of a hertz, so 10 is the 1 Hz step of Right and Left.
            const int steps = command == CmdA4Up     ? 1
                              : command == CmdA4Down ? -1
                              : command == CmdA4UpHz ? 10
                                                     : -10;
            s.a4 = tuning::StepA4(s.a4, steps);
            break;
        }
        case CmdA4Reset:
            s.a4 = tuning::DefaultA4;
            break;
        case CmdA4Orchestra:
            s.a4 = 442.0;
            break;
        case CmdA4Baroque:
            s.a4 = 415.0;
            break;
        case CmdNextInstrument:
            s.instrument = NextName(InstrumentCycle(s), s.instrument);
            break;
        case CmdNextTemperament:
            s.temperament = NextName(TemperamentCycle(), s.temperament);
            s.keyboardMap.clear();  // a mapping belongs to the scale it was written for
            break;
        case CmdNextRoot:
            // Pitch classes run from 0 to 11; after 11 the root returns to 0.
            s.temperamentRoot = (s.temperamentRoot + 1) % 12;
            break;
        case CmdNextTransposition:
            s.transposition = NextName(TranspositionCycle(), s.transposition);
            break;
        default:
            return Chosen(std::move(s), command);
    }
    return s;
}

}  // namespace

int SettingsCommandOfKey(WPARAM virtualKey) {
    for (const KeyCommand& k : KeyCommands) {
        if (k.key == virtualKey) {
            return k.command;
        }
    }
    return 0;
}

bool IsSettingsCommand(int command) {
    // Takes every id from CmdA4Up to CmdA4Baroque, both included. A command given a case in
    // Changed must have its id in this span, or the views will not pass it on.
    return InRange(command, CmdA4Up, CmdA4Baroque - CmdA4Up + 1) ||
           InRange(command, CmdInstrumentFirst, InstrumentItems) ||
           InRange(command, CmdTemperamentFirst, TemperamentItems) ||
           InRange(command, CmdTranspositionFirst, TranspositionItems);
}

LRESULT RunSettingsCommand(HWND window, int command) {
    // The settings change first because the pipe takes its new target from them, and the redraw
    // comes last so that the frame shows both.
    ChangeSettings(Changed(CurrentSettings(), command));
    RetunePitchPipe();
    CurrentViewHandler().Redraw(window);
    return 0;
}
