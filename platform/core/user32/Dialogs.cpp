// Modal dialogs and message boxes: a window of the platform's own, drawn by the shell, and a nested loop
// that keeps dispatching every other window's messages without applying accelerators.
#include <memory>

#include "core/user32/MessageQueue.h"
#include "core/user32/Screen.h"
#include "core/user32/WindowTable.h"

namespace platform::user32 {
namespace {

// The dialog's own procedure sees each message first. A nonzero answer ends the handling and
// becomes the result; on FALSE the defaults below apply.
LRESULT CALLBACK DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* dialog = Find(hwnd);
    if (dialog == nullptr)
        return 0;
    DLGPROC proc = dialog->dialogProc;
    INT_PTR handled = proc != nullptr ? proc(hwnd, msg, wParam, lParam) : FALSE;
    if (handled != FALSE)
        return handled;
    switch (msg) {
        case WM_PAINT:
            user32::PaintDialog(hwnd);
            return 0;
        case WM_CLOSE:
            // Closing is turned into a Cancel command, so the dialog's procedure decides whether
            // to call EndDialog. If it ignores the command, the dialog stays open.
            PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        default:
            return 0;
    }
}

INT_PTR CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    // Enter, Escape, a close request and the OK button in the top bar all arrive here as one of
    // these two commands.
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(hwnd, IDOK);  // the only button is OK
        return TRUE;
    }
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// Runs the dialog until EndDialog marks it, its window is gone or the program quits. The window is
// destroyed here, not by EndDialog.
INT_PTR RunModal(HWND dialog, HWND owner, LPARAM initParam) {
    if (Window* o = Find(owner))
        ++o->disabled;
    ++ModalDepth();
    SendMessageW(dialog, WM_INITDIALOG, 0, initParam);
    MSG msg;
    // The window is looked up again each round because a handler may have destroyed it. The test
    // comes before the first retrieval, so EndDialog called during WM_INITDIALOG ends the dialog
    // without waiting for a message.
    for (Window* d = Find(dialog); d != nullptr && !d->dialogEnded; d = Find(dialog)) {
        if (!RetrieveMessage(msg)) {
            // Retrieving WM_QUIT cleared the queue's quit mark, so it is set again with the same
            // exit code.
            PostQuit(static_cast<int>(msg.wParam));  // the outer loop ends too
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    --ModalDepth();
    if (Window* o = Find(owner))
        --o->disabled;
    Window* d = Find(dialog);
    // Read before DestroyWindow, while the record still exists. A quit or a destroyed window gives
    // 0.
    INT_PTR result = d != nullptr && d->dialogEnded ? d->dialogResult : 0;
    if (d != nullptr)
        DestroyWindow(dialog);
    return result;
}

}  // namespace
}  // namespace platform::user32

using namespace platform::user32;

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                       DLGPROC dialogProc, LPARAM initParam) {
    if (owner != nullptr && Find(owner) == nullptr)
        return 0;
    if (dialogTemplate == nullptr || (dialogTemplate->cdit > 0 && dialogTemplate->items == nullptr))
        return -1;
    HWND ownerHandle = owner != nullptr ? Find(owner)->handle : nullptr;
    std::wstring title = dialogTemplate->title != nullptr ? dialogTemplate->title : L"";
    HWND dialog = CreateInternalWindow(WindowKind::Dialog, DialogWndProc, title,
                                       platform::user32::DialogRect(*dialogTemplate), ownerHandle,
                                       dialogTemplate->style, dialogTemplate->dwExtendedStyle);
    Window* d = Find(dialog);
    // These fields must be set before RunModal sends WM_INITDIALOG, or that message would miss the
    // dialog's procedure. The template is kept by pointer and read at each paint, so it must stay
    // valid until this call returns.
    d->dialogProc = dialogProc;
    d->dialogTemplate = dialogTemplate;
    d->instance = instance;
    return RunModal(dialog, ownerHandle, initParam);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    Window* d = Find(dialog);
    if (d == nullptr || (d->kind != WindowKind::Dialog && d->kind != WindowKind::MessageBox))
        return FALSE;
    // Only leaves a mark; RunModal sees it after the current message returns. A second call before
    // then replaces the result.
    d->dialogEnded = true;
    d->dialogResult = result;
    return TRUE;
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    (void)type;  // MB_OK with or without an icon: one OK button
    if (owner != nullptr && Find(owner) == nullptr)
        return 0;
    HWND ownerHandle = owner != nullptr ? Find(owner)->handle : nullptr;
    // The box fills the work area, and WS_EX_CAPTIONOKBTN gives it its button in the top bar.
    HWND box =
        CreateInternalWindow(WindowKind::MessageBox, DialogWndProc, caption != nullptr ? caption : L"Error",
                             WorkArea(), ownerHandle, WS_POPUP | WS_CAPTION, WS_EX_CAPTIONOKBTN);
    Window* b = Find(box);
    b->dialogProc = MessageBoxProc;
    b->shellData = std::make_shared<std::wstring>(text != nullptr ? text : L"");
    RunModal(box, ownerHandle, 0);
    return IDOK;
}
