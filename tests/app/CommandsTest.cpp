// The commands of the main window and the measurement's lifecycle: the results of each command, every
// failing step of the start with its dialog and what it leaves behind, and a stop and restart.
#include <gtest/gtest.h>

#include <cstring>

#include "TunerHarness.h"
#include "app/Commands.h"
#include "audio/AudioLink.h"
#include "core/kernel32/AllocFaults.h"
#include "core/winmm/WaveFaults.h"
#include "display/WaveformTrace.h"
#include "records/MeasurementRecords.h"

using namespace tuner_test;

namespace {

class CommandsTest : public TunerDevice {
  protected:
    // The window alone is not enough: the short pump lets the start run, and Running is 1 after
    // it. The ASSERT macros need a void function, and they return from Start, not from the test
    // that calls it.
    void Start() {
        ASSERT_TRUE(CreateWindow());
        ASSERT_TRUE(PumpUntil(Seconds(0.1)));
        ASSERT_EQ(Running, 1);
    }
};

TEST_F(CommandsTest, ExitClosesTheRunningTunerAtOnceWithExitCodeZero) {
    Start();
    // The id is in the low word; the high word is 1 here, as for an accelerator key, so the
    // handler must not compare the whole wParam, which is 65537.
    EXPECT_EQ(HandleCommand(window, MAKEWPARAM(IDOK, 1), 0), 0);
    EXPECT_FALSE(IsWindow(window)) << "closed synchronously";
    EXPECT_EQ(Running, 1) << "no stop runs first";
    EXPECT_FALSE(AudioLink.InputOpen);
    EXPECT_FALSE(PumpUntil(Seconds(60)));
    EXPECT_EQ(quitCode, 0);
}

TEST_F(CommandsTest, TheMenuExitCommandEndsTheSameWay) {
    Start();
    EXPECT_EQ(HandleCommand(window, MAKEWPARAM(40012, 0), 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PumpUntil(Seconds(60)));
    EXPECT_EQ(quitCode, 0);
}

TEST_F(CommandsTest, OtherCommandsGoToTheDefaultAndChangeNothing) {
    Start();
    for (WPARAM command : {WPARAM{40001}, WPARAM{2}, WPARAM{40002}, WPARAM{0}}) {
        EXPECT_EQ(HandleCommand(window, command, 0), 0) << command;
    }
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(Running, 1);
    EXPECT_TRUE(DialogIds().empty());
    EXPECT_TRUE(PumpUntil(Seconds(1)));
}

TEST_F(CommandsTest, InfoShowsDialog103AndTheMeasurementGoesOnMeanwhile) {
    Start();
    size_t framesBefore = host.FrameCount();
    // Queued before the command, because HandleCommand does not return until the box is dismissed;
    // a key press queued after it would never be reached.
    PressEnterAt(Seconds(2));
    EXPECT_EQ(HandleCommand(window, 40003, 0), 0);
    EXPECT_GE(host.Now(), Seconds(2)) << "returns once the dialog is dismissed";
    EXPECT_EQ(DialogIds(), std::vector<int>{103});
    EXPECT_GT(host.FrameCount(), framesBefore + 4) << "ticks ran while the Info box was open";
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(Running, 1);
}

TEST_F(CommandsTest, ASecondStartCommandStopsAndKeepsTheLastFrameAThirdStartsAfresh) {
    Start();
    ASSERT_TRUE(PumpUntil(Seconds(2)));
    int16_t* block = CaptureBlock;
    double* hann = HannTable;
    // A copy of the contents, since the pointer alone cannot show that the restart left the
    // numbers untouched.
    std::vector<double> window0(HannTable, HannTable + FrameSamples);

    // The wait up to 4 seconds ends between these two taps: the first wakes the stopped loop, and
    // the second is still pending when the time is reached.
    host.Tap(Seconds(3), 5, 100);  // something for the stopped loop to wake for (the note area)
    host.Tap(Seconds(6), 5, 100);
    PostMessageW(window, WM_COMMAND, 40004, 0);
    ASSERT_TRUE(PumpUntil(Seconds(2.1)));
    EXPECT_EQ(Running, 0);
    EXPECT_FALSE(AudioLink.InputOpen);
    EXPECT_FALSE(AudioLink.OutputOpen);
    EXPECT_EQ(CaptureBlock, block) << "the arrays stay";
    ASSERT_NE(host.LastFrame(), nullptr);
    std::vector<uint32_t> lastFrame = host.LastFrame()->pixels;
    size_t frames = host.FrameCount();
    ASSERT_TRUE(PumpUntil(Seconds(4)));
    EXPECT_EQ(host.FrameCount(), frames) << "no tick after the stop";
    EXPECT_EQ(host.LastFrame()->pixels, lastFrame);

    // Dirty the arrays: the restart must hand out fresh zero-filled ones.
    std::memset(CaptureBlock, 0x55, CaptureBlockBytes);
    // Bytes of 0x55 make each sample 21845 and each float a non-zero number, so the zero checks
    // below cannot pass on old contents.
    std::memset(SpectrumBuffer, 0x55, FrameSamples * sizeof(ComplexValue));
    DisplayRange = {100, -100};
    // Taken while the stopped measurement still holds its arrays; the restart has to free as many
    // blocks as it makes for the count to be the same afterwards.
    size_t liveBefore = platform::kernel32::LiveBlockCount();
    PostMessageW(window, WM_COMMAND, 40004, 0);
    // Look at the arrays before the first tick uses them.
    ASSERT_TRUE(PumpUntilStarted());
    EXPECT_EQ(Running, 1);
    EXPECT_TRUE(AudioLink.InputOpen);
    // The Hann table is kept, not rebuilt: same address, same numbers. The capture and spectrum
    // arrays are the ones that start again from zero.
    EXPECT_EQ(HannTable, hann);
    EXPECT_EQ(std::vector<double>(HannTable, HannTable + FrameSamples), window0);
    EXPECT_EQ(DisplayRange.DisplayMax, 32767);
    EXPECT_EQ(DisplayRange.DisplayMin, -32768);
    for (uint32_t i = 0; i < FrameSamples; ++i) {
        ASSERT_EQ(CaptureBlock[i], 0) << i;
        ASSERT_EQ(SpectrumBuffer[i].re, 0.0f) << i;
    }
    EXPECT_EQ(platform::kernel32::LiveBlockCount(), liveBefore) << "the old arrays were freed";
    size_t framesAtRestart = host.FrameCount();
    ASSERT_TRUE(PumpUntil(host.Now() + Seconds(1)));
    EXPECT_GT(host.FrameCount(), framesAtRestart) << "ticks again";
    EXPECT_TRUE(DialogIds().empty());
}

// The number of blocks the audio link allocates when it opens: what comes before CaptureBlock.
size_t AudioLinkAllocations(HWND window) {
    // Measuring the count, where a constant could go stale, keeps the failure tests below aimed at
    // the right allocation when the link's buffers change.
    size_t before = platform::kernel32::LiveBlockCount();
    EXPECT_EQ(OpenAudioLink(1, 1, 1, AnalysisRate, FrameSamples, window), 1);
    size_t made = platform::kernel32::LiveBlockCount() - before;
    CloseAudioLink();
    return made;
}

// The arrays made before the failing one stay, so each later step keeps one more: nothing, then
// the block, then the block and the spectrum.
struct FailedStep {
    const char* name;
    int allocationAfterLink;  // 1: CaptureBlock, 2: SpectrumBuffer, 3: HannTable
    bool captureBlock, spectrumBuffer;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailedStep; without it a failing case would be printed as raw bytes.
void PrintTo(const FailedStep& s, std::ostream* os) {
    *os << s.name << " (allocation " << s.allocationAfterLink << " after the link fails; keeps block "
        << s.captureBlock << ", spectrum " << s.spectrumBuffer << ")";
}

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the one from TunerDevice.
class StartFailure : public TunerDevice, public testing::WithParamInterface<FailedStep> {};

TEST_P(StartFailure, ShowsTheMemoryDialogKeepsWhatWasMadeAndEndsWithTheErrorCode) {
    const FailedStep& step = GetParam();
    ASSERT_TRUE(CreateWindow());
    // Counted before the failure is armed. If the link makes 4 blocks, step 2 fails the sixth
    // allocation from then on, which is the SpectrumBuffer.
    size_t linkBlocks = AudioLinkAllocations(window);
    // The start's own open releases the link's buffers and makes them again, then come the arrays.
    platform::kernel32::FailNthAllocation(static_cast<unsigned>(linkBlocks) + step.allocationAfterLink);
    PressEnterAt(Seconds(1));
    EXPECT_FALSE(PumpUntil(Seconds(30)));
    EXPECT_EQ(quitCode, ErrorBoxExitCode) << "a run that ended on an error box";
    ASSERT_EQ(DialogIds(), std::vector<int>{104});
    const DialogSeen& seen = DialogsSeen()[0];
    EXPECT_TRUE(seen.running);
    EXPECT_TRUE(seen.inputOpen) << "the link stays open until the window goes";
    EXPECT_EQ(seen.captureBlock, step.captureBlock);
    EXPECT_EQ(seen.spectrumBuffer, step.spectrumBuffer);
    EXPECT_FALSE(seen.hannTable);
    EXPECT_FALSE(AudioLink.InputOpen) << "closed by WM_DESTROY";
    EXPECT_EQ(host.LastFrame() != nullptr, true);
}

INSTANTIATE_TEST_SUITE_P(EachArray, StartFailure,
                         testing::Values(FailedStep{"CaptureBlock", 1, false, false},
                                         FailedStep{"SpectrumBuffer", 2, true, false},
                                         FailedStep{"HannTable", 3, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, NoRecordingDeviceShowsItsBoxThenDialog106AndEndsWithTheErrorCode) {
    host.audio().SetInputPresent(false);
    ASSERT_TRUE(CreateWindow());
    // Two boxes follow each other here, and each blocks until its own key press, so dialog 106
    // cannot appear before the first is closed at 1 second.
    PressEnterAt(Seconds(1));  // "Failed Opening Record Device"
    PressEnterAt(Seconds(2));  // dialog 106
    EXPECT_FALSE(PumpUntil(Seconds(30)));
    EXPECT_EQ(quitCode, ErrorBoxExitCode) << "a run that ended on an error box";
    ASSERT_EQ(DialogIds(), std::vector<int>{106});
    EXPECT_GE(DialogsSeen()[0].at, Seconds(1)) << "after the message box";
    EXPECT_FALSE(DialogsSeen()[0].running);
    // The device is opened before the arrays are made, so a failure at this point leaves
    // CaptureBlock null.
    EXPECT_FALSE(DialogsSeen()[0].captureBlock);
    EXPECT_EQ(CaptureBlock, nullptr);
}

TEST_F(CommandsTest, RecordingThatCannotStartShowsDialog105WithEverythingAllocated) {
    platform::winmm::WaveFaults faults;
    faults.inAdd = {1, 0, MMSYSERR_NOMEM};  // no buffer can be queued
    platform::winmm::SetWaveFaults(faults);
    ASSERT_TRUE(CreateWindow());
    PressEnterAt(Seconds(1));
    EXPECT_FALSE(PumpUntil(Seconds(30)));
    // The faults outlive the test body unless cleared, and this comes before the ASSERT below,
    // which could leave the function early.
    platform::winmm::ClearWaveFaults();
    EXPECT_EQ(quitCode, ErrorBoxExitCode) << "a run that ended on an error box";
    ASSERT_EQ(DialogIds(), std::vector<int>{105});
    const DialogSeen& seen = DialogsSeen()[0];
    EXPECT_TRUE(seen.running);
    // Starting the capture comes after the allocations, so all three arrays exist by now and
    // Running is already set.
    EXPECT_TRUE(seen.captureBlock && seen.spectrumBuffer && seen.hannTable);
    EXPECT_EQ(DisplayRange.DisplayMax, 32767) << "the range was reset before the capture failed";
    EXPECT_FALSE(AudioLink.InputOpen);
}

}  // namespace
