// The pitch pipe through vellora-render: the tone written with --output measured from the WAV file, at the
// volume of the settings folder, and a volume changed by a key remembered there for the next run.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "VelloraVersion.h"
#include "app/settings/SettingsFile.h"
#include "tests/support/ToneMeasure.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t Second = 8000;  // samples
const std::string Render = std::string(VELLORA_BINARY_DIR) + "/tools/vellora-render/vellora-render";

class RenderPitchPipe : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vellora-pipe-test-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The precise view for 4 s with `events`; the exit status.
    int Run(const std::string& args, const std::string& events) {
        std::ofstream(dir_ / "events") << events;
        const std::string command = Render + " --view precise --input tone:110 --duration 4 --config-dir " +
                                    (dir_ / "config").string() + " --events " + (dir_ / "events").string() +
                                    " --output " + Wav().string() + " " + args + " >/dev/null 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path Wav() const { return dir_ / "tone.wav"; }

    std::vector<int16_t> ReadWav() const {
        SF_INFO info{};
        SNDFILE* file = sf_open(Wav().string().c_str(), SFM_READ, &info);
        EXPECT_NE(file, nullptr);
        if (file == nullptr) {
            return {};
        }
        EXPECT_EQ(info.samplerate, 8000);
        EXPECT_EQ(info.channels, 1);
        std::vector<int16_t> track(static_cast<size_t>(info.frames));
        sf_read_short(file, track.data(), info.frames);
        sf_close(file);
        return track;
    }

    fs::path dir_;
};

// Werckmeister III on C under A4 = 442: string 5 of a guitar (A2) is A, so it sounds 442 / 4 exactly; the
// folder's volume of 25 % sets its peak.
TEST_F(RenderPitchPipe, TheWavHoldsTheStringsTargetAtTheRememberedVolume) {
    std::ofstream(dir_ / "config" / "settings.ini") << "[audio]\npitch-pipe-volume = 25\n";
    ASSERT_EQ(Run("--a4 442 --instrument guitar --temperament werckmeister3", "1 key 5\n3 key p\n"), 0);
    const std::vector<int16_t> track = ReadWav();
    ASSERT_GT(track.size(), Second * 3);
    const double hz = tonemeasure::Frequency(track, 8000.0, Second * 3 / 2, Second * 3);
    EXPECT_NEAR(1200.0 * std::log2(hz / 110.5), 0.0, 0.001) << hz << " Hz";
    EXPECT_NEAR(tonemeasure::Peak(track, Second * 3 / 2, Second * 3), 0.25 * 32000, 1.0);
    const tonemeasure::Span sounding = tonemeasure::Sounding(track);
    EXPECT_GE(sounding.begin, Second);
    EXPECT_LE(sounding.end, Second * 7 / 2) << "stopped by the second key";
}

TEST_F(RenderPitchPipe, AVolumeKeyIsRemembered) {
    ASSERT_EQ(Run("", "1 key p\n1.5 key v\n1.6 key v\n2 key c\n"), 0);
    EXPECT_EQ(settings::LoadSettings(dir_ / "config").settings.pitchPipeVolume, 60);
    ASSERT_EQ(Run("", "1 key p\n"), 0);
    EXPECT_NEAR(tonemeasure::Peak(ReadWav(), Second * 2, Second * 4), 0.6 * 32000, 1.0)
        << "the next run plays at 60 %";
}

}  // namespace
