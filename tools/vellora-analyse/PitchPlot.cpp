/*
 * Collects readings in a list of limited length and draws them as cents over time into a memory
 * bitmap, which is then written as a PNG. Write changes nothing in the plot and builds a new
 * canvas for each call, so it can follow any number of calls of Add. The picture is painted back
 * to front: paper, shaded band, grid and labels, trace, note names. Time is scaled so that the
 * whole recording fills the width.
 */
#include "PitchPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "analysis/tuning/Notes.h"
#include "backends/headless/Png.h"
#include "core/gdi32/Surface.h"
#include "win32/windows.h"

namespace analyse {
namespace {

constexpr int kLeft = 64;  // room for the cents labels
constexpr int kRight = PitchPlot::kWidth - 16;
constexpr int kTop = 44;  // the band of note names above the plot
constexpr int kBottom = PitchPlot::kHeight - 40;
constexpr double kRange = 50.0;  // cents either side of the note

const COLORREF kPaper = RGB(255, 255, 255);
const COLORREF kInk = RGB(40, 40, 40);
const COLORREF kGrid = RGB(215, 215, 215);
const COLORREF kNoteLine = RGB(150, 150, 150);
const COLORREF kBand = RGB(200, 236, 200);
const COLORREF kTrace = RGB(20, 60, 200);

// Cents beyond the range are drawn on its edge. Of the 396 rows from kTop on, +50 falls on row 44,
// 0 on row 242 and -50 on row 439, just above kBottom.
int YOf(double cents) {
    const double c = std::clamp(cents, -kRange, kRange);
    return kTop + int(std::lround((kRange - c) / (2.0 * kRange) * double(kBottom - kTop - 1)));
}

// Owns the GDI objects of one picture.
struct Canvas {
    // The order of these members matters: the bitmap is created for the DC and then selected into
    // it. The bitmap it replaces is kept for the destructor.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, PitchPlot::kWidth, PitchPlot::kHeight);
    HGDIOBJ oldBitmap = bitmap != nullptr ? SelectObject(dc, bitmap) : nullptr;
    HFONT font = nullptr;

