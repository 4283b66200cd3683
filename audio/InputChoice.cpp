#include "audio/InputChoice.h"

#include <cstdio>

#include "records/ShortText.h"

namespace {

struct InputChoiceState {
    std::string name;
    std::string notice;
    std::string said;  // the name whose fall-back stderr has been told about
    UINT chosen = WAVE_MAPPER;
    std::string chosenName;  // the chosen device's caps name; empty for the default
};

InputChoiceState& State() {
    static InputChoiceState state;
    return state;
}

std::string CapsName(UINT id) {
    WAVEINCAPSW caps{};
    if (waveInGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR) {
        return {};
    }
    std::string name;
    for (const WCHAR* c = caps.szPname; *c != 0; ++c) {
        name += static_cast<char>(*c < 0x80 ? *c : '?');
    }
    return name;
}

// The device's name as the caps give it: whole, or cut to MAXPNAMELEN - 1 characters (other than ASCII
// shown as '?').
bool Matches(const std::string& wanted, const std::string& caps) {
    if (caps.empty() || wanted.size() < caps.size()) {
        return false;
    }
    for (size_t i = 0; i < caps.size(); ++i) {
        const auto w = static_cast<unsigned char>(wanted[i]);
        if (caps[i] != (w < 0x80 ? static_cast<char>(w) : '?')) {
            return false;
        }
    }
    return wanted.size() == caps.size() || caps.size() == MAXPNAMELEN - 1;
}

}  // namespace

void SetInputDeviceName(const std::string& name) {
    State().name = name;
    State().notice.clear();
}

UINT ChooseInputDevice() {
    InputChoiceState& s = State();
    s.notice.clear();
    s.chosen = WAVE_MAPPER;
    s.chosenName.clear();
    if (s.name.empty()) {
        return WAVE_MAPPER;
    }
    const std::vector<std::string> names = InputDeviceNames();
    for (size_t id = 0; id < names.size(); ++id) {
        if (Matches(s.name, names[id])) {
            s.chosen = static_cast<UINT>(id);
            s.chosenName = names[id];
            return s.chosen;
        }
    }
    s.notice = "no '" + ShortText(s.name, 40) + "': the default input";
    if (s.said != s.name) {
        std::fprintf(stderr,
                     "vellora: the recording device '%s' is not available; recording from the default\n",
                     ShortText(s.name).c_str());
        s.said = s.name;
    }
    return WAVE_MAPPER;
}

const std::string& InputDeviceNotice() {
    return State().notice;
}

std::vector<std::string> InputDeviceNames() {
    std::vector<std::string> names;
    const UINT count = waveInGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        names.push_back(CapsName(id));
    }
    // A host that cannot tell its devices apart shows its default alone, by that name.
    if (names.size() == 1 && names[0] == "Default") {
        names.clear();
    }
    return names;
}

UINT ChosenInputDevice() {
    return State().chosen;
}

const std::string& ChosenInputName() {
    return State().chosenName;
}
