// The resource table: strings, menu 102 with its menu-bar description, accelerators 3, the dialogs and
// the icon, each under the number the code asks for.
#include "resources/ProgramResources.h"

#include <array>

#include "resources/ResourceIds.h"
#include "resources/ResourceTables.h"

namespace {

// Menu 102: the "File" pop-up with the view switch and "Exit", and the plain "Info" item.
constexpr MENUITEMTEMPLATEW FileMenuItems[] = {
    {MF_STRING, CmdSwitchView, L"Switch View", nullptr, 0},
    {MF_STRING, CmdExit, L"Exit", nullptr, 0},
};
constexpr MENUITEMTEMPLATEW MainMenuItems[] = {
    {MF_POPUP, 0, L"File", FileMenuItems, 2},
    {MF_STRING, CmdInfo, L"Info", nullptr, 0},
};
constexpr MENUTEMPLATEW MainMenuTemplate = {2, MainMenuItems};

// Menu 110, the precise view's: File as in menu 102, then the settings; an item with a key names it
// after a tab, so the menus teach the keys. When the pop-ups open, the root's item gets the root's name
// and the user's own tunings go in before "Next instrument".
constexpr MENUITEMTEMPLATEW PreciseFileMenuItems[] = {
    {MF_STRING, CmdSwitchView, L"Switch View\tCtrl+V", nullptr, 0},
    {MF_STRING, CmdExit, L"Exit\tCtrl+Q", nullptr, 0},
};
constexpr MENUITEMTEMPLATEW A4MenuItems[] = {
    {MF_STRING, CmdA4Up, L"A4 + 0.1 Hz\tUp", nullptr, 0},
    {MF_STRING, CmdA4Down, L"A4 - 0.1 Hz\tDown", nullptr, 0},
    {MF_STRING, CmdA4UpHz, L"A4 + 1 Hz\tRight", nullptr, 0},
    {MF_STRING, CmdA4DownHz, L"A4 - 1 Hz\tLeft", nullptr, 0},
    {MF_STRING, CmdA4Reset, L"A4 440 Hz\t0", nullptr, 0},
    {MF_STRING, CmdA4Orchestra, L"A4 442 Hz", nullptr, 0},
    {MF_STRING, CmdA4Baroque, L"A4 415 Hz", nullptr, 0},
};
constexpr MENUITEMTEMPLATEW InstrumentMenuItems[InstrumentItems + 1] = {
    {MF_STRING, CmdInstrumentFirst + 0, L"Chromatic", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 1, L"Guitar, standard", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 2, L"Guitar, drop D", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 3, L"Guitar, DADGAD", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 4, L"Guitar, open G", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 5, L"Bass, 4 strings", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 6, L"Bass, 5 strings", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 7, L"Violin", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 8, L"Viola", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 9, L"Cello", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 10, L"Double bass", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 11, L"Ukulele, re-entrant G", nullptr, 0},
    {MF_STRING, CmdInstrumentFirst + 12, L"Mandolin", nullptr, 0},
    {MF_STRING, CmdNextInstrument, L"Next instrument\tI", nullptr, 0},
};
// The temperaments, their root, and the transposition: what the notes are named and tuned against.
constexpr MENUITEMTEMPLATEW TuningMenuItems[TemperamentItems + 1 + TranspositionItems + 2] = {
    {MF_STRING, CmdTemperamentFirst + 0, L"Equal temperament", nullptr, 0},
    {MF_STRING, CmdTemperamentFirst + 1, L"Pythagorean", nullptr, 0},
    {MF_STRING, CmdTemperamentFirst + 2, L"Just intonation", nullptr, 0},
    {MF_STRING, CmdTemperamentFirst + 3, L"Quarter-comma meantone", nullptr, 0},
    {MF_STRING, CmdTemperamentFirst + 4, L"Werckmeister III", nullptr, 0},
    {MF_STRING, CmdTemperamentFirst + 5, L"Vallotti", nullptr, 0},
    {MF_STRING, CmdNextRoot, L"Root a semitone up\tR", nullptr, 0},
    {MF_STRING, CmdTranspositionFirst + 0, L"In C, concert pitch", nullptr, 0},
    {MF_STRING, CmdTranspositionFirst + 1, L"In B-flat, written", nullptr, 0},
    {MF_STRING, CmdTranspositionFirst + 2, L"In E-flat, written", nullptr, 0},
    {MF_STRING, CmdTranspositionFirst + 3, L"In F, written", nullptr, 0},
    {MF_STRING, CmdNextTemperament, L"Next temperament\tT", nullptr, 0},
    {MF_STRING, CmdNextTransposition, L"Next transposition\tK", nullptr, 0},
};
// The pitch pipe.
constexpr MENUITEMTEMPLATEW SoundMenuItems[] = {
    {MF_STRING, CmdPipePlay, L"Pitch pipe on/off\tP", nullptr, 0},
    {MF_STRING, CmdPipeNoteUp, L"Pipe: next note up\tN", nullptr, 0},
    {MF_STRING, CmdPipeNoteDown, L"Pipe: next note down\tB", nullptr, 0},
    {MF_STRING, CmdPipeLouder, L"Pipe louder\tV", nullptr, 0},
    {MF_STRING, CmdPipeQuieter, L"Pipe quieter\tC", nullptr, 0},
};
constexpr MENUITEMTEMPLATEW PreciseMenuItems[] = {
    {MF_POPUP, 0, L"File", PreciseFileMenuItems, 2},
    {MF_POPUP, 0, L"A4", A4MenuItems, 7},
    {MF_POPUP, 0, L"Strings", InstrumentMenuItems, InstrumentItems + 1},
    {MF_POPUP, 0, L"Tuning", TuningMenuItems, TemperamentItems + 1 + TranspositionItems + 2},
    {MF_POPUP, 0, L"\u266A", SoundMenuItems, 5},
    {MF_STRING, CmdInfo, L"Info", nullptr, 0},
};
constexpr MENUTEMPLATEW PreciseMenuTemplate = {6, PreciseMenuItems};

// Menu 111, the strum view's: the precise view's menus, its File going to either other view.
constexpr MENUITEMTEMPLATEW StrumFileMenuItems[] = {
    {MF_STRING, CmdSwitchView, L"Classic View\tCtrl+V", nullptr, 0},
    {MF_STRING, CmdStrumView, L"Precise View\tCtrl+S", nullptr, 0},
    {MF_STRING, CmdExit, L"Exit\tCtrl+Q", nullptr, 0},
};
constexpr MENUITEMTEMPLATEW StrumMenuItems[] = {
    {MF_POPUP, 0, L"File", StrumFileMenuItems, 3},
    {MF_POPUP, 0, L"A4", A4MenuItems, 7},
    {MF_POPUP, 0, L"Strings", InstrumentMenuItems, InstrumentItems + 1},
    {MF_POPUP, 0, L"Tuning", TuningMenuItems, TemperamentItems + 1 + TranspositionItems + 2},
    {MF_POPUP, 0, L"\u266A", SoundMenuItems, 5},
    {MF_STRING, CmdInfo, L"Info", nullptr, 0},
};
constexpr MENUTEMPLATEW StrumMenuTemplate = {6, StrumMenuItems};

// The shell's menu-bar description 102: the menu, the number of buttons, then per button its image,
// command, state, style, caption string, a reserved word and its entry in menu 102.
constexpr WORD MenuBarWords[16] = {
    MainMenu,
    2,
    I_IMAGENONE,
    CmdFile,
    TBSTATE_ENABLED,
    TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE,
    StrFileButton,
    0,
    0,
    I_IMAGENONE,
    CmdInfo,
    TBSTATE_ENABLED,
    TBSTYLE_AUTOSIZE,
    StrInfoButton,
    0,
    1,
};

// The precise view's menu-bar description 110, laid out as 102's: File, A4, Strings, Tuning, Sound, Info.
constexpr WORD DropDown = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;
// clang-format off
constexpr WORD PreciseMenuBarWords[2 + 7 * 6] = {
    PreciseMenu, 6,
    I_IMAGENONE, CmdFile, TBSTATE_ENABLED, DropDown, StrFileButton, 0, 0,
    I_IMAGENONE, CmdFile, TBSTATE_ENABLED, DropDown, StrA4Button, 0, 1,
    I_IMAGENONE, CmdFile, TBSTATE_ENABLED, DropDown, StrStringsButton, 0, 2,
    I_IMAGENONE, CmdFile, TBSTATE_ENABLED, DropDown, StrTuningButton, 0, 3,
    I_IMAGENONE, CmdFile, TBSTATE_ENABLED, DropDown, StrSoundButton, 0, 4,
    I_IMAGENONE, CmdInfo, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, StrInfoButton, 0, 5,
};
// The strum view's, the same buttons over menu 111.
constexpr WORD StrumMenuBarWords[2 + 7 * 6] = {
    StrumMenu, 6,
    I_IMAGENONE, CmdFile, TBSTATE_ENABLED, DropDown, StrFileButton, 0, 0,
    I_IMAGENONE, CmdFile, TBSTATE_ENABLED, DropDown, StrA4Button, 0, 1,
    I_IMAGENONE, CmdFile, TBSTATE_ENABLED, DropDown, StrStringsButton, 0, 2,
    I_IMAGENONE, CmdFile, TBSTATE_ENABLED, DropDown, StrTuningButton, 0, 3,
    I_IMAGENONE, CmdFile, TBSTATE_ENABLED, DropDown, StrSoundButton, 0, 4,
    I_IMAGENONE, CmdInfo, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, StrInfoButton, 0, 5,
};
// clang-format on

// Accelerators 3: Ctrl+A shows the Info box, Ctrl+V switches the view, Ctrl+S goes to the strum view
// and back, Ctrl+Q (the last entry) leaves the program.
constexpr ACCEL AcceleratorTable[] = {
    {FVIRTKEY | FNOINVERT | FCONTROL, 'A', CmdInfo},
    {FVIRTKEY | FNOINVERT | FCONTROL, 'V', CmdSwitchView},
    {FVIRTKEY | FNOINVERT | FCONTROL, 'S', CmdStrumView},
    {FVIRTKEY | FNOINVERT | FCONTROL | ACCEL_LASTENTRY, 'Q', IDOK},
};
static_assert(AcceleratorTable[0].fVirt == 0x0B && AcceleratorTable[3].fVirt == 0x8B);

template <typename T>
platform::ResourceEntry Entry(LPCWSTR type, int id, const T& data) {
    return {type, static_cast<WORD>(id), &data, static_cast<DWORD>(sizeof(T))};
}

platform::ResourceEntry String(int id, const wchar_t* text) {
    return {RT_STRING, static_cast<WORD>(id), text, 0};
}

}  // namespace

