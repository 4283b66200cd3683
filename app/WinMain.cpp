/*
 * Creates the main window and runs the message loop until WM_QUIT ends it; when no window can be
 * made, the process exits with 0.
 */
#include "app/WinMain.h"

#include "app/MainWindow.h"
#include "resources/ResourceIds.h"

namespace {

// Filled and dispatched by the loop; its wParam becomes the exit code.
MSG MessageRecord{};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    (void)previous;
    (void)commandLine;
    if (!CreateMainWindow(instance, showCommand)) {
        return 0;
    }
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(MainAccelerators));
    while (GetMessageW(&MessageRecord, nullptr, 0, 0) != 0) {
        // A nonzero result means the key has already gone out as a command, so dispatching it too
        // would handle it twice.
        if (TranslateAcceleratorW(MessageRecord.hwnd, accelerators, &MessageRecord) == 0) {
            TranslateMessage(&MessageRecord);
            DispatchMessageW(&MessageRecord);
        }
    }
    return static_cast<int>(MessageRecord.wParam);
}
