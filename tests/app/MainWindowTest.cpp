// The main window: creation as the one instance, its size under the menu bar, the start command's place
// in the queue, and what the window procedure answers.
#include <gtest/gtest.h>

#include "TunerHarness.h"
#include "app/MainWindow.h"
#include "app/WinMain.h"
#include "audio/AudioLink.h"
#include "audio/ReferenceTone.h"
#include "display/WaveformTrace.h"
#include "records/MeasurementRecords.h"
#include "resources/Dialogs.h"
#include "resources/ProgramResources.h"

using namespace tuner_test;

namespace {

class MainWindowTest : public TunerDevice {};

TEST_F(MainWindowTest, KeepsItsSizeAndLeavesTheMenuBarItsRowsAndStartsOnlyFromTheQueue) {
    ASSERT_TRUE(CreateWindow());
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 26);
    EXPECT_EQ(rect.right, 240);
    EXPECT_EQ(rect.bottom, 320);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 240);
    EXPECT_EQ(client.bottom - client.top, 294);
    EXPECT_NE(MenuBarWindow, nullptr);

    // The start command waits in the queue behind the first paint.
    EXPECT_EQ(Running, 0);
    EXPECT_EQ(CaptureBlock, nullptr);
    ASSERT_TRUE(PumpUntilStarted());
    EXPECT_EQ(host.Now(), 0) << "the start comes before any tick";
    EXPECT_EQ(Running, 1);
    EXPECT_EQ(TickPeriod, 250u);
    EXPECT_EQ(CaptureBlockBytes, 16384);
    EXPECT_EQ(TraceColumns, 241u);
    EXPECT_EQ(DisplayRange.DisplayMax, 32767);
    EXPECT_EQ(DisplayRange.DisplayMin, -32768);
    EXPECT_TRUE(AudioLink.InputOpen);
    EXPECT_TRUE(DialogIds().empty());
}

TEST_F(MainWindowTest, AnswersEachMessageAsItsHandlerSays) {
    ASSERT_TRUE(CreateWindow());
    ASSERT_TRUE(PumpUntil(Seconds(0.1)));
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LRESULT expected;
    };
    const Case cases[] = {
        {"WM_KEYDOWN is swallowed", WM_KEYDOWN, 'X', 1},
        {"MM_WOM_DONE does nothing", MM_WOM_DONE, 0, 0},
        {"WM_SETTINGCHANGE goes to the shell", WM_SETTINGCHANGE, 0, 0},
        {"WM_TIMER runs a tick", WM_TIMER, MeasureTimer, 0},
        {"an unknown command goes to the default", WM_COMMAND, 40001, 0},
        {"WM_ACTIVATE goes to the default", WM_ACTIVATE, WA_ACTIVE, 0},
        {"an unknown message goes to the default", WM_USER + 7, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainWndProc(window, c.message, c.wParam, 0), c.expected) << c.name;
        EXPECT_TRUE(IsWindow(window)) << c.name;
    }
    EXPECT_TRUE(DialogIds().empty());
    EXPECT_EQ(Running, 1);

    // The stylus goes to the reference tone: a press on the keyboard (client coordinates) plays it.
    EXPECT_EQ(MainWndProc(window, WM_LBUTTONDOWN, 1, MAKELPARAM(120, 150)), 0);
    EXPECT_TRUE(TonePlaying);
    EXPECT_EQ(MainWndProc(window, WM_LBUTTONUP, 0, MAKELPARAM(120, 150)), 0);
    EXPECT_FALSE(TonePlaying);

    // WM_CLOSE is the default's: the window goes, WM_DESTROY closes the audio and ends the loop with 0.
    EXPECT_EQ(MainWndProc(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(AudioLink.InputOpen);
    EXPECT_FALSE(AudioLink.OutputOpen);
    EXPECT_FALSE(PumpUntil(Seconds(5)));
    EXPECT_EQ(quitCode, 0);
}

// Checks made from inside the Info box's modal loop, where the second start happens.
struct SecondStart {
    HINSTANCE instance = nullptr;
    HWND first = nullptr;
    bool done = false;
    int exitCode = -1;
    HWND found = nullptr;
    HWND coveredBy = nullptr;
    HWND frontAfter = nullptr;
};
SecondStart g_second;

void CALLBACK StartAgain(HWND window, UINT, UINT_PTR id, DWORD) {
    KillTimer(window, id);
    if (g_second.done) {
        return;
    }
    g_second.done = true;
    // Another program's window covers the tuner and its dialog, then the tuner is started again.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = g_second.instance;
    wc.lpszClassName = L"Other";
    RegisterClassW(&wc);
    g_second.coveredBy =
        CreateWindowExW(0, L"Other", L"Other", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, nullptr, nullptr, g_second.instance, nullptr);
    SetForegroundWindow(g_second.coveredBy);
    wchar_t commandLine[] = L"";
    g_second.exitCode = WinMain(g_second.instance, nullptr, commandLine, SW_SHOW);
    g_second.found = FindWindowW(L"Tuner", MainWindowTitle);
    g_second.frontAfter = GetForegroundWindow();
}

}  // namespace

TEST_F(MainWindowTest, ASecondStartEndsAtOnceAndRaisesTheFirstWithItsOpenDialog) {
    ASSERT_TRUE(CreateWindow());
    ASSERT_TRUE(PumpUntil(Seconds(0.1)));
    g_second.instance = instance;
    g_second.first = window;

    PostMessageW(window, WM_COMMAND, 40003, 0);
    SetTimer(window, 7, 300, StartAgain);
    PressEnterAt(Seconds(1));
    ASSERT_TRUE(PumpUntil(Seconds(1.5)));

    ASSERT_TRUE(g_second.done);
    EXPECT_EQ(g_second.exitCode, 0);
    EXPECT_EQ(g_second.found, window);
    ASSERT_NE(g_second.frontAfter, nullptr);
    EXPECT_NE(g_second.frontAfter, g_second.coveredBy);
    EXPECT_NE(g_second.frontAfter, window) << "the open dialog comes to the front over its owner";
    EXPECT_EQ(DialogIds(), std::vector<int>{103});
    EXPECT_EQ(MainWindow, window);
    EXPECT_TRUE(IsWindow(window));
}

// The program's resources without the menu-bar description: the shell cannot make the menu bar.
std::vector<platform::ResourceEntry> WithoutMenuBar() {
    std::vector<platform::ResourceEntry> entries;
    for (const platform::ResourceEntry& e : ProgramResources()) {
        if (e.type != RT_RCDATA) {
            entries.push_back(e);
        }
    }
    return entries;
}

TEST(NoMenuBar, TheTunerStillStartsAndTheAcceleratorsStillWork) {
    platform::headless::HeadlessHost host;
    host.PressKey(Seconds(1), 'A', true);
    host.PressKey(Seconds(2), VK_RETURN);
    host.PressKey(Seconds(3), 'Q', true);
    host.SetEndTime(Seconds(10));
    WatchDialogs();
    static const std::vector<platform::ResourceEntry> resources = WithoutMenuBar();
    EXPECT_EQ(platform::RunWinMain(host, resources, WinMain), 0);
    SetDialogObserver(nullptr);
    EXPECT_EQ(MenuBarWindow, nullptr);
    EXPECT_EQ(TraceColumns, 241u);
    EXPECT_EQ(DialogIds(), std::vector<int>{103});
    EXPECT_LT(host.Now(), Seconds(3.5)) << "ended by Ctrl+Q";
    ASSERT_FALSE(host.Frames().empty());
}
