// Modal dialogs, message boxes, accelerators, resources and the single-instance calls of user32.
#include "tests/platform/core/Fixture.h"
#include "tests/platform/core/TestResources.h"

namespace coretest {
namespace {

// Opens modal dialogs and boxes from inside a window procedure, looks up resources and checks
// window lookup by class and title. Where a run is needed, a test sets lambdas in hooks, posts
// messages or schedules keys and taps on host, and then calls Run; a modal call made in a hook
// runs its own loop until the dialog ends, and only then does the hook go on. Show starts a dialog
// with DialogProc, which records what it receives in dialogLog and dialogCommands. Afterwards the
// tests compare those records with the messages Got returns for the owner.
struct Dialogs : Device {
    void SetUp() override {
        Device::SetUp();
        // The ids used below (dialogs, strings, icons, accelerators) are looked up through this
        // handle, so it has to be set before a test body runs.
        instance = platform::RegisterModule(kResources);
    }
    static inline std::vector<UINT> dialogLog;
    static inline std::vector<WPARAM> dialogCommands;
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
        dialogLog.push_back(msg);
        if (msg == WM_INITDIALOG) {
            // 1234 is the last argument Show passes to DialogBoxIndirectParamW; it has to arrive
            // here unchanged.
            EXPECT_EQ(lParam, 1234);
            // SHIDIF_DONEBUTTON puts the OK button in the top bar, which one test taps at (225,
            // 12) to end its dialog.
            SHINITDLGINFO info{SHIDIM_FLAGS, dialog,
                               SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
            SHInitDialog(&info);
            return TRUE;
        }
        if (msg == WM_COMMAND) {
            dialogCommands.push_back(LOWORD(wParam));
            // Only IDOK ends the dialog. An IDCANCEL from Escape is recorded but leaves it up, so
            // a test can send further input. The 55 becomes the return value of Show.
            if (LOWORD(wParam) == IDOK)
                EndDialog(dialog, 55);
            return TRUE;
        }
        return FALSE;
    }
    // Blocks until the dialog is gone. It returns 55 after IDOK and 0 when the dialog was
    // destroyed along with its owner.
    INT_PTR Show(WORD id, HWND owner) {
        HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_DIALOG);
        auto t = static_cast<LPCDLGTEMPLATEW>(LoadResource(instance, found));
        return DialogBoxIndirectParamW(instance, t, owner, DialogProc, 1234);
    }
};

TEST_F(Dialogs, ModalLoopKeepsDispatchingTheOwnersTimerAndEndsWithItsResult) {
    HWND main = Open();
    INT_PTR result = 0;
    // Show does not return until the dialog ends, so the WM_CLOSE that finishes the run is posted
    // only after that.
    hooks[WM_USER] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        result = Show(kDialogId, hwnd);
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    };
    hooks[WM_TIMER] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        // The log already holds the current tick when the hook runs, so size 3 means the third
        // tick, at 750 ms. The foreground window is then the dialog, which takes the IDOK and ends
        // before a fourth tick at 1000 ms.
        if (Got(hwnd, WM_TIMER).size() == 3)
            PostMessageW(GetForegroundWindow(), WM_COMMAND, IDOK, 0);
        return 0;
    };
    SetTimer(main, 40101, 250, nullptr);
    PostMessageW(main, WM_USER, 0, 0);
    EXPECT_EQ(Run(), 7);
    EXPECT_EQ(result, 55);
    EXPECT_EQ(Got(main, WM_TIMER).size(), 3u) << "ticks go on while the dialog is up";
    ASSERT_FALSE(dialogLog.empty());
    EXPECT_EQ(dialogLog.front(), static_cast<UINT>(WM_INITDIALOG));
    EXPECT_EQ(dialogCommands, (std::vector<WPARAM>{IDOK}));
}

