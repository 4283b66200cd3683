// A recording that fails, on the simulated devices through the whole WinMain: the precise view says so
// on its own screen (no box, no dialog), tries again every few seconds and clears the line when a device
// works; the classic view tries again for a while with its last frame as it is, then shows its dialog
// and the run ends non-zero. The precise view's input meter: digital silence and clipping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TunerHarness.h"
#include "app/Commands.h"
#include "app/PreciseMeasurement.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "audio/InputChoice.h"
#include "signals/SignalSource.h"

using namespace tuner_test;

namespace {

// What the precise view showed at a moment of the run.
struct Seen {
    Micros at = 0;
    std::string notice;
    bool silent = false;
    bool clipping = false;
    double dbfs = 0.0;
};

// The last pitched frequency read, and when.
double g_lastHz = 0.0;
double g_lastPitched_s = -1.0;
void KeepReading(const pitch::PitchReading& reading) {
    if (reading.pitched) {
        g_lastHz = reading.frequency_hz;
        g_lastPitched_s = reading.time_s;
    }
}

class RecordingTrouble : public testing::Test {
  protected:
    void SetUp() override {
        g_lastHz = 0.0;
        g_lastPitched_s = -1.0;
        SetPreciseReadingObserver(KeepReading);
        SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    }
    void TearDown() override { SetPreciseReadingObserver(nullptr); }

    // Runs the view until `end`, noting what the precise view showed at each of `times`.
    int Run(TunerView view, double end, const std::vector<double>& times) {
        size_t next = 0;
        host.SetFrameCallback([&](const platform::headless::Frame& frame) {
            while (next < times.size() && frame.time >= Seconds(times[next])) {
                const PreciseSettings s = PreciseSettingsNow();
                seen.push_back(Seen{frame.time, s.notice, s.inputSilent, s.inputClipping, s.inputDbfs});
                ++next;
            }
        });
        host.SetEndTime(Seconds(end));
        SetStartView(view);
        return RunTuner(host);
    }

    bool AnyErrorBox() const {
        for (const auto& frame : host.Frames()) {
            if (frame.title == L"Error") {
                return true;
            }
        }
        return !DialogIds().empty();
    }

    platform::headless::HeadlessHost host;
    std::vector<Seen> seen;
};

// No recording device at the start: a line that names it and what to do, retried; the device appears
// at 4 s, and within one retry the view hears it and the line is gone.
TEST_F(RecordingTrouble, PreciseViewWithoutADeviceSaysSoAndRecoversWhenOneAppears) {
    host.audio().SetInputPresent(false);
    host.audio().SetSource(signals::MakeTone(440.0));
    bool appeared = false;
    host.SetFrameCallback([&](const platform::headless::Frame& frame) {
        seen.push_back(Seen{frame.time, PreciseSettingsNow().notice});
        if (!appeared && frame.time >= Seconds(4.0)) {
            host.audio().SetInputPresent(true);  // plugged in after the retry at about 6 s
            appeared = true;
        }
    });
    host.SetEndTime(Seconds(11.0));
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_FALSE(AnyErrorBox()) << "the precise view keeps its screen";
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(
        seen.front().notice,
        "no recording device: start the sound server (PulseAudio or PipeWire), plug in a microphone; trying "
        "again every 3 s");
    std::vector<Micros> tries;
    for (const Seen& s : seen) {
        if (s.notice == seen.front().notice) {
            tries.push_back(s.at);
        }
    }
    ASSERT_GE(tries.size(), 3U) << "a frame for the start and each failed retry";
    EXPECT_NEAR(static_cast<double>(tries[1] - tries[0]), static_cast<double>(Seconds(3.0)), 1e5);
    EXPECT_EQ(seen.back().notice, "") << "cleared once the device works";
    EXPECT_NEAR(g_lastHz, 440.0, 0.5);
}

// The recording dies at 2 s and can be opened again from 5 s: the line says the recording stopped, the
// retry after 5 s records again.
TEST_F(RecordingTrouble, PreciseViewWhoseRecordingStopsSaysSoAndRecovers) {
    host.audio().SetSource(signals::MakeTone(330.0));
    host.audio().SetCaptureDiesAt(Seconds(2.0));
    host.audio().SetCaptureReturnsAt(Seconds(5.0));
    host.SetFrameCallback([&](const platform::headless::Frame& frame) {
        seen.push_back(Seen{frame.time, PreciseSettingsNow().notice});
    });
    host.SetEndTime(Seconds(10.0));
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_FALSE(AnyErrorBox());
    const std::string stopped =
        "the recording stopped: check the sound server and the microphone; trying again every 3 s";
    bool said = false;
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.at >= Seconds(2.0) || s.notice.empty()) << "nothing to say before";
        said = said || (s.notice == stopped && s.at < Seconds(2.5));
    }
    EXPECT_TRUE(said) << "said at once";
    EXPECT_EQ(seen.back().notice, "");
    EXPECT_GT(g_lastPitched_s, 2.0) << "readings again after the return";
    EXPECT_NEAR(g_lastHz, 330.0, 0.5);
}

