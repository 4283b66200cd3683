/*
 * Points the global DrawingSurface at a private memory bitmap for a canvas's lifetime, so the
 * view's own drawing code paints there and tests can read the pixels back; canvases alive together
 * must be destroyed in reverse order, since each restores the surface it found.
 */
#include "PreciseCanvas.h"

#include <algorithm>

#include "display/DrawingSurface.h"
#include "display/PreciseView.h"

namespace displaytest {

PreciseCanvas::PreciseCanvas(int width, int height)
    : host_(width, height), scope_(host_), client_{0, 0, width, height - TopBarAllowance} {
    dc_ = CreateCompatibleDC(nullptr);
    // One pixel wider and taller than the client, as the window's surface is.
    bitmap_ = CreateCompatibleBitmap(dc_, client_.right + 1, client_.bottom + 1);
    SelectObject(dc_, bitmap_);
    previous_ = DrawingSurface;
    DrawingSurface = dc_;
}

PreciseCanvas::~PreciseCanvas() {
    DrawingSurface = previous_;
    // The DC goes first, because GDI does not delete a bitmap still selected into one.
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

void PreciseCanvas::Draw(const PreciseViewState& state, const PreciseSettings& settings) {
    DrawPreciseView(state, settings, client_);
}

const platform::gdi::Surface& PreciseCanvas::Pixels() const {
    return *platform::gdi::SurfaceOfDC(dc_);
}

std::pair<int, int> PreciseCanvas::InkRows(const RECT& rect, uint32_t background) const {
    const platform::gdi::Surface& s = Pixels();
    int top = -1, bottom = -1;
    for (int y = std::max<int>(rect.top, 0); y < std::min<int>(rect.bottom, s.height); ++y) {
        for (int x = std::max<int>(rect.left, 0); x < std::min<int>(rect.right, s.width); ++x) {
            if (s.pixels[static_cast<size_t>(y) * s.width + x] != background) {
                // The first inked row stays in top while bottom moves past each later one: ink in
                // rows 12 and 15 alone gives {12, 16}, gap included.
                top = top < 0 ? y : top;
                bottom = y + 1;
                break;
            }
        }
    }
    return top < 0 ? std::pair{0, 0} : std::pair{top, bottom};
}

pitch::PitchReading ReadingOf(double hz, double time, double sigma, double meanHz) {
    pitch::PitchReading r;
    r.time_s = time;
    r.pitched = true;
    r.frequency_hz = hz;
    // The same sigma serves the reading and, below, its centre.
    r.cents_sigma = sigma;
    r.mean_hz = meanHz;
    r.mean_sigma = sigma;
    return r;
}

}  // namespace displaytest
