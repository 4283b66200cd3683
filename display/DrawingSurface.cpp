#include "display/DrawingSurface.h"

HPEN TracePen = nullptr;
HPEN FramePen = nullptr;
HBRUSH KeyLitBrush = nullptr;
HBRUSH BarBrush = nullptr;
HBRUSH CentreBarBrush = nullptr;
HFONT NoteFont = nullptr;
HFONT LabelFont = nullptr;

HDC DrawingSurface = nullptr;
int32_t SurfaceWidth = 0;
int32_t SurfaceHeight = 0;

namespace {

void CreateTools() {
    KeyLitBrush = CreateSolidBrush(RGB(255, 0, 0));
    BarBrush = CreateSolidBrush(RGB(0, 0, 255));
    CentreBarBrush = CreateSolidBrush(RGB(255, 100, 0));
    TracePen = CreatePen(PS_SOLID, 1, RGB(200, 200, 0));
    FramePen = CreatePen(PS_SOLID, 1, RGB(255, 100, 0));

    // Both fonts keep every other field of the system font; the label is read back from the note font.
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    font.lfHeight = 80;
    font.lfWidth = 50;
    font.lfWeight = FW_EXTRABOLD;
    NoteFont = CreateFontIndirectW(&font);

    GetObjectW(NoteFont, sizeof(font), &font);
    font.lfHeight = 9;
    font.lfWidth = 5;
    font.lfWeight = FW_NORMAL;
    LabelFont = CreateFontIndirectW(&font);
}

}  // namespace

void CreateDrawingSurface(HWND window) {
    CreateTools();

    HDC windowDc = GetDC(window);
    DrawingSurface = CreateCompatibleDC(windowDc);
    RECT client{};
    GetClientRect(window, &client);
    SurfaceWidth = client.right - client.left + 1;
    SurfaceHeight = client.bottom - client.top + 1;
    SelectObject(DrawingSurface, CreateCompatibleBitmap(windowDc, SurfaceWidth, SurfaceHeight));
    // The window's context was needed only to make a compatible surface.
    ReleaseDC(window, windowDc);
}

bool ResizeDrawingSurface(HWND window) {
    if (DrawingSurface == nullptr) {
        return false;  // the window is still being made: its surface will be made at its size
    }
    RECT client{};
    GetClientRect(window, &client);
    const int32_t width = client.right - client.left + 1;
    const int32_t height = client.bottom - client.top + 1;
    if (width == SurfaceWidth && height == SurfaceHeight) {
        return false;
    }
    HDC windowDc = GetDC(window);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width, height);
    ReleaseDC(window, windowDc);
    if (bitmap == nullptr) {
        return false;  // too large for memory: the old surface stays, drawn into the window's corner
    }
    DeleteObject(SelectObject(DrawingSurface, bitmap));
    SurfaceWidth = width;
    SurfaceHeight = height;
    return true;
}

LRESULT PaintFromSurface(HWND window) {
    // Begin and end the paint even without a surface, so the update region is validated and the
    // window is not asked to paint again and again.
    PAINTSTRUCT paint{};
    HDC windowDc = BeginPaint(window, &paint);
    if (DrawingSurface != nullptr) {
        BitBlt(windowDc, 0, 0, SurfaceWidth, SurfaceHeight, DrawingSurface, 0, 0, SRCCOPY);
    }
    EndPaint(window, &paint);
    return 0;
}

void PresentFrame(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    InvalidateRect(window, &client, FALSE);
    UpdateWindow(window);
}
