/*
 * Runs a small GDI program whose picture is kept in an off-screen surface. Window creation builds
 * the surface, Draw fills it, and WM_PAINT merely copies it to the screen, so creation has to come
 * before the first Draw. A timer advances the tick count and redraws; menu and accelerator
 * commands open the Info dialog or close the window. Closing destroys the window, which posts the
 * quit message that ends the loop in DemoWinMain. The state is global and shared by these
 * functions, so one window at a time is assumed.
 */
#include "Demo.h"

namespace demo {
namespace {

HINSTANCE g_instance = nullptr;
HDC g_surface = nullptr;
HWND g_menuBar = nullptr;
int g_ticks = 0;
constexpr UINT_PTR kTimer = 1;
constexpr UINT kTickMs = 250;

void Draw(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    FillRect(g_surface, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT box{10, 10, 110, 60};
    FillRect(g_surface, &box, red);
    // The right edge runs from 30 at tick 0 to 210 at tick 9, then falls back to 30 at tick 10.
    RECT bar{10, 70, 10 + 20 * (g_ticks % 10 + 1), 90};  // grows with the ticks
    FillRect(g_surface, &bar, blue);
    DeleteObject(red);
    DeleteObject(blue);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 200, 0));
    HGDIOBJ oldPen = SelectObject(g_surface, pen);
    POINT wave[9];
    for (int i = 0; i < 9; ++i) wave[i] = POINT{10 + i * 25, 200 + ((i % 2) != 0 ? -30 : 30)};
    Polyline(g_surface, wave, 9);
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(g_surface, oldPen);
    DeleteObject(pen);
    SetTextColor(g_surface, RGB(255, 255, 255));
    SetBkMode(g_surface, TRANSPARENT);
    wchar_t line[32];
    wsprintfW(line, L"tick %d", g_ticks);
    RECT text{0, 110, client.right, 140};
    DrawTextW(g_surface, line, -1, &text, DT_CENTER | DT_VCENTER);
    // No background erase is asked for, since WM_PAINT covers the area from the surface.
    // UpdateWindow then paints at once instead of waiting for the message queue to run empty.
    InvalidateRect(window, &client, FALSE);
    UpdateWindow(window);
}

void Create(HWND window) {
    SHMENUBARINFO info{};
    info.cbSize = 32;
    info.hwndParent = window;
    info.nToolBarId = 102;
    info.hInstRes = g_instance;
    // A failed menu bar isn't fatal: the handle stays null and WM_DESTROY skips it.
    g_menuBar = SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
    RECT client{};
    GetClientRect(window, &client);
    HDC screen = GetDC(window);
    g_surface = CreateCompatibleDC(screen);
    // A new memory context holds just a one-pixel monochrome bitmap, so a real one has to be
    // selected. It is made from the window's context to get its colours, and keeps the client size
    // of this moment.
    SelectObject(g_surface, CreateCompatibleBitmap(screen, client.right, client.bottom));
    ReleaseDC(window, screen);
}

INT_PTR CALLBACK InfoProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog,
                           SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
        SHInitDialog(&info);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK)
        return EndDialog(dialog, IDOK);
    return FALSE;
}

void Command(HWND window, WORD id) {
    if (id == kCmdInfo) {
        auto t = static_cast<LPCDLGTEMPLATEW>(
            LoadResource(g_instance, FindResourceW(g_instance, MAKEINTRESOURCEW(103), RT_DIALOG)));
        DialogBoxIndirectParamW(g_instance, t, window, InfoProc, 0);
    } else if (id == kCmdExit || id == IDOK) {
        SendMessageW(window, WM_CLOSE, 0, 0);
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            Create(window);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            BitBlt(dc, 0, 0, ps.rcPaint.right, ps.rcPaint.bottom, g_surface, 0, 0, SRCCOPY);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_TIMER:
            ++g_ticks;
            Draw(window);
            // Setting a timer with the same window and id replaces the old one, so the next 250 ms
            // count from the end of this redraw.
            SetTimer(window, kTimer, kTickMs, nullptr);
            return 0;
        case WM_COMMAND:
            Command(window, LOWORD(wParam));
            return 0;
        case WM_DESTROY:
            if (g_menuBar != nullptr)
                DestroyWindow(g_menuBar);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI DemoWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
    g_instance = instance;
    // The entry point can be called repeatedly in one process, so the count restarts here;
    // otherwise a second run would draw different frames.
    g_ticks = 0;
    if (HWND running = FindWindowW(L"PlatformDemo", L"Demo")) {
        // A second start brings the first one forward and leaves. Setting the lowest bit of the
        // handle is the Windows CE way to raise the windows it owns as well, such as an open
        // dialog.
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(running) | 1));
        return 0;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"PlatformDemo";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"PlatformDemo", L"Demo", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 0;
    // WM_CREATE has already run inside CreateWindowExW, so the surface exists and can be filled
    // before the first paint needs it.
    Draw(window);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    SetTimer(window, kTimer, kTickMs, nullptr);
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(3));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        // A key press that matches an accelerator has already been turned into a command, so it
        // must not be dispatched a second time as a key.
        if (TranslateAcceleratorW(msg.hwnd, accelerators, &msg) == 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace demo
