/*
 * Puts the shell's menu bar on a window and runs the resource dialogs modally over the main one.
 * Both look their resources up in ProgramInstance, and MainWindow becomes the owner of each
 * dialog. SimpleDialogProc then serves the dialog until OK ends its modal loop and
 * ShowResourceDialog returns.
 */
#include "resources/Dialogs.h"

#include "resources/ResourceIds.h"

HINSTANCE ProgramInstance = nullptr;
HWND MainWindow = nullptr;

namespace {
DialogObserver g_dialogObserver = nullptr;
}  // namespace

void SetDialogObserver(DialogObserver observer) {
    g_dialogObserver = observer;
}

HWND CreateMenuBar(HWND window, int descriptionId) {
    SHMENUBARINFO info{};
    info.cbSize = 32;  // the record's size on the handheld; the shell reads only the fields below
    info.hwndParent = window;
    info.dwFlags = 0;
    info.nToolBarId = static_cast<UINT>(descriptionId);
    info.hInstRes = ProgramInstance;
    info.nBmpId = 0;
    info.cBmpImages = 0;
    if (SHCreateMenuBar(&info) == 0) {
        return nullptr;
    }
    return info.hwndMB;
}

void ShowResourceDialog(int dialogId) {
    // The observer hears the id before the lookup, so it is told even when no such dialog exists.
    if (g_dialogObserver != nullptr) {
        g_dialogObserver(dialogId);
    }
    // A template that is missing shows nothing: DialogBoxIndirectParamW refuses a null template.
    HRSRC found = FindResourceW(ProgramInstance, MAKEINTRESOURCEW(dialogId), RT_DIALOG);
    auto dialogTemplate = static_cast<LPCDLGTEMPLATEW>(LoadResource(ProgramInstance, found));
    DialogBoxIndirectParamW(ProgramInstance, dialogTemplate, MainWindow, SimpleDialogProc, 0);
}

INT_PTR CALLBACK SimpleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG: {
            SHINITDLGINFO info{};
            info.dwMask = SHIDIM_FLAGS;
            info.hDlg = dialog;
            info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;
            SHInitDialog(&info);
            return TRUE;
        }
        case WM_COMMAND:
            // The low word is the command id; the high word can hold a notification code and must
            // not take part in the comparison.
            if (LOWORD(wParam) == IDOK) {
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}
