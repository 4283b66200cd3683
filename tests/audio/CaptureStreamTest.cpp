// The capture ring on the simulated microphone: what reaches CaptureBlock, which buffers go back into the
// queue, the ring position, and the failures that end the measurement.
#include <cstring>
#include <string>
#include <vector>

#include "AudioRig.h"
#include "core/kernel32/AllocFaults.h"
#include "core/winmm/WaveFaults.h"
#include "resources/ResourceIds.h"
#include "signals/SignalSource.h"

namespace {

using platform::winmm::WaveFaults;

constexpr unsigned BufferMs = 1024;  // one 8192-sample buffer at 8000 Hz

// A ready link recording the index signal, with CaptureBlock allocated and Running set.
class CaptureTest : public AudioRig {
  protected:
    // The source is set before the capture starts, so sample 0 of the signal is the first one
    // recorded. The asserts leave only this helper when they fail, not the test that called it,
    // and they require it to return void.
    void StartRecording(bool running = true) {
        Audio().SetSource(signals::MakeIndexSignal());
        ASSERT_EQ(OpenAsStart(), 1);
        AllocateCaptureBlock();
        Running = running ? 1 : 0;
        ASSERT_EQ(StartCapture(), 0);
    }
    // Runs until `buffers` buffers have completed, and a little more.
    void RunBuffers(unsigned buffers) { RunFor(buffers * BufferMs + 50); }