// The chosen device is removed at 1.5 s (the server keeps the stream going on another): the view notices
// within a check, records from the default and says so.
TEST_F(RecordingTrouble, PreciseViewNoticesARemovedDevice) {
    const std::vector<std::string> both = {"Simulated Microphone", "USB Mic"};
    host.audio().SetInputNames(both);
    host.audio().SetSource(signals::MakeTone(220.0));
    host.audio().SetSourceOf("USB Mic", signals::MakeTone(330.0));
    settings::Settings s;
    s.inputDevice = "USB Mic";
    SetStartSettings(s, s, {});
    bool removed = false;
    size_t next = 0;
    const std::vector<double> times = {1.4, 5.5};
    host.SetFrameCallback([&](const platform::headless::Frame& frame) {
        if (!removed && frame.time >= Seconds(1.5)) {
            host.audio().SetInputNames({both[0]});
            removed = true;
        }
        while (next < times.size() && frame.time >= Seconds(times[next])) {
            const PreciseSettings p = PreciseSettingsNow();
            seen.push_back(Seen{frame.time, p.notice + "|" + p.input});
            ++next;
        }
    });
    host.SetEndTime(Seconds(6.0));
    SetStartView(TunerView::Precise);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunTuner(host), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].notice, "|USB Mic") << "named while it records";
    EXPECT_EQ(seen[1].notice, "no 'USB Mic': the default input|");
    EXPECT_EQ(host.audio().ChosenInput(), "");
    EXPECT_NEAR(g_lastHz, 220.0, 0.5) << "the default is heard";
}

// The classic view: the recording dies at 2 s and can be opened again from 8 s. No box meanwhile; the
// measurement goes on after the return and the run ends with 0.
TEST_F(RecordingTrouble, ClassicViewRetriesALostRecording) {
    host.audio().SetSource(signals::MakeTone(440.0));
    host.audio().SetCaptureDiesAt(Seconds(2.0));
    host.audio().SetCaptureReturnsAt(Seconds(8.0));
    EXPECT_EQ(Run(TunerView::Classic, 14.0, {}), 0);
    EXPECT_FALSE(AnyErrorBox());
    for (const auto& frame : host.Frames()) {
        EXPECT_FALSE(frame.time > Seconds(2.5) && frame.time < Seconds(8.0))
            << "the last frame stays meanwhile";
    }
    const platform::headless::Frame* last = &host.Frames().front();
    for (const auto& frame : host.Frames()) {
        last = frame.time <= Seconds(13.5) ? &frame : last;
    }
    EXPECT_EQ(KeyColour(*last, 0), LitKey) << "A lit again after the return";
    EXPECT_GT(host.audio().CapturedSamples(), 8000U * 4) << "recorded again";
}

// Without a return: tries three seconds apart for thirty seconds, then dialog 105 as before, and a
// non-zero exit.
TEST_F(RecordingTrouble, ClassicViewGivesUpWithItsDialogAndAnErrorCode) {
    host.audio().SetSource(signals::MakeTone(440.0));
    host.audio().SetCaptureDiesAt(Seconds(2.0));
    host.PressKey(Seconds(38.0), VK_RETURN);
    EXPECT_EQ(Run(TunerView::Classic, 45.0, {}), ErrorBoxExitCode);
    ASSERT_EQ(DialogIds(), std::vector<int>{105});
    EXPECT_GE(DialogsSeen()[0].at, Seconds(2.0 + 30.0)) << "after thirty seconds of tries";
    EXPECT_LT(DialogsSeen()[0].at, Seconds(2.0 + 34.0));
    EXPECT_LT(host.Now(), Seconds(45.0)) << "the program ended with the dialog";
}

struct MeterCase {
    const char* name;
    std::unique_ptr<signals::SignalSource> (*source)();
    bool silent;
    bool clipping;
    double dbfs;  // the peak, to 0.5 dB
};

class InputMeter : public testing::TestWithParam<MeterCase> {};

// Digital silence is said after a second, not before; a quiet tone is not silence; a tone at full scale
// overdriven clips; the level is the block's peak.
TEST_P(InputMeter, ReadsEachBlock) {
    const MeterCase& c = GetParam();
    platform::headless::HeadlessHost host;
    host.audio().SetSource(c.source());
    std::vector<PreciseSettings> at;
    host.SetFrameCallback([&](const platform::headless::Frame& frame) {
        const Micros next = at.empty() ? Seconds(0.8) : Seconds(2.5);
        if (at.size() < 2 && frame.time >= next) {
            at.push_back(PreciseSettingsNow());
        }
    });
    host.SetEndTime(Seconds(3.0));
    SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    ASSERT_EQ(at.size(), 2U);
    EXPECT_FALSE(at[0].inputSilent) << "not within the first second";
    EXPECT_EQ(at[1].inputSilent, c.silent);
    EXPECT_EQ(at[1].inputClipping, c.clipping);
    EXPECT_NEAR(at[1].inputDbfs, c.dbfs, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputMeter,
    testing::Values(
        MeterCase{"DigitalSilence", [] { return signals::MakeSilence(); }, true, false, -120.0},
        MeterCase{"QuietTone", [] { return signals::MakeTone(440.0, 33.0); }, false, false, -60.0},
        MeterCase{"HalfScale", [] { return signals::MakeTone(440.0, 16384.0); }, false, false, -6.0},
        MeterCase{"Overdriven", [] { return signals::MakeTone(440.0, 40000.0); }, false, true, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
