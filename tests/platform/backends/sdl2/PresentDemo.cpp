// Presents a known screen through the SDL2 host and reports the input it receives, one line per event.
// `present_demo FRAME.ppm` claims the single instance (a second start asks the first to come to the front
// and ends with code 4), writes the presented frame (device pixels) to FRAME.ppm, prints "scale N", then
// prints input and raise requests until Escape, a window close or 60 s.
#include <cstdio>
#include <cwchar>
#include <string>

#include "backends/sdl2/Sdl2Host.h"
#include "core/gdi32/Surface.h"
#include "win32/windows.h"

namespace {

constexpr wchar_t kTitle[] = L"Vellora Present Test";

// Colour bands, a frame, a diagonal and text: every row and column differs, so a shift or a wrong
// scale shows up in the comparison.
std::shared_ptr<platform::gdi::Surface> DrawScreen(int width, int height) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            SetPixel(dc, x, y, RGB(x & 0xFF, y & 0xFF, (x * 7 + y * 3) & 0xFF));
        }
    }
    const RECT band{20, 40, 220, 90};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &band, red);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    SelectObject(dc, pen);
    const POINT frame[5] = {
        {0, height - 1}, {0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}};
    Polyline(dc, frame, 5);
    const POINT diagonal[2] = {{10, 100}, {230, 310}};
    Polyline(dc, diagonal, 2);
    RECT text{0, 40, width, 90};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, L"Vellora", -1, &text, DT_CENTER | DT_VCENTER);
    auto surface = platform::gdi::SurfaceOf(bitmap);
    DeleteDC(dc);
    return surface;
}

bool WritePpm(const char* path, const platform::gdi::Surface& s) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", s.width, s.height);
    for (uint32_t p : s.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

const char* KindName(platform::InputEvent::Kind kind) {
    using Kind = platform::InputEvent::Kind;
    switch (kind) {
        case Kind::StylusDown:
            return "StylusDown";
        case Kind::StylusUp:
            return "StylusUp";
        case Kind::StylusMove:
            return "StylusMove";
        case Kind::KeyDown:
            return "KeyDown";
        case Kind::KeyUp:
            return "KeyUp";
        case Kind::Close:
            return "Close";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: present_demo FRAME.ppm\n");
        return 2;
    }
    std::string error;
    auto host = platform::sdl2::Sdl2Host::Create(error);
    if (!host) {
        std::fprintf(stderr, "present_demo: %s\n", error.c_str());
        return 1;
    }
    if (host->ClaimInstance("present-demo") != platform::InstanceClaim::Claimed) {
        std::printf("held by another: %s\n", host->RaiseOtherInstance("present-demo") ? "raised" : "gone");
        return 4;
    }
    const auto screen = DrawScreen(host->ScreenWidth(), host->ScreenHeight());
    if (!WritePpm(argv[1], *screen)) {
        std::fprintf(stderr, "present_demo: cannot write %s\n", argv[1]);
        return 1;
    }
    host->Present(platform::ScreenImage{screen->width, screen->height, screen->pixels.data()}, kTitle);
    std::printf("scale %d\n", host->viewport().scale);
    std::fflush(stdout);
    const platform::Micros end = host->Now() + 60'000'000;
    while (host->Now() < end) {
        host->WaitUntil(end);
        if (host->TakeRaiseRequest()) {
            std::printf("Raise\n");
            std::fflush(stdout);
        }
        while (auto event = host->NextInput()) {
            std::printf("%s %d %d %u%s\n", KindName(event->kind), event->x, event->y, event->virtualKey,
                        event->ctrl ? " ctrl" : "");
            std::fflush(stdout);
            if (event->kind == platform::InputEvent::Kind::Close ||
                (event->kind == platform::InputEvent::Kind::KeyDown && event->virtualKey == VK_ESCAPE)) {
                return 0;
            }
        }
    }
    return 3;
}
