// The wave devices behind the real message loop: completions reach the owner window through GetMessageW
// on the headless host, in virtual time, with no poll by hand.
#include <gtest/gtest.h>

#include <vector>

#include "backends/headless/HeadlessHost.h"
#include "platform/Runtime.h"
#include "win32/windows.h"

namespace {

// One completion seen by the window procedure: which message it was, the WAVEHDR address its
// lParam carried, and the virtual time at which it was dispatched.
struct Received {
    UINT message;
    LPARAM header;
    platform::Micros time;
};
std::vector<Received> g_received;
// Recorder receives no context argument, so the host whose clock it reads has to be reachable
// here. It points at a local of the test and must be set before a completion is dispatched.
platform::headless::HeadlessHost* g_host = nullptr;

// Keeps just the two data completions. Open and close notices fall through to DefWindowProcW, so
// they don't count towards the three entries the test waits for.
LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MM_WIM_DATA || message == MM_WOM_DONE) {
        g_received.push_back({message, lParam, g_host->Now()});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(WaveMessageLoop, CaptureAndPlaybackCompletionsArriveAsWindowMessagesInVirtualTime) {
    platform::headless::HeadlessHost host;
    g_host = &host;
    host.audio().SetSource(signals::MakeTone(440.0));
    platform::HostScope scope(host);
    HINSTANCE instance = platform::RegisterModule({});
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Recorder;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"WaveOwner";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND window = CreateWindowExW(0, L"WaveOwner", L"owner", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(window, nullptr);

    // 16-bit mono at 8000 samples a second: 2 bytes a sample, hence 16000 bytes a second and a
    // block size of 2.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    HWAVEIN input = nullptr;
    HWAVEOUT output = nullptr;
    auto owner = reinterpret_cast<DWORD_PTR>(window);
    ASSERT_EQ(waveInOpen(&input, WAVE_MAPPER, &format, owner, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutOpen(&output, 0, &format, owner, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    // The lengths fix the expected times. An input buffer of 8192 samples is 16384 bytes, or 1.024
    // s at 8000 samples a second. The 4000 output samples are 8000 bytes, or 0.5 s.
    std::vector<int16_t> in[2] = {std::vector<int16_t>(8192), std::vector<int16_t>(8192)};
    std::vector<int16_t> out(4000, 1000);
    WAVEHDR inHeaders[2]{}, outHeader{};
    for (int i = 0; i < 2; ++i) {
        inHeaders[i].lpData = reinterpret_cast<LPSTR>(in[i].data());
        inHeaders[i].dwBufferLength = 16384;
        ASSERT_EQ(waveInPrepareHeader(input, &inHeaders[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(input, &inHeaders[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    outHeader.lpData = reinterpret_cast<LPSTR>(out.data());
    outHeader.dwBufferLength = 8000;
    ASSERT_EQ(waveOutPrepareHeader(output, &outHeader, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(input), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(output, &outHeader, sizeof(WAVEHDR)), MMSYSERR_NOERROR);

    MSG msg;
    // The count is tested before GetMessageW, so the loop ends after the third completion instead
    // of waiting for a message that may not come.
    while (g_received.size() < 3 && GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ASSERT_EQ(g_received.size(), 3u);
    EXPECT_EQ(g_received[0].message, MM_WOM_DONE);  // half a second of output is fed long before 1.024 s
    EXPECT_EQ(g_received[1].message, MM_WIM_DATA);
    EXPECT_EQ(g_received[1].header, reinterpret_cast<LPARAM>(&inHeaders[0]));
    // 8192 / 8000 s is 1,024,000 microseconds. The second buffer must end exactly twice as late,
    // at 2,048,000, which shows that capture went from one buffer to the next without losing time.
    EXPECT_EQ(g_received[1].time, 1'024'000);
    EXPECT_EQ(g_received[2].header, reinterpret_cast<LPARAM>(&inHeaders[1]));
    EXPECT_EQ(g_received[2].time, 2'048'000);
    EXPECT_EQ(inHeaders[1].dwBytesRecorded, 16384u);
    EXPECT_NE(in[1][100], 0);  // the tone
    waveInReset(input);
    waveInClose(input);
    waveOutClose(output);
    DestroyWindow(window);
}

}  // namespace
