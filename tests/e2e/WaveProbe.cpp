// wave-probe: the wave-audio operations on the real SDL2 devices, for the end-to-end test and the
// measurements. It runs the winmm core and the message loop as the tuner does, with a hidden window as
// the owner of the devices.
//
//   wave-probe capture BUFFERS [--hz F] [--index] [--timeout S]   record BUFFERS full buffers and check them
//              [--expect-loss]   succeed only if the device goes away and a buffer operation then fails
//   wave-probe play HZ SECONDS SILENCE                           loop a tone, reset it, then stay open
//   wave-probe check-playback FILE.wav HZ TONE_SECONDS TAIL     the recording holds the tone, then silence
//   wave-probe make-index FILE.wav                              65536 samples of the index signal
#include <sndfile.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AudioOnlyHost.h"
#include "ProbeSignals.h"
#include "platform/Runtime.h"
#include "win32/windows.h"

namespace vellora_probe {
namespace {

constexpr DWORD kRate = 8000;
constexpr size_t kSamples = 8192;
// ProbeProc gets these ids back as wParam and tells the timers apart by them, so they must stay
// distinct.
constexpr UINT_PTR kTimeoutTimer = 1, kResetTimer = 2, kEndTimer = 3;
// Mono 16-bit PCM: two bytes a sample, which is why byte counts here are sample counts times two.
const WAVEFORMATEX kFormat{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};

// Global because the window procedure is handed only the window and the message. RunCapture fills
// in the host, the device and the wanted count before the first message is dispatched.
struct Capture {
    AudioOnlyHost* host = nullptr;
    HWAVEIN device = nullptr;
    size_t wanted = 0;
    // The memory the headers point into. These vectors must not be resized while buffers are
    // queued, as the device writes through the raw pointers.
    std::vector<std::vector<int16_t>> data =
        std::vector<std::vector<int16_t>>(8, std::vector<int16_t>(kSamples));
    WAVEHDR headers[8]{};
    // Copies of the delivered buffers, since a slot is queued again and overwritten while the run
    // goes on.
    std::vector<std::vector<int16_t>> got;
    std::vector<Micros> times, ownDelay;  // message time; from the callback of its last sample to the message
    std::vector<DWORD> bytes;
    // The slot that completes next. Slots are queued as 0 to 7 and then round again, and are
    // expected back in that order.
    size_t next = 0;
    bool failed = false;
} capture;

// Shared by RunPlay and the reset timer. The tone and its header must stay in place while the
// device loops over them.
struct Playback {
    HWAVEOUT device = nullptr;
    std::vector<int16_t> tone = std::vector<int16_t>(kSamples);
    WAVEHDR header{};
    UINT silenceMs = 0;
} playback;

// The header is wiped first, so the slot must not be in the device's hands. An error in either
// call is only recorded in capture.failed, which OnCaptured and RunCapture look at later; a failed
// prepare skips the add.
void Queue(int slot) {
    WAVEHDR& h = capture.headers[slot];
    h = WAVEHDR{};
    h.lpData = reinterpret_cast<LPSTR>(capture.data[slot].data());
    h.dwBufferLength = kSamples * 2;
    if (waveInPrepareHeader(capture.device, &h, sizeof h) || waveInAddBuffer(capture.device, &h, sizeof h))
        capture.failed = true;
}

// Takes one full buffer from the device: measures and copies it first, then either ends the loop
// or hands the slot back for more sound.
void OnCaptured(HWND window, WAVEHDR* h) {
    Micros now = capture.host->Now();
    // Stream index of this buffer's last sample, taking all earlier ones as full: 8191 for the
    // first buffer, 16383 for the second. It is worked out before the buffer joins capture.got,
    // hence the plus one.
    uint64_t last = (capture.got.size() + 1) * kSamples - 1;
    capture.times.push_back(now);
    capture.ownDelay.push_back(now - capture.host->audio.CaptureTimeOf(last));
    capture.bytes.push_back(h->dwBytesRecorded);
    const auto* samples = reinterpret_cast<const int16_t*>(h->lpData);
    capture.got.emplace_back(samples, samples + h->dwBytesRecorded / 2);
    // Checked before queueing again, so the last wanted buffer is not handed back. A failure while
    // the first eight were queued also ends the run here.
    if (capture.got.size() >= capture.wanted || capture.failed) {
        PostQuitMessage(0);
        return;
    }
    int slot = static_cast<int>(capture.next);
    capture.next = (capture.next + 1) % 8;
    // Must come before Queue, which clears the header and with it the prepared flag that this call
    // works on.
    if (waveInUnprepareHeader(capture.device, &capture.headers[slot], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        capture.failed = true;
    Queue(slot);
    // Queue never clears the flag, so a failed unprepare is still seen here. The quit code stays 0
    // because --expect-loss counts this outcome as success and tells it from a timeout by the
    // code.
    if (capture.failed) {
        std::printf("a buffer operation failed after %zu buffers\n", capture.got.size());
        PostQuitMessage(0);
    }
    (void)window;
}

// Drives both modes: captured buffers go to OnCaptured, and timers end the run. In play mode the
// reset timer starts the end timer, so the tone is followed by a stretch of silence with the
// device still open.
LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case MM_WIM_DATA:
            if (lParam != 0)
                OnCaptured(window, reinterpret_cast<WAVEHDR*>(lParam));
            return 0;
        case WM_TIMER:
            // A window timer repeats until killed; this makes each one fire once.
            KillTimer(window, wParam);
            if (wParam == kResetTimer) {
                std::printf("reset\n");
                // Stdout is buffered when it goes to a pipe or file, so flush to let a reader see
                // the line when the reset happens.
                std::fflush(stdout);
                // Stops the loop long before its count runs out and gives the buffer back; the
                // device stays open.
                waveOutReset(playback.device);
                SetTimer(window, kEndTimer, playback.silenceMs, nullptr);
            } else {
                if (wParam == kTimeoutTimer)
                    std::fprintf(stderr, "wave-probe: timed out after %zu buffers\n", capture.got.size());
                // The code becomes the result of Loop: 2 for a timeout, 0 for the planned end of
                // playback.
                PostQuitMessage(wParam == kTimeoutTimer ? 2 : 0);
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Needs a HostScope in place, which both callers create first. The window has no WS_VISIBLE style,
// so it only receives messages.
HWND MakeWindow() {
    HINSTANCE instance = platform::RegisterModule({});
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ProbeProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"WaveProbe";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, L"WaveProbe", L"wave-probe", 0, 0, 0, 10, 10, nullptr, nullptr, instance,
                           nullptr);
}

// Runs until WM_QUIT, for which GetMessageW returns 0, and returns the code given to
// PostQuitMessage.
int Loop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

// User plus system time of the whole process, audio threads included. Only the difference between
// two calls is of use.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Full buffers, at the tone's pitch, or the index signal running on from buffer to buffer.
int CheckCapture(double hz, bool index) {
    int errors = 0;
    const size_t settle = 2;  // the server's first buffers may still hold its start-up
    // Stays -1 until a buffer has fixed the start of the index. The type is wider than 16 bits so
    // that -1 cannot be mistaken for one of the values 0 to 65535.
    int64_t expectedStart = -1;
    for (size_t b = 0; b < capture.got.size(); ++b) {
        const auto& s = capture.got[b];
        double f = s.empty() ? 0 : ToneFrequency(s.data(), s.size(), kRate);
        std::printf("buffer %zu: %u bytes at %+.3f s, %.3f Hz, rms %.0f, own delay %.1f ms\n", b,
                    capture.bytes[b], (capture.times[b] - capture.times[0]) / 1e6, f, Rms(s.data(), s.size()),
                    capture.ownDelay[b] / 1e3);
        if (capture.bytes[b] != kSamples * 2) {
            std::printf("  FAIL: not a full buffer\n");
            ++errors;
            continue;
        }
        // An hz of 0 means no pitch was asked for. The first two buffers are printed but not
        // judged by pitch.
        if (hz > 0 && b >= settle && std::fabs(f - hz) > 0.5) {
            std::printf("  FAIL: expected %.3f Hz\n", hz);
            ++errors;
        }
        if (!index)
            continue;
        bool runs = IndexRuns(s.data(), s.size());
        // One of buffers 0 to 3 may set the start, provided it runs without a break; it then
        // passes the comparison below against its own first sample. If none of them does, buffer 4
        // ends the check.
        if (expectedStart < 0 && runs && b <= settle + 1) {
            expectedStart = static_cast<uint16_t>(s[0]);
        } else if (b > settle + 1 && expectedStart < 0) {
            std::printf("  FAIL: the index signal never started\n");
            return errors + 1;
        }
        if (expectedStart >= 0) {
            if (!runs || static_cast<uint16_t>(s[0]) != static_cast<uint16_t>(expectedStart)) {
                std::printf("  FAIL: gap or break (expected to start at %lld)\n",
                            static_cast<long long>(expectedStart));
                ++errors;
            }
            // Goes on from what this buffer held, so a gap between two buffers counts once and not
            // for all that follow. It wraps at 16 bits: a buffer starting at 60000 is followed by
            // one starting at 68192 - 65536 = 2656.
            expectedStart = static_cast<uint16_t>(s[0] + kSamples);
        }
    }
    return errors;
}

// Opens the device, queues all slots, runs the loop until enough buffers, a failure or the
// timeout, and then judges the result. Returns 0 for success and 1 otherwise.
int RunCapture(size_t buffers, double hz, bool index, bool expectLoss, UINT timeoutMs) {
    AudioOnlyHost host;
    platform::HostScope scope(host);
    capture.host = &host;
    capture.wanted = buffers;
    HWND window = MakeWindow();
    if (MMRESULT r = waveInOpen(&capture.device, WAVE_MAPPER, &kFormat, reinterpret_cast<DWORD_PTR>(window),
                                0, CALLBACK_WINDOW)) {
        std::fprintf(stderr, "wave-probe: waveInOpen failed: %u\n", r);
        return 1;
    }
    // All eight go in before the start, giving the device 8 x 1.024 = 8.192 s of room before it
    // depends on a slot coming back.
    for (int slot = 0; slot < 8; ++slot) Queue(slot);
    SetTimer(window, kTimeoutTimer, timeoutMs, nullptr);
    double cpu0 = CpuSeconds();
    Micros start = host.Now();
    waveInStart(capture.device);
    int result = Loop();
    if (expectLoss) {
        // Reset gives back the buffers still queued, which must happen before the close. No
        // message loop runs after this, so they do not reach capture.got.
        waveInReset(capture.device);
        waveInClose(capture.device);
        std::printf("%s\n",
                    capture.failed ? "the lost device failed the next buffer operation" : "no failure");
        // Both parts matter: a timeout gives result 2, and reaching the wanted count without a
        // failure leaves the flag unset.
        return capture.failed && result == 0 ? 0 : 1;
    }
    // Both figures are taken before the device is closed, so the shutdown is not part of the cost.
    double audioSeconds = (host.Now() - start) / 1e6, cpu = CpuSeconds() - cpu0;
    waveInReset(capture.device);
    waveInClose(capture.device);
    std::printf("cpu %.4f s for %.3f s of audio: %.3f ms per second; overruns %llu\n", cpu, audioSeconds,
                1000 * cpu / audioSeconds, static_cast<unsigned long long>(host.audio.CaptureOverruns()));
    if (result != 0 || capture.failed)
        return 1;
    return CheckCapture(hz, index) == 0 ? 0 : 1;
}

// Loops one buffer of tone for playMs, then keeps the device open and silent for silenceMs. The
// timers in ProbeProc do the switching.
int RunPlay(double hz, UINT playMs, UINT silenceMs) {
    AudioOnlyHost host;
    platform::HostScope scope(host);
    HWND window = MakeWindow();
    // Settles on the first device that accepts the format when queried. If none does, id ends
    // equal to the device count and the real open below decides.
    UINT id = 0;
    while (id < waveOutGetNumDevs() && waveOutOpen(nullptr, id, &kFormat, 0, 0, WAVE_FORMAT_QUERY) != 0) ++id;
    if (MMRESULT r = waveOutOpen(&playback.device, id, &kFormat, reinterpret_cast<DWORD_PTR>(window), 0,
                                 CALLBACK_WINDOW)) {
        std::fprintf(stderr, "wave-probe: waveOutOpen(%u) failed: %u\n", id, r);
        return 1;
    }
    // The buffer is looped, so the tone joins up without a step only when whole periods fit in it,
    // at multiples of 8000 / 8192 Hz. For example, 440.4296875 Hz makes exactly 451 periods.
    for (size_t i = 0; i < kSamples; ++i)
        playback.tone[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * hz * i / kRate));
    playback.header.lpData = reinterpret_cast<LPSTR>(playback.tone.data());
    playback.header.dwBufferLength = kSamples * 2;
    // Paused so that nothing sounds until the buffer is queued and waveOutRestart is called.
    waveOutPause(playback.device);
    waveOutPrepareHeader(playback.device, &playback.header, sizeof(WAVEHDR));
    // Added after the prepare call and with |=, to keep the prepared flag it set. Both loop flags
    // on one header make that single block the whole loop.
    playback.header.dwFlags |= WHDR_BEGINLOOP | WHDR_ENDLOOP;
    // At 1.024 s a pass this is over 28 hours, so in practice the reset timer ends the tone.
    playback.header.dwLoops = 100000;
    waveOutWrite(playback.device, &playback.header, sizeof(WAVEHDR));
    waveOutRestart(playback.device);
    std::printf("playing on device %u\n", id);
    std::fflush(stdout);
    // Must be set before Loop runs, as the reset timer reads it to start the end timer.
    playback.silenceMs = silenceMs;
    SetTimer(window, kResetTimer, playMs, nullptr);
    int result = Loop();
    // The reset has already given the buffer back by now; waveOutClose refuses while one is still
    // playing.
    waveOutClose(playback.device);
    return result;
}

// Leaves samples and rate untouched on failure. Only mono is accepted, because the checks take
// neighbouring values as neighbours in time.
bool ReadWav(const char* path, std::vector<int16_t>& samples, int& rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr || info.channels != 1) {
        std::fprintf(stderr, "wave-probe: %s: not a mono sound file\n", path);
        if (file)
            sf_close(file);
        return false;
    }
    samples.resize(static_cast<size_t>(info.frames));
    // Cuts the array to what was really read, which can be less than the header promised.
    samples.resize(static_cast<size_t>(sf_read_short(file, samples.data(), info.frames)));
    rate = info.samplerate;
    sf_close(file);
    return true;
}

// Half-second windows: a run of windows at the tone's pitch lasting `toneSeconds`, and silent windows
// over the last `tailSeconds`.
int CheckPlayback(const char* path, double hz, double toneSeconds, double tailSeconds) {
    std::vector<int16_t> s;
    int rate = 0;
    if (!ReadWav(path, s, rate))
        return 1;
    // Half a second at the file's own rate, 22050 samples at 44100 Hz. A remainder shorter than a
    // window is not looked at for tone.
    const size_t window = static_cast<size_t>(rate / 2);
    double tone = 0, best = 0;
    for (size_t at = 0; at + window <= s.size(); at += window) {
        double f = ToneFrequency(&s[at], window, rate), level = Rms(&s[at], window);
        std::printf("%6.2f s: %8.3f Hz rms %6.0f\n", static_cast<double>(at) / rate, f, level);
        // Each matching window adds half a second and one miss starts over, so five in a row make
        // 2.5 s. The level test keeps a faint signal that happens to have the right pitch from
        // counting.
        tone = level > 3000 && std::fabs(f - hz) < 0.5 ? tone + 0.5 : 0;
        best = std::max(best, tone);
    }
    // A tail longer than the recording is cut to the whole of it.
    size_t tail = std::min(s.size(), static_cast<size_t>(tailSeconds * rate));
    double tailLevel = Rms(&s[s.size() - tail], tail);
    std::printf("longest tone %.1f s; last %.1f s rms %.1f\n", best, tailSeconds, tailLevel);
    return best >= toneSeconds && tailLevel < 50 ? 0 : 1;
}

int MakeIndex(const char* path) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr)
        return 1;
    // One full cycle of 16-bit values, so a player that repeats the file goes from 65535 back to 0
    // and IndexRuns sees no break at the seam.
    std::vector<int16_t> s(65536);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(static_cast<uint16_t>(i));
    sf_write_short(file, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(file);
    return 0;
}

// The code differs from the 0, 1 and 2 used elsewhere, so a caller can tell a wrong command line
// from a failed check.
int Usage() {
    std::fprintf(stderr,
                 "usage: wave-probe capture BUFFERS [--hz F] [--index] [--expect-loss] [--timeout S]\n"
                 "       wave-probe play HZ SECONDS SILENCE\n"
                 "       wave-probe check-playback FILE.wav HZ TONE_SECONDS TAIL_SECONDS\n"
                 "       wave-probe make-index FILE.wav\n");
    return 64;
}

}  // namespace
}  // namespace vellora_probe

