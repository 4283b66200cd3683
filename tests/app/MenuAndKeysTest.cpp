// The menu bar and the accelerators, driven by scripted taps and keys through the whole WinMain; the
// dialogs' OK and cancel.
#include <gtest/gtest.h>

#include "TunerHarness.h"
#include "resources/Dialogs.h"

using namespace tuner_test;

namespace {

// Taps use screen rows: 320 - 13 = 307 falls in the bar at the bottom, while the Exit item at 294
// - 12 = 282 lies above it.
constexpr int MenuBarY = 320 - 13;
constexpr int FileButtonX = 12;
constexpr int InfoButtonX = 56;
constexpr int ExitItemX = 15;
constexpr int ExitItemY = 294 - 12;  // the "File" menu opens above the bar

// The virtual times at which frames showed a window with `title` in front.
std::vector<Micros> TimesShowing(const platform::headless::HeadlessHost& host, const std::wstring& title) {
    std::vector<Micros> times;
    for (const auto& frame : host.Frames()) {
        if (frame.title == title) {
            times.push_back(frame.time);
        }
    }
    return times;
}

TEST(MenuBar, FileThenExitEndsTheProgramWithZero) {
    platform::headless::HeadlessHost host;
    host.Tap(Seconds(1), FileButtonX, MenuBarY);
    // This tap can only hit Exit because the tap half a second earlier opened the menu; swapping
    // the two would leave nothing to choose.
    host.Tap(Seconds(1.5), ExitItemX, ExitItemY);
    host.SetEndTime(Seconds(10));
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_LT(host.Now(), Seconds(2)) << "ended by Exit, not by the end of the run";
    EXPECT_TRUE(DialogIds().empty());
}

TEST(MenuBar, InfoOpensTheInfoBoxAndOkClosesItWhileTheTunerRunsOn) {
    platform::headless::HeadlessHost host;
    host.Tap(Seconds(1), InfoButtonX, MenuBarY);
    host.PressKey(Seconds(2), VK_RETURN);
    host.SetEndTime(Seconds(4));
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_EQ(DialogIds(), std::vector<int>{103});
    auto info = TimesShowing(host, L"ZEPO");
    // An empty list must stop the test here, since front() and back() below would be undefined on
    // it.
    ASSERT_FALSE(info.empty());
    EXPECT_GE(info.front(), Seconds(1));
    EXPECT_LT(info.back(), Seconds(2.01));
    EXPECT_FALSE(TimesShowing(host, L"V E L L O R A ").empty());
    // Reaching the set end time shows that OK closed only the box and did not end the program.
    EXPECT_GE(host.Now(), Seconds(4));
}

TEST(Accelerators, CtrlAShowsInfoAndCtrlQEndsTheProgramFromTheMainWindow) {
    platform::headless::HeadlessHost host;
    host.PressKey(Seconds(1), 'A', true);
    // Enter has to close the box before Ctrl+Q, because the accelerators do nothing while a dialog
    // is open.
    host.PressKey(Seconds(2), VK_RETURN);
    host.PressKey(Seconds(3), 'Q', true);
    host.SetEndTime(Seconds(10));
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_EQ(DialogIds(), std::vector<int>{103});
    EXPECT_LT(host.Now(), Seconds(3.5));
}

TEST(Accelerators, DoNothingInsideADialogAndACancelLeavesItOpen) {
    platform::headless::HeadlessHost host;
    host.PressKey(Seconds(1), 'A', true);
    host.PressKey(Seconds(1.5), 'Q', true);
    host.PressKey(Seconds(1.7), 'A', true);
    host.PressKey(Seconds(2), VK_ESCAPE);  // a cancel request
    host.PressKey(Seconds(3), VK_RETURN);
    // The same key that was ignored at 1.5 s now ends the run, so the finish must fall between 4
    // and 4.5 s, well short of the 10 s limit.
    host.PressKey(Seconds(4), 'Q', true);
    host.SetEndTime(Seconds(10));
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_EQ(DialogIds(), std::vector<int>{103}) << "Ctrl+A inside the dialog opened nothing";
    auto info = TimesShowing(host, L"ZEPO");
    ASSERT_FALSE(info.empty());
    // Had Escape at 2 s closed the box, its last frame would come near 2 s; the bounds of 2.5 and
    // 3.01 s tie the closing to Enter at 3 s.
    EXPECT_GT(info.back(), Seconds(2.5)) << "still open after the cancel request";
    EXPECT_LT(info.back(), Seconds(3.01));
    EXPECT_GE(host.Now(), Seconds(4)) << "Ctrl+Q inside the dialog did not end the program";
    EXPECT_LT(host.Now(), Seconds(4.5));
}

TEST(SimpleDialogProc, HandlesOnlyItsInitialisationAndOk) {
    // A dialog that is not a window: the shell calls fail softly and the answers still show.
    HWND none = nullptr;
    EXPECT_EQ(SimpleDialogProc(none, WM_COMMAND, IDCANCEL, 0), FALSE);
    // 40003 is the command that opens the Info box from the main window; FALSE here means the
    // dialog leaves it unhandled.
    EXPECT_EQ(SimpleDialogProc(none, WM_COMMAND, MAKEWPARAM(40003, 0), 0), FALSE);
    EXPECT_EQ(SimpleDialogProc(none, WM_PAINT, 0, 0), FALSE);
    EXPECT_EQ(SimpleDialogProc(none, WM_INITDIALOG, 0, 0), TRUE);
    EXPECT_EQ(SimpleDialogProc(none, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0), TRUE);
}

}  // namespace
