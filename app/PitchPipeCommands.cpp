/*
 * Turns the pitch pipe's keys and commands into a chosen string or note and sounds it. Run changes
 * the choice or the volume first and then calls Sound, which asks Target for the frequency under
 * the tuning of that moment. CurrentPitchPipe asks Target as well, so the display and the tone
 * rest on the same calculation. The choice lives as long as the process unless
 * ForgetPitchPipeChoice resets it.
 */
#include "app/PitchPipeCommands.h"

#include <algorithm>
#include <cstddef>

#include "analysis/tuning/Tuning.h"
#include "app/TunerSettings.h"
#include "audio/PitchPipe.h"
#include "resources/ResourceIds.h"

namespace {

// With an instrument only stringIndex is used, without one only writtenNote, so each keeps its
// value while the other is in use.
struct PipeChoice {
    size_t stringIndex = 0;  // from the lowest string, with an instrument
    int writtenNote = PipeDefaultNote;
};

PipeChoice& Choice() {
    static PipeChoice choice;
    return choice;
}

PipeTuningSource g_source = nullptr;

tuning::Tuning PipeTuning() {
    return g_source != nullptr ? g_source() : CurrentTuning();
}

tuning::Instrument Instrument() {
    return PipeTuning().instrument;
}

// The choice's target under the current tuning; an instrument with fewer strings than before plays
// its highest.
tuning::TunedReading Target() {
    PipeChoice& c = Choice();
    const tuning::Tuning t = PipeTuning();
    if (t.instrument.strings.empty()) {
        return tuning::TargetOfWrittenNote(c.writtenNote, t);
    }
    // The list is not empty here, so size() - 1 cannot wrap. The lowered index is stored: index 5
    // on a four-string instrument becomes 3 and stays 3 when a six-string one returns.
    c.stringIndex = std::min(c.stringIndex, t.instrument.strings.size() - 1);
    return tuning::TargetOfString(c.stringIndex, t);
}

double Level() {
    return CurrentSettings().pitchPipeVolume / 100.0;
}

bool Sound() {
    return PlayPitchPipe(Target().targetHz, Level());
}

void Step(int direction) {
    PipeChoice& c = Choice();
    const size_t strings = Instrument().strings.size();
    if (strings == 0) {
        c.writtenNote = std::clamp(c.writtenNote + direction, PipeLowestNote, PipeHighestNote);
    } else if (direction > 0) {
        c.stringIndex = std::min(c.stringIndex + 1, strings - 1);
    } else if (c.stringIndex > 0) {
        --c.stringIndex;
    }
}

// String `number` as players count them (1 = the highest); false when the instrument has none such.
bool ChooseString(int number) {
    const auto strings = Instrument().strings;
    // Numbers count from the highest string and indexes from the lowest, so the string is found by
    // its number. Without an instrument the list is empty and the answer is false.
    for (size_t i = 0; i < strings.size(); ++i) {
        if (strings[i].number == number) {
            Choice().stringIndex = i;
            return true;
        }
    }
    return false;
}

void ChangeVolume(int step) {
    settings::Settings s = CurrentSettings();
    s.pitchPipeVolume = std::clamp(s.pitchPipeVolume + step, 0, 100);
    ChangeSettings(s);
}

void Run(int command) {
    const bool held = PitchPipeHeld();
    switch (command) {
        case CmdPipePlay:
            held ? ReleasePitchPipe() : static_cast<void>(Sound());
            return;
        case CmdPipeNoteUp:
        case CmdPipeNoteDown:
            Step(command == CmdPipeNoteUp ? 1 : -1);
            Sound();  // choosing the pipe's note is asking to hear it
            return;
        case CmdPipeLouder:
        case CmdPipeQuieter:
            ChangeVolume(command == CmdPipeLouder ? PipeVolumeStep : -PipeVolumeStep);
            // A silent pipe only has its new volume stored; a sounding one is played again to take
            // it up.
            if (held) {
                Sound();
            }
            return;
        default:
            // Takes the command to be a string's, as IsPipeCommand admits: CmdPipeString1 + 2 asks
            // for string 3. A number the instrument lacks changes nothing.
            if (ChooseString(command - CmdPipeString1 + 1)) {
                Sound();
            }
            return;
    }
}

}  // namespace

int PipeCommandOfKey(WPARAM virtualKey) {
    switch (virtualKey) {
        case 'P':
            return CmdPipePlay;
        case 'N':
            return CmdPipeNoteUp;
        case 'B':
            return CmdPipeNoteDown;
        case 'V':
            return CmdPipeLouder;
        case 'C':
            return CmdPipeQuieter;
        default:
            break;
    }
    if (virtualKey >= '1' && virtualKey <= '9') {
        // Virtual key codes of digits equal their characters, so '3' gives CmdPipeString1 + 2; the
        // nine string commands must therefore keep consecutive values.
        return CmdPipeString1 + static_cast<int>(virtualKey - '1');
    }
    return 0;
}

bool IsPipeCommand(int command) {
    return (command >= CmdPipePlay && command <= CmdPipeQuieter) ||
           (command >= CmdPipeString1 && command <= CmdPipeString9);
}

void RunPipeCommand(int command) {
    Run(command);
}

// For use after the tuning changes: the held tone moves to the new target, and a silent pipe stays
// silent.
void RetunePitchPipe() {
    if (PitchPipeHeld()) {
        Sound();
    }
}

void ForgetPitchPipeChoice() {
    Choice() = PipeChoice{};
}

void StopPitchPipe() {
    SilencePitchPipe();
}

PitchPipeShown CurrentPitchPipe() {
    PitchPipeShown shown;
    if (!PitchPipeHeld()) {
        return shown;
    }
    // Worked out afresh, not remembered from the last Sound, so after a tuning change the tone
    // matches what is shown only once RetunePitchPipe has run.
    const tuning::TunedReading target = Target();
    shown.playing = true;
    shown.note = target.note;
    shown.stringNumber = target.stringNumber;
    shown.hz = target.targetHz;
    shown.volume = CurrentSettings().pitchPipeVolume;
    return shown;
}

void SetPipeTuningSource(PipeTuningSource source) {
    // A null source puts the pipe back on CurrentTuning().
    g_source = source;
}
