// The surface and its tools as window creation makes them, and the paint handler's copy.
#include <cstring>

#include "SurfaceFixture.h"

namespace displaytest {
namespace {

LOGFONTW FontOf(HGDIOBJ font) {
    LOGFONTW record{};
    EXPECT_EQ(GetObjectW(font, sizeof(record), &record), static_cast<int>(sizeof(record)));
    return record;
}

// Every field but size and weight as the system font has it.
void ExpectSameButSize(const LOGFONTW& font, const LOGFONTW& system) {
    EXPECT_EQ(font.lfEscapement, system.lfEscapement);
    EXPECT_EQ(font.lfOrientation, system.lfOrientation);
    EXPECT_EQ(font.lfItalic, system.lfItalic);
    EXPECT_EQ(font.lfCharSet, system.lfCharSet);
    EXPECT_EQ(font.lfQuality, system.lfQuality);
    EXPECT_EQ(font.lfPitchAndFamily, system.lfPitchAndFamily);
    EXPECT_EQ(std::memcmp(font.lfFaceName, system.lfFaceName, sizeof(system.lfFaceName)), 0);
}

TEST_F(SurfaceFixture, FontsAreTheSystemFontResized) {
    const LOGFONTW system = FontOf(GetStockObject(SYSTEM_FONT));
    const LOGFONTW note = FontOf(NoteFont);
    EXPECT_EQ(note.lfHeight, 80);
    EXPECT_EQ(note.lfWidth, 50);
    EXPECT_EQ(note.lfWeight, FW_EXTRABOLD);
    ExpectSameButSize(note, system);
    const LOGFONTW label = FontOf(LabelFont);
    EXPECT_EQ(label.lfHeight, 9);
    EXPECT_EQ(label.lfWidth, 5);
    EXPECT_EQ(label.lfWeight, FW_NORMAL);
    ExpectSameButSize(label, system);
}

// One pixel wider and taller than the client area at creation, and never resized afterwards.
TEST_F(SurfaceFixture, SurfaceIsClientPlusOneFixedAtCreation) {
    EXPECT_EQ(SurfaceWidth, 241);
    EXPECT_EQ(SurfaceHeight, 295);
    RECT window{};
    GetWindowRect(window_, &window);
    MoveWindow(window_, window.left, window.top, 200, 200, FALSE);
    DrawFrame(WaitingReading());
    const auto surface = platform::gdi::SurfaceOfDC(DrawingSurface);
    EXPECT_EQ(surface->width, 241);
    EXPECT_EQ(surface->height, 295);
}

// A paint before any tick shows the surface as it was created; later paints copy it whole.
TEST_F(SurfaceFixture, PaintCopiesTheSurfaceToTheWindow) {
    RECT window{};
    GetWindowRect(window_, &window);
    const auto surface = platform::gdi::SurfaceOfDC(DrawingSurface);
    const auto screenMatchesSurface = [&](const platform::headless::Frame& screen) {
        for (int y = 0; y < 294; ++y) {
            for (int x = 0; x < 240; ++x) {
                const uint32_t shown =
                    screen.pixels[static_cast<size_t>(y + window.top) * screen.width + x + window.left];
                if (shown != surface->pixels[static_cast<size_t>(y) * surface->width + x]) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                    return false;
                }
            }
        }
        return true;
    };
    EXPECT_TRUE(screenMatchesSurface(PresentedScreen()));
    Paint({10, 10, 50, 290}, RGB(1, 2, 3));
    EXPECT_TRUE(screenMatchesSurface(PresentedScreen()));
}

}  // namespace
}  // namespace displaytest
