// The object table, stock objects, object creation and deletion, and device contexts.
#include "core/gdi32/GdiObjects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

namespace platform::gdi {
namespace {

using Object = std::variant<Pen, Brush, Font, Bitmap, DeviceContext>;

// One handle's payload. The variant's active type is the object's kind, which Find and
// SelectObject test; the stock flag makes DeleteObject report success without removing the entry.
struct Entry {
    Object object;
    bool stock = false;
};

// Handles are tagged counters far from small integers, so a resource id or a stray number never matches.
constexpr uintptr_t kHandleBase = 0x6D100000;
// Sizes the stock array so that SYSTEM_FONT is the last valid index. Indices the constructor
// doesn't fill stay null.
constexpr int kStockCount = SYSTEM_FONT + 1;
// The side limit alone would allow 16384 x 16384, so the area limit applies too: 16384 x 4096 is
// exactly 2^26 pixels and passes, one more row fails.
constexpr int kLargestSide = 16384;
constexpr int64_t kLargestArea = int64_t{1} << 26;  // 256 MiB of pixels

LOGFONTW SystemLogFont() {
    LOGFONTW font{};
    font.lfHeight = 13;  // cell height in pixels
    font.lfWeight = FW_NORMAL;
    const wchar_t face[] = L"DejaVu Sans";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

// Maps handle values to entries. Keys only grow and are not reused after removal, so a stale
// handle finds nothing instead of a newer object. There is no locking; the table relies on calls
// coming from one thread.
class Table {
  public:
    // Calls Add directly: going through Objects() or NewContext() here would re-enter the static
    // initialisation that is still running.
    Table() {
        const auto brush = [](COLORREF c) { return Brush{false, c}; };
        stock_[WHITE_BRUSH] = Add(brush(RGB(255, 255, 255)), true);
        stock_[LTGRAY_BRUSH] = Add(brush(RGB(192, 192, 192)), true);
        stock_[GRAY_BRUSH] = Add(brush(RGB(128, 128, 128)), true);
        stock_[DKGRAY_BRUSH] = Add(brush(RGB(64, 64, 64)), true);
        stock_[BLACK_BRUSH] = Add(brush(RGB(0, 0, 0)), true);
        stock_[NULL_BRUSH] = Add(Brush{true, 0}, true);
        stock_[WHITE_PEN] = Add(Pen{PS_SOLID, 1, RGB(255, 255, 255)}, true);
        stock_[BLACK_PEN] = Add(Pen{PS_SOLID, 1, RGB(0, 0, 0)}, true);
        stock_[NULL_PEN] = Add(Pen{PS_NULL, 1, 0}, true);
        stock_[SYSTEM_FONT] = Add(Font{SystemLogFont(), nullptr}, true);
        // A memory DC starts with a 1 x 1 bitmap of its own, as the platform does.
        auto single = std::make_shared<Surface>(Surface{1, 1, {0}});
        // Flagged as stock so that DeleteObject cannot remove it. New memory DCs all share this
        // one surface until another bitmap is selected.
        defaultBitmap_ = Add(Bitmap{std::move(single)}, true);
    }

    HGDIOBJ Add(Object object, bool stock = false) {
        // Steps of 8 starting from next_ == 1: the first handle is 0x6D100008, the second
        // 0x6D100010.
        const uintptr_t key = kHandleBase + (next_++ << 3);
        entries_.emplace(key, Entry{std::move(object), stock});
        return reinterpret_cast<HGDIOBJ>(key);
    }

    // The returned pointer survives later insertions but dangles once that handle is removed.
    Entry* Lookup(const void* handle) {
        auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
        return it == entries_.end() ? nullptr : &it->second;
    }

    // Drops the table's share of a surface; the pixels live on while a DC or another holder still
    // has a shared pointer to them.
    void Remove(const void* handle) { entries_.erase(reinterpret_cast<uintptr_t>(handle)); }

    // Scans the whole table, so the cost grows with the number of live objects. Window and memory
    // DCs both count as users.
    bool IsSelectedAnywhere(const void* handle) const {
        for (const auto& [key, entry] : entries_) {
            if (const auto* dc = std::get_if<DeviceContext>(&entry.object)) {
                if (dc->bitmap == handle || dc->pen == handle || dc->brush == handle || dc->font == handle) {
                    return true;
                }
            }
        }
        return false;
    }

    HGDIOBJ Stock(int index) const { return index >= 0 && index < kStockCount ? stock_[index] : nullptr; }
    HGDIOBJ DefaultBitmap() const { return defaultBitmap_; }

  private:
    std::unordered_map<uintptr_t, Entry> entries_;  // node-based: references stay valid on insertion
    std::array<HGDIOBJ, kStockCount> stock_{};
    HGDIOBJ defaultBitmap_ = nullptr;
    uintptr_t next_ = 1;
};

// Never destroyed: objects live until the process ends, and fonts must not outlive FreeType at exit.
Table& Objects() {
    static Table* table = new Table;
    return *table;
}

// Gives a DC its default pen, brush and font. Surface and clip are still empty, so the caller must
// set both before adding it to the table.
DeviceContext NewContext() {
    DeviceContext dc;
    dc.pen = Objects().Stock(BLACK_PEN);
    dc.brush = Objects().Stock(WHITE_BRUSH);
    dc.font = Objects().Stock(SYSTEM_FONT);
    return dc;
}

// Follows GetObject's convention: a null buffer asks for the size needed, a buffer too small gets
// nothing and returns 0, and a larger one receives just sizeof(T) bytes. T must be trivially
// copyable because of the memcpy.
template <class T>
int CopyOut(const T& record, int size, void* out) {
    if (out == nullptr) {
        return static_cast<int>(sizeof(T));
    }
    if (size < static_cast<int>(sizeof(T))) {
        return 0;
    }
    std::memcpy(out, &record, sizeof(T));
    return static_cast<int>(sizeof(T));
}

}  // namespace

template <class T>
T* Find(const void* handle) {
    Entry* entry = Objects().Lookup(handle);
    return entry ? std::get_if<T>(&entry->object) : nullptr;
}
// The template body is visible only here, so each kind the header declares extern must be
// instantiated in this list.
template Pen* Find<Pen>(const void*);
template Brush* Find<Brush>(const void*);
template Font* Find<Font>(const void*);
template Bitmap* Find<Bitmap>(const void*);
template DeviceContext* Find<DeviceContext>(const void*);

// The result can be inverted when the clip lies outside the surface: a clip from 10 to 50 on a
// surface 8 wide gives left 10, right 8. Callers must treat left >= right or top >= bottom as
// empty.
RECT DeviceClip(const DeviceContext& dc) {
    if (!dc.surface) {
        return RECT{0, 0, 0, 0};
    }
    RECT r = dc.clip;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, dc.surface->width);
    r.bottom = std::min<LONG>(r.bottom, dc.surface->height);
    return r;
}

Font& SelectedFont(DeviceContext& dc) {
    if (Font* font = Find<Font>(dc.font)) {
        return *font;
    }
    // Cannot be null: the system font is a stock entry, which DeleteObject leaves in place.
    return *Find<Font>(Objects().Stock(SYSTEM_FONT));
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, RECT clip) {
    if (!surface) {
        return nullptr;
    }
    DeviceContext dc = NewContext();
    // This flag makes DeleteDC refuse the handle and SelectObject refuse bitmaps, leaving removal
    // to DestroySurfaceDC.
    dc.window = true;
    dc.surface = std::move(surface);
    dc.origin = origin;
    dc.clip = clip;
    return static_cast<HDC>(Objects().Add(std::move(dc)));
}

void DestroySurfaceDC(HDC handle) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    if (dc && dc->window) {
        Objects().Remove(handle);
    }
}

