// Test hooks that make wave buffer operations fail as a troubled driver would. Each hook counts the calls
// that passed their argument checks on an open device; the `at`-th such call and the `times` - 1 after it
// return `result` instead of doing anything. Setting a plan restarts every count.
#pragma once

#include <functional>

#include "win32/mmsystem.h"
#include "win32/winuser.h"

namespace platform::winmm {

struct FaultAt {
    unsigned at = 0;     // 1 = the next call; 0 = never
    unsigned times = 1;  // consecutive failing calls; 0 = every call from `at` on
    MMRESULT result = MMSYSERR_NOMEM;
};

struct WaveFaults {
    FaultAt inPrepare;   // waveInPrepareHeader
    FaultAt inAdd;       // waveInAddBuffer
    FaultAt inStart;     // waveInStart
    FaultAt outPrepare;  // waveOutPrepareHeader
    FaultAt outWrite;    // waveOutWrite
};

void SetWaveFaults(const WaveFaults& faults);
void ClearWaveFaults();

// Sees every notification the wave devices post (MM_WIM_DATA, MM_WOM_DONE, the opens and closes), at the
// moment it is posted, with `time` 0. For tests that check the order of completions; null clears it.
void SetNotificationObserver(std::function<void(const MSG&)> observer);
void ObserveNotification(const MSG& message);

// Used by the operations: counts one call against `fault` and returns the result it must give
// (MMSYSERR_NOERROR when it may go ahead).
MMRESULT CountFaultCall(FaultAt WaveFaults::*which);

}  // namespace platform::winmm