TEST_F(Dialogs, EnterEscapeAndTheTopBarOkReachTheDialogAndTheOwnerGetsNoStylus) {
    HWND main = Open();
    hooks[WM_USER] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        Show(kSmallDialogId, hwnd);
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    };
    PostMessageW(main, WM_USER, 0, 0);
    host.PressKey(100'000, VK_ESCAPE);
    host.Tap(200'000, 200, 200);        // on the owner, outside the small dialog
    host.PressKey(300'000, 'Q', true);  // an accelerator of the main loop: not applied in the dialog
    host.Tap(400'000, 225, 12);         // the top bar's OK button
    // The table goes to the main loop only. Ctrl+Q maps to IDOK in it, so if the dialog's loop
    // applied it too, main would log a WM_COMMAND.
    HACCEL table = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(kAccelId));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Run(10'000, table), 7);
    EXPECT_EQ(dialogCommands, (std::vector<WPARAM>{IDCANCEL, IDOK})) << "Escape, then the OK button";
    // The tap at (200, 200) lands on the owner, which is disabled while the dialog is modal and so
    // sees no button message.
    EXPECT_TRUE(Got(main, WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(Got(main, WM_COMMAND).empty());
}

TEST_F(Dialogs, ClosingTheDeviceWhileADialogIsUpEndsTheDialogAndTheRun) {
    HWND main = Open();
    // Neither 0 nor -1, so the final check for 0 proves that Show returned and set it.
    INT_PTR result = -5;
    hooks[WM_USER] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        result = Show(kDialogId, hwnd);
        // Show returns into a procedure whose window is already destroyed, so this hook posts no
        // WM_CLOSE of its own.
        EXPECT_FALSE(IsWindow(hwnd)) << "the owner went with the close";
        return 0;
    };
    PostMessageW(main, WM_USER, 0, 0);
    host.RequestClose(100'000);
    EXPECT_EQ(Run(), 7);
    EXPECT_EQ(result, 0) << "a dialog destroyed with its owner has no result";
    EXPECT_EQ(Got(main, WM_DESTROY).size(), 1u);
}

TEST_F(Dialogs, AcceleratorsSendTheirCommandOnlyWithTheirModifiers) {
    HWND main = Open();
    HACCEL table = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(kAccelId));
    host.PressKey(10'000, 'A');        // no Ctrl: a plain key
    host.PressKey(20'000, 'A', true);  // Info
    host.PressKey(30'000, 'Q', true);  // IDOK
    hooks[WM_COMMAND] = [](HWND hwnd, WPARAM wParam, LPARAM) -> LRESULT {
        if (LOWORD(wParam) == IDOK)
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    };
    EXPECT_EQ(Run(10'000, table), 7);
    std::vector<WPARAM> commands;
    for (const Logged& m : Got(main, WM_COMMAND)) commands.push_back(LOWORD(m.wParam));
    EXPECT_EQ(commands, (std::vector<WPARAM>{kCmdInfo, IDOK}));
    std::vector<WPARAM> keys;
    for (const Logged& m : Got(main, WM_KEYDOWN)) keys.push_back(m.wParam);
    // One entry only: both Ctrl combinations became commands, and holding Ctrl logged no key
    // message of its own.
    EXPECT_EQ(keys, (std::vector<WPARAM>{'A'})) << "translated keys are consumed";
}

TEST_F(Dialogs, MessageBoxIsModalAndReturnsOk) {
    HWND main = Open();
    int answer = 0;
    hooks[WM_USER] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        answer = MessageBoxW(hwnd, L"Failed Opening Record Device", L"Error", MB_OK | MB_ICONERROR);
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    };
    PostMessageW(main, WM_USER, 0, 0);
    host.Tap(100'000, 120, 150);  // on the box: nothing
    // Enter presses the box's default button, which for MB_OK gives IDOK; the earlier tap must not
    // have closed it.
    host.PressKey(200'000, VK_RETURN);
    EXPECT_EQ(Run(), 7);
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(Got(main, WM_LBUTTONDOWN).empty());
    const platform::headless::Frame* box = nullptr;
    for (const auto& frame : host.Frames()) {
        if (frame.title == L"Error")
            box = &frame;
    }
    ASSERT_NE(box, nullptr) << "the box was on the screen under its caption";
}

TEST_F(Dialogs, ResourcesLoadByIdAndBadOnesFail) {
    wchar_t text[100];
    EXPECT_EQ(LoadStringW(instance, 3, text, 100), 5);
    EXPECT_EQ(std::wstring(text), L"Tuner");
    // The count leaves out the terminator: a buffer of 3 holds "Tu" and the closing null.
    EXPECT_EQ(LoadStringW(instance, 3, text, 3), 2) << "truncated to the buffer";
    EXPECT_EQ(std::wstring(text), L"Tu");
    EXPECT_EQ(LoadStringW(instance, 9999, text, 100), 0);
    EXPECT_NE(LoadIconW(instance, MAKEINTRESOURCEW(kIconId)), nullptr);
    EXPECT_EQ(LoadIconW(instance, MAKEINTRESOURCEW(7)), nullptr);
    // The address of a local is a non-null handle that no call handed out, so these calls have to
    // recognise it as unknown and return their failure value.
    int foreign = 0;
    EXPECT_EQ(LoadResource(instance, reinterpret_cast<HRSRC>(&foreign)), nullptr);
    EXPECT_EQ(TranslateAcceleratorW(nullptr, reinterpret_cast<HACCEL>(&foreign), nullptr), 0);
    // A missing template gives -1, which stays distinct from the 0 of a dialog destroyed with its
    // owner.
    EXPECT_EQ(DialogBoxIndirectParamW(instance, nullptr, nullptr, DialogProc, 0), -1);
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(&foreign), 3, text, 100), 0);
}

// A host whose instance name another process already holds.
class SecondStart : public platform::headless::HeadlessHost {
  public:
    platform::InstanceClaim ClaimInstance(const std::string& key) override {
        claimed = key;
        return platform::InstanceClaim::HeldByOther;
    }
    bool RaiseOtherInstance(const std::string& key) override {
        raised = key;
        return true;
    }
    std::string claimed, raised;
};

TEST(SingleInstance, FindWindowFindsLocalWindowsFirstThenAsksTheHost) {
    SecondStart host;
    platform::HostScope scope(host);
    HWND found = FindWindowW(L"Tuner", L"V E L L O R A ");
    ASSERT_NE(found, nullptr) << "the other process's window";
    // The key joins class name and title with a newline, the trailing space of the title included.
    EXPECT_EQ(host.claimed, "Tuner\nV E L L O R A ");
    // Programs set the low bit on a handle from FindWindowW before raising it. The call has to
    // ignore that bit and pass the same key on to the host.
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1)));
    EXPECT_EQ(host.raised, host.claimed);
    EXPECT_FALSE(IsWindow(found)) << "not a window of this process";
}

TEST_F(Dialogs, FindWindowClaimsTheNameWhenNothingIsFoundAndARaiseBringsTheMainWindowUp) {
    EXPECT_EQ(FindWindowW(L"Recorder", L"Main"), nullptr) << "the headless device holds every name";
    HWND main = Open(L"Main");
    HWND other = Open(L"Other");
    EXPECT_EQ(FindWindowW(L"Recorder", L"Main"), main);
    // The window opened last is in front, so main can only get there through the raise.
    EXPECT_EQ(GetForegroundWindow(), other);
    host.RequestRaise(50'000);
    // The end time comes 50 ms after the raise and brings the WM_CLOSE whose hook checks the
    // foreground window.
    host.SetEndTime(100'000);
    hooks[WM_CLOSE] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        EXPECT_EQ(GetForegroundWindow(), main);
        DestroyWindow(other);
        return DefWindowProcW(hwnd, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(Run(), 7);
}

}  // namespace
}  // namespace coretest