// The caller becomes a co-owner, so the surface stays valid even if the bitmap is deleted
// meanwhile.
std::shared_ptr<Surface> SurfaceOf(HBITMAP bitmap) {
    Bitmap* b = Find<Bitmap>(bitmap);
    return b ? b->surface : nullptr;
}

std::shared_ptr<Surface> SurfaceOfDC(HDC handle) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    return dc ? dc->surface : nullptr;
}

}  // namespace platform::gdi

using namespace platform::gdi;

HGDIOBJ WINAPI GetStockObject(int object) {
    return Objects().Stock(object);
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID && style != PS_NULL) {
        return nullptr;
    }
    // Every pen draws one pixel wide: the only width the program asks for.
    return static_cast<HPEN>(Objects().Add(Pen{style, std::max(width, 1), color & 0xFFFFFF}));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    return static_cast<HBRUSH>(Objects().Add(Brush{false, color & 0xFFFFFF}));
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
    if (font == nullptr) {
        return nullptr;
    }
    Font f{*font, nullptr};
    // A caller may fill all LF_FACESIZE characters, so the last one is forced to zero to keep the
    // name terminated.
    f.logfont.lfFaceName[LF_FACESIZE - 1] = L'\0';
    return static_cast<HFONT>(Objects().Add(std::move(f)));
}

// The argument is only validated; no setting is copied from it, and null is accepted.
HDC WINAPI CreateCompatibleDC(HDC dc) {
    if (dc != nullptr && Find<DeviceContext>(dc) == nullptr) {
        return nullptr;
    }
    DeviceContext memory = NewContext();
    memory.bitmap = Objects().DefaultBitmap();
    memory.surface = Find<Bitmap>(memory.bitmap)->surface;
    memory.clip = RECT{0, 0, memory.surface->width, memory.surface->height};
    return static_cast<HDC>(Objects().Add(std::move(memory)));
}

