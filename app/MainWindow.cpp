#include "app/MainWindow.h"

#include "app/Commands.h"
#include "app/MeasurementTick.h"
#include "app/PitchPipeCommands.h"
#include "app/PreciseMeasurement.h"
#include "app/RunTimeMenus.h"
#include "app/SettingsCommands.h"
#include "app/ViewSwitch.h"
#include "audio/AudioLink.h"
#include "audio/CaptureStream.h"
#include "audio/PitchPipe.h"
#include "audio/ReferenceTone.h"
#include "display/DrawingSurface.h"
#include "display/ScreenLayout.h"  // MenuBarAllowance
#include "records/MeasurementRecords.h"
#include "resources/Dialogs.h"
#include "resources/ResourceIds.h"

HWND MenuBarWindow = nullptr;
SHACTIVATEINFO ShellActivateInfo{};
WCHAR MainClassName[100] = {};

namespace {

TickObserver g_tickObserver = nullptr;

LRESULT OnCreate(HWND window) {
    MainWindow = window;
    SetScreenFollowsWindow(IsPreciseView());  // the precise view draws at the window's own size
    MenuBarWindow = CreateMenuBar(window, IsPreciseView() ? PreciseMenu : MainMenu);
    CreateDrawingSurface(window);
    Running = 0;
    ForgetPitchPipeChoice();
    return 0;
}

LRESULT OnDestroy() {
    CloseAudioLink();
    if (MenuBarWindow != nullptr) {
        DestroyWindow(MenuBarWindow);
    }
    PostQuitMessage(0);
    return 0;
}

// The precise view's screen follows the window's size: a new surface, and the view drawn on it at once.
LRESULT OnSize(HWND window) {
    if (ResizeDrawingSurface(window) && IsPreciseView()) {
        RedrawPreciseView(window);
    }
    return 0;
}

LRESULT OnTimer(HWND window) {
    // The classic tick reads a block of FrameSamples, which the precise view's short buffers are not.
    if (IsPreciseView()) {
        return 0;
    }
    MeasurementTick(window);
    if (g_tickObserver != nullptr) {
        g_tickObserver(window);
    }
    return 0;
}

// The precise view's setting and pitch pipe keys; the classic view has none (its keys are the accelerators).
LRESULT OnKeyDown(HWND window, WPARAM key) {
    if (!IsPreciseView()) {
        return 1;
    }
    if (const int command = SettingsCommandOfKey(key); command != 0) {
        return RunSettingsCommand(window, command);
    }
    const int pipe = PipeCommandOfKey(key);
    if (pipe == 0) {
        return 1;
    }
    if (RunPipeCommand(pipe)) {
        RedrawPreciseView(window);
    }
    return 0;
}

// Only the handle with its lowest bit set brings the window's owned windows (an open dialog) along.
HWND WithOwnedWindows(HWND window) {
    return reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(window) | 1);
}

}  // namespace

void SetTickObserver(TickObserver observer) {
    g_tickObserver = observer;
}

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
            return OnKeyDown(window, wParam);
        case WM_COMMAND:
            return HandleCommand(window, wParam, lParam);
        case WM_INITMENUPOPUP:
            return FillPopup(reinterpret_cast<HMENU>(wParam), lParam);
        case WM_TIMER:
            return OnTimer(window);
        case WM_LBUTTONDOWN:
            return IsPreciseView() ? 0 : OnStylusDown(lParam);
        case WM_LBUTTONUP:
            return OnStylusUp();
        case MM_WIM_DATA:
            return OnCaptureData(window, lParam);
        case MM_WOM_DONE:
            return OnPlaybackDone(wParam, lParam);
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}
