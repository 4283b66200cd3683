// Dialogs 103 to 106: full-screen boxes with the shell's OK button in the caption and static controls
// only. Positions and sizes are dialog units.
#include "VelloraVersion.h"
#include "resources/ProgramResources.h"
#include "resources/ResourceIds.h"
#include "resources/ResourceTables.h"

namespace {

// WS_POPUP 0x80000000, WS_CAPTION 0x00C00000 and DS_SETFONT 0x40 add up to the value at the right.
// DS_SETFONT is what makes a dialog use the font size and face named in its template.
constexpr DWORD DialogStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;                             // 0x80C00040
constexpr DWORD DialogExStyle = WS_EX_CAPTIONOKBTN;                                           // 0x80000000
// SS_NOPREFIX shows an ampersand as it is; without it the control would swallow the character and
// underline the next one.
constexpr DWORD LeftTextNoPrefix = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX;  // 0x50020080
constexpr DWORD LeftText = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;                        // 0x50020000
constexpr DWORD BoxedText = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | SS_CENTER;         // 0x50820001
constexpr DWORD IconControl = WS_CHILD | WS_VISIBLE | SS_ICON;                                // 0x50000003
// Nothing addresses these static controls by number, so they all share this id.
constexpr WORD NoId = 0xFFFF;
constexpr WORD FontPoints = 8;
constexpr const wchar_t* Static = L"STATIC";
constexpr const wchar_t* FontName = L"System";

// Pins the combined styles, so a platform header with other constant values stops the build
// instead of changing the boxes.
static_assert(DialogStyle == 0x80C00040 && DialogExStyle == 0x80000000);
static_assert(LeftTextNoPrefix == 0x50020080 && LeftText == 0x50020000);
static_assert(BoxedText == 0x50820001 && IconControl == 0x50000003);

// Text items carry a string and 0, the icon item a null string and its resource number. The boxes
// are placed to clear each other: the address box ends at 47 + 18 = 65, just above the guide box
// at 67.
constexpr DLGITEMTEMPLATEW InfoItems[] = {
    {LeftTextNoPrefix, 0, 28, 1, 70, 8, NoId, Static, InfoVersionText, 0},
    {LeftText, 0, 29, 11, 107, 30, NoId, Static, InfoNoticeText, 0},
    {BoxedText, 0, 1, 67, 135, 41, NoId, Static, InfoGuideText, 0},
    {BoxedText, WS_EX_CLIENTEDGE, 19, 47, 94, 18, NoId, Static, InfoAddressText, 0},
    {IconControl, 0, 2, 1, 20, 20, NoId, Static, nullptr, AppIcon},
};

// The three error boxes differ only in their second line, its width and the icon's width in 105.
constexpr DLGITEMTEMPLATEW MemoryErrorItems[] = {
    {IconControl, 0, 11, 17, 20, 20, NoId, Static, nullptr, AppIcon},
    {LeftTextNoPrefix, 0, 40, 10, 70, 8, NoId, Static, L"There was an Error", 0},
    {LeftText, 0, 40, 25, 70, 8, NoId, Static, L"obtaining memory", 0},
};
constexpr DLGITEMTEMPLATEW RecordBufferErrorItems[] = {
    {IconControl, 0, 11, 17, 21, 20, NoId, Static, nullptr, AppIcon},
    {LeftTextNoPrefix, 0, 40, 10, 70, 8, NoId, Static, L"There was an Error", 0},
    {LeftText, 0, 40, 25, 86, 8, NoId, Static, L"with the Record buffers", 0},
};
constexpr DLGITEMTEMPLATEW AudioErrorItems[] = {
    {IconControl, 0, 11, 17, 20, 20, NoId, Static, nullptr, AppIcon},
    {LeftTextNoPrefix, 0, 40, 10, 70, 8, NoId, Static, L"There was an Error", 0},
    {LeftText, 0, 40, 25, 86, 8, NoId, Static, L"initialising Audio", 0},
};

// Taking the array by reference to exactly three items keeps the count in the template true. The
// template only points to the items, so they must have static storage.
constexpr DLGTEMPLATEW ErrorDialog(const DLGITEMTEMPLATEW (&items)[3]) {
    return {DialogStyle, DialogExStyle, 3, 0, 0, 140, 57, L"ZEPO Error", FontPoints, FontName, items};
}

}  // namespace

// Adjacent literals join into one wide string, so the macro has to expand to a string literal.
const wchar_t InfoVersionText[] = L"Vellora Version " VELLORA_VERSION_SHORT;
const wchar_t InfoNoticeText[] =
    L"\u00A9 2026 the Vellora developers. Free software under the GNU GPL v3 or later.";
const wchar_t InfoGuideText[] =
    L"For full details of how to operate the Vellora, please refer to the Vellora.html file included in the "
    L"Vellora download kit.";
// Writable and of fixed size, unlike the other lines. InfoItems holds its address, so a path
// stored here later appears in the box without touching the template.
wchar_t InfoAddressText[kGuidePathCapacity] = L"" VELLORA_GUIDE_PATH;

// The count 5 is kept by hand and must match the number of entries in InfoItems.
const DLGTEMPLATEW InfoDialogTemplate = {DialogStyle, DialogExStyle, 5,          0,        0,        140,
                                         156,         L"ZEPO",       FontPoints, FontName, InfoItems};
const DLGTEMPLATEW MemoryErrorDialogTemplate = ErrorDialog(MemoryErrorItems);
const DLGTEMPLATEW RecordBufferErrorDialogTemplate = ErrorDialog(RecordBufferErrorItems);
const DLGTEMPLATEW AudioErrorDialogTemplate = ErrorDialog(AudioErrorItems);
