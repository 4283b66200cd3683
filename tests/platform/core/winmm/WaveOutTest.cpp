// waveOut on the simulated outputs: device choice, loops, pause, reset, close, faults.
#include <numeric>

#include "WaveFixture.h"

namespace vellora_test {
namespace {

using platform::headless::OutputBusy;
using platform::headless::SimOutputDevice;

// Adds output helpers to the shared wave fixture. The tests write numbered samples, advance
// virtual time, then compare the host's playback track and the collected window messages with what
// should have been heard.
class WaveOutTest : public WaveTest {
  protected:
    // Hands back the raw result so that tests can check refusals too. Completions go to the
    // fixture's window, where the tests read them through Of().
    MMRESULT TryOpen(HWAVEOUT& device, UINT id = 0) {
        WAVEFORMATEX format = Format();
        return waveOutOpen(&device, id, &format, reinterpret_cast<DWORD_PTR>(Window()), 0, CALLBACK_WINDOW);
    }
    HWAVEOUT Open() {
        HWAVEOUT device = nullptr;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(TryOpen(device), MMSYSERR_NOERROR);
        return device;
    }
    // A prepared buffer whose samples are `first`, `first` + 1, ...
    static void Fill(Buffer& buffer, int16_t first) {
        std::iota(buffer.data.begin(), buffer.data.end(), first);
    }
    void Prepare(HWAVEOUT device, Buffer& buffer, DWORD loopFlags = 0, DWORD loops = 0) {
        ASSERT_EQ(waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        // The loop flags are ORed in after the prepare call so that WHDR_PREPARED, which that call
        // has set, survives. Plain assignment would make the later write fail as unprepared.
        buffer.header.dwFlags |= loopFlags;
        buffer.header.dwLoops = loops;
    }
    // The track from sample `from` on, with its leading silence dropped.
    std::vector<int16_t> Played(size_t from = 0) const {
        const auto& track = host.audio.PlaybackTrack();
        // `from` is clamped to the track length so that the iterator can't pass the end. Zeros
        // count as silence, so a buffer compared through this helper has to start with a nonzero
        // sample; zeros after the first sound are kept.
        auto first = std::find_if(track.begin() + static_cast<std::ptrdiff_t>(std::min(from, track.size())),
                                  track.end(), [](int16_t s) { return s != 0; });
        return {first, track.end()};
    }
    // Joins the buffers in playing order. The same buffer may be listed several times, which is
    // how the expected sound of a loop is written.
    static std::vector<int16_t> Repeat(const std::vector<const Buffer*>& parts) {
        std::vector<int16_t> out;
        for (const Buffer* b : parts) out.insert(out.end(), b->data.begin(), b->data.end());
        return out;
    }
};

TEST_F(WaveOutTest, DevicesAreCountedAndQueriedWithoutOpeningAnything) {
    // The flag beside each name decides whether that device takes the fixture's format: below,
    // device 0 answers WAVERR_BADFORMAT and device 1 accepts. Id 2 is one past the end.
    host.audio.SetOutputDevices({{"Speaker", false}, {"Headset", true}});
    WAVEFORMATEX format = Format();
    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    // A format query needs no handle to fill in, hence the null pointer. The -1 checked afterwards
    // proves that even the successful query opened no device.
    EXPECT_EQ(waveOutOpen(nullptr, 0, &format, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    EXPECT_EQ(waveOutOpen(nullptr, 1, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutOpen(nullptr, 2, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(host.audio.OpenPlaybackDevice(), -1);
    HWAVEOUT device = nullptr;
    EXPECT_EQ(TryOpen(device, 0), WAVERR_BADFORMAT);
    EXPECT_EQ(TryOpen(device, 1), MMSYSERR_NOERROR);
    EXPECT_EQ(host.audio.OpenPlaybackDevice(), 1);
    HWAVEOUT second = nullptr;
    // A device that is already open is refused to a second caller, and the caller's handle stays
    // null.
    EXPECT_EQ(TryOpen(second, 1), MMSYSERR_ALLOCATED);
    EXPECT_EQ(second, nullptr);

    host.audio.SetOutputDevices({});
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_EQ(waveOutOpen(nullptr, 0, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
}

TEST_F(WaveOutTest, ABusyDeviceIsFreedBySecondOpenOrBySimpleSoundStop) {
    // How the device is busy, whether the simple sound is stopped between the two opens, and what
    // the second open must then return. The first open fails in every case.
    struct Case {
        OutputBusy busy;
        bool stopSimpleSound;
        MMRESULT second;
    };
    // FirstOpen refuses one open and then gives way, so a plain retry works. UntilSimpleSound goes
    // on refusing, retry or not, until sndPlaySoundW is called with a null sound.
    const Case cases[] = {{OutputBusy::FirstOpen, false, MMSYSERR_NOERROR},
                          {OutputBusy::UntilSimpleSound, false, MMSYSERR_ALLOCATED},
                          {OutputBusy::UntilSimpleSound, true, MMSYSERR_NOERROR}};
    for (const Case& c : cases) {
        host.audio.SetOutputBusy(c.busy);
        HWAVEOUT device = nullptr;
        EXPECT_EQ(TryOpen(device), MMSYSERR_ALLOCATED);
        if (c.stopSimpleSound) {
            EXPECT_TRUE(sndPlaySoundW(nullptr, SND_SYNC));
        }
        EXPECT_EQ(TryOpen(device), c.second) << static_cast<int>(c.busy) << c.stopSimpleSound;
        // In the second case both opens fail and there is no handle to close. The others must
        // close theirs, or the next case would find the device already open.
        if (device)
            waveOutClose(device);
    }
    // One of the three cases stops the simple sound, so a count above one would mean that opening
    // the device did it too.
    EXPECT_EQ(host.audio.SimpleSoundStops(), 1u);
}

TEST_F(WaveOutTest, ALoopedBufferPlaysItsLoopCountThenComesBackDone) {
    struct Case {
        DWORD loops;
        int plays;
    };
    // The loop count is the total number of plays, not of extra repeats: 3 gives three plays and 1
    // gives one. A count of 0 still plays the buffer once.
    for (Case c : {Case{3, 3}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.loops);
        // The notes and the playback track outlive an iteration. Clearing the notes and
        // remembering the track length keep earlier cases out of this one's results.
        notes.clear();
        size_t from = host.audio.PlaybackTrack().size();
        HWAVEOUT device = Open();
        Buffer tone(1000);
        Fill(tone, 1);
        Prepare(device, tone, WHDR_BEGINLOOP | WHDR_ENDLOOP, c.loops);
        ASSERT_EQ(waveOutWrite(device, &tone.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        // The longest case is 3 * 1000 samples, or 0.375 s, so two seconds leave ample time for
        // the loop to end and its message to arrive.
        RunUntil(host.now + 2 * kSecond);
        std::vector<const Buffer*> expected(c.plays, &tone);
        EXPECT_EQ(Played(from), Repeat(expected));
        ASSERT_EQ(Of(MM_WOM_DONE).size(), 1u);
        EXPECT_EQ(Of(MM_WOM_DONE)[0].header, &tone.header);
        EXPECT_TRUE(Of(MM_WOM_DONE)[0].flags & WHDR_DONE);
        waveOutClose(device);
        host.now += kSecond;  // a second of silence between the cases
        host.audio.AdvanceTo(host.now);
    }
}

TEST_F(WaveOutTest, ALoopOverSeveralBuffersRepeatsThemInOrderAndReturnsThemAfterTheLoop) {
    HWAVEOUT device = Open();
    Buffer a(300), b(500), c(200);
    Fill(a, 1000), Fill(b, 2000), Fill(c, 3000);
    // The count sits on the header that begins the loop; the one that ends it keeps a count of 0.
    // Buffer c lies outside the loop and plays once, after both rounds.
    Prepare(device, a, WHDR_BEGINLOOP, 2);
    Prepare(device, b, WHDR_ENDLOOP);
    Prepare(device, c);
    for (Buffer* x : {&a, &b, &c})
        ASSERT_EQ(waveOutWrite(device, &x->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    RunUntil(kSecond);
    // The starting values 1000, 2000 and 3000 give the buffers separate number ranges, so a wrong
    // order or a missing round shows in the samples.
    EXPECT_EQ(Played(), Repeat({&a, &b, &a, &b, &c}));
    auto done = Of(MM_WOM_DONE);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].header, &a.header);
    EXPECT_EQ(done[1].header, &b.header);
    EXPECT_EQ(done[2].header, &c.header);
}

TEST_F(WaveOutTest, PausedOutputPlaysNothingUntilRestart) {
    HWAVEOUT device = Open();
    // Pausing comes before the write, so not even the first piece of the buffer can reach the
    // device.
    ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
    Buffer b(4000);
    Fill(b, 1);
    Prepare(device, b);
    waveOutWrite(device, &b.header, sizeof(WAVEHDR));
    RunUntil(3 * kSecond);
    EXPECT_TRUE(Played().empty());
    EXPECT_TRUE(Of(MM_WOM_DONE).empty());
    ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
    RunUntil(5 * kSecond);
    EXPECT_EQ(Played(), b.data);
    // The track records the pause as silence. Its length is 24000 silent samples plus the 4000 of
    // the buffer, and it doesn't grow after the buffer ends although the run goes on to five
    // seconds.
    const auto& track = host.audio.PlaybackTrack();
    EXPECT_EQ(track.size() - b.data.size(), 3u * 8000);  // it began at the restart
}

TEST_F(WaveOutTest, ResetSilencesALoopingToneAtOnceAndHandsTheBufferBack) {
    HWAVEOUT device = Open();
    Buffer tone(8192);
    Fill(tone, 1);
    // 100000 rounds of 8192 samples would last more than a day, so within this test the tone can
    // end only through the reset.
    Prepare(device, tone, WHDR_BEGINLOOP | WHDR_ENDLOOP, 100000);
    waveOutWrite(device, &tone.header, sizeof(WAVEHDR));
    // 2.05 s is 16400 samples: two full rounds of 8192 and 16 samples of the third. The reset
    // therefore has to cut inside a buffer, not at a boundary.
    RunUntil(2 * kSecond + 50'000);
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    size_t cut = host.audio.PlaybackTrack().size();
    EXPECT_EQ(cut, size_t{2 * 8000 + 400});  // exactly up to the moment of the reset
    MMTIME time{};
    time.wType = TIME_MS;  // not kept: answered in bytes
    ASSERT_EQ(waveOutGetPosition(device, &time, sizeof time), MMSYSERR_NOERROR);
    EXPECT_EQ(time.wType, UINT{TIME_BYTES});
    EXPECT_EQ(time.u.cb, DWORD(2 * cut)) << "the reset leaves the position where it cut";
    ASSERT_EQ(Of(MM_WOM_DONE).size(), 1u);
    // The whole flag word is compared, so WHDR_INQUEUE must be gone. WHDR_PREPARED stays, which is
    // what lets the buffer be written again below without another prepare.
    EXPECT_EQ(tone.header.dwFlags, DWORD{WHDR_DONE | WHDR_PREPARED | WHDR_BEGINLOOP | WHDR_ENDLOOP});
    RunUntil(5 * kSecond);
    EXPECT_EQ(host.audio.PlaybackTrack().size(), cut);

    // The tone buffer can be written again at once, as a new press does.
    ASSERT_EQ(waveOutWrite(device, &tone.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    RunUntil(6 * kSecond);
    EXPECT_GT(host.audio.PlaybackTrack().size(), cut);
}

// Short buffers: a reset drops the queue but lets the short piece the device has taken play out; the
// position then says where the cut fell, and buffers written on from there continue the track with no
// gap and no repeat.
TEST_F(WaveOutTest, AfterAResetThePositionSaysWhereShortBuffersWereCut) {
    HWAVEOUT device = Open();
    std::vector<Buffer> buffers;
    // Prepared and queued headers are known to the device by address. Without the reserve, a
    // growing vector would move the buffers and leave those addresses stale.
    buffers.reserve(16);
    for (int i = 0; i < 16; ++i) {
        buffers.emplace_back(128);
        Prepare(device, buffers.back());
    }
    for (size_t i = 0; i < buffers.size(); ++i) {
        // Together the 16 buffers count from 1 to 2048 without a break, so a lost or repeated
        // sample shows as a wrong number. They last 0.256 s, so the queue is still partly full at
        // the reset.
        Fill(buffers[i], static_cast<int16_t>(1 + 128 * i));
        ASSERT_EQ(waveOutWrite(device, &buffers[i].header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    RunUntil(100'000);  // 800 samples played
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    ASSERT_EQ(waveOutGetPosition(device, &time, sizeof time), MMSYSERR_NOERROR);
    ASSERT_EQ(time.wType, UINT{TIME_SAMPLES});
    const DWORD cut = time.u.sample;
    // 800 lies 32 samples into the seventh buffer, which runs from 768 to 896. The cut may fall at
    // 800 or up to 127 samples later, but not a whole buffer later.
    EXPECT_GE(cut, 800u);
    EXPECT_LT(cut, 800u + 128u) << "no more than one short piece out of the reset's reach";
    for (size_t i = 0; i < 4; ++i) {
        // Sample values are one more than their index, so the continuation starts at cut + 1. With
        // a cut at 896, for example, the first new buffer starts with 897.
        Fill(buffers[i], static_cast<int16_t>(cut + 1 + 128 * i));
        ASSERT_EQ(waveOutWrite(device, &buffers[i].header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    RunUntil(kSecond);
    std::vector<int16_t> expected(cut + 4 * 128);
    std::iota(expected.begin(), expected.end(), int16_t{1});
    EXPECT_EQ(Played(), expected);
    ASSERT_EQ(waveOutGetPosition(device, &time, sizeof time), MMSYSERR_NOERROR);
    // The position counts on over the reset. It doesn't restart at zero, so it still matches the
    // length of the whole track.
    EXPECT_EQ(time.u.sample, cut + 4 * 128);

    EXPECT_EQ(waveOutGetPosition(device, nullptr, sizeof time), MMSYSERR_INVALPARAM);
    // A size one byte short of MMTIME is refused. The next call passes a nonnull address that
    // isn't an open device, which must be told apart from a real handle.
    EXPECT_EQ(waveOutGetPosition(device, &time, sizeof time - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutGetPosition(reinterpret_cast<HWAVEOUT>(&time), &time, sizeof time),
              MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, CloseWhileAToneLoopsStopsItAndInvalidatesTheHandle) {
    HWAVEOUT device = Open();
    Buffer tone(8192);
    Fill(tone, 1);
    Prepare(device, tone, WHDR_BEGINLOOP | WHDR_ENDLOOP, 100000);
    waveOutWrite(device, &tone.header, sizeof(WAVEHDR));
    RunUntil(kSecond);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    // Closing at one second leaves exactly 8000 samples. The looping buffer is handed back as done
    // by the close itself, with no reset before it.
    size_t cut = host.audio.PlaybackTrack().size();
    EXPECT_EQ(cut, size_t{8000});
    EXPECT_TRUE(tone.header.dwFlags & WHDR_DONE);
    EXPECT_EQ(Of(MM_WOM_DONE).size(), 1u);
    EXPECT_EQ(Of(MM_WOM_CLOSE).size(), 1u);
    RunUntil(3 * kSecond);
    EXPECT_EQ(host.audio.PlaybackTrack().size(), cut);
    EXPECT_EQ(waveOutWrite(device, &tone.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutReset(device), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, HeaderMisuseAndBadHandlesGetTheirErrors) {
    HWAVEOUT device = Open();
    Buffer queued(8192), unprepared(16);
    // The endless loop keeps this buffer queued throughout the test, so the second write and the
    // unprepare both meet a header that is still in use.
    Prepare(device, queued, WHDR_BEGINLOOP | WHDR_ENDLOOP, 100000);
    waveOutWrite(device, &queued.header, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutWrite(device, &unprepared.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutWrite(device, &queued.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(device, &queued.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutPrepareHeader(device, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutWrite(device, &queued.header, 8), MMSYSERR_INVALPARAM);
    // A null handle and the address of something that isn't a device must both be refused by each
    // call in the loop.
    const HWAVEOUT bad[] = {nullptr, reinterpret_cast<HWAVEOUT>(&queued)};
    for (HWAVEOUT h : bad) {
        EXPECT_EQ(waveOutPrepareHeader(h, &unprepared.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutUnprepareHeader(h, &unprepared.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutWrite(h, &unprepared.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutPause(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutRestart(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
    }
    // Refused calls must leave the header untouched. A stray WHDR_PREPARED here would make a later
    // write accept a buffer that was never prepared.
    EXPECT_EQ(unprepared.header.dwFlags, 0u);
    EXPECT_EQ(Of(MM_WOM_DONE).size(), 0u);  // the looping buffer is still playing
}

TEST_F(WaveOutTest, InjectedFaultsFailPrepareAndWriteAtTheNthCall) {
    platform::winmm::WaveFaults faults;
    // The first number is the call at which the fault starts and the second how many calls fail,
    // with 0 meaning no end. So prepare succeeds, fails once with MMSYSERR_NOMEM, then succeeds
    // again.
    faults.outPrepare = {2, 1, MMSYSERR_NOMEM};
    faults.outWrite = {1, 0, MMSYSERR_ERROR};  // every write
    platform::winmm::SetWaveFaults(faults);
    HWAVEOUT device = Open();
    Buffer b(100);
    EXPECT_EQ(waveOutPrepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Undoes the first prepare so that the second starts from an unprepared header, and the flag
    // check after the fault can show that the failed call set nothing.
    EXPECT_EQ(waveOutUnprepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutPrepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOMEM);
    EXPECT_FALSE(b.header.dwFlags & WHDR_PREPARED);
    EXPECT_EQ(waveOutPrepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    EXPECT_EQ(waveOutWrite(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    RunUntil(kSecond);
    EXPECT_TRUE(host.audio.PlaybackTrack().empty());
}

TEST_F(WaveOutTest, ALostOutputHandsItsBuffersBackAndRefusesNewOnes) {
    host.audio.SetPlaybackDiesAt(kSecond);
    HWAVEOUT device = Open();
    Buffer tone(8192);
    Fill(tone, 1);
    Prepare(device, tone, WHDR_BEGINLOOP | WHDR_ENDLOOP, 100000);
    waveOutWrite(device, &tone.header, sizeof(WAVEHDR));
    RunUntil(2 * kSecond);
    ASSERT_EQ(Of(MM_WOM_DONE).size(), 1u);
    // The buffer comes back at the moment the output is lost, not when its 100000 rounds would
    // have ended or when the run stops.
    EXPECT_EQ(Of(MM_WOM_DONE)[0].time, kSecond);
    // The handle outlives the lost device: a write answers MMSYSERR_NODRIVER rather than an
    // invalid handle, and the close still succeeds.
    EXPECT_EQ(waveOutWrite(device, &tone.header, sizeof(WAVEHDR)), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

}  // namespace
}  // namespace vellora_test
