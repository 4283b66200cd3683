// Text placement shared by ExtTextOutW and DrawTextW.
#pragma once

#include <string>
#include <vector>

#include "core/gdi32/FontEngine.h"
#include "core/gdi32/GdiObjects.h"

namespace platform::gdi {

// One run of text as drawn: the characters, and which of them carry a mnemonic underline.
struct TextRun {
    std::wstring text;
    std::vector<bool> underlined;  // empty, or one flag per character
};

// The face of the font selected into a DC.
FontFace& FaceOf(DeviceContext& dc);

// The width of a run in the face's whole-pixel advances.
int RunWidth(FontFace& face, const std::wstring& text);

// Draws `run` with its cell's top-left at (x, y) in surface coordinates, clipped to `clip` (surface
// coordinates), in the DC's text colour; in OPAQUE mode the cell box is filled with the background colour
// first. `advances`, when given, replaces the face's advance of each character.
void DrawRun(DeviceContext& dc, FontFace& face, const TextRun& run, int64_t x, int64_t y, const RECT& clip,
             const INT* advances = nullptr);

}  // namespace platform::gdi
