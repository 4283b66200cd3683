// The measurement tick on the headless host, with blocks put into CaptureBlock directly: what a tick
// draws, when it draws nothing, and that every timer message re-arms the timer with TickPeriod.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "analysis/NoteDetection.h"
#include "app/MeasurementTick.h"
#include "backends/headless/HeadlessHost.h"
#include "core/gdi32/Surface.h"
#include "display/DrawingSurface.h"
#include "display/ScreenLayout.h"
#include "display/WaveformTrace.h"
#include "platform/Host.h"
#include "platform/Runtime.h"
#include "records/MeasurementRecords.h"
#include "tests/support/Signals.h"

namespace {

constexpr uint32_t Red = 0xFF0000, White = 0xFFFFFF, Black = 0x000000, Green = 0x00FF00;
constexpr uint32_t NoteYellow = 0xFFFF64, Blue = 0x0000FF, Orange = 0xFF6400;

LRESULT CALLBACK TickWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            return MeasurementTick(window);
        case WM_PAINT:
            return PaintFromSurface(window);
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

class MeasurementTickTest : public testing::Test {
  protected:
    void SetUp() override {
        scope_ = std::make_unique<platform::HostScope>(host_);
        HINSTANCE instance = platform::RegisterModule({});
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = TickWindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = L"Tuner";
        static const ATOM registered = RegisterClassW(&windowClass);
        ASSERT_NE(registered, 0);
        window_ = CreateWindowExW(0, L"Tuner", L"V E L L O R A ", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
        ASSERT_NE(window_, nullptr);
        CreateDrawingSurface(window_);
        StartMeasurement();
    }

    void TearDown() override {
        Running = 0;
        CaptureBlock = nullptr;
        SpectrumBuffer = nullptr;
        HannTable = nullptr;
        ScreenLayout = {};
        DestroyWindow(window_);
        scope_.reset();
    }

    // What the start command does for the tick: the arrays, the range, the column count, the timer.
    void StartMeasurement() {
        CaptureBlock = block_.data();
        SpectrumBuffer = spectrum_.data();
        BuildHannTable(hann_.data(), FrameSamples);
        HannTable = hann_.data();
        DisplayRange = DisplayRangeStart;
        RECT client{};
        GetClientRect(window_, &client);
        TraceColumns = static_cast<uint32_t>(client.right - client.left + 1);
        TickPeriod = 250;
        Running = 1;
        // Armed with another period, so that only a re-arm with TickPeriod gives 250 ms between ticks.
        SetTimer(window_, MeasureTimer, 1000, nullptr);
    }

    void Put(const std::vector<int16_t>& samples) {
        std::copy(samples.begin(), samples.end(), block_.begin());
    }

    // Runs the message loop through `n` timer messages; returns the virtual time of each.
    std::vector<platform::Micros> RunTicks(int n) {
        std::vector<platform::Micros> times;
        MSG msg{};
        while (static_cast<int>(times.size()) < n && GetMessageW(&msg, nullptr, 0, 0)) {
            if (msg.message == WM_TIMER) {
                times.push_back(host_.Now());
            }
            DispatchMessageW(&msg);
        }
        return times;
    }

    std::vector<uint32_t> Pixels(const RECT& rect) const {
        const auto surface = platform::gdi::SurfaceOfDC(DrawingSurface);
        std::vector<uint32_t> pixels;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                pixels.push_back(surface->pixels[static_cast<size_t>(y) * surface->width + x]);
            }
        }
        return pixels;
    }
    uint32_t Pixel(int x, int y) const { return Pixels({x, y, x + 1, y + 1})[0]; }

    platform::headless::HeadlessHost host_;
    std::unique_ptr<platform::HostScope> scope_;
    HWND window_ = nullptr;
    std::vector<int16_t> block_ = std::vector<int16_t>(FrameSamples, 0);
    std::vector<ComplexValue> spectrum_ = std::vector<ComplexValue>(FrameSamples);
    std::vector<double> hann_ = std::vector<double>(FrameSamples);
};

bool Contains(const std::vector<uint32_t>& pixels, uint32_t colour) {
    return std::find(pixels.begin(), pixels.end(), colour) != pixels.end();
}