    static bool Queued(int slot) { return AudioLink.InputHeaders[slot]->dwFlags & WHDR_INQUEUE; }
};

TEST_F(CaptureTest, StartQueuesEveryBufferAndRecords) {
    StartRecording();
    EXPECT_TRUE(Audio().CaptureRunning());
    for (int slot = 0; slot < 8; ++slot) EXPECT_TRUE(Queued(slot)) << "slot " << slot;
    EXPECT_EQ(AudioLink.InputPos, 0);
}

TEST_F(CaptureTest, StartWithoutRecordingQueuesNothing) {
    // The second argument turns recording off. The link is still ready, and StartCapture reports
    // success although it starts nothing.
    ASSERT_EQ(OpenAudioLink(1, 0, 1, AnalysisRate, FrameSamples, window), 1);
    EXPECT_EQ(StartCapture(), 0);
    EXPECT_FALSE(Audio().CaptureRunning());
}

TEST_F(CaptureTest, CompleteBufferReplacesCaptureBlock) {
    StartRecording();
    RunBuffers(1);
    ASSERT_EQ(Got().captureData, 1);
    // The index signal numbers its samples, so in the first block each value equals its position;
    // 8191 is well within 16 bits.
    for (int i = 0; i < 8192; ++i) ASSERT_EQ(CaptureBlock[i], static_cast<int16_t>(i)) << "sample " << i;
    EXPECT_EQ(AudioLink.InputPos, 1);
    EXPECT_TRUE(Queued(0)) << "recycled to the back of the queue";
}

struct ShortCase {
    const char* name;
    // A whole buffer is 16384 bytes; a single missing sample, 16382, already counts as short.
    DWORD bytesRecorded;
    bool copied;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << c.name << " (" << c.bytesRecorded << " bytes recorded, copied " << c.copied << ")";
}

// Built on AudioRig rather than CaptureTest because the capture is never started: the header is
// filled in by hand.
class CaptureCopyTest : public AudioRig, public ::testing::WithParamInterface<ShortCase> {};

// The handler alone, on a header of the ring that a reset handed back with `bytesRecorded` bytes.
TEST_P(CaptureCopyTest, OnlyAWholeBufferIsCopied) {
    const ShortCase& c = GetParam();
    ASSERT_EQ(OpenAsStart(), 1);
    AllocateCaptureBlock();
    WAVEHDR* header = AudioLink.InputHeaders[0];
    // The values run from 1000 to 9191, none of them zero, while AllocateCaptureBlock returns
    // zeroed memory. A 0 in the block therefore means that nothing was copied.
    for (int i = 0; i < 8192; ++i) AudioLink.InputData[0][i] = static_cast<int16_t>(1000 + i);
    header->dwBytesRecorded = c.bytesRecorded;
    header->dwFlags |= WHDR_DONE;
    // With Running cleared the handler copies but does not recycle, so the ring, which was never
    // queued here, stays out of this test.
    Running = 0;
    EXPECT_EQ(OnCaptureData(window, reinterpret_cast<LPARAM>(header)), 0);
    EXPECT_EQ(CaptureBlock[0], c.copied ? 1000 : 0);
    // The last sample is checked along with the first, so a copy that stops early is noticed.
    EXPECT_EQ(CaptureBlock[8191], c.copied ? 1000 + 8191 : 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, CaptureCopyTest,
                         ::testing::Values(ShortCase{"Empty", 0, false}, ShortCase{"Partial", 8000, false},
                                           ShortCase{"OneSampleShort", 16382, false},
                                           ShortCase{"Whole", 16384, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, MessageWithoutHeaderDoesNothing) {
    StartRecording();
    EXPECT_EQ(OnCaptureData(window, 0), 0);
    EXPECT_EQ(AudioLink.InputPos, 0);
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(CaptureTest, WithoutCaptureBlockTheBufferIsStillRecycled) {
    StartRecording();
    LocalFree(CaptureBlock);
    // Cleared along with the free, so the handler meets a null pointer and not one to freed
    // memory.
    CaptureBlock = nullptr;
    RunBuffers(2);
    EXPECT_EQ(Got().captureData, 2);
    EXPECT_EQ(AudioLink.InputPos, 2);
    EXPECT_TRUE(Queued(0) && Queued(1));
    EXPECT_TRUE(Dialogs().empty());
}

// Copying does not depend on Running, but recycling does: the position stays at 0 and slot 0 is
// not queued again.
TEST_F(CaptureTest, AfterRunningIsClearedBuffersAreCopiedButNotRecycled) {
    StartRecording(false);
    RunBuffers(1);
    ASSERT_EQ(Got().captureData, 1);
    EXPECT_EQ(CaptureBlock[8191], static_cast<int16_t>(8191)) << "still copied";
    EXPECT_EQ(AudioLink.InputPos, 0);
    EXPECT_FALSE(Queued(0));
}

TEST_F(CaptureTest, StopHandsEveryBufferBackWithoutRecycling) {
    StartRecording();
    // 1524 ms: slot 0 finishes at 1024 and goes back into the queue, and slot 1 holds another 500
    // ms.
    RunFor(BufferMs + 500);  // one buffer done, the next half full
    // Must come before StopCapture, because the handler would otherwise queue the returned buffers
    // again.
    Running = 0;
    StopCapture();
    RunFor(100);
    // One message for the full buffer, then eight from the stop, as slot 0 had been queued again
    // by then.
    EXPECT_EQ(Got().captureData, 1 + 8);
    // The second block would start with 8192.
    EXPECT_EQ(CaptureBlock[0], 0) << "still the first block: part-filled buffers are not copied";
    EXPECT_EQ(CaptureBlock[8191], 8191);
    EXPECT_EQ(AudioLink.InputPos, 1);
    for (int slot = 0; slot < 8; ++slot) EXPECT_FALSE(Queued(slot)) << "slot " << slot;
}

// The stop's returned buffers are still in the window's queue when a new open releases their headers;
// their messages must not read the freed headers (the sanitizer run catches any read).
TEST_F(CaptureTest, MessagesOfAnEarlierLinkAreIgnored) {
    StartRecording();
    RunFor(BufferMs + 500);
    Running = 0;
    StopCapture();
    // No message loop runs between the stop and this open, so the eight messages still wait with
    // pointers to headers that the open frees. The handler has to recognise them as strangers by
    // the pointer alone.
    ASSERT_EQ(OpenAsStart(), 1);
    const int before = Got().captureData;
    RunFor(100);
    EXPECT_EQ(Got().captureData, before + 8) << "the eight returned buffers' messages arrived";
    EXPECT_EQ(CaptureBlock[8191], 8191) << "and none of them was copied";
    EXPECT_TRUE(Dialogs().empty());
}

struct RingCase {
    const char* name;
    unsigned failAllocation;  // limits the ring: 9 leaves memory for three input buffers
    int inputCount;
    unsigned buffers;
};

void PrintTo(const RingCase& c, std::ostream* os) {
    *os << c.name << " (allocation " << c.failAllocation << " fails, " << c.inputCount << " in the ring, "
        << c.buffers << " buffers)";
}

class RingPositionTest : public CaptureTest, public ::testing::WithParamInterface<RingCase> {};

// 19 buffers go twice round the ring of eight and end at position 3; 10 buffers go three times
// round the ring of three and end at 1.
TEST_P(RingPositionTest, PositionAfterKBuffersIsKModInputCount) {
    const RingCase& c = GetParam();
    // Set before StartRecording, since the open inside it makes the allocations that are to fail.
    platform::kernel32::FailNthAllocation(c.failAllocation);
    StartRecording();
    platform::kernel32::ClearAllocationFaults();
    ASSERT_EQ(AudioLink.InputCount, c.inputCount);
    for (unsigned k = 1; k <= c.buffers; ++k) {
        RunFor(BufferMs);
        ASSERT_EQ(Got().captureData, static_cast<int>(k));
        EXPECT_EQ(AudioLink.InputPos, static_cast<int>(k % c.inputCount)) << "after " << k;
        // The k-th buffer comes from slot (k - 1) mod the ring size, so in the ring of eight the
        // ninth is slot 0 again.
        EXPECT_EQ(Got().headers.back(), AudioLink.InputHeaders[(k - 1) % c.inputCount]) << "ring order";
    }
    EXPECT_TRUE(Dialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(Rings, RingPositionTest,
                         ::testing::Values(RingCase{"Eight", 0, 8, 19}, RingCase{"Three", 9, 3, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, GaplessOverAHundredBuffers) {
    StartRecording();
    std::vector<int16_t> firsts;
    bool whole = true;
    for (unsigned k = 0; k < 100; ++k) {
        RunFor(BufferMs);
        ASSERT_EQ(Got().captureData, static_cast<int>(k + 1));
        firsts.push_back(CaptureBlock[0]);
        // Stops comparing at the first gap and keeps the result, so one break gives one failure
        // and not thousands.
        for (int i = 1; i < 8192 && whole; ++i)
            whole = static_cast<int16_t>(CaptureBlock[i] - CaptureBlock[i - 1]) == 1;
    }
    EXPECT_TRUE(whole) << "every block holds consecutive samples";
    // The signal wraps with 16 bits: block 4 starts at -32768 and block 8 at 0 again. The cast on
    // the expected value wraps the same way, as does the one on the differences above.
    for (unsigned k = 0; k < 100; ++k) EXPECT_EQ(firsts[k], static_cast<int16_t>(k * 8192)) << "block " << k;
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(CaptureTest, ThirdAddFailingLeavesSevenAndRecords) {
    // The first two adds succeed and the third ends the queueing. The ring count drops only by the
    // one that failed, from 8 to 7, although just two buffers are queued.
    platform::winmm::SetWaveFaults(FailingCall(&WaveFaults::inAdd, 3));
    StartRecording();
    // Cleared at once, so that the recycling adds that come later succeed.
    platform::winmm::ClearWaveFaults();
    EXPECT_EQ(AudioLink.InputCount, 7);
    EXPECT_TRUE(Queued(0) && Queued(1));
    for (int slot = 2; slot < 8; ++slot) EXPECT_FALSE(Queued(slot)) << "slot " << slot;
    EXPECT_TRUE(Audio().CaptureRunning());
}

struct NothingQueuedCase {
    const char* name;
    int ringSize;
};

void PrintTo(const NothingQueuedCase& c, std::ostream* os) {
    *os << c.name << " (ring of " << c.ringSize << ")";
}

class NothingQueuedTest : public CaptureTest, public ::testing::WithParamInterface<NothingQueuedCase> {};

// The first add failing queues nothing, whatever the ring still counts: no recording, and a failure.
TEST_P(NothingQueuedTest, FirstAddFailingIsAFailure) {
    // StartRecording cannot be used here, as it asserts that StartCapture returns 0.
    Audio().SetSource(signals::MakeIndexSignal());
    ASSERT_EQ(OpenAsStart(), 1);
    // Set after the open, which fills in the count itself.
    AudioLink.InputCount = GetParam().ringSize;
    platform::winmm::SetWaveFaults(FailingCall(&WaveFaults::inAdd, 1));
    EXPECT_EQ(StartCapture(), 1);
    platform::winmm::ClearWaveFaults();
    // The ring of eight still counts seven, so a test for an empty ring would miss this failure;
    // what matters is that no add succeeded.
    EXPECT_EQ(AudioLink.InputCount, GetParam().ringSize - 1);
    EXPECT_FALSE(Audio().CaptureRunning());
}

INSTANTIATE_TEST_SUITE_P(Rings, NothingQueuedTest,
                         ::testing::Values(NothingQueuedCase{"RingOfOne", 1},
                                           NothingQueuedCase{"RingOfEight", 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, EmptyRingIsAFailure) {
    ASSERT_EQ(OpenAsStart(), 1);
    AudioLink.InputCount = 0;
    EXPECT_EQ(StartCapture(), 1);
    EXPECT_FALSE(Audio().CaptureRunning());
}

// Slots 2..6 were counted but never queued: once slots 0 and 1 have been recycled, the ring position
// reaches slot 2, whose header can never finish. The wait gives up and the measurement ends.
TEST_F(CaptureTest, NeverQueuedHeaderEndsTheWaitAndTheMeasurement) {
    platform::winmm::SetWaveFaults(FailingCall(&WaveFaults::inAdd, 3));
    StartRecording();
    platform::winmm::ClearWaveFaults();
    RunBuffers(2);
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_EQ(AudioLink.InputPos, 2);
    // Slot 0, queued again after its first round, completes a second time and its message arrives,
    // but the position now points at slot 2.
    RunBuffers(1);
    EXPECT_EQ(Dialogs(), std::vector<int>{DlgRecordBufferError});
    EXPECT_EQ(Got().closeRequests, 1);
    EXPECT_EQ(AudioLink.InputPos, 2) << "a wait that failed moves nothing";
}

// Buffers that arrive while the error dialog is up fail the same way; they must not stack more dialogs.
TEST_F(CaptureTest, FailuresUnderTheOpenErrorDialogShowNoFurtherDialog) {
    platform::winmm::SetWaveFaults(FailingCall(&WaveFaults::inAdd, 3));
    StartRecording();
    platform::winmm::ClearWaveFaults();
    // The third message opens the dialog at about 3072 ms and this keeps it up for another 3072,
    // long enough for slot 1 to fill again at about 4096 and be handled from the dialog's own
    // loop.
    DialogMs = 3 * BufferMs;
    RunBuffers(3);
    // Slots 0, 1, 0, 1. The last two were not recycled, so no buffer is left in the queue to send
    // a fifth message.
    EXPECT_EQ(Got().captureData, 4) << "slot 1 came back while the dialog was up";
    EXPECT_EQ(Dialogs(), std::vector<int>{DlgRecordBufferError});
    EXPECT_EQ(Got().closeRequests, 1);
}

struct RecycleFaultCase {
    const char* name;
    platform::winmm::WaveFaults faults;
    // Shows the order inside a recycle: a failed prepare leaves the position at 0, while a failed
    // add finds it already moved on to 1.
    int positionAfter;
};

void PrintTo(const RecycleFaultCase& c, std::ostream* os) {
    *os << c.name << " (" << DescribeFaults(c.faults) << ", position after " << c.positionAfter << ")";
}

class RecycleFaultTest : public CaptureTest, public ::testing::WithParamInterface<RecycleFaultCase> {};

// The open prepares eight headers and the start adds eight, so the ninth call is the first recycle's.
TEST_P(RecycleFaultTest, FailedRecycleShowsTheErrorAndClosesTheWindow) {
    StartRecording();
    // Set only after the start, so call 1 of the plan is the first recycle's call and not one made
    // by the open or the start.
    platform::winmm::SetWaveFaults(GetParam().faults);
    RunBuffers(1);
    platform::winmm::ClearWaveFaults();
    EXPECT_EQ(Dialogs(), std::vector<int>{DlgRecordBufferError});
    EXPECT_EQ(Got().dialogsClosed, 1) << "the dialog was up, modal, before the close";
    EXPECT_EQ(Got().closeRequests, 1);
    EXPECT_EQ(AudioLink.InputPos, GetParam().positionAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecycleFaultTest,
    ::testing::Values(RecycleFaultCase{"AddFails", FailingCall(&WaveFaults::inAdd, 1), 1},
                      RecycleFaultCase{"PrepareFails", FailingCall(&WaveFaults::inPrepare, 1), 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
