// The precise view's readings written by vellora-render against those of vellora-analyse --precise on one
// recording: under the same tuning options both programs write the same file, byte for byte, the tuning's
// string and target_hz columns included; without a tuning neither writes them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "VelloraVersion.h"
#include "signals/WavFile.h"

namespace fs = std::filesystem;

namespace {

const std::string Tools = std::string(VELLORA_BINARY_DIR) + "/tools/";

std::string Slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TunedCase {
    const char* name;
    const char* options;
    bool columns;  // string,target_hz follow the others
};

class RenderTunedReadings : public testing::TestWithParam<TunedCase> {};

TEST_P(RenderTunedReadings, EqualThoseOfTheAnalyserUnderTheSameOptions) {
    const TunedCase& c = GetParam();
    const fs::path dir = fs::temp_directory_path() /
                         ("vellora-tuned-readings-" + std::string(c.name) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A slightly sharp A string with its octave, then a G3 a little flat: two notes, two strings.
    std::vector<int16_t> samples(24000);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double hz = i < 12000 ? 111.0 : 195.2;
        const double t = static_cast<double>(i) / 8000.0;
        samples[i] = static_cast<int16_t>(std::lround(6000.0 * std::sin(2.0 * std::numbers::pi * hz * t) +
                                                      2000.0 * std::sin(4.0 * std::numbers::pi * hz * t)));
    }
    const std::string wav = (dir / "notes.wav").string();
    std::string error;
    ASSERT_TRUE(signals::SaveWav(wav, samples, 8000, error)) << error;

    const std::string options = c.options;
    ASSERT_EQ(Shell(Tools + "vellora-render/vellora-render --view precise --duration 3 --input " + wav + " " +
                    options + " --readings " + (dir / "render.csv").string() + " >/dev/null 2>&1"),
              0);
    ASSERT_EQ(Shell(Tools + "vellora-analyse/vellora-analyse --precise --hop 256 " + options + " " + wav +
                    " >" + (dir / "analyse.csv").string() + " 2>/dev/null"),
              0);
    const std::string render = Slurp(dir / "render.csv");
    const std::string analyse = Slurp(dir / "analyse.csv");
    EXPECT_EQ(render.substr(0, render.find('\n')).ends_with(",string,target_hz"), c.columns);
    EXPECT_GT(render.size(), 80u * 40u) << "one row per 256 samples";
    EXPECT_EQ(render, analyse);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderTunedReadings,
    testing::Values(TunedCase{"plain", "", false}, TunedCase{"a4_442", "--a4 442", false},
                    TunedCase{"guitar", "--instrument guitar", true},
                    TunedCase{"guitar_werckmeister_bb",
                              "--instrument guitar --temperament werckmeister3 --transpose Bb --a4 442",
                              true},
                    TunedCase{"just_on_d", "--temperament just --temperament-root D", true},
                    TunedCase{"eb", "--transpose Eb", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
