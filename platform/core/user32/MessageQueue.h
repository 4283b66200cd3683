// The message queue and the loops that drain it (GetMessageW and the modal loops of dialogs).
#pragma once

#include "platform/Host.h"
#include "win32/windows.h"

namespace platform::user32 {

// Blocks until a message is there, as GetMessageW does: posted messages (input included) first, then the
// quit message, then WM_PAINT, then WM_TIMER. False once WM_QUIT is retrieved.
bool RetrieveMessage(MSG& msg);
// Sets the quit flag: WM_QUIT comes once everything posted has been retrieved.
void PostQuit(int exitCode);
// Queues a message behind everything already posted.
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The time the loop read when it last woke.
Micros LoopTime();
// Number of modal loops running (dialogs and message boxes).
int& ModalDepth();

// Ctrl was held with a WM_KEYDOWN/WM_KEYUP: carried in a bit of lParam that the platform leaves unused.
inline constexpr LPARAM kKeyCtrlFlag = LPARAM{1} << 28;
inline constexpr LPARAM kKeyShiftFlag = LPARAM{1} << 27;

}  // namespace platform::user32
