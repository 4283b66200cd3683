// vellora-analyse --strum: one row per string per update, read against the instrument and capo.
#include <sstream>

#include "ToolFixture.h"
#include "tests/analysis/strum/StrumSynth.h"

namespace {

// Runs the tool with --strum on a synthesised guitar strum and reads its rows back. Strum() writes
// the sound to the test's folder and keeps what was synthesised in truth_, so it must run before a
// test looks at truth_. Run() then gives the status and both outputs, and Rows() cuts the CSV into
// fields. The tests cover the readings against the truth, the targets under a capo and another A4,
// a file cut short, and command lines that are refused with status 1.
class StrumRows : public ToolTest {
  protected:
    // E2, A2 and G3 struck, the other three strings of the guitar not.
    std::string Strum() {
        // Lowest string first, the reverse of the order of the rows; the flags below follow this
        // order too.
        const std::vector<double> targets = {82.4069, 110.0, 146.8324, 195.9977, 246.9417, 329.6276};
        const auto strum =
            strumsynth::RandomStrum(targets, 6, 30.0, 0.02, {true, true, false, true, false, false});
        truth_ = strum;
        return WriteWav16("strum.wav", 8000, strumsynth::Render(strum));
    }
    static std::vector<std::vector<std::string>> Rows(const std::string& csv) {
        std::vector<std::vector<std::string>> rows;
        std::istringstream in(csv);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::istringstream l(line);
            for (std::string f; std::getline(l, f, ',');) fields.push_back(f);
            // getline gives nothing after a final comma, so the empty last field is added by hand:
            // "a,b," must count three.
            if (!line.empty() && line.back() == ',')
                fields.emplace_back();
            rows.push_back(fields);
        }
        return rows;
    }
    strumsynth::Strum truth_;
};

TEST_F(StrumRows, EveryStringHasItsRowHighestFirstAndOnlyTheStruckAreRead) {
    const ToolRun r = Run({"--strum", "--instrument", "guitar", Strum()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Rows(r.out);
    // More than 120 rows with the header means at least 20 whole updates of six strings; with
    // fewer, the checks below would prove little.
    ASSERT_GT(rows.size(), 6u * 20);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "file,time_s,string,note,target_hz,frequency_hz,cents,cents_sigma,clarity,state");
    const char* notes[] = {"E4", "B3", "G3", "D3", "A2", "E2"};
    int unstruck = 0, unstruckQuiet = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 10u) << i;
        // Row 0 is the header, so row 1 is string 1 and row 7 is string 1 of the next update.
        const size_t string = (i - 1) % 6;  // 0: string 1, E4
        EXPECT_EQ(rows[i][2], std::to_string(string + 1));
        EXPECT_EQ(rows[i][3], notes[string]);
        // The reading's four fields exactly when the string is heard.
        const bool heard = rows[i][9] == "heard";
        EXPECT_EQ(rows[i][5].empty(), !heard) << i;
        // A string that is not heard must leave all four fields empty, not just the frequency.
        EXPECT_EQ(rows[i][5].empty() && rows[i][6].empty() && rows[i][7].empty() && rows[i][8].empty(),
                  !heard);
        const double time = std::stod(rows[i][1]);
        // Until half a second after the last onset only the layout is checked, not which strings
        // are heard or how well they are read.
        if (time < truth_.LastOnset() + 0.5)
            continue;
        // The truth runs from low to high and the rows from high to low: G3 is row index 2 and
        // truth index 3.
        const auto& s = truth_.strings[5 - string];
        if (s.struck) {
            ASSERT_TRUE(heard) << notes[string] << " at " << time;
            // A cent is about 0.0578 % of the frequency, so at 110 Hz the reading may be off by
            // some 0.064 Hz.
            EXPECT_NEAR(std::stod(rows[i][5]), s.TruthHz(), s.TruthHz() * 0.001 / 1.731);  // 1 cent
        } else {
            ++unstruck;
            unstruckQuiet += !heard;
        }
    }
    // An unstruck string may be taken as heard in at most one row of twenty: of 120 such rows, 114
    // must be quiet.
    EXPECT_GE(unstruckQuiet, 0.95 * unstruck);
}

TEST_F(StrumRows, TheCapoAndA4MoveTheTargetsAndJsonHasNulls) {
    const ToolRun r =
        Run({"--strum", "--json", "--instrument", "guitar", "--capo", "2", "--a4", "432", Strum()});
    ASSERT_EQ(r.status, 0) << r.err;
    // JSON output has no header, so the first line is already the row of string 1. Its target is
    // 329.6276 x 432/440, raised two semitones by the capo: 363.2673 Hz.
    const std::string first = r.out.substr(0, r.out.find('\n'));
    EXPECT_NE(first.find("\"string\":1,\"note\":\"F#4\",\"target_hz\":363.2673"), std::string::npos) << first;
    EXPECT_NE(first.find("\"frequency_hz\":null"), std::string::npos) << first;
}

TEST_F(StrumRows, AFileThatEndsEarlyKeepsTheRowsBeforeItsEndAndFails) {
    std::ifstream in(Strum(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The WAV header is kept whole and still promises the full length, while the samples stop half
    // way.
    const std::string cut = WriteBytes("cut.wav", bytes.substr(0, bytes.size() / 2));
    const ToolRun r = Run({"--strum", "--instrument", "guitar", cut});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cut.wav"), std::string::npos) << r.err;
    const auto rows = Rows(r.out);
    ASSERT_GT(rows.size(), 6u * 20);  // a second and a half of the three seconds
    // The last rows must come from close to the cut at 1.5 s, so what was read before the failure
    // is not thrown away.
    EXPECT_GT(std::stod(rows.back()[1]), 1.4);
}

TEST_F(StrumRows, CommandLinesItCannotServeAreRefused) {
    const std::string file = Strum();
    // Each command line comes with words its error must contain. Capo 2 is accepted with --strum
    // above, but 13 is refused although it is a number.
    const std::pair<std::vector<std::string>, const char*> bad[] = {
        {{"--strum", file}, "--strum needs --instrument"},
        {{"--strum", "--instrument", "chromatic", file}, "--strum needs --instrument"},
        {{"--capo", "2", file}, "--capo needs --strum"},
        {{"--strum", "--instrument", "guitar", "--capo", "13", file}, "--capo needs a number"},
        {{"--strum", "--precise", "--instrument", "guitar", file}, "give one"},
    };
    for (const auto& [args, words] : bad) {
        const ToolRun r = Run(args);
        EXPECT_EQ(r.status, 1) << words;
        EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
    }
}

}  // namespace
