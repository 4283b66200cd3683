// A drawing surface of any client size for the precise view, on a headless host of the window's size,
// and the frames that tests draw on it.
#pragma once

#include <memory>
#include <vector>

#include "backends/headless/HeadlessHost.h"
#include "core/gdi32/Surface.h"
#include "display/PreciseLayout.h"
#include "display/PreciseViewModel.h"
#include "platform/Host.h"
#include "win32/windows.h"

namespace displaytest {

class PreciseCanvas {
  public:
    // A window of `width` x `height` (top bar included): the client is the rest under the top bar.
    PreciseCanvas(int width, int height);
    ~PreciseCanvas();
    PreciseCanvas(const PreciseCanvas&) = delete;
    PreciseCanvas& operator=(const PreciseCanvas&) = delete;

    RECT Client() const { return client_; }
    void Draw(const PreciseViewState& state, const PreciseSettings& settings);
    const platform::gdi::Surface& Pixels() const;
    // The rows [top, bottom) of `rect` holding any pixel other than `background`; empty when none.
    std::pair<int, int> InkRows(const RECT& rect, uint32_t background = 0) const;

  private:
    platform::headless::HeadlessHost host_;
    platform::HostScope scope_;
    RECT client_{};
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HDC previous_ = nullptr;
};

// A reading of `hz` (its centre at `meanHz` when given) `time` seconds in.
pitch::PitchReading ReadingOf(double hz, double time, double sigma = 0.05, double meanHz = 0.0);

}  // namespace displaytest
