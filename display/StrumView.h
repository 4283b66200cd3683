// The strum view: every string of the instrument in a row, low on the left, each with its note, a
// vertical bar meter over +-50 cents (sharp up, the inner five cents on 40 % of each half), its cents
// and error bar, green within InTuneCents, yellow within CloseCents, red beyond. A string not heard is
// dimmed; one hidden under another's partials or more than 50 cents off says so in a word. Drawn into
// DrawingSurface at the client's own size; the caller presents the frame.
#pragma once

#include "display/StrumViewModel.h"
#include "win32/windef.h"

void DrawStrumView(const StrumViewState& state, const StrumSettings& settings, const RECT& client);
