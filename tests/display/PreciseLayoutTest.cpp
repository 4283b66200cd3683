// The precise view's layout at window sizes from 240 x 320 to 4K, portrait and landscape: every region
// inside the client above the menu bar, in order without overlaps, the note the largest and at least its
// share of the window's height, the strip beside the note in a wide window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/PreciseLayout.h"
#include "display/ScreenLayout.h"

namespace {

struct Size {
    int width, height;  // the window, top bar included
};

const Size Sizes[] = {{240, 320},   {480, 640}, {1280, 800}, {1920, 1080}, {360, 780},
                      {320, 240},   {800, 480}, {1024, 768}, {768, 1024},  {3840, 2160},
                      {2160, 3840}, {600, 500}, {241, 1000}, {1000, 321}};

RECT ClientOf(const Size& s) {
    return RECT{0, 0, s.width, s.height - TopBarAllowance};
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom && inner.left <= inner.right && inner.top <= inner.bottom;
}

TEST(PreciseLayout, RegionsStayInsideInOrderAtEverySize) {
    for (const Size& size : Sizes) {
        for (const bool strings : {false, true}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                         (strings ? " with strings" : ""));
            const PreciseLayout l = ComputePreciseLayout(ClientOf(size), strings);
            const std::vector<RECT> column = {l.NoteRect,   l.CentsRect,     l.StringsRect, l.MeterRect,
                                              l.StrobeRect, l.FrequencyRect, l.TargetRect,  l.SettingsRect};
            for (size_t i = 0; i < column.size(); ++i) {
                EXPECT_TRUE(Inside(column[i], l.UsableRect)) << "region " << i;
                if (i > 0) {
                    EXPECT_GE(column[i].top, column[i - 1].bottom) << "region " << i << " under " << i - 1;
                }
            }
            EXPECT_TRUE(Inside(l.StripRect, l.UsableRect));
            EXPECT_TRUE(Inside(l.LevelRect, l.UsableRect));
            EXPECT_TRUE(Inside(l.LevelRect, l.StripRect));
            EXPECT_EQ(l.StringsRect.bottom > l.StringsRect.top, strings);
            EXPECT_GT(l.StripRect.bottom - l.StripRect.top, 20);
            if (l.wide) {
                EXPECT_GE(l.StripRect.left, l.NoteRect.right) << "the strip beside the note";
            } else {
                EXPECT_GE(l.StripRect.top, l.SettingsRect.bottom) << "the strip under the rows";
            }
            EXPECT_GT(l.noteCell, 2 * l.mediumCell) << "the note is the largest text";
            EXPECT_GT(l.mediumCell, l.smallCell);
            EXPECT_LE(l.NoteRect.bottom, l.UsableRect.bottom);
        }
    }
}

// The sizes the note's height is promised at: its cell is at least NoteCellShare of the window's height
// (the glyphs' height is measured on the drawn frames in PreciseFrameTest).
TEST(PreciseLayout, TheNoteTakesItsShareOfTheWindowHeight) {
    for (const Size& size :
         {Size{240, 320}, Size{480, 640}, Size{1280, 800}, Size{1920, 1080}, Size{360, 780}}) {
        const PreciseLayout l = ComputePreciseLayout(ClientOf(size), true);
        EXPECT_GE(l.noteCell, NoteCellShare * size.height - 1) << size.width << "x" << size.height;
    }
}

TEST(PreciseLayout, WideWindowsPutTheStripBesideAndTheDesignSizeHasUnitOne) {
    EXPECT_FALSE(ComputePreciseLayout(ClientOf({240, 320})).wide);
    EXPECT_FALSE(ComputePreciseLayout(ClientOf({768, 1024})).wide);
    EXPECT_TRUE(ComputePreciseLayout(ClientOf({1280, 800})).wide);
    EXPECT_TRUE(ComputePreciseLayout(ClientOf({320, 240})).wide);
    EXPECT_DOUBLE_EQ(ComputePreciseLayout(ClientOf({240, 320})).unit, 1.0);
    EXPECT_EQ(ComputePreciseLayout(ClientOf({240, 320})).smallCell, 12);
}

}  // namespace
