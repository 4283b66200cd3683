// waveIn on the simulated microphone: queue order, completion order and contents, reset, stop, faults.
#include <functional>
#include <string>
#include <vector>

#include "WaveFixture.h"

namespace vellora_test {
namespace {

using signals::MakeIndexSignal;

// Records from the simulated microphone through the waveIn calls and checks what comes back in
// each buffer and when. The usual path is Open, Queue for each buffer, waveInStart and then
// RunUntil, which moves the virtual clock and polls the core; completed buffers show up in notes,
// read with Of. With an index signal as source, each sample is its own position, so FirstIndex can
// tell whether audio was lost or repeated. Buffers belong to the test and have to stay in place
// while they are queued, because the device writes into them.
class WaveInTest : public WaveTest {
  protected:
    HWAVEIN Open(DWORD flags = CALLBACK_WINDOW) {
        HWAVEIN device = nullptr;
        WAVEFORMATEX format = Format();
        EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(Window()), 0, flags),
                  MMSYSERR_NOERROR);
        return device;
    }
    // Preparing has to come first, as adding an unprepared header fails with WAVERR_UNPREPARED. A
    // failed ASSERT leaves only this helper, not the calling test.
    void Queue(HWAVEIN device, Buffer& buffer) {
        ASSERT_EQ(waveInPrepareHeader(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // The index a buffer of the index signal starts at, after checking that it runs on without a break.
    static int64_t FirstIndex(const Buffer& buffer, size_t samples) {
        // Both sides are cut to 16 bits, so the step from 65535 to 0 counts as unbroken. A break
        // gives -1, which no real start index (0 to 65535) can equal.
        for (size_t i = 1; i < samples; ++i)
            if (static_cast<uint16_t>(buffer.data[i]) != static_cast<uint16_t>(buffer.data[i - 1] + 1))
                return -1;
        return static_cast<uint16_t>(buffer.data[0]);
    }
};

TEST_F(WaveInTest, BuffersCompleteInQueueOrderWithBytesAndDoneBeforeTheirMessage) {
    // The source counts samples from 0, so the three buffers should start at 0, 8192 and 16384.
    host.audio.SetSource(MakeIndexSignal());
    HWAVEIN device = Open();
    Buffer buffers[3];
    for (Buffer& b : buffers) Queue(device, b);
    ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
    // 8192 samples at 8000 Hz take 1.024 s, so the three buffers end at 1.024, 2.048 and 3.072 s.
    RunUntil(3 * kBufferTime);

    auto data = Of(MM_WIM_DATA);
    ASSERT_EQ(data.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data[i].header, &buffers[i].header);
        EXPECT_EQ(data[i].device, reinterpret_cast<WPARAM>(device));
        EXPECT_EQ(data[i].time, (i + 1) * kBufferTime);
        EXPECT_EQ(data[i].bytesRecorded, 16384u);
        // These are the flags at the time of the message: the buffer has already left the queue
        // but is still prepared, so its owner has to unprepare it.
        EXPECT_EQ(data[i].flags & (WHDR_DONE | WHDR_PREPARED | WHDR_INQUEUE),
                  DWORD{WHDR_DONE | WHDR_PREPARED});
        EXPECT_EQ(FirstIndex(buffers[i], 8192), (i * 8192) % 65536);
    }
}

// The start tells the device the queued buffers' size, so a short buffer completes as soon as it is full
// instead of waiting for the microphone's usual 1024-sample chunk; long buffers keep that chunk.
TEST_F(WaveInTest, AShortBufferCompletesAsSoonAsItIsFull) {
    struct Case {
        size_t samples;
        Micros firstDone;
    };
    // At 8000 Hz, 256 samples take 32 ms and 1000 take 125 ms. Waiting for a chunk of 1024 would
    // make both finish at 128 ms or later.
    for (const Case c : {Case{256, 32'000}, Case{1000, 125'000}, Case{8192, kBufferTime}}) {
        SCOPED_TRACE(c.samples);
        notes.clear();
        HWAVEIN device = Open();
        Buffer buffers[2] = {Buffer(c.samples), Buffer(c.samples)};
        for (Buffer& b : buffers) Queue(device, b);
        // The clock runs on from one case to the next, so times are measured from this start.
        const Micros start = host.now;
        ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
        RunUntil(start + 2 * c.firstDone);
        auto data = Of(MM_WIM_DATA);
        ASSERT_EQ(data.size(), 2u);
        EXPECT_EQ(data[0].time - start, c.firstDone);
        EXPECT_EQ(data[1].time - start, 2 * c.firstDone);
        waveInReset(device);
        for (Buffer& b : buffers) waveInUnprepareHeader(device, &b.header, sizeof(WAVEHDR));
        // Only one input can be open at a time, so each case has to close its device before the
        // next Open.
        waveInClose(device);
    }
}

TEST_F(WaveInTest, ResetReturnsEveryQueuedBufferWithTheBytesSoFarEachWithItsOwnMessage) {
    HWAVEIN device = Open();
    Buffer buffers[3];
    for (Buffer& b : buffers) Queue(device, b);
    waveInStart(device);
    RunUntil(1'500'000);  // 11 chunks of 1024 samples: one buffer full, 3072 samples in the next
    ASSERT_EQ(Of(MM_WIM_DATA).size(), 1u);
    // The two remaining messages are posted inside this call; no poll follows before they are
    // checked.
    ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);

    auto data = Of(MM_WIM_DATA);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[1].header, &buffers[1].header);
    // 11 chunks are 11264 samples. The first buffer took 8192 of them, which leaves 3072 samples
    // of two bytes each.
    EXPECT_EQ(data[1].bytesRecorded, 3072u * 2);
    EXPECT_EQ(data[2].header, &buffers[2].header);
    // A buffer that never received a sample still comes back marked done, with a count of 0.
    EXPECT_EQ(data[2].bytesRecorded, 0u);
    for (const Notification& n : data) EXPECT_TRUE(n.flags & WHDR_DONE);
    RunUntil(5 * kSecond);  // recording has stopped: nothing more comes
    EXPECT_EQ(Of(MM_WIM_DATA).size(), 3u);
    // Closing succeeds because the reset emptied the queue; with a buffer still in it the answer
    // would be WAVERR_STILLPLAYING.
    EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveInTest, StopPausesAndKeepsTheQueueIncludingThePartlyFilledBuffer) {
    host.audio.SetSource(MakeIndexSignal());
    HWAVEIN device = Open();
    Buffer buffers[2];
    for (Buffer& b : buffers) Queue(device, b);
    waveInStart(device);
    // 512 ms are 4096 samples, four whole chunks.
    RunUntil(512'000);  // half a buffer
    ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
    // More than nine seconds pass while stopped, and they must neither fill nor complete a buffer.
    RunUntil(10 * kSecond);
    EXPECT_TRUE(Of(MM_WIM_DATA).empty());
    EXPECT_FALSE(buffers[0].header.dwFlags & WHDR_DONE);

    waveInStart(device);
    RunUntil(10 * kSecond + 2 * kBufferTime);
    auto data = Of(MM_WIM_DATA);
    ASSERT_EQ(data.size(), 2u);
    // The missing 4096 samples take another 512 ms after the restart at 10 s.
    EXPECT_EQ(data[0].time, 10 * kSecond + kBufferTime / 2);  // the rest of the first buffer
    // The first buffer is unbroken across the pause: recording resumes at sample 4096 and the
    // stopped time leaves no hole in the index.
    EXPECT_EQ(FirstIndex(buffers[0], 8192), 0);
    EXPECT_EQ(FirstIndex(buffers[1], 8192), 8192);
}

TEST_F(WaveInTest, RecyclingBuffersCapturesWithoutAGapOverAHundredBuffers) {
    host.audio.SetSource(MakeIndexSignal());
    HWAVEIN device = Open();
    std::vector<Buffer> ring(8);
    for (Buffer& b : ring) Queue(device, b);
    int64_t expected = 0, completed = 0;
    // Replaces the fixture's observer, so notes stays empty here. It runs while the core is being
    // polled, which means each buffer is queued again from inside its own completion message.
    platform::winmm::SetNotificationObserver([&](const MSG& m) {
        if (m.message != MM_WIM_DATA)
            return;
        // Buffers complete in the order they were queued, so a running count modulo 8 gives the
        // one that is due. The other seven stay queued while this one is being recycled.
        Buffer& b = ring[completed++ % ring.size()];
        ASSERT_EQ(m.lParam, reinterpret_cast<LPARAM>(&b.header));
        ASSERT_EQ(b.header.dwBytesRecorded, 16384u);
        // The index has 16 bits, so the expected start returns to 0 after every eight buffers (8 *
        // 8192 = 65536).
        ASSERT_EQ(FirstIndex(b, 8192), expected % 65536) << "buffer " << completed;
        expected += 8192;
        // What the capture stream does: unprepare, re-initialise, prepare, queue again.
        ASSERT_EQ(waveInUnprepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        b.Reset();
        Queue(device, b);
    });
    waveInStart(device);
    RunUntil(100 * kBufferTime);
    EXPECT_EQ(completed, 100);
    // Exactly as many samples were captured as the hundred buffers hold, so none were taken and
    // then dropped.
    EXPECT_EQ(host.audio.CapturedSamples(), 100u * 8192);
}

TEST_F(WaveInTest, HeaderMisuseGetsTheErrorAndChangesNothing) {
    HWAVEIN device = Open();
    Buffer queued, unprepared, other;
    Queue(device, queued);
    struct Case {
        const char* name;
        std::function<MMRESULT()> call;
        MMRESULT expected;
    };
    const Case cases[] = {
        {"add unprepared", [&] { return waveInAddBuffer(device, &unprepared.header, sizeof(WAVEHDR)); },
         WAVERR_UNPREPARED},
        {"add twice", [&] { return waveInAddBuffer(device, &queued.header, sizeof(WAVEHDR)); },
         WAVERR_STILLPLAYING},
        {"prepare queued", [&] { return waveInPrepareHeader(device, &queued.header, sizeof(WAVEHDR)); },
         WAVERR_STILLPLAYING},
        {"unprepare queued", [&] { return waveInUnprepareHeader(device, &queued.header, sizeof(WAVEHDR)); },
         WAVERR_STILLPLAYING},
        {"null header", [&] { return waveInPrepareHeader(device, nullptr, sizeof(WAVEHDR)); },
         MMSYSERR_INVALPARAM},
        {"short header size", [&] { return waveInPrepareHeader(device, &other.header, 32 - 1); },
         MMSYSERR_INVALPARAM},
        {"close with queued buffers", [&] { return waveInClose(device); }, WAVERR_STILLPLAYING},
    };
    // All of these calls fail, so they can share one device; the flag checks below show that none
    // of them altered a header on the way.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    EXPECT_EQ(queued.header.dwFlags, DWORD{WHDR_PREPARED | WHDR_INQUEUE});
    EXPECT_EQ(unprepared.header.dwFlags, 0u);
    waveInReset(device);
    EXPECT_EQ(Of(MM_WIM_DATA).size(), 1u);  // the buffer added twice is in the queue once
    EXPECT_EQ(waveInUnprepareHeader(device, &queued.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Unprepare clears only the prepared flag; done stays set until the header is reset.
    EXPECT_EQ(queued.header.dwFlags, DWORD{WHDR_DONE});
}

TEST_F(WaveInTest, EveryOperationRejectsAHandleThatIsNotOpen) {
    HWAVEIN closed = Open();
    ASSERT_EQ(waveInClose(closed), MMSYSERR_NOERROR);
    HWAVEIN open = Open();
    // Because handles are not reused, a stale one can be told from the device that is open now.
    ASSERT_NE(open, closed);  // a new open never reuses a handle
    Buffer b;
    // The null handle, one that was valid once, and an address that was never a handle.
    const HWAVEIN bad[] = {nullptr, closed, reinterpret_cast<HWAVEIN>(&b)};
    for (HWAVEIN h : bad) {
        EXPECT_EQ(waveInPrepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInUnprepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInAddBuffer(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInStop(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInReset(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveInClose(h), MMSYSERR_INVALHANDLE);
    }
    EXPECT_EQ(b.header.dwFlags, 0u);
}

TEST_F(WaveInTest, OpenChecksDeviceFormatAndCallback) {
    WAVEFORMATEX good = Format(), stereo = Format(), eightBit = Format(), inconsistent = Format();
    stereo.nChannels = 2;
    eightBit.wBitsPerSample = 8;
    // One channel of 16 bits at 8000 Hz makes 16000 bytes per second, so 8000 contradicts the
    // other fields.
    inconsistent.nAvgBytesPerSec = 8000;
    DWORD_PTR window = reinterpret_cast<DWORD_PTR>(Window());
    HWAVEIN device = reinterpret_cast<HWAVEIN>(1);
    EXPECT_EQ(waveInOpen(&device, 1, &good, window, 0, CALLBACK_WINDOW), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, nullptr, window, 0, CALLBACK_WINDOW), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &stereo, window, 0, CALLBACK_WINDOW), WAVERR_BADFORMAT);
    EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &eightBit, window, 0, CALLBACK_WINDOW), WAVERR_BADFORMAT);
    EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &inconsistent, window, 0, CALLBACK_WINDOW), WAVERR_BADFORMAT);
    EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &good, window, 0, 0x00030000), MMSYSERR_INVALFLAG);
    // A query only asks whether the format would open. It needs no place for a handle and leaves
    // the device free for the real open below.
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &good, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);

    ASSERT_EQ(waveInOpen(&device, 0, &good, window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    HWAVEIN second = nullptr;
    // The device is already in use, although it was opened by id 0 and is now asked for through
    // WAVE_MAPPER.
    EXPECT_EQ(waveInOpen(&second, WAVE_MAPPER, &good, window, 0, CALLBACK_WINDOW), MMSYSERR_ALLOCATED);
    EXPECT_EQ(second, nullptr);
    // A single message shows that neither the refused opens nor the query posted one.
    ASSERT_EQ(Of(MM_WIM_OPEN).size(), 1u);
    waveInClose(device);
    EXPECT_EQ(Of(MM_WIM_CLOSE).size(), 1u);
}

TEST_F(WaveInTest, NoInputDeviceFailsTheOpenWithoutAHandle) {
    host.audio.SetInputPresent(false);
    // A non-null start value, so the check below proves that the failed open cleared it.
    HWAVEIN device = reinterpret_cast<HWAVEIN>(1);
    WAVEFORMATEX format = Format();
    EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
}

TEST_F(WaveInTest, WithoutAWindowNothingIsReportedButBuffersStillComplete) {
    // Open still passes the window handle, so it is the flag alone that silences the messages, the
    // one for opening included.
    HWAVEIN device = Open(CALLBACK_NULL);
    Buffer b;
    Queue(device, b);
    waveInStart(device);
    RunUntil(kBufferTime);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(b.header.dwFlags & WHDR_DONE);
    EXPECT_EQ(b.header.dwBytesRecorded, 16384u);
}

TEST_F(WaveInTest, InjectedFaultsFailTheNthCallOnly) {
    platform::winmm::WaveFaults faults;
    // The first number is the call that fails, counted from 1: the third prepare, the second add
    // and the first start.
    faults.inPrepare = {3, 1, MMSYSERR_NOMEM};
    faults.inAdd = {2, 1, MMSYSERR_ERROR};
    faults.inStart = {1, 1, MMSYSERR_NOTENABLED};
    platform::winmm::SetWaveFaults(faults);
    HWAVEIN device = Open();
    Buffer b[4];
    MMRESULT prepared[4], added[4];
    // Buffer 1 is prepared but not added, and buffer 2 is neither, so only buffers 0 and 3 get
    // into the queue.
    for (int i = 0; i < 4; ++i) {
        prepared[i] = waveInPrepareHeader(device, &b[i].header, sizeof(WAVEHDR));
        added[i] = waveInAddBuffer(device, &b[i].header, sizeof(WAVEHDR));
    }
    EXPECT_EQ(prepared[2], MMSYSERR_NOMEM);
    EXPECT_EQ(added[2], WAVERR_UNPREPARED);  // its prepare failed
    EXPECT_EQ(added[1], MMSYSERR_ERROR);
    // MMSYSERR_NOERROR is 0, so the combined value is 0 only if all five calls succeeded.
    EXPECT_EQ(prepared[0] | prepared[1] | prepared[3] | added[0] | added[3], MMSYSERR_NOERROR);
    EXPECT_EQ(waveInStart(device), MMSYSERR_NOTENABLED);
    // A start that failed leaves the device and its queue usable, so simply calling it again
    // works.
    EXPECT_EQ(waveInStart(device), MMSYSERR_NOERROR);
    RunUntil(2 * kBufferTime);
    auto data = Of(MM_WIM_DATA);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].header, &b[0].header);
    EXPECT_EQ(data[1].header, &b[3].header);
}

