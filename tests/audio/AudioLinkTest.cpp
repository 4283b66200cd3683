// Opening and closing the audio link on the simulated devices: the ready state, every failure and what it
// leaves behind, the output device search, and the buffers' memory.
#include <string>
#include <vector>

#include "AudioRig.h"
#include "core/kernel32/AllocFaults.h"
#include "core/winmm/WaveFaults.h"

namespace {

using platform::winmm::WaveFaults;

using platform::headless::OutputBusy;
using platform::headless::SimOutputDevice;
using platform::kernel32::LiveBlockCount;

// With both loop flags on one header the device repeats that single buffer, dwLoops times.
constexpr DWORD LoopFlags = WHDR_PREPARED | WHDR_BEGINLOOP | WHDR_ENDLOOP;
// One output buffer and eight input buffers, a data block and a header each.
constexpr size_t ReadyBlocks = 2 + 2 * InputBufferCount;

using AudioLinkTest = AudioRig;

// ReadyBlocks comes to 2 + 2 * 8 = 18 here, and a later change to what an open allocates has to
// change that constant too.
TEST_F(AudioLinkTest, OpenLeavesBothDevicesReadyAndIdle) {
    ASSERT_EQ(OpenAsStart(), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(AudioLink.LinkReady);
    EXPECT_TRUE(AudioLink.InputOpen && AudioLink.InputDevice);
    EXPECT_TRUE(AudioLink.OutputOpen && AudioLink.OutputDevice);
    EXPECT_EQ(AudioLink.InputCount, 8);
    EXPECT_EQ(AudioLink.OutputCount, 1);
    EXPECT_EQ(AudioLink.InputPos, 0);
    EXPECT_EQ(LiveBlockCount(), ReadyBlocks);
    EXPECT_FALSE(Audio().CaptureRunning());  // stopped until the capture starts
    EXPECT_TRUE(Audio().PlaybackPaused());   // paused until a tone restarts it

    const WAVEHDR* out = CurrentOutputHeader();
    ASSERT_NE(out, nullptr);
    // Masked, so other flags on the header do not matter here; the input headers below are
    // compared whole.
    EXPECT_EQ(out->dwFlags & LoopFlags, LoopFlags);
    EXPECT_EQ(out->dwLoops, ToneLoops);
    // 8192 samples of two bytes each.
    EXPECT_EQ(out->dwBufferLength, 16384u);
    for (int slot = 0; slot < InputBufferCount; ++slot) {
        const WAVEHDR* in = AudioLink.InputHeaders[slot];
        ASSERT_NE(in, nullptr) << "slot " << slot;
        // Each header must point at the data block of its own slot, since the capture tests fill
        // InputData and expect the handler to find it through the header.
        EXPECT_EQ(in->lpData, reinterpret_cast<LPSTR>(AudioLink.InputData[slot]));
        EXPECT_EQ(in->dwBufferLength, 16384u);
        // An exact comparison, so a WHDR_DONE or WHDR_INQUEUE bit would fail it as well.
        EXPECT_EQ(in->dwFlags, static_cast<DWORD>(WHDR_PREPARED)) << "prepared, not queued: slot " << slot;
    }
}

TEST_F(AudioLinkTest, FormatsAndSizesForTheMeasurement) {
    ASSERT_EQ(OpenAsStart(), 1);
    EXPECT_EQ(CaptureBufferBytes(), 16384);
    EXPECT_EQ(AudioLink.OutputBufferBytes, 16384);
    // The derived fields have to agree with the basic ones: one channel of 16 bits gives a block
    // of 2 bytes, and 8000 of those a second give 16000 bytes.
    for (const WAVEFORMATEX& f : {AudioLink.InputFormat, AudioLink.OutputFormat}) {
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nChannels, 1);
        EXPECT_EQ(f.nSamplesPerSec, 8000u);
        EXPECT_EQ(f.nAvgBytesPerSec, 16000u);
        EXPECT_EQ(f.nBlockAlign, 2);
        EXPECT_EQ(f.wBitsPerSample, 16);
        EXPECT_EQ(f.cbSize, 0);
    }
}

struct OutputCase {
    const char* name;
    std::vector<bool> accepts;  // one entry per output device
    // What OpenAudioLink returns, 1 for a ready link and 0 for a failed one.
    int ready;
    int chosen;  // the device that ends up open, -1 for none
    std::vector<std::wstring> boxes;
};

// gtest finds this overload through the type's namespace and uses it to describe the parameter;
// without it a failure would show the struct's raw bytes.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name << " (accepts {";
    for (size_t i = 0; i < c.accepts.size(); ++i) *os << (i ? "," : "") << c.accepts[i];
    *os << "}, ready " << c.ready << ", chosen " << c.chosen << ", " << c.boxes.size() << " boxes)";
}