BOOL WINAPI DeleteDC(HDC handle) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    if (dc == nullptr || dc->window) {
        return FALSE;
    }
    // Objects selected into the DC stay in the table and can be deleted afterwards, unless another
    // DC holds them.
    Objects().Remove(handle);
    return TRUE;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
    // The product is taken in 64 bits so that large sides cannot overflow before the comparison.
    if ((dc != nullptr && Find<DeviceContext>(dc) == nullptr) || width < 0 || height < 0 ||
        width > kLargestSide || height > kLargestSide || int64_t{width} * height > kLargestArea) {
        return nullptr;
    }
    width = std::max(width, 1);  // a zero size gives a 1 x 1 bitmap
    height = std::max(height, 1);
    // Pixels are allocated before the object is added, so running out of memory leaves no
    // half-made entry behind.
    try {
        auto surface = std::make_shared<Surface>();
        surface->width = width;
        surface->height = height;
        surface->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
        return static_cast<HBITMAP>(Objects().Add(Bitmap{std::move(surface)}));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    Entry* entry = Objects().Lookup(object);
    if (entry == nullptr || std::holds_alternative<DeviceContext>(entry->object)) {
        return FALSE;
    }
    // Tested before the selection check, so deleting a stock object succeeds even while a DC uses
    // it.
    if (entry->stock) {
        return TRUE;  // stock objects are shared and never freed
    }
    if (Objects().IsSelectedAnywhere(object)) {
        return FALSE;  // still in use by a DC
    }
    Objects().Remove(object);
    return TRUE;
}

int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    Entry* entry = Objects().Lookup(object);
    if (entry == nullptr || size < 0) {
        return 0;
    }
    if (const auto* font = std::get_if<Font>(&entry->object)) {
        return CopyOut(font->logfont, size, out);
    }
    if (const auto* pen = std::get_if<Pen>(&entry->object)) {
        return CopyOut(LOGPEN{static_cast<UINT>(pen->style), POINT{pen->width, 0}, pen->color}, size, out);
    }
    if (const auto* brush = std::get_if<Brush>(&entry->object)) {
        return CopyOut(LOGBRUSH{brush->null ? 1u : 0u, brush->color, 0}, size, out);
    }
    if (const auto* bitmap = std::get_if<Bitmap>(&entry->object)) {
        const Surface& s = *bitmap->surface;
        // Rows are four bytes per pixel without padding, so a width of 10 reports 40. The bits
        // pointer is null: pixels are not exposed here.
        return CopyOut(BITMAP{0, s.width, s.height, s.width * 4, 1, 32, nullptr}, size, out);
    }
    return 0;
}

// Returns the object it replaces so that the caller can restore it later. The slot is chosen by
// the object's kind; a DC passed as the object matches no branch and yields null.
HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    Entry* entry = Objects().Lookup(object);
    if (dc == nullptr || entry == nullptr) {
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    if (std::holds_alternative<Pen>(entry->object)) {
        previous = std::exchange(dc->pen, object);
    } else if (std::holds_alternative<Brush>(entry->object)) {
        previous = std::exchange(dc->brush, object);
    } else if (std::holds_alternative<Font>(entry->object)) {
        previous = std::exchange(dc->font, object);
    } else if (auto* bitmap = std::get_if<Bitmap>(&entry->object)) {
        // Checked before the exchange, so a refused bitmap leaves the DC unchanged.
        if (dc->window) {
            return nullptr;  // only memory DCs take bitmaps
        }
        previous = std::exchange(dc->bitmap, object);
        // Surface and clip must change together with the handle: drawing uses the surface, and an
        // old clip would cut a larger bitmap. A 64 x 32 bitmap gives the clip {0, 0, 64, 32}.
        dc->surface = bitmap->surface;
        dc->clip = RECT{0, 0, dc->surface->width, dc->surface->height};
    }
    return previous;
}

COLORREF WINAPI SetTextColor(HDC handle, COLORREF color) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    // Masking to 24 bits keeps a stored colour from ever equalling CLR_INVALID, so the returned
    // previous colour cannot be mistaken for failure.
    return dc ? std::exchange(dc->textColor, color & 0xFFFFFF) : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC handle, COLORREF color) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    return dc ? std::exchange(dc->bkColor, color & 0xFFFFFF) : CLR_INVALID;
}

int WINAPI SetBkMode(HDC handle, int mode) {
    DeviceContext* dc = Find<DeviceContext>(handle);
    // Both accepted modes are nonzero, which leaves 0 free to signal failure.
    if (dc == nullptr || (mode != OPAQUE && mode != TRANSPARENT)) {
        return 0;
    }
    return std::exchange(dc->bkMode, mode);
}
