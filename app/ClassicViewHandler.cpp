// The classic view: 8192-sample buffers at 8000 samples a second and the 250 ms measurement tick over
// the latest one; the keyboard's reference tone under the stylus; its keys are the accelerators. A
// recording lost under a running measurement is tried again every RetryPeriodMs for ClassicRetries
// for ClassicRetryMs, with the last frame left as it is; then the capture's error dialog, as before. A
// recording that opens again but is lost before its first block (a device that stalls) is no recovery:
// its time counts on.
#include <string>

#include "analysis/NoteDetection.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/MeasurementTick.h"
#include "app/ViewHandler.h"
#include "audio/ReferenceTone.h"
#include "display/WaveformTrace.h"
#include "records/MeasurementRecords.h"
#include "resources/ResourceIds.h"

namespace {

constexpr SIZE_T AnalysisArrayBytes = SIZE_T{FrameSamples} * 8;  // SpectrumBuffer and HannTable: 65536 bytes
// Thirty seconds of tries: a sound server restarted by the session or by hand is back well within it.
constexpr UINT ClassicRetryMs = 30000;

TickObserver g_tickObserver = nullptr;

template <typename T>
T* Reallocate(T*& block, SIZE_T bytes) {
    if (block != nullptr) {
        LocalFree(block);
        block = nullptr;
    }
    block = static_cast<T*>(LocalAlloc(LMEM_ZEROINIT, bytes));
    return block;
}

// The trace's columns and the transform's arrays, between the capture block and the capture's start.
bool PrepareClassic(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    TraceColumns = static_cast<uint32_t>(client.right - client.left + 1);
    if (Reallocate(SpectrumBuffer, AnalysisArrayBytes) == nullptr) {
        ShowErrorAndClose(window, DlgMemoryError);
        return false;
    }
    if (HannTable == nullptr) {  // built once per process
        HannTable = static_cast<double*>(LocalAlloc(LMEM_ZEROINIT, AnalysisArrayBytes));
        if (HannTable == nullptr) {
            ShowErrorAndClose(window, DlgMemoryError);
            return false;
        }
        BuildHannTable(HannTable, FrameSamples);
    }
    DisplayRange = DisplayRangeStart;
    return true;
}

class ClassicView final : public ViewHandler {
  public:
    [[nodiscard]] int Menu() const override { return MainMenu; }
    [[nodiscard]] bool DrawsAtWindowSize() const override { return false; }

    bool Start(HWND window) override { return Begin(window, false) != RecordingStart::Closed; }

    void Stop(HWND window) override {
        KillTimer(window, MeasureTimer);
        KillTimer(window, RetryTimer);
        recovering_ = false;
        StopRecording(window);
    }

    void OnCaptureLost(HWND window) override {
        KillTimer(window, MeasureTimer);
        StopRecording(window);
        if (!recovering_) {
            triedMs_ = 0;
        }
        recovering_ = true;
        TryLater(window);
    }

    void OnCaptureBlock(HWND window, const int16_t* samples, uint32_t count) override {
        (void)window, (void)samples, (void)count;
        recovering_ = false;  // a whole block: the recording works again
    }

    void OnTimer(HWND window, UINT_PTR timer) override {
        if (timer == RetryTimer) {
            Retry(window);
            return;
        }
        if (recovering_) {
            triedMs_ += TickPeriod;
        }
        MeasurementTick(window);
        if (g_tickObserver != nullptr) {
            g_tickObserver(window);
        }
    }

    void OnStylus(bool down, LPARAM position) override {
        if (down) {
            OnStylusDown(position);
        } else {
            OnStylusUp();
        }
    }

  private:
    // The dialogs' start, or a quiet one for a retry.
    static RecordingStart Begin(HWND window, bool quiet) {
        std::string why;
        const RecordingPlan plan{AnalysisRate, FrameSamples, quiet, PrepareClassic};
        const RecordingStart started = StartRecording(window, plan, why);
        if (started == RecordingStart::Started) {
            TickPeriod = 250;
            SetTimer(window, MeasureTimer, TickPeriod, nullptr);
        }
        return started;
    }

    void Retry(HWND window) {
        KillTimer(window, RetryTimer);
        triedMs_ += RetryPeriodMs;
        if (Begin(window, true) == RecordingStart::DeviceFailed) {
            TryLater(window);
        }
    }

    void TryLater(HWND window) {
        if (triedMs_ >= ClassicRetryMs) {
            recovering_ = false;
            ShowErrorAndClose(window, DlgRecordBufferError);
            return;
        }
        SetTimer(window, RetryTimer, RetryPeriodMs, nullptr);
    }

    bool recovering_ = false;  // lost, and no whole block since
    UINT triedMs_ = 0;         // time spent recovering
};

}  // namespace

void SetTickObserver(TickObserver observer) {
    g_tickObserver = observer;
}

ViewHandler& ClassicViewHandler() {
    static ClassicView view;
    return view;
}
