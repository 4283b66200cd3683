// The message semantics programs rely on: queue order, synchronous sends, the close sequence, timers,
// painting and handle validation.
#include "tests/platform/core/Fixture.h"

namespace coretest {
namespace {

// Checks the order and the times at which messages reach a window procedure, using private
// messages A to D next to the system's own. A test opens a window, gives chosen messages a
// behaviour through hooks, and sends, posts or schedules events; Run then drains the queue until
// the quit message and returns its code, 7. Sequence and Got read the shared log, which has an
// entry before the hook for that message runs. Times are in microseconds of the host's clock and
// can be compared exactly.
constexpr UINT A = WM_USER + 1, B = WM_USER + 2, C = WM_USER + 3, D = WM_USER + 4;

// Keeps order and duplicates and drops every other kind, so a test can compare an exact sequence
// without naming the messages that creation or activation adds. For example, {WM_CREATE, A,
// WM_PAINT, B} filtered by {A, B} gives {A, B}.
std::vector<UINT> Only(const std::vector<UINT>& messages, std::initializer_list<UINT> kinds) {
    std::vector<UINT> out;
    for (UINT m : messages) {
        if (std::find(kinds.begin(), kinds.end(), m) != kinds.end())
            out.push_back(m);
    }
    return out;
}

using MessageLoop = Device;

TEST_F(MessageLoop, SentRunsAtOnceAndPostedWaitsBehindWhatIsQueued) {
    HWND w = Open();
    // A and C are queued before the loop starts. While A runs, D joins the queue behind C, but the
    // sent B goes straight to the procedure, which gives A, B, C, D.
    hooks[A] = [](HWND hwnd, WPARAM, LPARAM) {
        PostMessageW(hwnd, D, 0, 0);  // behind C
        return SendMessageW(hwnd, B, 0, 0) + 1;
    };
    hooks[B] = [](HWND, WPARAM, LPARAM) -> LRESULT { return 41; };
    // D is the last message expected, so it closes the window and ends the run.
    hooks[D] = [](HWND hwnd, WPARAM, LPARAM) {
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    };
    PostMessageW(w, A, 0, 0);
    PostMessageW(w, C, 0, 0);
    EXPECT_EQ(SendMessageW(w, A + 100, 0, 0), 0) << "unhooked messages go to DefWindowProcW";
    EXPECT_EQ(Run(), 7);
    EXPECT_EQ(Only(Sequence(w), {A, B, C, D}), (std::vector<UINT>{A, B, C, D}));
}

TEST_F(MessageLoop, SendMessageIsReentrant) {
    HWND w = Open();
    std::vector<std::string> trace;
    hooks[A] = [&](HWND hwnd, WPARAM depth, LPARAM) -> LRESULT {
        trace.push_back("enter " + std::to_string(depth));
        // Each level waits for the one below. Depth 3 returns 100 + 1 = 101, and depths 2, 1 and 0
        // add one each, which makes 104.
        LRESULT inner = depth < 3 ? SendMessageW(hwnd, A, depth + 1, 0) : 100;
        trace.push_back("leave " + std::to_string(depth));
        return inner + 1;
    };
    EXPECT_EQ(SendMessageW(w, A, 0, 0), 104);
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 0", "enter 1", "enter 2", "enter 3", "leave 3",
                                               "leave 2", "leave 1", "leave 0"}));
}

