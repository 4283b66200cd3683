// Windows, messages, timers, resources, dialogs and input of the Win32 subset.
#pragma once

#include "windef.h"

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SETTINGCHANGE 0x001A
#define WM_WININICHANGE 0x001A
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400

#define WA_INACTIVE 0
#define WA_ACTIVE 1

// Command ids shared by dialogs and message boxes
#define IDOK 1
#define IDCANCEL 2

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_GROUP 0x00020000L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CAPTIONOKBTN 0x80000000L
#define DS_SETFONT 0x40L
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_ICON 0x00000003L
#define SS_NOPREFIX 0x00000080L

// Class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

#define CW_USEDEFAULT ((int)0x80000000)

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// MessageBox
#define MB_OK 0x00000000L
#define MB_ICONERROR 0x00000010L

// Virtual keys
#define VK_BACK 0x08
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F1 0x70
#define VK_F10 0x79
#define VK_OEM_2 0xBF  // the key of / and ?

// Accelerator flags; 0x80 marks the last entry of a table.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
#define ACCEL_LASTENTRY 0x80

// DrawTextW formats
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_NOPREFIX 0x00000800

// Resource types (ordinals)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW;

typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL;

// Dialog templates. Our resources are structured records rather than the packed byte stream of a
// compiled resource file; the fields are those of a standard dialog template.
typedef struct tagDLGITEMTEMPLATEW {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;  // dialog units
    short y;
    short cx;
    short cy;
    WORD id;              // 0xFFFF for static controls without an id
    LPCWSTR windowClass;  // L"STATIC"
    LPCWSTR title;        // the text; null for an icon
    WORD iconId;          // SS_ICON: the icon resource shown
} DLGITEMTEMPLATEW;

typedef struct tagDLGTEMPLATEW {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;  // number of items
    short x;    // dialog units
    short y;
    short cx;
    short cy;
    LPCWSTR title;
    WORD pointSize;  // DS_SETFONT
    LPCWSTR typeface;
    const DLGITEMTEMPLATEW* items;
} DLGTEMPLATEW;
typedef const DLGTEMPLATEW* LPCDLGTEMPLATEW;

// Menus, as structured records: a pop-up holds its items.
#define MF_STRING 0x0000
#define MF_POPUP 0x0010
#define MF_BYCOMMAND 0x0000
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_BYPOSITION 0x0400
typedef struct tagMENUITEMTEMPLATEW {
    WORD flags;  // MF_STRING or MF_POPUP
    WORD id;     // command id of a plain item
    LPCWSTR text;
    const struct tagMENUITEMTEMPLATEW* items;  // the pop-up's items
    WORD itemCount;
} MENUITEMTEMPLATEW;
typedef struct tagMENUTEMPLATEW {
    WORD itemCount;
    const MENUITEMTEMPLATEW* items;
} MENUTEMPLATEW;
// A pop-up that opens sends its owner WM_INITMENUPOPUP (wParam: the pop-up's HMENU, lParam: its place on
// the menu bar) before it is shown; only then may the owner add items: after its template's, or with
// InsertMenuW (MF_BYPOSITION) before the item at `position`.
BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text);
// While the owner answers WM_INITMENUPOPUP: marks (MF_CHECKED) or unmarks the items of command `id`
// (MF_BYCOMMAND only). Returns the first such item's previous state, or (DWORD)-1 when there is none.
DWORD WINAPI CheckMenuItem(HMENU menu, UINT id, UINT check);
// While the owner answers WM_INITMENUPOPUP: gives the items of command `position` (MF_BYCOMMAND |
// MF_STRING only) the command `id` and the text `text`, keeping their marks. FALSE when there is none.
BOOL WINAPI ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text);
// An item's text may hold a tab: what follows it (a key) is drawn right-aligned in the item's column.

// Icon resources: 16-colour pictures, one palette index per pixel, plus a transparency mask.
typedef struct tagICONIMAGEW {
    WORD width;
    WORD height;
    const COLORREF* palette;  // 16 entries
    const BYTE* pixels;       // width * height palette indices, rows top to bottom
    const BYTE* transparent;  // width * height flags, 1 = see-through; may be null
} ICONIMAGEW;
typedef struct tagICONGROUPW {
    WORD imageCount;
    const ICONIMAGEW* images;
} ICONGROUPW;

// Windows and classes
ATOM WINAPI RegisterClassW(const WNDCLASSW* wc);
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND hwnd);
LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI ShowWindow(HWND hwnd, int cmdShow);
BOOL WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// This platform's own: TRUE makes the device screen the host window's own pixels (its size, and resized
// with it), FALSE gives back the fixed screen that the host enlarges by whole steps. Windows that covered
// the work area are moved at once to cover the new one (WM_SIZE) and the menu bar to the new bottom row;
// a host without a window of its own keeps its screen. Returns whether the screen's size changed.
BOOL WINAPI SetScreenFollowsWindow(BOOL follow);
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// Local top-level windows first. When none matches, the name is claimed for this process from the host
// (one step, so of two programs started at once only one finds nothing); a name another process holds
// gives a handle standing for that process's window, which SetForegroundWindow brings to the front.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName);
// Accepts a handle with its lowest bit set: then the window's owned windows come forward too.
BOOL WINAPI SetForegroundWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
HWND WINAPI GetForegroundWindow(void);

// Messages
BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageW(const MSG* msg);
void WINAPI PostQuitMessage(int exitCode);
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id);

// Resources
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
int WINAPI TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg);
HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);

// Dialogs and message boxes
INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                       DLGPROC dialogProc, LPARAM initParam);
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Text formatting: %d %u %x %s %c %f with flags, width and precision; inf and NaN print as "inf"/"nan".
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
