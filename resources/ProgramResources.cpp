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

// Accelerators 3: Ctrl+A shows the Info box, Ctrl+V switches the view, Ctrl+Q (the last entry) leaves
// the program.
constexpr ACCEL AcceleratorTable[] = {
    {FVIRTKEY | FNOINVERT | FCONTROL, 'A', CmdInfo},
    {FVIRTKEY | FNOINVERT | FCONTROL, 'V', CmdSwitchView},
    {FVIRTKEY | FNOINVERT | FCONTROL | ACCEL_LASTENTRY, 'Q', IDOK},
};
static_assert(AcceleratorTable[0].fVirt == 0x0B && AcceleratorTable[2].fVirt == 0x8B);

template <typename T>
platform::ResourceEntry Entry(LPCWSTR type, int id, const T& data) {
    return {type, static_cast<WORD>(id), &data, static_cast<DWORD>(sizeof(T))};
}

platform::ResourceEntry String(int id, const wchar_t* text) {
    return {RT_STRING, static_cast<WORD>(id), text, 0};
}

}  // namespace

std::span<const platform::ResourceEntry> ProgramResources() {
    static const std::array<platform::ResourceEntry, 11> table = {
        String(StrMainClass, L"Tuner"),
        String(StrInfoButton, L"Info"),
        String(StrFileButton, L"File"),
        Entry(RT_MENU, MainMenu, MainMenuTemplate),
        Entry(RT_RCDATA, MainMenu, MenuBarWords),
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
