// The GDI object table: every pen, brush, font, bitmap and device context lives here behind a handle that
// is looked up (and so validated) on every call. All calls come from the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "core/gdi32/Surface.h"
#include "win32/windows.h"

namespace platform::gdi {

class FontFace;

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush {
    bool null = false;
    COLORREF color = 0;
};

struct Font {
    LOGFONTW logfont{};
    std::shared_ptr<FontFace> face;  // resolved on first use
};

struct Bitmap {
    std::shared_ptr<Surface> surface;
};

struct DeviceContext {
    bool window = false;  // made by CreateSurfaceDC (no bitmap can be selected into it)
    std::shared_ptr<Surface> surface;
    POINT origin{};
    RECT clip{};  // surface coordinates; for a memory DC, the whole bitmap
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
};

// The object behind a handle of the given kind, or null for a bad, stale or foreign handle.
template <class T>
T* Find(const void* handle);
extern template Pen* Find<Pen>(const void*);
extern template Brush* Find<Brush>(const void*);
extern template Font* Find<Font>(const void*);
extern template Bitmap* Find<Bitmap>(const void*);
extern template DeviceContext* Find<DeviceContext>(const void*);

// The clip rectangle of a DC in surface coordinates, already cut to the surface.
RECT DeviceClip(const DeviceContext& dc);

// The font selected into a DC, falling back to the system font.
Font& SelectedFont(DeviceContext& dc);

}  // namespace platform::gdi