// The frequency line as the surface's initial font draws it, white on black, at (10, 0).
std::vector<uint32_t> FrequencyLineAlone(const wchar_t* text, int width, int height) {
    HDC scratch = CreateCompatibleDC(DrawingSurface);
    HGDIOBJ bitmap = SelectObject(scratch, CreateCompatibleBitmap(DrawingSurface, width, height));
    const RECT all{0, 0, width, height};
    FillRect(scratch, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(scratch, RGB(255, 255, 255));
    SetBkMode(scratch, TRANSPARENT);
    ExtTextOutW(scratch, 10, 0, 0, nullptr, text, static_cast<UINT>(wcslen(text)), nullptr);
    const auto surface = platform::gdi::SurfaceOfDC(scratch);
    std::vector<uint32_t> pixels = surface->pixels;
    DeleteObject(SelectObject(scratch, bitmap));
    DeleteDC(scratch);
    return pixels;
}

TEST_F(MeasurementTickTest, A440BlockLightsAWithItsBarsAndFrequency) {
    Put(testsignals::Sine(440.0));
    const TunerReading expected = DetectNoteIn(block_.data(), hann_.data(), spectrum_.data());
    ASSERT_FALSE(expected.Waiting);
    ASSERT_EQ(expected.NoteIndex, 0);
    for (int j = 0; j < 10; ++j) {
        ASSERT_EQ(expected.NeighbourBins[j], BinMagnitudeOf(spectrum_.data(), 446 + j)) << "bin " << 446 + j;
    }
    RunTicks(1);

    EXPECT_EQ(Pixel(17, 190), Red) << "the first white key (A)";
    EXPECT_EQ(Pixel(50, 190), White) << "B unlit";
    // Bars of bins 446 ... 454 (neighbour indices 0 ... 8) from the common right edge at column 220.
    ASSERT_EQ(ScreenLayout.BarRect.left, 161);
    for (int j = 0; j < 9; ++j) {
        const int length =
            static_cast<int>((expected.NeighbourBins[j] * (1.0f / expected.NeighbourMax)) * 59.0f);
        const int row = 120 - (j + 2) * 10 + 5;
        const uint32_t colour = j == 4 ? Orange : Blue;
        if (length > 0) {
            EXPECT_EQ(Pixel(220 - length, row), colour) << "bar " << j << " starts at " << 220 - length;
        }
        if (220 - length > 161) {
            EXPECT_EQ(Pixel(219 - length, row), Black) << "bar " << j << " is " << length << " long";
        }
        EXPECT_EQ(Pixel(220, row), Black) << "bar " << j;
    }
    // The note name large in NoteRect: a capital of the 80-pixel font, far taller than the text lines.
    int top = 1000, bottom = -1;
    for (int y = 0; y < 120; ++y) {
        if (Contains(Pixels({0, y, 160, y + 1}), NoteYellow)) {
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    EXPECT_GE(bottom - top, 40) << "the note name's rows " << top << " ... " << bottom;

    // The frequency line, below the frame's top edge and left of the big note name.
    const RECT line{1, 1, 100, 16};
    const std::vector<uint32_t> alone = FrequencyLineAlone(L"f=440.4Hz", 100, 16);
    std::vector<uint32_t> expectedLine;
    for (int y = line.top; y < line.bottom; ++y) {
        for (int x = line.left; x < line.right; ++x) {
            expectedLine.push_back(alone[static_cast<size_t>(y) * 100 + x]);
        }
    }
    EXPECT_TRUE(Contains(expectedLine, White));
    EXPECT_EQ(Pixels(line), expectedLine) << "f=440.4Hz at (10, NoteRect.top)";
}

TEST_F(MeasurementTickTest, ZeroBlockGivesTheWaitingFrame) {
    RunTicks(1);
    EXPECT_FALSE(Contains(Pixels(ScreenLayout.KeyboardRect), Red));
    EXPECT_TRUE(Contains(Pixels(ScreenLayout.TraceRect), Green)) << "the waiting text";
    EXPECT_EQ(DisplayRange.DisplayMax, 29491);
    EXPECT_EQ(DisplayRange.DisplayMin, -29492);
}

TEST_F(MeasurementTickTest, SameBlockTwiceGivesTheSameReadingAndOnlyTheRangeMoves) {
    Put(testsignals::Sine(82.41));
    // The first tick draws the bar label on the new surface's opaque background; compare later ones.
    RunTicks(2);
    const DisplayRangeRecord first = DisplayRange;
    const std::vector<uint32_t> keys = Pixels(ScreenLayout.KeyboardRect);
    const std::vector<uint32_t> note = Pixels(ScreenLayout.NoteRect);
    const std::vector<uint32_t> bars = Pixels(ScreenLayout.BarRect);
    RunTicks(1);
    EXPECT_EQ(Pixels(ScreenLayout.KeyboardRect), keys);
    EXPECT_EQ(Pixels(ScreenLayout.NoteRect), note);
    EXPECT_EQ(Pixels(ScreenLayout.BarRect), bars);
    EXPECT_NE(DisplayRange.DisplayMax, first.DisplayMax);
    EXPECT_NE(DisplayRange.DisplayMin, first.DisplayMin);
}

// The tick keeps its last reading while the block holds the same samples. Whatever changes (the samples
// in place, or the work array), the tick's transform and note are those of a fresh detection.
TEST_F(MeasurementTickTest, ReadingFollowsTheSamplesNotTheArray) {
    std::vector<ComplexValue> other(FrameSamples);
    const struct {
        const char* name;
        double hz;
        ComplexValue* spectrum;
    } steps[] = {{"first block", 440.0, spectrum_.data()},
                 {"same block again", 440.0, spectrum_.data()},
                 {"new samples in the same array", 329.63, spectrum_.data()},
                 {"first samples back", 440.0, spectrum_.data()},
                 {"another work array", 440.0, other.data()}};
    std::vector<uint32_t> noteOfA;
    for (const auto& step : steps) {
        Put(testsignals::Sine(step.hz));
        SpectrumBuffer = step.spectrum;
        std::vector<ComplexValue> fresh(FrameSamples);
        DetectNoteIn(block_.data(), hann_.data(), fresh.data());
        RunTicks(1);
        EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), step.spectrum, [](ComplexValue x, ComplexValue y) {
            return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
        })) << step.name;
        const std::vector<uint32_t> note = Pixels(ScreenLayout.NoteRect);
        if (noteOfA.empty()) {
            noteOfA = note;
        }
        EXPECT_EQ(note == noteOfA, step.hz == 440.0) << step.name;
    }
}