    Canvas() {
        LOGFONTW f{};
        GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(f), &f);
        f.lfHeight = 15;
        f.lfWidth = 0;
        f.lfWeight = FW_NORMAL;
        font = CreateFontIndirectW(&f);
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kInk);
    }
    // GDI does not delete an object that is still selected into a DC, so font and bitmap are
    // swapped out before they are deleted.
    ~Canvas() {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        if (oldBitmap != nullptr) {
            SelectObject(dc, oldBitmap);
        }
        DeleteObject(font);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(RECT r, COLORREF colour) const {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    void Line(const std::vector<POINT>& points, COLORREF colour) const {
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HGDIOBJ old = SelectObject(dc, pen);
        Polyline(dc, points.data(), int(points.size()));
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    void Text(const std::string& text, RECT r, UINT format) const {
        const std::wstring wide(text.begin(), text.end());  // ASCII only: digits, note names, units
        DrawTextW(dc, wide.c_str(), int(wide.size()), &r, format | DT_SINGLELINE | DT_NOPREFIX);
    }
};

// A step between time labels that gives about ten of them.
double TimeStep(double seconds) {
    // The first step that fits at most 12 times is taken: 60 seconds get 5, 100 seconds get 10.
    // Beyond 43200 seconds the step stays at 7200 and the labels grow in number.
    const double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    for (double s : steps) {
        if (seconds / s <= 12.0) {
            return s;
        }
    }
    return 7200.0;
}

void DrawAxes(const Canvas& c, double seconds) {
    c.Fill({kLeft, YOf(PitchPlot::kInTuneCents), kRight, YOf(-PitchPlot::kInTuneCents) + 1}, kBand);
    for (int cents = -50; cents <= 50; cents += 25) {
        c.Line({{kLeft, YOf(cents)}, {kRight, YOf(cents)}}, cents == 0 ? kNoteLine : kGrid);
        c.Text((cents > 0 ? "+" : "") + std::to_string(cents), {0, YOf(cents) - 9, kLeft - 8, YOf(cents) + 9},
               DT_RIGHT | DT_VCENTER);
    }
    const double step = TimeStep(seconds);
    // The small allowance keeps the last label when the product rounds up: 12 * 0.1 comes out just
    // above 1.2.
    for (int i = 0; double(i) * step <= seconds + 1e-9; ++i) {
        const int x = kLeft + int(std::lround(double(i) * step / seconds * double(kRight - kLeft - 1)));
        c.Line({{x, kBottom}, {x, kBottom + 5}}, kInk);
        char label[32];
        std::snprintf(label, sizeof label, step < 1.0 ? "%.1f" : "%.0f", double(i) * step);
        c.Text(label, {x - 40, kBottom + 6, x + 40, kBottom + 24}, DT_CENTER | DT_TOP);
    }
    c.Text("cents", {4, 4, kLeft + 60, kTop - 24}, DT_LEFT | DT_TOP);
    c.Text("seconds", {kRight - 200, kBottom + 22, kRight, PitchPlot::kHeight}, DT_RIGHT | DT_TOP);
    c.Line({{kLeft, kTop}, {kRight, kTop}, {kRight, kBottom}, {kLeft, kBottom}, {kLeft, kTop}}, kInk);
}

struct NoteStretch {
    int from = 0;  // x of the first and the last reading
    int to = 0;
    int midi = 0;
};

// A note's name above each stretch wide enough to hold it, the longest first, so that the short
// stretches of a transition between notes do not take the place of the notes either side.
void DrawNoteNames(const Canvas& c, std::vector<NoteStretch> stretches) {
    constexpr int kMinimumWidth = 14;
    constexpr int kLabelWidth = 40;
    std::stable_sort(stretches.begin(), stretches.end(), [](const NoteStretch& a, const NoteStretch& b) {
        return a.to - a.from > b.to - b.from;
    });
    std::vector<std::pair<int, int>> placed;
    for (const NoteStretch& s : stretches) {
        // A label reserves its whole stretch, and at least 40 pixels. With 100 to 300 taken, a
        // stretch from 290 to 350 gets no name because it starts before 300, while one that starts
        // at 300 may touch it.
        const int end = std::max(s.to, s.from + kLabelWidth);
        const bool free = std::none_of(placed.begin(), placed.end(), [&](const std::pair<int, int>& p) {
            return s.from < p.second && p.first < end;
        });
        if (s.to - s.from < kMinimumWidth || !free) {
            continue;
        }
        c.Text(tuning::NoteNameOf(s.midi), {s.from, kTop - 22, end, kTop - 2}, DT_LEFT | DT_BOTTOM);
        placed.emplace_back(s.from, end);
    }
}

}  // namespace

void PitchPlot::Add(double timeSeconds, bool pitched, int midi, double cents) {
    // Updated before any reading is skipped, so that the time axis reaches the last one.
    end_ = std::max(end_, timeSeconds);
    if (seen_++ % stride_ != 0) {
        return;
    }
    // points_[i] holds reading number i * stride_. When the list is full, the points with an even
    // index move down and the stride doubles. As kMaxPoints is even, the reading at hand also
    // falls on the new stride and comes next in line: after the first halving 131072 points are
    // left, and reading 262144 takes index 131072.
    if (points_.size() == kMaxPoints) {
        for (size_t i = 0; i < kMaxPoints / 2; ++i) {
            points_[i] = points_[2 * i];
        }
        points_.resize(kMaxPoints / 2);
        stride_ *= 2;
    }
    // Pitched notes are clamped to 0 to 127, so that none can be mistaken for the -1 of a gap.
    points_.push_back({timeSeconds, float(cents), int16_t(pitched ? std::clamp(midi, 0, 127) : -1)});
}

bool PitchPlot::Write(const std::string& path, std::string& error) const {
    const Canvas c;
    const std::shared_ptr<platform::gdi::Surface> surface = platform::gdi::SurfaceOfDC(c.dc);
    if (c.bitmap == nullptr || surface == nullptr) {
        error = "no memory for the picture";
        return false;
    }
    c.Fill({0, 0, kWidth, kHeight}, kPaper);
    // At least one second, so that a plot without readings, or with one at time zero, does not
    // divide by zero.
    const double seconds = std::max(end_, 1.0);
    DrawAxes(c, seconds);
    const auto xOf = [seconds](double t) {
        return kLeft + int(std::lround(t / seconds * double(kRight - kLeft - 1)));
    };
    // One polyline per stretch of one note.
    std::vector<NoteStretch> stretches;
    for (size_t i = 0; i < points_.size();) {
        if (points_[i].midi < 0) {
            ++i;
            continue;
        }
        size_t j = i;
        std::vector<POINT> run;
        // A change of note ends the run just as a gap does: cents count from the nearest note, so
        // a joined line would jump across the plot.
        while (j < points_.size() && points_[j].midi == points_[i].midi) {
            run.push_back({xOf(points_[j].time), YOf(points_[j].cents)});
            ++j;
        }
        run.push_back({run.back().x + 1, run.back().y});  // Polyline leaves out its last point
        c.Line(run, kTrace);
        for (POINT& p : run) {  // two pixels thick
            ++p.y;
        }
        c.Line(run, kTrace);
        stretches.push_back({run.front().x, run.back().x, points_[i].midi});
        i = j;
    }
    DrawNoteNames(c, stretches);
    return platform::headless::WritePng(path, surface->width, surface->height, surface->pixels.data(),
                                        &error);
}

}  // namespace analyse
