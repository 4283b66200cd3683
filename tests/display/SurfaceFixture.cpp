/*
 * Gives each test a window on a headless host, with a drawing surface that the display code draws
 * into. SetUp has to finish first, since the drawing and pixel helpers all use the surface it
 * creates. Frames go into DrawingSurface, and Pixel and Pixels read them straight back from there.
 * PresentedScreen takes the longer way, through the window's paint handler to the host's screen.
 */
#include "SurfaceFixture.h"

#include <algorithm>

#include "platform/Runtime.h"

namespace displaytest {

TunerReading WaitingReading(float quality) {
    TunerReading reading;
    reading.Waiting = true;
    reading.Quality = quality;
    return reading;
}

// NeighbourMax is set by hand and must match the largest bin, as bar lengths are relative to it:
// slot 4 gets 3000 / 4000, three quarters of full length. Tests that change the bins set it again.
// 48 is a multiple of 12, so Semitone % 12 equals noteIndex for 0 to 11.
TunerReading NoteReading(int32_t noteIndex, float frequency, float quality) {
    TunerReading reading;
    reading.Waiting = false;
    reading.NoteIndex = noteIndex;
    reading.Semitone = 48 + noteIndex;
    reading.Frequency = frequency;
    reading.Quality = quality;
    reading.NeighbourBins[4] = 3000.0f;
    reading.NeighbourBins[5] = 4000.0f;
    reading.NeighbourMax = 4000.0f;
    return reading;
}

LRESULT CALLBACK SurfaceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        return PaintFromSurface(window);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void SurfaceFixture::SetUp() {
    // Comes before every window call and is released last in TearDown, after the window is
    // destroyed.
    scope_ = std::make_unique<platform::HostScope>(host_);
    HINSTANCE instance = platform::RegisterModule({});
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = SurfaceWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"Tuner";
    // The class outlives a single test, and registering the same name again would fail and return
    // 0.
    static const ATOM registered = RegisterClassW(&windowClass);  // once per process
    ASSERT_NE(registered, 0);
    window_ = CreateWindowExW(0, L"Tuner", L"V E L L O R A ", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(window_, nullptr);
    RECT client{};
    GetClientRect(window_, &client);
    // Expected pixels and layout_ rest on kClient, so a window of another size has to stop the
    // test here.
    ASSERT_EQ(client.right, kClient.right);
    ASSERT_EQ(client.bottom, kClient.bottom);
    CreateDrawingSurface(window_);
    layout_ = ComputeScreenLayout(kClient);
    DisplayRange = DisplayRangeStart;
    // One more than the client width, 241 for 240, the same as the surface's width.
    TraceColumns = static_cast<uint32_t>(kClient.right - kClient.left + 1);
}

void SurfaceFixture::TearDown() {
    // TearDown also runs when an assertion ended SetUp early, possibly before there was a window.
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
    scope_.reset();
}

// Only the block's pointer is passed on, so it must hold as many samples as the trace reads. The
// trace goes first because the readout puts its waiting text over the same band.
void SurfaceFixture::DrawFrame(const TunerReading& reading, const std::vector<int16_t>& block) {
    DrawWaveformTrace(block.data(), layout_);
    DrawTunerReadout(reading, layout_);
}

void SurfaceFixture::DrawFrame(const TunerReading& reading) {
    DrawFrame(reading, silence_);
}

uint32_t SurfaceFixture::Pixel(int x, int y) const {
    const auto surface = platform::gdi::SurfaceOfDC(DrawingSurface);
    return surface->pixels[static_cast<size_t>(y) * surface->width + x];
}

// Clips to the surface, so the result can be smaller than the rectangle: columns 230 to 250 yield
// 11 pixels per row on a surface 241 wide.
std::vector<uint32_t> SurfaceFixture::Pixels(const RECT& rect) const {
    const auto surface = platform::gdi::SurfaceOfDC(DrawingSurface);
    std::vector<uint32_t> pixels;
    for (int y = std::max<int>(rect.top, 0); y < std::min<int>(rect.bottom, surface->height); ++y) {
        for (int x = std::max<int>(rect.left, 0); x < std::min<int>(rect.right, surface->width); ++x) {
            pixels.push_back(surface->pixels[static_cast<size_t>(y) * surface->width + x]);
        }
    }
    return pixels;
}

void SurfaceFixture::Paint(const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(DrawingSurface, &rect, brush);
    DeleteObject(brush);
}

const platform::headless::Frame& SurfaceFixture::PresentedScreen() {
    PresentFrame(window_);
    // The next look at the queue puts what was painted on the screen; a timer gives it something to find.
    SetTimer(window_, 1, 1, nullptr);
    MSG msg{};
    // Blocks while the queue is empty, so without the timer the call might not return.
    GetMessageW(&msg, nullptr, 0, 0);
    KillTimer(window_, 1);
    EXPECT_NE(host_.LastFrame(), nullptr);
    return *host_.LastFrame();
}

}  // namespace displaytest
