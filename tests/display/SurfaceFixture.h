// A main window on the headless host with the drawing surface and tools made as window creation makes
// them, and pixel access to the surface and to the presented device screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/NoteDetection.h"
#include "backends/headless/HeadlessHost.h"
#include "core/gdi32/Surface.h"
#include "display/DrawingSurface.h"
#include "display/ScreenLayout.h"
#include "display/TunerReadout.h"
#include "display/WaveformTrace.h"
#include "platform/Host.h"
#include "win32/windows.h"

namespace displaytest {

inline constexpr uint32_t Black = 0x000000;
inline constexpr uint32_t White = 0xFFFFFF;
inline constexpr uint32_t Red = 0xFF0000;
inline constexpr uint32_t Blue = 0x0000FF;
inline constexpr uint32_t Orange = 0xFF6400;
inline constexpr uint32_t Green = 0x00FF00;
inline constexpr uint32_t NoteYellow = 0xFFFF64;
inline constexpr uint32_t TraceYellow = 0xC8C800;

// The handheld's client area: the work area below the top bar.
inline constexpr RECT kClient{0, 0, 240, 294};

TunerReading WaitingReading(float quality = 0.25f);
// An accepted note with every neighbour bin zero but the two around the centre.
TunerReading NoteReading(int32_t noteIndex, float frequency = 440.4296875f, float quality = 5.3f);

class SurfaceFixture : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Draws one frame as the tick does after its range update: layout, trace of `block`, readout.
    void DrawFrame(const TunerReading& reading, const std::vector<int16_t>& block);
    void DrawFrame(const TunerReading& reading);  // over a silent block

    uint32_t Pixel(int x, int y) const;
    // Pixels of `rect` (clipped to the surface), row by row.
    std::vector<uint32_t> Pixels(const RECT& rect) const;
    // Fills a region of the surface with a marker colour, to see whether a frame touches it.
    void Paint(const RECT& rect, COLORREF colour);
    // Runs the message loop until what the window painted is on the device screen; returns that frame.
    const platform::headless::Frame& PresentedScreen();

    platform::headless::HeadlessHost host_;
    std::unique_ptr<platform::HostScope> scope_;
    HWND window_ = nullptr;
    ScreenLayoutRecord layout_{};
    std::vector<int16_t> silence_ = std::vector<int16_t>(FrameSamples, 0);
};

// The test window's procedure: paint from the surface, everything else by default.
LRESULT CALLBACK SurfaceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace displaytest
