// A screen that follows its host window: the windows that covered the work area cover the new one with
// one WM_SIZE, the menu bar moves to the new bottom row, other windows stay; the live resizes of the
// window reach the windows when the loop wakes; a host without a window of its own keeps its screen.
#include "Fixture.h"
#include "TestResources.h"

namespace coretest {
namespace {

struct Following : Device {
    void SetUp() override {
        Device::SetUp();
        instance = platform::RegisterModule(kResources);
        hooks[WM_CREATE] = [this](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
            SHMENUBARINFO info{};
            info.cbSize = 32;
            info.hwndParent = hwnd;
            info.nToolBarId = kMenuId;
            info.hInstRes = instance;
            menuBar = SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
            return 0;
        };
    }
    void TearDown() override {
        SetScreenFollowsWindow(FALSE);
        Device::TearDown();
    }
    static RECT RectOf(HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }
    HWND menuBar = nullptr;
};

bool Equal(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(Following, TheWorkAreasWindowsFollowTheScreenAndComeBack) {
    host.SetWindowSize(1000, 700);
    HWND main = Open(L"Main");
    ASSERT_NE(menuBar, nullptr);
    HWND small = CreateWindowExW(0, L"Recorder", L"Small", WS_VISIBLE, 10, 40, 100, 60, nullptr, nullptr,
                                 instance, nullptr);
    EXPECT_TRUE(SetScreenFollowsWindow(TRUE));
    EXPECT_TRUE(Equal(RectOf(main), RECT{0, 26, 1000, 700}));
    EXPECT_TRUE(Equal(RectOf(menuBar), RECT{0, 674, 1000, 700}));
    EXPECT_TRUE(Equal(RectOf(small), RECT{10, 40, 110, 100})) << "not the work area's: left alone";
    ASSERT_EQ(Got(main, WM_SIZE).size(), 1u);
    EXPECT_EQ(Got(main, WM_SIZE)[0].lParam, MAKELPARAM(1000, 674));
    EXPECT_TRUE(Got(small, WM_SIZE).empty());
    EXPECT_FALSE(SetScreenFollowsWindow(TRUE)) << "already following";
    EXPECT_TRUE(SetScreenFollowsWindow(FALSE));
    EXPECT_TRUE(Equal(RectOf(main), RECT{0, 26, 240, 320}));
    EXPECT_TRUE(Equal(RectOf(menuBar), RECT{0, 294, 240, 320}));
    host.SetEndTime(100'000);
    Run();
    EXPECT_EQ(host.Frames().front().width, 240) << "frames at the fixed screen's size again";
}

TEST_F(Following, TheWindowsResizedLiveReachTheWindowsWhenTheLoopWakes) {
    host.SetWindowSize(480, 640);
    HWND main = Open(L"Main");
    SetScreenFollowsWindow(TRUE);
    host.ResizeWindow(100'000, 1280, 800);
    host.SetEndTime(200'000);
    int widest = 0;
    host.SetFrameCallback([&](const platform::headless::Frame& f) { widest = std::max(widest, f.width); });
    Run();
    EXPECT_EQ(widest, 1280);
    const std::vector<Logged> sizes = Got(main, WM_SIZE);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(480, 614));
    EXPECT_EQ(sizes[1].lParam, MAKELPARAM(1280, 774));
    EXPECT_GE(sizes[1].time, 100'000);
}

TEST_F(Following, AHostWithoutAWindowOfItsOwnKeepsItsScreen) {
    HWND main = Open(L"Main");
    EXPECT_FALSE(SetScreenFollowsWindow(TRUE));
    EXPECT_TRUE(Equal(RectOf(main), RECT{0, 26, 240, 320}));
    EXPECT_TRUE(Got(main, WM_SIZE).empty());
}

}  // namespace
}  // namespace coretest
