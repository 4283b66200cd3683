/*
 * Drives the tuner on a headless host and logs the dialogs it shows in one list shared by the
 * whole file. WatchDialogs empties that list and installs the observer that fills it; the
 * fixture's constructor and RunTuner both call it, and both remove the observer when done, while
 * the list stays readable. A test on the fixture creates the window first and then pumps messages;
 * a quit message ends either pump and leaves its code in quitCode.
 */
#include "TunerHarness.h"

#include "app/MainWindow.h"
#include "app/WinMain.h"
#include "audio/AudioLink.h"
#include "display/ScreenLayout.h"
#include "display/TunerReadout.h"
#include "records/MeasurementRecords.h"
#include "resources/Dialogs.h"
#include "resources/ProgramResources.h"

namespace tuner_test {
namespace {

std::vector<DialogSeen> g_seen;

void Record(int id) {
    DialogSeen d;
    d.id = id;
    d.at = platform::CurrentHost().Now();
    d.running = Running != 0;
    d.captureBlock = CaptureBlock != nullptr;
    d.spectrumBuffer = SpectrumBuffer != nullptr;
    d.hannTable = HannTable != nullptr;
    d.inputOpen = AudioLink.InputOpen;
    g_seen.push_back(d);
}

}  // namespace

const std::vector<DialogSeen>& DialogsSeen() {
    return g_seen;
}

void WatchDialogs() {
    g_seen.clear();
    SetDialogObserver(Record);
}

std::vector<int> DialogIds() {
    std::vector<int> ids;
    for (const DialogSeen& d : g_seen) {
        ids.push_back(d.id);
    }
    return ids;
}

TunerDevice::TunerDevice() {
    WatchDialogs();
    instance = platform::RegisterModule(ProgramResources());
}

TunerDevice::~TunerDevice() {
    SetDialogObserver(nullptr);
}

bool TunerDevice::CreateWindow() {
    if (!CreateMainWindow(instance, SW_SHOW)) {
        return false;
    }
    window = FindWindowW(L"Tuner", MainWindowTitle);
    return window != nullptr;
}

// The clock is compared only between messages, so handling the last one may carry it past `until`.
bool TunerDevice::PumpUntil(Micros until) {
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(3));
    MSG msg{};
    while (host.Now() < until) {
        if (GetMessageW(&msg, nullptr, 0, 0) == 0) {
            quitCode = static_cast<int>(msg.wParam);
            return false;
        }
        if (TranslateAcceleratorW(msg.hwnd, accelerators, &msg) == 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

// Has no time limit: without a quit message it waits until Running is set, and it takes no message
// when Running is set already.
bool TunerDevice::PumpUntilStarted() {
    MSG msg{};
    while (Running == 0) {
        if (GetMessageW(&msg, nullptr, 0, 0) == 0) {
            quitCode = static_cast<int>(msg.wParam);
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

int RunTuner(platform::headless::HeadlessHost& host) {
    WatchDialogs();
    int code = platform::RunWinMain(host, ProgramResources(), WinMain);
    SetDialogObserver(nullptr);
    return code;
}

uint32_t KeyColour(const platform::headless::Frame& frame, int noteIndex) {
    // The main window's client area starts below the 26-pixel top bar and reaches the bottom of the
    // screen, its lowest rows under the menu bar.
    RECT client{0, 0, frame.width, frame.height - 26};
    ScreenLayoutRecord layout = ComputeScreenLayout(client);
    const RECT& k = layout.KeyboardRect;
    int x = 0;
    int y = 0;
    if (NoteIsWhite[noteIndex] != 0) {
        x = k.left + NoteWhiteKey[noteIndex] * layout.KeyWidth + layout.KeyWidth / 2;
        y = k.bottom - 10;
    } else {
        // A black key is sampled on the border between two white columns: NoteBlackKey 0 gives
        // left + KeyWidth, the right edge of the first white key.
        x = k.left + (NoteBlackKey[noteIndex] + 1) * layout.KeyWidth;
        y = k.top + 10;
    }
    // y counts from the client's top, so the 26 rows of the top bar are added before indexing the
    // row-by-row pixels.
    return frame.pixels[static_cast<size_t>(y + 26) * frame.width + x];
}

}  // namespace tuner_test