// The try block spans the whole function, so the exceptions std::stod and std::stoul throw on bad
// numbers end in the usage text. A command is picked by its name and argument count together, and
// whatever matches none falls through to the usage as well.
int main(int argc, char** argv) try {
    using namespace vellora_probe;
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() >= 2 && a[0] == "capture") {
        // Without options the pitch is not checked and the run gives up after 60 s.
        double hz = 0, timeout = 60;
        bool index = false, expectLoss = false;
        for (size_t i = 2; i < a.size(); ++i) {
            if (a[i] == "--index")
                index = true;
            else if (a[i] == "--expect-loss")
                expectLoss = true;
            else if (a[i] == "--hz" && i + 1 < a.size())
                hz = std::stod(a[++i]);
            else if (a[i] == "--timeout" && i + 1 < a.size())
                timeout = std::stod(a[++i]);
            else
                return Usage();
        }
        return RunCapture(std::stoul(a[1]), hz, index, expectLoss, static_cast<UINT>(timeout * 1000));
    }
    if (a.size() == 4 && a[0] == "play")
        return RunPlay(std::stod(a[1]), static_cast<UINT>(std::stod(a[2]) * 1000),
                       static_cast<UINT>(std::stod(a[3]) * 1000));
    if (a.size() == 5 && a[0] == "check-playback")
        return CheckPlayback(a[1].c_str(), std::stod(a[2]), std::stod(a[3]), std::stod(a[4]));
    if (a.size() == 2 && a[0] == "make-index")
        return MakeIndex(a[1].c_str());
    return vellora_probe::Usage();
} catch (const std::exception& e) {  // a number that is not one
    std::fprintf(stderr, "wave-probe: %s\n", e.what());
    return vellora_probe::Usage();
}