TEST_F(WaveInTest, ADeviceThatNeverCompletesHoldsItsBuffersUntilReset) {
    host.audio.SetCaptureStallAfter(1000);
    HWAVEIN device = Open();
    Buffer b;
    Queue(device, b);
    waveInStart(device);
    // The device has no further event after the stall, but the host's wait is limited by the
    // deadline, so this still ends at 60 s.
    RunUntil(60 * kSecond);
    EXPECT_TRUE(Of(MM_WIM_DATA).empty());
    EXPECT_FALSE(b.header.dwFlags & WHDR_DONE);
    EXPECT_EQ(host.audio.NextEvent(host.now), platform::kForever);
    // Only a reset gets the buffer back from a device that has gone silent.
    waveInReset(device);
    ASSERT_EQ(Of(MM_WIM_DATA).size(), 1u);
    EXPECT_EQ(Of(MM_WIM_DATA)[0].bytesRecorded, 2000u);  // the 1000 samples it did deliver
}

TEST_F(WaveInTest, ALostDeviceReturnsTheBufferBeingFilledAndFailsTheNextBufferOperations) {
    host.audio.SetCaptureDiesAt(1'500'000);
    HWAVEIN device = Open();
    Buffer b[3];
    for (Buffer& x : b) Queue(device, x);
    waveInStart(device);
    RunUntil(3 * kSecond);
    auto data = Of(MM_WIM_DATA);
    // Only the full buffer and the one being filled come back. The third stays queued until the
    // reset below.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].bytesRecorded, 16384u);
    EXPECT_EQ(data[1].header, &b[1].header);
    EXPECT_EQ(data[1].time, 1'500'000);
    // The device is lost at 1.5 s, after 11 chunks, so 11264 - 8192 = 3072 samples are in the
    // second buffer.
    EXPECT_EQ(data[1].bytesRecorded, 3072u * 2);

    // Unprepare still works on a lost device, so a program can release its headers.
    EXPECT_EQ(waveInUnprepareHeader(device, &b[0].header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInPrepareHeader(device, &b[0].header, sizeof(WAVEHDR)), MMSYSERR_NODRIVER);
    // This header is still prepared, so the error comes from the lost device and not from a
    // missing prepare.
    EXPECT_EQ(waveInAddBuffer(device, &b[1].header, sizeof(WAVEHDR)), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveInReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(Of(MM_WIM_DATA).size(), 3u);
    EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

// The recording devices by id: the host's names in its order, each opened by its id, the default by
// WAVE_MAPPER; a host that names none has its default alone; names are cut to fit their caps.
struct InputIdCase {
    const char* name;
    // UTF-8, as the case with a non-ASCII letter shows.
    std::vector<std::string> names;
    // 1 when names is empty, since the default device still counts. WAVE_MAPPER isn't included in
    // the number.
    UINT count;
    UINT open;              // the id opened
    MMRESULT opened;        // what the open answers
    // Empty when the default is used, and also when the open fails.
    const char* chosen;     // the device the host was asked to record from
    const wchar_t* capsOf;  // the caps name of the opened id
};

// Combines the audio bench with a parameter, so each case gets a fresh host.
class WaveInDevices : public WaveTest, public ::testing::WithParamInterface<InputIdCase> {};

TEST_P(WaveInDevices, AreListedAndOpenedById) {
    const InputIdCase& c = GetParam();
    host.audio.SetInputNames(c.names);
    EXPECT_EQ(waveInGetNumDevs(), c.count);
    WAVEINCAPSW caps{};
    const MMRESULT capsResult = waveInGetDevCapsW(c.open, &caps, sizeof caps);
    // The caps query must accept exactly the ids that can be opened, so its expected result is
    // derived from that of the open.
    EXPECT_EQ(capsResult, c.opened == MMSYSERR_NOERROR ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID);
    if (capsResult == MMSYSERR_NOERROR) {
        EXPECT_EQ(std::wstring(caps.szPname), std::wstring(c.capsOf));
    }
    HWAVEIN device = nullptr;
    WAVEFORMATEX format = Format();
    EXPECT_EQ(waveInOpen(&device, c.open, &format, 0, 0, CALLBACK_NULL), c.opened);
    // The host is given the full name even where the caps name is cut.
    EXPECT_EQ(host.audio.ChosenInput(), c.chosen);
    // A refused id leaves the handle null, and then there is nothing to close.
    if (device != nullptr) {
        EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
    }
}

// Ids start at 0, so with two names id 2 is already past the end. The caps field holds 32
// characters including the terminator, which cuts the long name to 31. The last argument names
// each test after its case, so those names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaveInDevices,
    ::testing::Values(
        InputIdCase{"Unnamed", {}, 1, 0, MMSYSERR_NOERROR, "", L"Default"},
        InputIdCase{"UnnamedMapper", {}, 1, WAVE_MAPPER, MMSYSERR_NOERROR, "", L"Default"},
        InputIdCase{"UnnamedOne", {}, 1, 1, MMSYSERR_BADDEVICEID, "", L""},
        InputIdCase{
            "Second", {"Built-in Microphone", "USB Mic"}, 2, 1, MMSYSERR_NOERROR, "USB Mic", L"USB Mic"},
        InputIdCase{
            "Mapper", {"Built-in Microphone", "USB Mic"}, 2, WAVE_MAPPER, MMSYSERR_NOERROR, "", L"Default"},
        InputIdCase{"PastTheLast", {"Built-in Microphone", "USB Mic"}, 2, 2, MMSYSERR_BADDEVICEID, "", L""},
        InputIdCase{"LongNameCut",
                    {"Monitor of Built-in Audio Analog Stereo"},
                    1,
                    0,
                    MMSYSERR_NOERROR,
                    "Monitor of Built-in Audio Analog Stereo",
                    L"Monitor of Built-in Audio Analo"},
        InputIdCase{"NotAscii", {"Mikro \xC3\xA9"}, 1, 0, MMSYSERR_NOERROR, "Mikro \xC3\xA9", L"Mikro \u00E9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveTest, DevCapsRefusesASmallRecord) {
    WAVEINCAPSW caps{};
    // One byte less than the full record is refused outright and not filled in part.
    EXPECT_EQ(waveInGetDevCapsW(0, &caps, sizeof caps - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInGetDevCapsW(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
}

}  // namespace
}  // namespace vellora_test