TEST_F(MessageLoop, CloseDestroysThenQuits) {
    HWND w = Open();
    // No hook is set, so WM_CLOSE takes its default course to DestroyWindow.
    PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(Run(), 7) << "the exit code of PostQuitMessage";
    EXPECT_EQ(Only(Sequence(w), {WM_CREATE, WM_CLOSE, WM_DESTROY}),
              (std::vector<UINT>{WM_CREATE, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(MessageLoop, DestroyInsideASendFinishesTheSend) {
    HWND w = Open();
    hooks[A] = [](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        // The window is destroyed while its own procedure is still on the stack. The outer send
        // must still deliver the value returned below.
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        return IsWindow(hwnd) ? 1 : 2;
    };
    EXPECT_EQ(SendMessageW(w, A, 0, 0), 2) << "the window is gone when WM_CLOSE returns";
    // The quit was posted during the send, before any loop ran, and must still be waiting for this
    // one.
    EXPECT_EQ(Run(), 7);
}

TEST_F(MessageLoop, ASecondSetTimerReplacesTheFirstAndRestartsItsPeriod) {
    HWND w = Open();
    ASSERT_EQ(SetTimer(w, 40101, 1000, nullptr), 40101u);
    hooks[WM_TIMER] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        // The fourth tick closes the window instead of arming the timer again, so the list of
        // times ends there.
        if (Got(hwnd, WM_TIMER).size() == 4) {
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        } else {
            SetTimer(hwnd, 40101, 250, nullptr);  // re-armed at the end of each tick
        }
        return 0;
    };
    host.Schedule(600'000,
                  platform::InputEvent{platform::InputEvent::Kind::KeyUp});  // a wake with nothing due
    EXPECT_EQ(Run(), 7);
    std::vector<platform::Micros> times;
    for (const Logged& tick : Got(w, WM_TIMER)) times.push_back(tick.time);
    // The first period is 1000 ms, and each later tick comes 250 ms after the SetTimer made in the
    // tick before. The wake at 600 ms must neither fire the timer early nor move it.
    EXPECT_EQ(times, (std::vector<platform::Micros>{1'000'000, 1'250'000, 1'500'000, 1'750'000}));
}

TEST_F(MessageLoop, SetTimerWithTheSameIdDoesNotAddASecondTimer) {
    HWND w = Open();
    SetTimer(w, 5, 1000, nullptr);
    SetTimer(w, 5, 300, nullptr);
    hooks[WM_TIMER] = [&](HWND hwnd, WPARAM id, LPARAM) -> LRESULT {
        EXPECT_EQ(id, 5u);
        if (Got(hwnd, WM_TIMER).size() == 3)
            KillTimer(hwnd, 5);
        return 0;
    };
    // The run goes on to 2 s, long enough to show a tick at 1000 ms from the replaced timer or one
    // at 1200 ms after the kill.
    host.SetEndTime(2'000'000);
    EXPECT_EQ(Run(), 7);
    std::vector<platform::Micros> times;
    for (const Logged& tick : Got(w, WM_TIMER)) times.push_back(tick.time);
    EXPECT_EQ(times, (std::vector<platform::Micros>{300'000, 600'000, 900'000})) << "periodic, then killed";
}

TEST_F(MessageLoop, PaintRunsInsideUpdateWindowAndNotAgainFromTheLoop) {
    HWND w = Open();
    UpdateWindow(w);  // the creation paint
    // Creation may already have painted, so the later counts are relative to this one.
    size_t before = Got(w, WM_PAINT).size();
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    EXPECT_EQ(Got(w, WM_PAINT).size(), before + 1);
    EXPECT_TRUE(Got(w, WM_ERASEBKGND).size() <= 1) << "no erase for an invalidation without erase";
    PostMessageW(w, WM_CLOSE, 0, 0);
    Run();
    // UpdateWindow's paint validated the window, so the loop finds no update region left and sends
    // no second WM_PAINT.
    EXPECT_EQ(Got(w, WM_PAINT).size(), before + 1);
}

TEST_F(MessageLoop, PaintAndTimerComeOnlyWhenNothingIsPosted) {
    HWND w = Open();
    UpdateWindow(w);
    // Drops the creation messages and their paint, which would otherwise come first in the
    // compared sequence.
    log.clear();
    SetTimer(w, 1, 10, nullptr);
    host.Schedule(20'000, platform::InputEvent{platform::InputEvent::Kind::KeyUp});
    hooks[A] = [](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        InvalidateRect(hwnd, nullptr, FALSE);  // paint and timer are both due now
        PostMessageW(hwnd, B, 0, 0);
        return 0;
    };
    hooks[WM_TIMER] = [&](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        // The first tick, at 10 ms, only gets logged. The second is due at 20 ms, together with
        // the key, but waits for the posted messages and the paint before it ends the run.
        if (Got(hwnd, WM_TIMER).size() == 2) {
            KillTimer(hwnd, 1);
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    };
    // The key comes at 20 ms, when the timer is due again: its A, B and paint go first.
    hooks[WM_KEYUP] = [](HWND hwnd, WPARAM, LPARAM) -> LRESULT {
        PostMessageW(hwnd, A, 0, 0);
        return 0;
    };
    Run();
    EXPECT_EQ(Only(Sequence(w), {A, B, WM_PAINT, WM_TIMER}),
              (std::vector<UINT>{WM_TIMER, A, B, WM_PAINT, WM_TIMER}));
}

TEST_F(MessageLoop, StaleAndForeignHandlesFailSoftly) {
    HWND w = Open();
    ASSERT_TRUE(DestroyWindow(w));
    int onStack = 0;
    HWND foreign = reinterpret_cast<HWND>(&onStack);
    // Three kinds of bad handle: one whose window was destroyed, one that was never handed out,
    // and null.
    for (HWND bad : {w, foreign, static_cast<HWND>(nullptr)}) {
        RECT r{1, 2, 3, 4};
        PAINTSTRUCT ps{};
        EXPECT_EQ(SendMessageW(bad, A, 0, 0), 0);
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_FALSE(GetClientRect(bad, &r));
        EXPECT_FALSE(GetWindowRect(bad, &r));
        EXPECT_FALSE(MoveWindow(bad, 0, 0, 1, 1, TRUE));
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_FALSE(SetForegroundWindow(bad));
        EXPECT_FALSE(UpdateWindow(bad));
        EXPECT_EQ(BeginPaint(bad, &ps), nullptr);
        EXPECT_FALSE(KillTimer(bad, 1));
        EXPECT_FALSE(EndDialog(bad, IDOK));
        // Null has a meaning of its own in these three calls: a message to the thread, a timer
        // without a window, and the DC of the screen.
        if (bad != nullptr) {
            EXPECT_FALSE(PostMessageW(bad, A, 0, 0));
            EXPECT_EQ(SetTimer(bad, 1, 10, nullptr), 0u);
            EXPECT_EQ(GetDC(bad), nullptr);
        }
    }
    HWND fresh = Open();
    EXPECT_NE(fresh, w) << "handles are never reused";
    EXPECT_FALSE(IsWindow(w));
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(fresh) | 1)));
    // Real handles keep the low bit clear, so a handle with that bit set still identifies one
    // window.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh) & 1, 0u);
}

TEST_F(MessageLoop, DefaultPlacementFillsTheWorkArea) {
    HWND w = Open();
    RECT r{};
    ASSERT_TRUE(GetWindowRect(w, &r));
    // The screen is 240 by 320 and the top bar takes the first 26 rows.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 26, 240, 320}));
    // The start-up's move passes right as width and the reduced bottom as height.
    MoveWindow(w, r.left, r.top, r.right, r.bottom - 26, FALSE);
    GetWindowRect(w, &r);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 26, 240, 320}));
    // Client coordinates start at 0, and the height is 320 - 26 = 294: the window has no border or
    // caption that would take space from it.
    GetClientRect(w, &r);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 240, 294}));
}

TEST_F(MessageLoop, CreateSendsWmCreateBeforeReturningAndMinusOneFailsIt) {
    // The hook has to be in place before Open, because WM_CREATE is sent from inside
    // CreateWindowExW.
    hooks[WM_CREATE] = [](HWND, WPARAM, LPARAM lParam) -> LRESULT {
        auto cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        return std::wstring(cs->lpszName) == L"refuse" ? -1 : 0;
    };
    HWND ok = Open(L"fine");
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(Got(ok, WM_CREATE).size(), 1u);
    // -1 from WM_CREATE makes the creation fail, so the caller gets null although the procedure
    // has already run.
    EXPECT_EQ(Open(L"refuse"), nullptr);
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"x", 0, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr),
              nullptr);
}

TEST_F(MessageLoop, AHeadlessRunWithNothingLeftToHappenIsClosed) {
    // No timer, input or end time is set, so the loop has no event to wait for.
    HWND w = Open();
    EXPECT_EQ(Run(), 7) << "the host closes the main window instead of waiting forever";
    EXPECT_EQ(Got(w, WM_CLOSE).size(), 1u);
    EXPECT_TRUE(host.Idle());
}

}  // namespace
}  // namespace coretest