std::span<const platform::ResourceEntry> ProgramResources() {
    static const std::array<platform::ResourceEntry, 19> table = {
        String(StrMainClass, L"Tuner"),
        String(StrInfoButton, L"Info"),
        String(StrFileButton, L"File"),
        String(StrA4Button, L"A4"),
        String(StrStringsButton, L"Strings"),
        String(StrTuningButton, L"Tuning"),
        String(StrSoundButton, L"\u266A"),
        Entry(RT_MENU, MainMenu, MainMenuTemplate),
        Entry(RT_RCDATA, MainMenu, MenuBarWords),
        Entry(RT_MENU, PreciseMenu, PreciseMenuTemplate),
        Entry(RT_RCDATA, PreciseMenu, PreciseMenuBarWords),
        Entry(RT_MENU, StrumMenu, StrumMenuTemplate),
        Entry(RT_RCDATA, StrumMenu, StrumMenuBarWords),
        Entry(RT_ACCELERATOR, MainAccelerators, AcceleratorTable),
        Entry(RT_DIALOG, DlgInfo, InfoDialogTemplate),
        Entry(RT_DIALOG, DlgMemoryError, MemoryErrorDialogTemplate),
        Entry(RT_DIALOG, DlgRecordBufferError, RecordBufferErrorDialogTemplate),
        Entry(RT_DIALOG, DlgAudioError, AudioErrorDialogTemplate),
        Entry(RT_GROUP_ICON, AppIcon, AppIconPictures),
    };
    return table;
}

const ICONGROUPW& AppIconGroup() {
    return AppIconPictures;
}

void SetGuidePath(std::wstring_view path) {
    if (path.empty() || path.size() >= kGuidePathCapacity) {
        return;
    }
    path.copy(InfoAddressText, path.size());
    InfoAddressText[path.size()] = L'\0';
}
