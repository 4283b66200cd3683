// --plot: the precise readings of one recording drawn over time, as a PNG. The vertical axis is the
// deviation in cents from the nearest note (-50 to +50), the band of readings in tune is shaded, the
// note names stand along the top above the stretches where each note was heard, and the trace breaks
// where there is no pitch. Drawn with the platform's own GDI on a memory bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace analyse {

class PitchPlot {
  public:
    // Readings come in time order. A pitchless reading (pitched false) leaves a gap.
    void Add(double timeSeconds, bool pitched, int midi, double cents);
    // False with `error` set when the picture cannot be drawn or written.
    bool Write(const std::string& path, std::string& error) const;

    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 480;
    static constexpr double kInTuneCents = 5.0;  // half the shaded band

  private:
    struct Point {
        double time = 0.0;
        float cents = 0.0f;
        int16_t midi = -1;  // -1: no pitch
    };
    // Memory stays bounded however long the recording: past the limit every other point goes and
    // only every stride_-th reading is kept from then on, which the picture's width cannot show anyway.
    static constexpr size_t kMaxPoints = size_t{1} << 18;
    std::vector<Point> points_;
    uint64_t stride_ = 1;
    uint64_t seen_ = 0;
    double end_ = 0.0;
};

}  // namespace analyse
