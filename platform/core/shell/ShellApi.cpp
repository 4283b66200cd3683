// SHInitDialog and SHHandleWMSettingChange.
#include "core/user32/Screen.h"
#include "core/user32/WindowTable.h"

using namespace platform;

BOOL WINAPI SHInitDialog(PSHINITDLGINFO info) {
    if (info == nullptr || (info->dwMask & SHIDIM_FLAGS) == 0)
        return FALSE;
    user32::Window* dialog = user32::Find(info->hDlg);
    // Only windows made as dialogs qualify; a message box or an ordinary window is refused before
    // anything is changed.
    if (dialog == nullptr || dialog->kind != user32::WindowKind::Dialog)
        return FALSE;
    // The top bar reads this style bit: with it set, a dialog in the foreground gets the OK
    // button, whose tap posts IDOK.
    if ((info->dwFlags & SHIDIF_DONEBUTTON) != 0)
        dialog->exStyle |= WS_EX_CAPTIONOKBTN;
    RECT work = user32::WorkArea();
    // Full screen is tested first, so it wins when both size flags are given. With neither flag
    // the dialog keeps its place.
    if ((info->dwFlags & SHIDIF_SIZEDLGFULLSCREEN) != 0) {
        MoveWindow(dialog->handle, work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
    } else if ((info->dwFlags & SHIDIF_SIZEDLG) != 0) {
        // Above the menu bar.
        MoveWindow(dialog->handle, work.left, work.top, work.right - work.left,
                   work.bottom - work.top - SHELL_MENUBAR_HEIGHT, TRUE);
    }
    // The OK button alone moves no window, so the screen is marked here for the top bar to be
    // drawn again.
    user32::MarkScreenDirty();
    return TRUE;
}

// The shell keeps the record it is given; nothing on this device changes with the settings.
BOOL WINAPI SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info) {
    (void)wParam;
    (void)lParam;
    static SHACTIVATEINFO* kept = nullptr;
    if (user32::Find(hwnd) == nullptr || info == nullptr)
        return FALSE;
    kept = info;
    (void)kept;
    return TRUE;
}
