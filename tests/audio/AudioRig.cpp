#include "AudioRig.h"

#include <algorithm>

#include "audio/CaptureStream.h"
#include "audio/ReferenceTone.h"
#include "core/user32/WindowTable.h"
#include "records/MeasurementRecords.h"
#include "records/SharedTypes.h"
#include "resources/Dialogs.h"
#include "resources/ProgramResources.h"

namespace {

constexpr UINT_PTR PumpTimer = 7;
constexpr UINT_PTR DismissTimer = 8;
constexpr UINT_PTR DialogTimer = 9;
HWND RigWindow = nullptr;

void CloseOpenDialog();

// Reads and closes a message box that is up. The box's text is the core's own record of it.
void DismissMessageBox() {
    HWND top = GetForegroundWindow();
    platform::user32::Window* box = platform::user32::Find(top);
    if (!box || box->kind != platform::user32::WindowKind::MessageBox || box->dialogEnded)
        return;
    const auto* text = static_cast<const std::wstring*>(box->shellData.get());
    AudioRig::Boxes().push_back({box->title, text ? *text : L"", box->owner != nullptr});
    EndDialog(top, IDOK);
}

LRESULT CALLBACK RigProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case MM_WIM_DATA:
            AudioRig::Got().captureData += 1;
            AudioRig::Got().headers.push_back(reinterpret_cast<WAVEHDR*>(lParam));
            return OnCaptureData(hwnd, lParam);
        case MM_WOM_DONE:
            AudioRig::Got().outputDone += 1;
            return 0;
        case WM_LBUTTONDOWN:
            return OnStylusDown(lParam);
        case WM_LBUTTONUP:
            return OnStylusUp();
        case WM_TIMER:
            if (wParam == DismissTimer) {
                DismissMessageBox();
                return 0;
            }
            if (wParam == DialogTimer) {
                CloseOpenDialog();
                return 0;
            }
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        case WM_CLOSE:
            AudioRig::Got().closeRequests += 1;  // kept open so the test can look at what follows
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// Records every dialog the program shows and has it closed with OK after DialogMs, from inside its
// modal loop.
void WatchDialog(int dialogId) {
    AudioRig::Dialogs().push_back(dialogId);
    SetTimer(RigWindow, DialogTimer, std::max(AudioRig::DialogMs, 1u), nullptr);
}

// Presses OK on the dialog that is up, as the user would.
void CloseOpenDialog() {
    KillTimer(RigWindow, DialogTimer);
    HWND top = GetForegroundWindow();
    platform::user32::Window* dialog = platform::user32::Find(top);
    if (dialog && dialog->kind == platform::user32::WindowKind::Dialog) {
        AudioRig::Got().dialogsClosed += 1;
        PostMessageW(top, WM_COMMAND, IDOK, 0);
    }
}

}  // namespace

unsigned AudioRig::DialogMs = 0;

std::vector<int>& AudioRig::Dialogs() {
    static std::vector<int> dialogs;
    return dialogs;
}

std::vector<AudioRig::Box>& AudioRig::Boxes() {
    static std::vector<Box> boxes;
    return boxes;
}

std::vector<std::wstring> AudioRig::BoxTexts() {
    std::vector<std::wstring> texts;
    for (const Box& box : Boxes()) texts.push_back(box.text);
    return texts;
}

AudioRig::Received& AudioRig::Got() {
    static Received received;
    return received;
}

AudioRig::AudioRig() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RigProc;
    wc.lpszClassName = L"AudioRig";
    RegisterClassW(&wc);
    ProgramInstance = platform::RegisterModule(ProgramResources());
    SetDialogObserver(WatchDialog);
    RigWindow = window = CreateWindowExW(0, L"AudioRig", L"rig", WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr,
                                         nullptr, nullptr);
}

AudioRig::~AudioRig() {
    CloseAudioLink();
    if (window)
        DestroyWindow(window);
}

int AudioRig::OpenAsStart(HWND owner) {
    SetTimer(window, DismissTimer, 1, nullptr);  // only a modal loop gets to dispatch it
    const int ready = OpenAudioLink(1, 1, 1, AnalysisRate, FrameSamples, owner);
    KillTimer(window, DismissTimer);
    return ready;
}

void AudioRig::AllocateCaptureBlock() {
    CaptureBlockBytes = CaptureBufferBytes();
    CaptureBlock = static_cast<int16_t*>(LocalAlloc(LMEM_ZEROINIT, static_cast<SIZE_T>(CaptureBlockBytes)));
}

// A nested pump (the fake dialog's) uses a timer id of its own, one above its caller's.
void AudioRig::Pump(HWND timerWindow, unsigned ms) {
    static UINT_PTR depth = 0;
    const UINT_PTR id = PumpTimer + 100 * ++depth;
    SetTimer(timerWindow, id, ms, nullptr);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == timerWindow && msg.wParam == id)
            break;
        DispatchMessageW(&msg);
    }
    KillTimer(timerWindow, id);
    --depth;
}
