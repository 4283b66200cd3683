#include "display/WaveformTrace.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "records/SharedTypes.h"

DisplayRangeRecord DisplayRange;
uint32_t TraceColumns = 0;
std::vector<POINT> TracePoints;

namespace {

// Within this distance inside a bound the block does not move it.
constexpr int32_t DeadBand = 200;

// t = difference x 0.1 in double precision, truncated toward zero.
int32_t TenthOf(int32_t difference) {
    return static_cast<int32_t>(static_cast<double>(difference) * 0.1);
}

// The largest and smallest sample, both tests made for every sample; -32768 and 32767 when empty.
// With the length of a whole block known at compile time the scan vectorises.
template <size_t Extent>
std::pair<int16_t, int16_t> Extremes(std::span<const int16_t, Extent> block) {
    int16_t high = -32768, low = 32767;
    for (const int16_t s : block) {
        high = std::max(high, s);
        low = std::min(low, s);
    }
    return {high, low};
}

}  // namespace

DisplayRangeRecord NextDisplayRange(DisplayRangeRecord range, std::span<const int16_t> block) {
    const auto [blockMax, blockMin] =
        block.size() == FrameSamples ? Extremes(block.first<FrameSamples>()) : Extremes(block);

    // Each bound moves from its value before the tick; the new value lies between the old bound and the
    // block's extreme, so it always fits in 16 bits.
    DisplayRangeRecord next = range;
    const int32_t dMax = int32_t{range.DisplayMax} - blockMax;
    if (dMax < 0 || dMax > DeadBand) {
        next.DisplayMax = static_cast<int16_t>(range.DisplayMax - TenthOf(dMax));
    }
    const int32_t dMin = int32_t{range.DisplayMin} - blockMin;
    if (dMin > 0 || dMin < -DeadBand) {
        next.DisplayMin = static_cast<int16_t>(range.DisplayMin - TenthOf(dMin));
    }

    // Keep the range non-empty. At the lowest DisplayMax there is no room below it: lift it by one.
    if (next.DisplayMax <= next.DisplayMin) {
        if (next.DisplayMax == -32768) {
            next = {-32767, -32768};
        } else {
            next.DisplayMin = static_cast<int16_t>(next.DisplayMax - 1);
        }
    }
    return next;
}

void UpdateDisplayRange(const int16_t* block) {
    DisplayRange = NextDisplayRange(DisplayRange, std::span<const int16_t>(block, FrameSamples));
}

uint32_t SampleStepFor(const RECT& traceRect) {
    const uint32_t columns =
        static_cast<uint32_t>(traceRect.right) - static_cast<uint32_t>(traceRect.left) + 1u;
    // A width of -1 would divide by zero; such a band has no samples to spread.
    return columns == 0 ? 0 : FrameSamples / columns;
}

void ComputeTracePoints(const int16_t* block, DisplayRangeRecord range, const ScreenLayoutRecord& layout,
                        uint32_t columns, std::vector<POINT>& points) {
    const RECT& band = layout.TraceRect;
    const float height = static_cast<float>(int64_t{band.bottom} - band.top);
    const float span = static_cast<float>(int32_t{range.DisplayMax} - range.DisplayMin);
    const float scale = height / span;
    const uint64_t step = SampleStepFor(band);
    const float top = static_cast<float>(band.top);
    const auto lowest = static_cast<int32_t>(int64_t{band.bottom} - 1);

    points.resize(columns);
    for (uint32_t k = 0; k < columns; ++k) {
        const uint64_t index = std::min<uint64_t>(k * step, FrameSamples - 1);
        const float offset = static_cast<float>(int32_t{block[index]} - range.DisplayMin);
        const float product = offset * scale;
        float y = product + top;
        // Only for absurd bands: keep the truncation defined; clamped below anyway.
        y = std::isnan(y) ? top : std::clamp(y, -2.0e9f, 2.0e9f);
        int32_t row = static_cast<int32_t>(y);
        if (row > lowest) {
            row = lowest;
        }
        if (row < band.top) {
            row = band.top;
        }
        points[k] = {static_cast<LONG>(band.left + static_cast<int64_t>(k)), row};
    }
}
