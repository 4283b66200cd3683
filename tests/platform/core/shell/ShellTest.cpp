// The device shell: the menu bar from its description, the top bar, dialogs drawn from their templates.
#include "core/gdi32/Surface.h"
#include "core/user32/Screen.h"
#include "tests/platform/core/Fixture.h"
#include "tests/platform/core/TestResources.h"

namespace coretest {
namespace {

struct Shell : Device {
    void SetUp() override {
        Device::SetUp();
        instance = platform::RegisterModule(kResources);
        hooks[WM_CREATE] = [this](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
            menuBar = CreateTestMenuBar(hwnd, instance);
            return 0;
        };
        hooks[WM_COMMAND] = [](HWND hwnd, WPARAM wParam, LPARAM) -> LRESULT {
            if (LOWORD(wParam) == kCmdExit)
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        };
    }
    std::vector<WORD> Commands(HWND w) const {
        std::vector<WORD> out;
        for (const Logged& m : Got(w, WM_COMMAND)) out.push_back(LOWORD(m.wParam));
        return out;
    }
    static int TextWidth(const wchar_t* text) {
        HDC dc = GetDC(nullptr);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SIZE size{};
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
        ReleaseDC(nullptr, dc);
        return size.cx;
    }
    static uint32_t At(const platform::headless::Frame& f, int x, int y) {
        return f.pixels[static_cast<size_t>(y) * f.width + x];
    }
    // Dialog kDialogId, full screen with a Done button (and `moreFlags`), until OK ends it.
    void RunFullScreenDialog(HWND owner, DWORD moreFlags) const {
        auto t = static_cast<LPCDLGTEMPLATEW>(
            LoadResource(instance, FindResourceW(instance, MAKEINTRESOURCEW(kDialogId), RT_DIALOG)));
        DialogBoxIndirectParamW(
            instance, t, owner,
            [](HWND d, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
                if (msg == WM_INITDIALOG) {
                    const auto flags = static_cast<DWORD>(lParam);
                    SHINITDLGINFO info{SHIDIM_FLAGS, d, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | flags};
                    SHInitDialog(&info);
                    return TRUE;
                }
                if (msg == WM_COMMAND && LOWORD(wParam) == IDOK)
                    return EndDialog(d, IDOK);
                return FALSE;
            },
            static_cast<LPARAM>(moreFlags));
    }
    HWND menuBar = nullptr;
};

constexpr int kBarY = 310;   // inside the menu bar (294 ... 319)
constexpr int kExitY = 282;  // the "Exit" item of the pop-up above the bar
constexpr uint32_t kWhite = 0xFFFFFF;

TEST_F(Shell, FileOpensItsMenuAndExitSendsItsCommand) {
    HWND main = Open();
    ASSERT_NE(menuBar, nullptr);
    RECT bar{};
    GetWindowRect(menuBar, &bar);
    EXPECT_EQ((std::vector<LONG>{bar.left, bar.top, bar.right, bar.bottom}),
              (std::vector<LONG>{0, 294, 240, 320}));
    int infoX = TextWidth(L"File") + 16 + 8;
    host.Tap(100'000, infoX, kBarY);  // Info: a plain button
    host.Tap(200'000, 10, kBarY);     // File: opens the pop-up
    host.Tap(300'000, 200, 100);      // outside: closes it, nothing is chosen
    host.Tap(400'000, 10, kBarY);
    host.PressKey(450'000, VK_ESCAPE);  // closes it too
    host.Tap(500'000, 10, kExitY);      // where Exit was: the window below gets the tap
    host.Tap(600'000, 10, kBarY);
    host.Tap(700'000, 10, kExitY);  // Exit
    EXPECT_EQ(Run(), 7);
    EXPECT_TRUE(Got(main, WM_KEYDOWN).empty()) << "the Escape that closed the menu";
    EXPECT_EQ(Got(main, WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Commands(main), (std::vector<WORD>{kCmdInfo, kCmdExit}));
}

TEST_F(Shell, TheOpenMenuAndTheTopBarAppearInTheFrames) {
    Open(L"Main");
    host.Tap(100'000, 10, kBarY);
    host.SetEndTime(200'000);
    Run();
    const platform::headless::Frame* open = nullptr;
    for (const auto& frame : host.Frames()) {
        if (frame.time >= 100'000 && frame.time < 200'000)
            open = &frame;
    }
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->title, L"Main");
    EXPECT_EQ(At(*open, 20, kExitY), kWhite) << "the pop-up's background above the bar";
    EXPECT_NE(At(*open, 2, 2), kWhite) << "the top bar";
    bool titleText = false;
    for (int x = 6; x < 60; ++x) titleText = titleText || At(*open, x, 13) == kWhite;
    EXPECT_TRUE(titleText) << "the title is written in the top bar";
    for (const auto& frame : host.Frames()) {
        if (frame.time >= 200'000)
            break;  // closed: the window is gone
        EXPECT_NE(At(frame, 20, kExitY), 0u)
            << "a window is never shown before its first paint, at " << frame.time;
    }
}

TEST_F(Shell, ADialogIsDrawnFullScreenWithItsIconAndItsOkButtonSendsIdok) {
    HWND main = Open();
    hooks[WM_USER] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        RunFullScreenDialog(hwnd, SHIDIF_SIPDOWN);
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    };
    PostMessageW(main, WM_USER, 0, 0);
    host.Tap(100'000, 10, kBarY);  // the menu bar is under the dialog: nothing
    host.Tap(200'000, 225, 12);    // OK
    EXPECT_EQ(Run(), 7);
    EXPECT_TRUE(Commands(main).empty());
    const platform::headless::Frame* shown = nullptr;
    for (const auto& frame : host.Frames()) {
        if (frame.title == L"About")
            shown = &frame;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(At(*shown, 120, 310), kWhite) << "full screen: over the menu bar";
    EXPECT_EQ(At(*shown, 2 * 1 + 4, 26 + 4), 0xFF0000u) << "the icon's red pixels at its place";
    bool okText = false;
    RECT ok{206, 3, 236, 23};
    for (int x = ok.left + 2; x < ok.right - 2; ++x) {
        for (int y = ok.top + 2; y < ok.bottom - 2; ++y)
            okText = okText || (At(*shown, x, y) >> 16) > 0xC0;  // light text on the dark bar
    }
    EXPECT_TRUE(okText) << "the OK button in the top bar";
}

// The screen keeps what it last presented and writes only the rows that change; the top bar is drawn
// again only when its title or button changes. Every frame of a run with a window painting bands at
// changing rows, a menu opening and closing, and a dialog coming and going must equal the same screen
// composed from nothing at that moment.
TEST_F(Shell, EveryFrameEqualsTheScreenComposedAfresh) {
    int ticks = 0, frames = 0, mismatches = 0;
    bool sawDialog = false;
    host.SetFrameCallback([&](const platform::headless::Frame& frame) {
        platform::gdi::Surface fresh;
        platform::user32::ComposeScreenAfresh(fresh);
        ++frames;
        sawDialog = sawDialog || frame.title == L"About";
        if (fresh.width != frame.width || fresh.height != frame.height || fresh.pixels != frame.pixels)
            ++mismatches;
    });
    hooks[WM_TIMER] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        ++ticks;
        HDC dc = GetDC(hwnd);  // a band at a new row each time; the rest of the window stays
        RECT band{10, 30 + (ticks * 37) % 230, 200, 0};
        band.bottom = band.top + 1 + ticks % 3;
        FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(ticks % 2 ? BLACK_BRUSH : WHITE_BRUSH)));
        ReleaseDC(hwnd, dc);
        if (ticks == 8)
            PostMessageW(hwnd, WM_USER, 0, 0);
        if (ticks == 18)
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    };
    hooks[WM_USER] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        RunFullScreenDialog(hwnd, 0);
        return 0;
    };
    HWND main = Open(L"Main");
    SetTimer(main, 1, 50, nullptr);
    host.Tap(220'000, 10, kBarY);       // File: the pop-up opens over the window
    host.PressKey(320'000, VK_ESCAPE);  // and closes
    host.Tap(700'000, 225, 12);         // the dialog's OK (it opens at the eighth tick)
    EXPECT_EQ(Run(), 7);
    EXPECT_EQ(ticks, 18);
    EXPECT_TRUE(sawDialog);
    EXPECT_GE(frames, 18);
    EXPECT_EQ(mismatches, 0) << "of " << frames << " frames";
}

TEST_F(Shell, BadMenuBarDescriptionsAndRecordsFail) {
    HWND main = Open();
    SHMENUBARINFO info{};
    info.cbSize = 32;
    info.hwndParent = main;
    info.nToolBarId = 999;  // no such description
    info.hInstRes = instance;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    info.nToolBarId = kMenuId;
    info.hwndParent = reinterpret_cast<HWND>(0x1230);
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_FALSE(SHCreateMenuBar(nullptr));
    SHACTIVATEINFO record{};
    EXPECT_TRUE(SHHandleWMSettingChange(main, 0, 0, &record));
    EXPECT_FALSE(SHHandleWMSettingChange(main, 0, 0, nullptr));
    EXPECT_FALSE(SHInitDialog(nullptr));
}

}  // namespace
}  // namespace coretest
