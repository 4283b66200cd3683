#include "app/SettingsCommands.h"

#include <algorithm>
#include <string>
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

constexpr KeyCommand KeyCommands[] = {
    {VK_UP, CmdA4Up},          {VK_DOWN, CmdA4Down}, {VK_RIGHT, CmdA4UpHz},
    {VK_LEFT, CmdA4DownHz},    {'0', CmdA4Reset},    {'I', CmdNextInstrument},
    {'T', CmdNextTemperament}, {'R', CmdNextRoot},   {'K', CmdNextTransposition},
};

// The name after `current` in `names`, the first one when `current` is not there (a Scala file).
std::string NextName(const std::vector<std::string>& names, const std::string& current) {
    const auto at = std::find(names.begin(), names.end(), current);
    return at == names.end() || at + 1 == names.end() ? names.front() : *(at + 1);
}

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

settings::Settings Changed(settings::Settings s, int command) {
    switch (command) {
        case CmdA4Up:
        case CmdA4Down:
        case CmdA4UpHz:
        case CmdA4DownHz: {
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
        case CmdNextInstrument:
            s.instrument = NextName(InstrumentCycle(s), s.instrument);
            break;
        case CmdNextTemperament:
            s.temperament = NextName(TemperamentCycle(), s.temperament);
            s.keyboardMap.clear();  // a mapping belongs to the scale it was written for
            break;
        case CmdNextRoot:
            s.temperamentRoot = (s.temperamentRoot + 1) % 12;
            break;
        case CmdNextTransposition:
            s.transposition = NextName(TranspositionCycle(), s.transposition);
            break;
        default:
            break;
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
    return command >= CmdA4Up && command <= CmdNextTransposition;
}

LRESULT RunSettingsCommand(HWND window, int command) {
    if (!IsPreciseView()) {
        return 0;
    }
    ChangeSettings(Changed(CurrentSettings(), command));
    RetunePitchPipe();
    RedrawPreciseView(window);
    return 0;
}
