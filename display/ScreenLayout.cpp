#include "display/ScreenLayout.h"

#include <cmath>

ScreenLayoutRecord ScreenLayout;

namespace {

// 32-bit two's complement arithmetic without signed overflow: the layout of any rectangle is defined.
int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Twice(int32_t a) {
    return Add(a, a);
}
// Signed division truncating toward zero; INT32_MIN / -1 cannot occur (divisors are positive constants).
int32_t Div(int32_t a, int32_t b) {
    return a / b;
}

void SetFrame(POINT (&frame)[5], int32_t left, int32_t top, int32_t right, int32_t bottom) {
    frame[0] = {left, bottom};
    frame[1] = {left, top};
    frame[2] = {right, top};
    frame[3] = {right, bottom};
    frame[4] = {left, bottom};
}

float ComputeToneScaleStep(int32_t width) {
    // Both logarithms in double of the float constants; the difference rounded to float, then a float
    // division by the width R - L (not R - L + 1).
    const float decades = static_cast<float>(std::log10(static_cast<double>(ToneScaleHighHz)) -
                                             std::log10(static_cast<double>(ToneScaleLowHz)));
    return decades / static_cast<float>(width);
}

}  // namespace

ScreenLayoutRecord ComputeScreenLayout(const RECT& client) {
    const int32_t l = client.left, t = client.top, r = client.right, b = client.bottom;
    ScreenLayoutRecord layout;

    const int32_t usable = Sub(b, MenuBarAllowance);
    const int32_t traceHeight = Div(Sub(usable, t), 4);
    layout.TraceRect = {l, Sub(usable, traceHeight), r, usable};
    const int32_t traceTop = layout.TraceRect.top;
    SetFrame(layout.TraceFrame, l, traceTop, Sub(r, 1), Sub(usable, 1));

    // The row just above the trace belongs to neither area.
    layout.KeyboardRect = {l, Sub(traceTop, KeyboardHeight), r, Sub(traceTop, 1)};
    layout.KeyWidth = Div(Sub(r, l), 7);
    layout.BlackKeyWidth = static_cast<int32_t>(static_cast<uint32_t>(Twice(layout.KeyWidth)) / 3u);

    // Two thirds of R itself, not of the width; the column NoteRect.right belongs to neither area.
    layout.NoteRect = {l, t, Div(Twice(r), 3), Sub(traceTop, KeyboardHeight + 1)};
    layout.BarRect = {Add(layout.NoteRect.right, 1), t, r, layout.NoteRect.bottom};
    SetFrame(layout.NoteFrame, l, t, Sub(layout.NoteRect.right, 1), layout.NoteRect.bottom);

    layout.ToneScaleStep = ComputeToneScaleStep(Sub(r, l));
    return layout;
}
