/*
 * Creates the program's single main window and passes its messages on: keys, timers, stylus and
 * menu popups to the current view, commands to HandleCommand, audio buffers to the capture and
 * playback code. WM_CREATE arrives while CreateWindowExW is still running, so the menu bar, the
 * drawing surface and the capture callbacks exist by the time CreateMainWindow has its handle. The
 * measurement itself starts later, from a posted command. WM_DESTROY closes the audio link and
 * posts the exit code.
 */
#include "app/MainWindow.h"

#include "app/Commands.h"
#include "app/PitchPipeCommands.h"
#include "app/ViewSwitch.h"
#include "audio/AudioLink.h"
#include "audio/CaptureStream.h"
#include "audio/PitchPipe.h"
#include "display/DrawingSurface.h"
#include "display/ScreenLayout.h"  // MenuBarAllowance
#include "records/MeasurementRecords.h"
#include "resources/Dialogs.h"
#include "resources/ResourceIds.h"

HWND MenuBarWindow = nullptr;
SHACTIVATEINFO ShellActivateInfo{};
WCHAR MainClassName[100] = {};

namespace {

// Registered once per window, this looks up the view for each block, so a switch of view needs no
// new registration.
void ToCurrentView(HWND window, const int16_t* samples, uint32_t count) {
    CurrentViewHandler().OnCaptureBlock(window, samples, count);
}

void CaptureLost(HWND window) {
    CurrentViewHandler().OnCaptureLost(window);
}

LRESULT OnCreate(HWND window) {
    MainWindow = window;
    SetScreenFollowsWindow(CurrentViewHandler().DrawsAtWindowSize() ? TRUE : FALSE);
    MenuBarWindow = CreateMenuBar(window, CurrentViewHandler().Menu());
    CreateDrawingSurface(window);
    Running = 0;
    // The exit code, the measuring flag and the pipe's choice are globals that outlive a window,
    // so a new one has to clear what the last one left.
    ResetRunExitCode();
    ForgetPitchPipeChoice();
    SetCaptureSink(ToCurrentView);
    SetCaptureFailureHandler(CaptureLost);
    return 0;
}

LRESULT OnDestroy() {
    CloseAudioLink();
    // With both callbacks cleared, a late block or failure cannot reach a view with the handle of
    // a destroyed window.
    SetCaptureSink(nullptr);
    SetCaptureFailureHandler(nullptr);
    if (MenuBarWindow != nullptr) {
        DestroyWindow(MenuBarWindow);
    }
    // Gives 3 when ShowErrorAndClose led here and 0 after an ordinary exit.
    PostQuitMessage(RunExitCode());
    return 0;
}

// The screen follows the window's size for a view that draws at it: a new surface, and the view drawn
// on it at once.
LRESULT OnSize(HWND window) {
    if (ResizeDrawingSurface(window)) {
        CurrentViewHandler().Redraw(window);
    }
    return 0;
}

// Only the handle with its lowest bit set brings the window's owned windows (an open dialog) along.
HWND WithOwnedWindows(HWND window) {
    return reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(window) | 1);
}

}  // namespace

void RegisterMainWindowClass(HINSTANCE instance, LPCWSTR className) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(AppIcon));
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
}

bool CreateMainWindow(HINSTANCE instance, int showCommand) {
    ProgramInstance = instance;
    LoadStringW(instance, StrMainClass, MainClassName, 100);

    // The search needs the class name, so the string is loaded first, and it comes before this
    // instance makes its own window, which would match too.
    HWND running = FindWindowW(MainClassName, MainWindowTitle);
    if (running != nullptr) {
        SetForegroundWindow(WithOwnedWindows(running));
        return false;
    }
    RegisterMainWindowClass(instance, MainClassName);
    HWND window = CreateWindowExW(0, MainClassName, MainWindowTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return false;
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    rect.bottom -= MenuBarAllowance;
    if (MenuBarWindow != nullptr) {
        // The right and bottom edges go in as width and height: for a window at the top of the work
        // area this keeps its size, and the menu bar covers its lowest rows.
        MoveWindow(window, rect.left, rect.top, rect.right, rect.bottom, FALSE);
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    // Posted rather than sent, so the start runs from the message loop once this function has
    // returned. A failing start may close the window, which must not happen while it is still
    // being set up here.
    PostMessageW(window, WM_COMMAND, CmdMeasure, 0);
    return true;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate(window);
        case WM_DESTROY:
            return OnDestroy();
        case WM_PAINT:
            return PaintFromSurface(window);
        case WM_SIZE:
            return OnSize(window);
        case WM_SETTINGCHANGE:
            SHHandleWMSettingChange(window, wParam, lParam, &ShellActivateInfo);
            return 0;
        case WM_KEYDOWN:
            return CurrentViewHandler().OnKey(window, wParam) ? 0 : 1;
        case WM_COMMAND:
            return HandleCommand(window, wParam, lParam);
        // The popup is filled each time it is about to open, so its items can follow the state of
        // that moment.
        case WM_INITMENUPOPUP:
            CurrentViewHandler().FillPopup(reinterpret_cast<HMENU>(wParam), lParam);
            return 0;
        case WM_TIMER:
            CurrentViewHandler().OnTimer(window, wParam);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            CurrentViewHandler().OnStylus(message == WM_LBUTTONDOWN, lParam);
            return 0;
        // The link is opened with this window as its target, so full and finished buffers arrive
        // as messages in the same queue as the commands. That is why a posted restart runs after
        // the buffers already waiting.
        case MM_WIM_DATA:
            return OnCaptureData(window, lParam);
        case MM_WOM_DONE:
            return OnPlaybackDone(wParam, lParam);
        default:
            // WM_CLOSE ends up here too: the default handling destroys the window, which brings
            // WM_DESTROY above.
            return DefWindowProcW(window, message, wParam, lParam);
    }
}
