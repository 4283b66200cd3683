// The compositor compares and presents only the rows the windows wrote since the last present (or every
// row when a window appeared, went or moved), and what it presents is always the screen composed afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backends/headless/HeadlessHost.h"
#include "core/gdi32/Surface.h"
#include "core/user32/Screen.h"
#include "core/user32/WindowTable.h"
#include "platform/Runtime.h"
#include "win32/windows.h"

namespace {

// Keeps the rows each present said may have changed.
class RowsHost : public platform::headless::HeadlessHost {
  public:
    // A range may reach past the screen's edges, so both ends are clamped to make them comparable
    // with exact rows.
    void Present(const platform::ScreenImage& screen, const std::wstring& title) override {
        rows = {std::clamp(screen.changedTop, 0, screen.height),
                std::clamp(screen.changedBottom, 0, screen.height)};
        HeadlessHost::Present(screen, title);
    }
    // Top row and the row after the last, so {126, 136} is ten rows. The value stays until the
    // next present, which means a step without changes still has to present an empty range.
    std::pair<int, int> rows;
};

// Draws into real windows through GDI and presents after each change. Present then compares the
// host's last frame with a screen composed from nothing, so a range that is too small shows up as
// a stale pixel.
class Damage : public ::testing::Test {
  protected:
    void SetUp() override {
        scope = std::make_unique<platform::HostScope>(host);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"DamageTest";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // Static because a class name can be registered only once; a second SetUp in the same
        // process would get 0.
        static const ATOM atom = RegisterClassW(&wc);
        ASSERT_NE(atom, 0);
    }
    void TearDown() override { scope.reset(); }

    // UpdateWindow paints the background at once, so that it doesn't turn up as a change in a
    // later step.
    static HWND Show(int x, int y, int width, int height) {
        HWND w = CreateWindowExW(0, L"DamageTest", L"W", WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                                 nullptr, nullptr);
        UpdateWindow(w);
        return w;
    }
    // The rectangle is in client coordinates; the window's top has to be added to get screen rows.
    static void Fill(HWND window, RECT r, COLORREF colour) {
        HDC dc = GetDC(window);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
    }
    // Needs a live window, since the result of Find is dereferenced directly.
    static platform::gdi::Surface& Store(HWND window) { return *platform::user32::Find(window)->store; }
    // Presents, checks the screen against one composed from nothing, and returns the rows presented.
    std::pair<int, int> Present(bool current = true) {
        platform::user32::ComposeAndPresent();
        platform::gdi::Surface afresh;
        platform::user32::ComposeScreenAfresh(afresh);
        // With current false the two must differ, which proves that the unmarked row was really
        // left out.
        EXPECT_EQ(host.LastFrame()->pixels == afresh.pixels, current) << "a stale row";
        return host.rows;
    }

    RowsHost host;
    // Declared after host and so destroyed before it.
    std::unique_ptr<platform::HostScope> scope;
};

TEST_F(Damage, OnlyTheRowsThatChangedArePresented) {
    const HWND main = Show(0, 26, 240, 294);
    // Presents the new window first, so that the first step starts with nothing pending.
    Present();
    HWND over = nullptr;
    const std::pair<int, int> none{0, 0};
    struct Step {
        const char* what;
        std::function<void()> act;
        std::pair<int, int> rows;  // presented: {0, 0} for none
    };
    const Step steps[] = {
        {"nothing drawn", [] {}, none},
        {"a fill in the main window",
         [&] {
             // The window starts at row 26, so client rows 100 to 110 are screen rows 126 to 136.
             Fill(main, RECT{10, 100, 50, 110}, RGB(255, 0, 0));
         },
         {126, 136}},
        {"the same fill again",
         [&] {
             // These rows are written again, but comparison finds equal pixels and the range comes
             // out empty.
             Fill(main, RECT{10, 100, 50, 110}, RGB(255, 0, 0));
         },
         none},
        {"a window appears",
         [&] {
             over = Show(20, 60, 100, 40);
             Fill(over, RECT{0, 0, 100, 40}, RGB(0, 0, 255));
         },
         {60, 100}},
        {"a fill in it",
         [&] {
             Fill(over, RECT{0, 0, 10, 5}, RGB(255, 255, 255));
         },
         {60, 65}},
        {"a fill in the main window beside it",
         [&] {
             // Columns 150 to 160 lie right of the upper window, which ends at column 120, so rows
             // 26 + 40 to 26 + 60 are visible.
             Fill(main, RECT{150, 40, 160, 60}, RGB(0, 255, 0));
         },
         {66, 86}},
        {"a fill in the main window under it",
         [&] {
             // Columns 30 to 40 and rows 66 to 86 are wholly covered by the upper window.
             Fill(main, RECT{30, 40, 40, 60}, RGB(0, 255, 0));
         },
         none},
        {"a row written past gdi32, unmarked: not composed (so such code must mark it)",
         [&] { Store(main).pixels[200 * 240 + 5] = 0x123456; }, none},
        {"the same row marked", [&] { platform::gdi::MarkRows(Store(main), 200, 201); }, {226, 227}},
        {"it goes", [&] { DestroyWindow(over); }, {60, 100}},
    };
    // The steps build on each other: over is set by the one where a window appears and used until
    // it goes.
    for (const Step& step : steps) {
        step.act();
        // The word "unmarked" in a step's name selects the expected mismatch, so it matters when
        // renaming steps. That step writes client row 200, and the next one marks it, which
        // presents screen row 226.
        const auto [top, bottom] = Present(std::string(step.what).find("unmarked") == std::string::npos);
        // Any empty range counts as none, whatever its two numbers are.
        if (step.rows == none) {
            EXPECT_GE(top, bottom) << step.what;
        } else {
            EXPECT_EQ(std::make_pair(top, bottom), step.rows) << step.what;
        }
    }
    DestroyWindow(main);
}

}  // namespace
