// Window geometry and key mapping of the SDL2 host; no display needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include "backends/sdl2/Sdl2Input.h"
#include "win32/windows.h"

namespace {

using platform::sdl2::FitViewport;
using platform::sdl2::ToDevice;
using platform::sdl2::ToDeviceClamped;

// The scale is the smaller of the two whole quotients, never below 1, and half of what is left
// over goes before the picture. For 719x959 both 719/240 and 959/320 give 2, so left is (719 -
// 480) / 2 = 119 and top (959 - 640) / 2 = 159. At 100x100 the same sum turns negative: (100 -
// 240) / 2 = -70.
TEST(Viewport, LargestWholeScaleCentredWithLetterbox) {
    const struct {
        int w, h, scale, left, top;
    } cases[] = {
        {480, 640, 2, 0, 0},      // exact fit
        {700, 640, 2, 110, 0},    // wider: bars left and right
        {480, 1000, 2, 0, 180},   // taller: bars above and below
        {719, 959, 2, 119, 159},  // just short of 3
        {720, 960, 3, 0, 0},
        {100, 100, 1, -70, -110},  // smaller than the screen: scale 1, centred and cropped
    };
    for (const auto& c : cases) {
        const auto v = FitViewport(c.w, c.h, 240, 320);
        EXPECT_EQ(v.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(v.left, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(v.top, c.top) << c.w << "x" << c.h;
    }
}

// The height decides in each of these cases: nine tenths of 768 is 691, which holds 320 twice, and
// nine tenths of 1080 is 972, which holds it three times. At 300 not even one fits, and the scale
// still stays at 1.
TEST(Viewport, InitialScaleFitsNineTenthsOfTheDisplay) {
    EXPECT_EQ(platform::sdl2::InitialScale(1024, 768, 240, 320), 2);
    EXPECT_EQ(platform::sdl2::InitialScale(1920, 1080, 240, 320), 3);
    EXPECT_EQ(platform::sdl2::InitialScale(3840, 2160, 240, 320), 6);
    EXPECT_EQ(platform::sdl2::InitialScale(640, 300, 240, 320), 1);
}

TEST(Viewport, WindowPositionsMapBackToDevicePixels) {
    const auto v = FitViewport(700, 640, 240, 320);  // scale 2, 110 px of letterbox on the left
    // ToDevice gives an empty result outside the picture, so this check must come before the
    // dereferences below.
    ASSERT_TRUE(ToDevice(v, 110, 0));
    EXPECT_EQ(ToDevice(v, 110, 0)->x, 0);
    // Odd offsets round down: (311 - 110) / 2 = 100 and 101 / 2 = 50, so the window pixels of one
    // 2x2 block share a device pixel.
    EXPECT_EQ(ToDevice(v, 311, 101)->x, 100);
    EXPECT_EQ(ToDevice(v, 311, 101)->y, 50);
    // The last position inside: the picture ends before 110 + 2 * 240 = 590 across and 640 down.
    EXPECT_EQ(ToDevice(v, 589, 639)->x, 239);
    EXPECT_EQ(ToDevice(v, 589, 639)->y, 319);
    EXPECT_FALSE(ToDevice(v, 109, 10));  // letterbox
    EXPECT_FALSE(ToDevice(v, 590, 10));
    EXPECT_FALSE(ToDevice(v, 200, 640));
    // The clamped form has no empty result; a position outside moves to the nearest edge pixel,
    // each axis by itself.
    EXPECT_EQ(ToDeviceClamped(v, 0, -50).x, 0);
    EXPECT_EQ(ToDeviceClamped(v, 0, -50).y, 0);
    EXPECT_EQ(ToDeviceClamped(v, 699, 700).x, 239);
    EXPECT_EQ(ToDeviceClamped(v, 699, 700).y, 319);
}

// Letters come in as SDL's lower-case codes and must leave as upper-case ones. Several SDL keys
// may share one virtual key, as both Enter keys do, and a key without a mapping gives 0.
TEST(Keys, SdlKeysBecomeVirtualKeys) {
    const struct {
        int32_t sdl;
        unsigned vk;
    } cases[] = {{SDLK_a, 'A'},
                 {SDLK_q, 'Q'},
                 {SDLK_z, 'Z'},
                 {SDLK_0, '0'},
                 {SDLK_9, '9'},
                 {SDLK_RETURN, VK_RETURN},
                 {SDLK_KP_ENTER, VK_RETURN},
                 {SDLK_ESCAPE, VK_ESCAPE},
                 {SDLK_BACKSPACE, VK_BACK},
                 {SDLK_SPACE, VK_SPACE},
                 {SDLK_LCTRL, VK_CONTROL},
                 {SDLK_RSHIFT, VK_SHIFT},
                 {SDLK_F1, 0x70},
                 {SDLK_LEFT, 0x25},
                 {SDLK_SLASH, VK_OEM_2},
                 {SDLK_QUESTION, VK_OEM_2},
                 {SDLK_CAPSLOCK, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::sdl2::VirtualKeyOf(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
    }
}

}  // namespace