// AudioRig already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class OutputSearchTest : public AudioRig, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputSearchTest, FirstDeviceThatAcceptsTheFormatIsOpened) {
    const OutputCase& c = GetParam();
    std::vector<SimOutputDevice> devices;
    for (bool accepts : c.accepts) devices.push_back({"Speaker", accepts});
    // Replaces the simulated devices before the open, which searches them by index: {false, true}
    // ends on device 1, while {true, true} stops at 0.
    Audio().SetOutputDevices(devices);

    EXPECT_EQ(OpenAsStart(), c.ready);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(Audio().OpenPlaybackDevice(), c.chosen);
    EXPECT_EQ(AudioLink.OutputOpen, c.chosen >= 0);
    // A device that refuses the format is passed over; only a busy one leads to stopping the sound
    // player and trying again.
    EXPECT_EQ(Audio().SimpleSoundStops(), 0u) << "nothing was busy, so no retry";
    // The input is opened before the output search and is not closed when that search fails, so a
    // failed open still leaves a device for CloseAudioLink to close.
    if (!c.ready) {
        // The input device stays open; nothing was prepared.
        EXPECT_TRUE(AudioLink.InputOpen);
        EXPECT_FALSE(AudioLink.LinkReady);
        EXPECT_EQ(AudioLink.InputCount, 0);
        EXPECT_EQ(LiveBlockCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, OutputSearchTest,
    ::testing::Values(OutputCase{"NoDevice", {}, 0, -1, {L"Failed Preparing Buffers"}},
                      OutputCase{"NoneAccepts", {false, false}, 0, -1, {L"Failed Preparing Buffers"}},
                      OutputCase{"SecondAccepts", {false, true}, 1, 1, {}},
                      OutputCase{"BothAccept", {true, true}, 1, 0, {}},
                      OutputCase{"ThirdOfThree", {false, false, true}, 1, 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The simulated output stays busy until the sound player is stopped, so the open can succeed only
// if it makes that stop and then tries again.
TEST_F(AudioLinkTest, BusyOutputGetsOneRetryAfterTheSoundPlayerStops) {
    Audio().SetOutputBusy(OutputBusy::UntilSimpleSound);
    EXPECT_EQ(OpenAsStart(), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Audio().SimpleSoundStops(), 1u);
    EXPECT_TRUE(AudioLink.OutputOpen);
}

TEST_F(AudioLinkTest, OutputBusyOnFirstOpenOnlyOpensWithoutMessage) {
    Audio().SetOutputBusy(OutputBusy::FirstOpen);
    EXPECT_EQ(OpenAsStart(), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(AudioLink.OutputOpen);
}

TEST_F(AudioLinkTest, OutputHeldElsewhereFailsFullDuplexAfterOneRetry) {
    // The test takes the output itself and never releases it, so the retry after the stop fails
    // too. That ends in a message of its own, unlike the search that finds no fitting device.
    ASSERT_EQ(Audio().OpenPlayback(0, platform::AudioFormat{}), platform::AudioStatus::Ok);  // someone else's
    EXPECT_EQ(OpenAsStart(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"Failed Full Duplex"});
    EXPECT_EQ(Audio().SimpleSoundStops(), 1u);
    EXPECT_FALSE(AudioLink.LinkReady);
    EXPECT_FALSE(AudioLink.OutputOpen);
    EXPECT_EQ(AudioLink.OutputDevice, nullptr);
    EXPECT_TRUE(AudioLink.InputOpen) << "the input stays open and stopped";
    EXPECT_FALSE(Audio().CaptureRunning());
    // Buffers are prepared only after both devices are open, so there is nothing to free on this
    // path.
    EXPECT_EQ(LiveBlockCount(), 0u) << "nothing prepared";
}

TEST_F(AudioLinkTest, NoRecordDeviceFailsBeforeTheOutputIsTouched) {
    Audio().SetInputPresent(false);
    EXPECT_EQ(OpenAsStart(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"Failed Opening Record Device"});
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, L"Error");
    // The box has no owner although the open was given the rig's window.
    EXPECT_FALSE(Boxes()[0].owned);
    EXPECT_FALSE(AudioLink.InputOpen);
    EXPECT_EQ(AudioLink.InputDevice, nullptr);
    // No output is open afterwards; the missing input ends the open first.
    EXPECT_EQ(Audio().OpenPlaybackDevice(), -1);
    EXPECT_EQ(LiveBlockCount(), 0u);
}

// Which allocation or preparation fails, and what the open then leaves.
struct BufferFaultCase {
    const char* name;
    // Counted over the whole open: 1 and 2 are the output's blocks, and input slot n takes 3 + 2n
    // for its data and 4 + 2n for its header.
    unsigned failAllocation;  // the n-th LocalAlloc of the open fails (0: none)
    platform::winmm::WaveFaults waveFaults;
    int ready;
    // Preparation stops at the first slot that fails, so this is also the index of that slot.
    int inputCount;
    int outputCount;
    // Two blocks for each buffer that was completed, input and output alike; three inputs and one
    // output make 8.
    size_t liveBlocks;
};

void PrintTo(const BufferFaultCase& c, std::ostream* os) {
    *os << c.name << " (allocation " << c.failAllocation << " fails, " << DescribeFaults(c.waveFaults)
        << "; ready " << c.ready << ", " << c.inputCount << " in, " << c.outputCount << " out, "
        << c.liveBlocks << " blocks)";
}

class BufferFaultTest : public AudioRig, public ::testing::WithParamInterface<BufferFaultCase> {};

// One input buffer is enough for a ready link, but without the output buffer no input slot is
// tried at all, which is why those cases expect 0 in and 0 out.
TEST_P(BufferFaultTest, LinkRunsWithFewerInputBuffersButNeedsTheOutputBuffer) {
    const BufferFaultCase& c = GetParam();
    // The faults must be in place before the open and are cleared right after it, so that they
    // cannot reach the checks or the rig's teardown.
    platform::kernel32::FailNthAllocation(c.failAllocation);
    platform::winmm::SetWaveFaults(c.waveFaults);
    EXPECT_EQ(OpenAsStart(), c.ready);
    platform::kernel32::ClearAllocationFaults();
    platform::winmm::ClearWaveFaults();

    const std::vector<std::wstring> failed{L"Failed Preparing Buffers"};
    EXPECT_EQ(BoxTexts(), c.ready ? std::vector<std::wstring>{} : failed);
    EXPECT_EQ(AudioLink.LinkReady, c.ready == 1);
    EXPECT_EQ(AudioLink.InputCount, c.inputCount);
    EXPECT_EQ(AudioLink.OutputCount, c.outputCount);
    // Allocation 9 is slot 3's data and allocation 10 its header. Both cases leave 8 blocks, since
    // the data that slot 3 already had in the second one is given back.
    EXPECT_EQ(LiveBlockCount(), c.liveBlocks) << "a failed slot frees what it got";
    // Both devices stay open whatever the buffers did.
    EXPECT_TRUE(AudioLink.InputOpen);
    EXPECT_TRUE(AudioLink.OutputOpen);
    // From the failed slot on, both pointers must be null, including those of the slot that was
    // partly allocated.
    for (int slot = c.inputCount; slot < InputBufferCount; ++slot) {
        EXPECT_EQ(AudioLink.InputHeaders[slot], nullptr) << "slot " << slot;
        EXPECT_EQ(AudioLink.InputData[slot], nullptr) << "slot " << slot;
    }
}

// Allocation order: output data, output header, then data and header of input slots 0, 1, ...
INSTANTIATE_TEST_SUITE_P(
    Faults, BufferFaultTest,
    ::testing::Values(
        BufferFaultCase{"MemoryForThreeInputBuffers", 9, {}, 1, 3, 1, 8},
        BufferFaultCase{"FourthInputHeader", 10, {}, 1, 3, 1, 8},
        BufferFaultCase{"MemoryForNoInputBuffer", 3, {}, 0, 0, 1, 2},
        BufferFaultCase{"OutputData", 1, {}, 0, 0, 0, 0}, BufferFaultCase{"OutputHeader", 2, {}, 0, 0, 0, 0},
        BufferFaultCase{"OutputPrepare", 0, FailingCall(&WaveFaults::outPrepare, 1), 0, 0, 0, 0},
        BufferFaultCase{"FifthInputPrepare", 0, FailingCall(&WaveFaults::inPrepare, 5), 1, 4, 1, 10},
        BufferFaultCase{"FirstInputPrepare", 0, FailingCall(&WaveFaults::inPrepare, 1), 0, 0, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// No CloseAudioLink stands between the two opens: the second one has to clean up after the first
// by itself. A leak would show as 36 blocks instead of 18.
TEST_F(AudioLinkTest, OpenWhileReadyClosesOldDevicesAndReleasesOldBuffersFirst) {
    ASSERT_EQ(OpenAsStart(), 1);
    // Kept before the second open overwrites them, for the checks on the closed handles below.
    HWAVEIN oldInput = AudioLink.InputDevice;
    HWAVEOUT oldOutput = AudioLink.OutputDevice;
    ASSERT_EQ(OpenAsStart(), 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(LiveBlockCount(), ReadyBlocks) << "the earlier buffers were freed";
    EXPECT_NE(AudioLink.InputDevice, oldInput);
    EXPECT_NE(AudioLink.OutputDevice, oldOutput);
    // The old handles are closed: the platform no longer knows them.
    EXPECT_NE(waveInStart(oldInput), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_NE(waveOutRestart(oldOutput), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(AudioLink.InputCount, 8);
    EXPECT_EQ(AudioLink.OutputCount, 1);
}

TEST_F(AudioLinkTest, CloseBeforeAnyOpenDoesNothing) {
    EXPECT_EQ(CloseAudioLink(), 0);
    EXPECT_FALSE(AudioLink.InputOpen || AudioLink.OutputOpen || AudioLink.LinkReady);
    // The rate and the sample size are set without any open, and a close leaves them alone.
    EXPECT_EQ(AudioLink.SampleRate, 8000u);
    EXPECT_EQ(AudioLink.SampleBits, 16u);
}

TEST_F(AudioLinkTest, CloseTwiceKeepsBuffersAndReadiness) {
    ASSERT_EQ(OpenAsStart(), 1);
    // The second round closes a link whose devices are already closed and must find the same
    // state. The buffers stay until the next open, so LinkReady alone does not tell that a device
    // is open.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(CloseAudioLink(), 0);
        EXPECT_FALSE(AudioLink.InputOpen || AudioLink.OutputOpen);
        EXPECT_EQ(AudioLink.InputDevice, nullptr);
        EXPECT_EQ(AudioLink.OutputDevice, nullptr);
        EXPECT_TRUE(AudioLink.LinkReady) << "only an open clears it";
        EXPECT_EQ(LiveBlockCount(), ReadyBlocks) << "closing releases no buffer";
    }
    EXPECT_EQ(Audio().OpenPlaybackDevice(), -1);
}

TEST_F(AudioLinkTest, WithoutOwnerTheDevicesReportNothing) {
    ASSERT_EQ(OpenAsStart(nullptr), 1);
    Running = 1;
    ASSERT_EQ(StartCapture(), 0);
    // One buffer lasts 1024 ms, so the second is full at 2048.
    RunFor(2500);  // two buffers' worth
    EXPECT_EQ(Got().captureData, 0);
    // With no owner window there is no message, so OnCaptureData never runs and nothing puts the
    // buffer back in the queue; the finished state stays visible.
    EXPECT_TRUE(AudioLink.InputHeaders[0]->dwFlags & WHDR_DONE) << "the buffer did complete";
    EXPECT_EQ(AudioLink.InputHeaders[0]->dwBytesRecorded, 16384u);
}

}  // namespace