// Every timer message re-arms with TickPeriod: the first tick comes after the 1000 ms it was armed with,
// every later one 250 ms after the previous, whether the tick drew or skipped its work.
struct SkipCase {
    const char* name;
    bool running;
    bool haveBlock;
    bool haveSpectrum = true;
};

void PrintTo(const SkipCase& c, std::ostream* os) {
    *os << c.name << " (running " << c.running << ", block " << c.haveBlock << ", spectrum " << c.haveSpectrum
        << ")";
}

class TickRearm : public MeasurementTickTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(TickRearm, TimerFollowsTickPeriod) {
    Running = GetParam().running;
    if (!GetParam().haveBlock) {
        CaptureBlock = nullptr;
    }
    if (!GetParam().haveSpectrum) {
        SpectrumBuffer = nullptr;
    }
    const bool works = GetParam().running && GetParam().haveBlock && GetParam().haveSpectrum;
    const auto surface = platform::gdi::SurfaceOfDC(DrawingSurface);
    const std::vector<uint32_t> before = surface->pixels;

    const std::vector<platform::Micros> times = RunTicks(3);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[0], 1'000'000);
    EXPECT_EQ(times[1] - times[0], 250'000);
    EXPECT_EQ(times[2] - times[1], 250'000);

    if (works) {
        EXPECT_NE(surface->pixels, before);
        EXPECT_NE(DisplayRange.DisplayMax, DisplayRangeStart.DisplayMax);
    } else {
        EXPECT_EQ(surface->pixels, before) << "no drawing";
        EXPECT_EQ(DisplayRange.DisplayMax, DisplayRangeStart.DisplayMax);
        EXPECT_EQ(DisplayRange.DisplayMin, DisplayRangeStart.DisplayMin);
        EXPECT_EQ(ScreenLayout.TraceRect.bottom, 0) << "the layout stays zero";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TickRearm,
    testing::Values(SkipCase{"Running", true, true}, SkipCase{"Stopped", false, true},
                    SkipCase{"NoBlock", true, false},
                    // The detection's work array is missing: skip, never read through null.
                    SkipCase{"NoSpectrum", true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A change of the client area takes effect in the next tick's layout.
TEST_F(MeasurementTickTest, ClientChangeReachesTheNextLayout) {
    RunTicks(1);
    EXPECT_EQ(ScreenLayout.TraceRect.bottom, 268);
    RECT window{};
    GetWindowRect(window_, &window);
    MoveWindow(window_, window.left, window.top, 200, 250, FALSE);
    RunTicks(1);
    EXPECT_EQ(ScreenLayout.TraceRect.right, 200);
    EXPECT_EQ(ScreenLayout.TraceRect.bottom, 224);
}

}  // namespace
