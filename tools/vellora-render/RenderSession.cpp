#include "RenderSession.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "EventScript.h"
#include "ReadingTap.h"
#include "app/WinMain.h"
#include "backends/headless/HeadlessHost.h"
#include "core/kernel32/AllocFaults.h"
#include "platform/Runtime.h"
#include "resources/ProgramResources.h"
#include "signals/InputDescription.h"
#include "signals/SignalSource.h"

namespace vellora::render {
namespace {

using platform::Micros;
using platform::headless::HeadlessHost;

constexpr double EndlessInputSeconds = 8;  // a tone or silence: long enough for a few readings
constexpr double AfterInputSeconds = 2;

bool ScheduleEvents(const RenderOptions& o, HeadlessHost& host, std::string& error) {
    std::ifstream in(o.eventsFile, std::ios::binary);
    if (!in) {
        error = "cannot read the events file '" + o.eventsFile + "'";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<ScriptEvent> events;
    if (!ParseEventScript(text.str(), o.screenWidth, o.screenHeight, events, error)) {
        error = o.eventsFile + ": " + error;
        return false;
    }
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
                host.PressKey(e.atMicros, 'A', true);
                break;
            case ScriptEvent::Kind::Enter:
                host.PressKey(e.atMicros, VK_RETURN);
                break;
            case ScriptEvent::Kind::Escape:
                host.PressKey(e.atMicros, VK_ESCAPE);
                break;
        }
    }
    return true;
}

bool SetUpFrames(const std::string& dir, HeadlessHost& host, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        error = "cannot make the frames folder '" + dir + "'";
        return false;
    }
    auto count = std::make_shared<unsigned long>(0);
    host.SetFrameCallback([dir, count](const platform::headless::Frame& frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05lu.png", ++*count);
        if (!HeadlessHost::SavePng(frame, (std::filesystem::path(dir) / name).string())) {
            std::fprintf(stderr, "vellora-render: cannot write %s/%s\n", dir.c_str(), name);
        }
    });
    return true;
}

bool SetUpAudio(const RenderOptions& o, HeadlessHost& host, std::string& error) {
    auto source = signals::MakeSignalSource(signals::DescribeInput(o.input, o.loop));
    if (!source.source) {
        error = "cannot use the input '" + o.input + "': " + source.error;
        return false;
    }
    host.audio().SetSource(std::move(source.source));
    host.audio().SetInputPresent(!o.noInputDevice);
    if (o.outputDevices) {
        host.audio().SetOutputDevices(std::vector<platform::headless::SimOutputDevice>(*o.outputDevices));
    }
    return true;
}

}  // namespace

int RunRender(const RenderOptions& o, std::string& error) {
    HeadlessHost host(o.screenWidth, o.screenHeight);
    if (!SetUpAudio(o, host, error)) {
        return 1;
    }
    if (!o.eventsFile.empty() && !ScheduleEvents(o, host, error)) {
        return 1;
    }
    host.SetKeepFrames(false);
    if (!o.framesDir.empty() && !SetUpFrames(o.framesDir, host, error)) {
        return 1;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> readings(nullptr, std::fclose);
    if (!o.readingsCsv.empty()) {
        readings.reset(std::fopen(o.readingsCsv.c_str(), "w"));
        if (!readings) {
            error = "cannot write the readings file '" + o.readingsCsv + "'";
            return 1;
        }
        StartReadingTap(readings.get(), o.input, [&host] { return host.audio().CapturedSamples(); });
    }
    double inputSeconds = signals::SignalSeconds(signals::DescribeInput(o.input, o.loop));
    double seconds = o.durationSeconds.value_or(inputSeconds >= 0 ? inputSeconds + AfterInputSeconds
                                                                  : EndlessInputSeconds + AfterInputSeconds);
    host.SetEndTime(static_cast<Micros>(seconds * 1e6));
    host.SetRealTimePacing(o.realtime ? 1.0 : 0.0);
    if (o.failAlloc > 0) {
        platform::kernel32::FailNthAllocation(o.failAlloc);
    }

    int code = platform::RunWinMain(host, ProgramResources(), WinMain);

    StopReadingTap();
    if (!o.outputWav.empty() && !host.audio().SavePlayback(o.outputWav, error)) {
        error = "cannot write '" + o.outputWav + "': " + error;
        return 1;
    }
    return code;
}

}  // namespace vellora::render
