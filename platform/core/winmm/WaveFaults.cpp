/*
 * Holds one process-wide fault plan with a call count per hook, and one notification observer kept
 * apart from it, so replacing or clearing the plan leaves the observer in place.
 */
#include "core/winmm/WaveFaults.h"

namespace platform::winmm {
namespace {

struct Counters {
    WaveFaults plan;
    unsigned inPrepare = 0, inAdd = 0, inStart = 0, outPrepare = 0, outWrite = 0;

    unsigned& CountOf(FaultAt WaveFaults::*which) {
        if (which == &WaveFaults::inPrepare)
            return inPrepare;
        if (which == &WaveFaults::inAdd)
            return inAdd;
        if (which == &WaveFaults::inStart)
            return inStart;
        if (which == &WaveFaults::outPrepare)
            return outPrepare;
        return outWrite;
    }
};

Counters& State() {
    static Counters counters;
    return counters;
}

std::function<void(const MSG&)>& Observer() {
    static std::function<void(const MSG&)> observer;
    return observer;
}

}  // namespace

void SetWaveFaults(const WaveFaults& faults) {
    State() = Counters{faults};
}

void ClearWaveFaults() {
    State() = Counters{};
}

void SetNotificationObserver(std::function<void(const MSG&)> observer) {
    Observer() = std::move(observer);
}

void ObserveNotification(const MSG& message) {
    if (Observer())
        Observer()(message);
}

// The count goes up even when no fault is planned. With `at` 3 and `times` 2, calls 1 and 2 pass,
// 3 and 4 return `result`, and from call 5 (3 + 2) on they pass again; `times` 0 skips that upper
// limit.
MMRESULT CountFaultCall(FaultAt WaveFaults::*which) {
    Counters& state = State();
    const FaultAt& fault = state.plan.*which;
    unsigned call = ++state.CountOf(which);
    if (fault.at == 0 || call < fault.at)
        return MMSYSERR_NOERROR;
    if (fault.times != 0 && call >= fault.at + fault.times)
        return MMSYSERR_NOERROR;
    return fault.result;
}

}  // namespace platform::winmm
