/*
 * Runs the tuner once on a simulated device and turns the outcome into an exit status. RunRender
 * resolves the settings, then prepares a HeadlessHost with its sound source, scripted events,
 * frame writer and end time, and attaches the readings tap before handing control to WinMain.
 * While the program runs, the frame callback and the tap write their rows and pictures, and either
 * one ends the run early by moving the host's end time to the present. FinishOutputs then detaches
 * the tap, settles the files and reports the first loss.
 */
#include "RenderSession.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "EventScript.h"
#include "ReadingTap.h"
#include "analysis/tuning/Instruments.h"
#include "analysis/tuning/Tuning.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "app/WinMain.h"
#include "backends/headless/HeadlessHost.h"
#include "backends/headless/Png.h"
#include "core/kernel32/AllocFaults.h"
#include "platform/Runtime.h"
#include "resources/ProgramResources.h"
#include "signals/InputDescription.h"
#include "signals/OutputFile.h"
#include "signals/SignalSource.h"

namespace vellora::render {
namespace {

using platform::Micros;
using platform::headless::HeadlessHost;

constexpr double EndlessInputSeconds = 8;  // a tone or silence: long enough for a few readings
constexpr double AfterInputSeconds = 2;

bool ScheduleEvents(const RenderOptions& o, HeadlessHost& host, std::string& error) {
    // The script is read to its end before anything is scheduled, so a bad line leaves the host
    // without any of its events. unique_ptr does not call fclose on a null pointer, so a failed
    // open needs no special case.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(o.eventsFile.c_str(), "rb"), std::fclose);
    std::vector<ScriptEvent> events;
    if (!in) {
        error = "cannot read the events file: " + std::string(std::strerror(errno));
    }
    if (!in || !ReadEventScript(in.get(), o.screenWidth, o.screenHeight, events, error)) {
        error = o.eventsFile + ": " + error;
        return false;
    }
    // A release line carries no position, so the stylus is lifted where the last press before it
    // in the file went down: after "press 10 20" a release lands on 10, 20. File order decides,
    // not the times. A release before any press uses 0, 0.
    int lastX = 0;
    int lastY = 0;
    for (const ScriptEvent& e : events) {
        switch (e.kind) {
            case ScriptEvent::Kind::Press:
                host.PressStylus(e.atMicros, e.x, e.y);
                lastX = e.x;
                lastY = e.y;
                break;
            case ScriptEvent::Kind::Release:
                host.ReleaseStylus(e.atMicros, lastX, lastY);
                break;
            case ScriptEvent::Kind::CtrlA:
                // Virtual-key codes of letters equal their upper-case ASCII characters, hence 'A'
                // and not 'a'. The last argument marks the Ctrl combination; plain keys leave it
                // out.
                host.PressKey(e.atMicros, 'A', true);
                break;
            case ScriptEvent::Kind::CtrlV:
                host.PressKey(e.atMicros, 'V', true);
                break;
            case ScriptEvent::Kind::CtrlS:
                host.PressKey(e.atMicros, 'S', true);
                break;
            case ScriptEvent::Kind::Enter:
                host.PressKey(e.atMicros, VK_RETURN);
                break;
            case ScriptEvent::Kind::Escape:
                host.PressKey(e.atMicros, VK_ESCAPE);
                break;
            case ScriptEvent::Kind::Key:
                host.PressKey(e.atMicros, e.virtualKey);
                break;
        }
    }
    return true;
}

// Frames go to numbered PNGs; the first that cannot be written ends the run (a full disk would fail
// every later one too) and leaves its reason in `failure`.
bool SetUpFrames(const std::string& dir, HeadlessHost& host, std::string& failure, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // create_directories also returns false for a folder that already exists, so its return value
    // says nothing about failure. The error code and the directory test decide instead.
    if (ec || !std::filesystem::is_directory(dir)) {
        error = "cannot make the frames folder '" + dir + "'";
        return false;
    }
    // The callback outlives this function and std::function may copy it, so the counter is shared
    // by pointer and the numbering stays continuous. `host` and `failure` are held by reference
    // and must live as long as frames can arrive.
    auto count = std::make_shared<unsigned long>(0);
    host.SetFrameCallback([dir, count, &host, &failure](const platform::headless::Frame& frame) {
        // Frames may still arrive between the failure and the end of the run. Skipping them keeps
        // the first reason and writes no pictures after the gap.
        if (!failure.empty()) {
            return;
        }
        char name[32];
        // The width is a minimum: frame 100000 gets six digits and no longer sorts by name after
        // 99999. Even a 20-digit count fits, taking 6 + 20 + 4 characters and the terminator, 31
        // of the 32 bytes.
        std::snprintf(name, sizeof name, "frame-%05lu.png", ++*count);
        const std::string path = (std::filesystem::path(dir) / name).string();
        if (!platform::headless::WritePng(path, frame.width, frame.height, frame.pixels.data(), &failure)) {
            host.SetEndTime(host.Now());
        }
    });
    return true;
}

bool SetUpAudio(const RenderOptions& o, HeadlessHost& host, std::string& error) {
    // The source is made even with --no-input-device, so an unusable --input is an error in that
    // case too.
    auto source = signals::MakeSignalSource(signals::DescribeInput(o.input, o.loop));
    if (!source.source) {
        error = "cannot use the input '" + o.input + "': " + source.error;
        return false;
    }
    host.audio().SetSource(std::move(source.source));
    host.audio().SetInputPresent(!o.noInputDevice);
    // Named as a sound server names its sources, so --input-device has devices to choose from.
    host.audio().SetInputNames({"Simulated Microphone", "Simulated Line In"});
    // A given 0 installs an empty list, a device with no sound output, while leaving the option
    // out keeps the host's own default.
    if (o.outputDevices) {
        host.audio().SetOutputDevices(std::vector<platform::headless::SimOutputDevice>(*o.outputDevices));
    }
    return true;
}

// After the run: what was lost of the readings or frames, else the output track written; "" when all
// was kept. Readings that could not all be written are not put in place of an older file.
std::string FinishOutputs(const RenderOptions& o, HeadlessHost& host, signals::OutputFile& readings,
                          const std::string& frameFailure) {
    // The tap is stopped first, so no observer can write to the stream while the file is being
    // finished.
    const int readingsError = StopReadingTap();
    std::string reason = readingsError != 0 ? std::strerror(readingsError) : "";
    if (readings.Stream() != nullptr && reason.empty()) {
        readings.Finish(reason);
    }
    if (!reason.empty()) {
        return "cannot write the readings file '" + o.readingsCsv + "': " + reason;
    }
    if (!frameFailure.empty()) {
        return frameFailure + " (the run stopped there)";
    }
    std::string error;
    // Reached only when readings and frames were kept; after an earlier loss the playback is not
    // written at all.
    if (!o.outputWav.empty() && !host.audio().SavePlayback(o.outputWav, error)) {
        return "cannot write the output " + error;
    }
    return {};
}

// The precise readings carry the tuning's columns when the run starts with a tuning other than the
// plain one, as vellora-analyse --precise does when given one.
bool Tuned(const settings::Settings& s) {
    const settings::Settings plain;
    // A4 is not compared, so --a4 442 alone keeps the plain precise columns. The answer is taken
    // from the starting settings and fixes the columns for the whole run, though each reading is
    // tuned with the tuning current at that moment.
    return s.instrument != plain.instrument || s.temperament != plain.temperament || !s.keyboardMap.empty() ||
           s.transposition != plain.transposition;
}

}  // namespace

int RunRender(const RenderOptions& options, std::string& error) {
    const settings::StartSettings start = settings::ResolveStartSettings(
        options.configDir, options.settingOptions, settings::FolderRule::GivenOnly);
    if (!start.warning.empty()) {
        std::fprintf(stderr, "vellora-render: %s\n", start.warning.c_str());
    }
    if (!start.error.empty()) {
        error = start.error;
        return 1;
    }
    // Listing ends here, before a host exists or an output is opened. With both flags given, the
    // instruments win.
    if (options.listInstruments || options.listTemperaments) {
        std::fputs(options.listInstruments ? tuning::InstrumentList(start.start.userTunings).c_str()
                                           : tuning::TemperamentList().c_str(),
                   stdout);
        return 0;
    }
    RenderOptions o = options;
    if (!o.viewGiven) {
        o.precise = start.start.view == settings::View::Precise;
        o.strum = start.start.view == settings::View::Strum;
    }
    settings::Settings first = start.start;
    // --view is not among the collected settings, so the resolved settings do not know of it.
    // Writing the view back from the flags makes the stored settings agree with what is shown.
    first.view = o.precise ? settings::View::Precise
                 : o.strum ? settings::View::Strum
                           : settings::View::Classic;
    SetStartSettings(first, start.loaded, start.dir, start.notice);
    HeadlessHost host(o.screenWidth, o.screenHeight);
    if (!SetUpAudio(o, host, error)) {
        return 1;
    }
    if (!o.eventsFile.empty() && !ScheduleEvents(o, host, error)) {
        return 1;
    }
    host.SetKeepFrames(false);
    std::string frameFailure;
    if (!o.framesDir.empty() && !SetUpFrames(o.framesDir, host, frameFailure, error)) {
        return 1;
    }
    double inputSeconds = signals::SignalSeconds(signals::DescribeInput(o.input, o.loop));
    // A negative length stands for an input without an end. A 3 s file runs for 5 s and a tone for
    // 8 + 2 = 10 s, unless --duration overrides both.
    double seconds = o.durationSeconds.value_or(inputSeconds >= 0 ? inputSeconds + AfterInputSeconds
                                                                  : EndlessInputSeconds + AfterInputSeconds);
    host.SetEndTime(static_cast<Micros>(seconds * 1e6));
    // Tested before the file is opened, so a refused run leaves an existing readings file alone.
    // It also applies when strum is the remembered view and --view was not given.
    if (!o.readingsCsv.empty() && o.strum) {
        error = "--readings has no rows for the strum view; vellora-analyse --strum reads a strum";
        return 1;
    }
    signals::OutputFile readings;
    if (!o.readingsCsv.empty()) {
        std::string reason;
        if (!readings.Open(o.readingsCsv, reason)) {
            error = "cannot write the readings file '" + o.readingsCsv + "': " + reason;
            return 1;
        }
        auto lost = [&host] { host.SetEndTime(host.Now()); };  // a lost row would not be the last
        if (o.precise) {
            StartPreciseReadingTap(readings.Stream(), o.input, Tuned(first), lost);
        } else {
            StartReadingTap(
                readings.Stream(), o.input, [&host] { return host.audio().CapturedSamples(); }, lost);
        }
    }
    host.SetRealTimePacing(o.realtime ? 1.0 : 0.0);
    if (o.failAlloc > 0) {
        // Armed after the host, input and outputs are set up, so none of their allocations can be
        // the one that fails.
        platform::kernel32::FailNthAllocation(o.failAlloc);
    }

    SetStartView(TunerViewOf(first.view));
    int code = platform::RunWinMain(host, ProgramResources(), WinMain);

    error = FinishOutputs(o, host, readings, frameFailure);
    // A lost output outranks the program's own code: a run that ended with 3 and also lost a row
    // returns 1.
    if (!error.empty()) {
        return 1;
    }
    // A change that could not be saved was said on stderr when it failed; the run did not keep it.
    return code != 0 ? code : SettingsUnsaved() ? 1 : 0;
}

}  // namespace vellora::render
