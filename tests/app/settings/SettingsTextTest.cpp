// The settings file's text: what the program writes reads back the same, and every kind of bad line is
// refused with its line number and nothing of the file used.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/settings/FreeText.h"
#include "app/settings/SettingsText.h"

namespace settings {
namespace {

Settings Everything() {
    Settings s;
    s.view = View::Precise;
    s.a4 = 415.3;
    s.instrument = "open-d";
    s.temperament = "/home/player/scales/my werck;#.scl";
    s.temperamentRoot = 10;
    s.keyboardMap = "/home/player/scales/white keys.kbm";
    s.transposition = "Eb";
    // The name has blanks at both ends and holds a backslash, a ; and a #. Written plainly, the
    // outer blanks could be trimmed and the rest taken for a comment, so it comes back equal only
    // if the escapes work both ways.
    s.inputDevice = " USB Audio \\ Mic; #2 \xC3\xA9t\xC3\xA9 \t";
    s.windowWidth = 480;
    s.windowHeight = 640;
    s.pitchPipeVolume = 0;
    s.keysLearned = true;
    // The instrument above is open-d, so a tuning of that name must be here, or the text would be
    // refused on reading.
    s.userTunings = {tuning::MakeUserTuning("open-d", "D2 A2 D3 F#3 A3 D4").value.value(),
                     tuning::MakeUserTuning("nashville", "E3 A3 D4 G4 B3 E4").value.value()};
    return s;
}

// Long free text, with blanks where the lines fold and a name that is not UTF-8.
Settings LongValues() {
    Settings s;
    for (int k = 0; k < 40; ++k) s.temperament += "/a folder  with   blanks " + std::to_string(k);
    s.temperament += std::string(100, '=') + ".scl";            // a piece ending in '=' is not the key's line
    for (int k = 0; k < 100; ++k) s.temperament += "\xC3\xA9";  // characters of two bytes across the folds
    // The 301 blanks in a row must cross a fold, since a line holds at most 190 bytes. Blanks that
    // begin a folded line are dropped as indentation on reading, so there they survive only when
    // escaped.
    s.inputDevice = std::string(119, 'x') + " " + std::string(300, ' ') + "\xB3\\";
    return s;
}

TEST(SettingsText, RoundTripsDefaultsAndEveryFieldSet) {
    for (const Settings& s : {Settings{}, Everything(), LongValues()}) {
        const std::string text = FormatSettings(s);
        const ParsedSettings back = ParseSettings(text);
        ASSERT_FALSE(back.error) << back.error->line << ": " << back.error->message << "\n" << text;
        EXPECT_TRUE(back.settings == s) << text;
    }
}

TEST(SettingsText, ReadsWhatAPersonWritesByHand) {
    // A byte order mark, both comment signs, a line of blanks, a comment after a value and a colon
    // in place of the equals sign are all accepted, and a tuning may stand before the [tuner]
    // section that names it.
    const ParsedSettings p = ParseSettings(
        "\xEF\xBB\xBF; my settings\n# also a comment\n\n[tuning.Low-C]\nstrings = C2 G2 D3 G3 B3 E4\n"
        "[tuner]\n  \na4=442 ; orchestra\ninstrument = Low-C\ntemperament = Werckmeister III\n"
        "temperament-root = Bb\ntranspose = concert\n[window]\nwidth: 300\n");
    ASSERT_FALSE(p.error) << p.error->line << ": " << p.error->message;
    EXPECT_EQ(p.settings.a4, 442.0);
    EXPECT_EQ(p.settings.instrument, "low-c");
    EXPECT_EQ(p.settings.temperament, "werckmeister3");
    EXPECT_EQ(p.settings.temperamentRoot, 10);
    EXPECT_EQ(p.settings.transposition, "C");
    EXPECT_EQ(p.settings.windowWidth, 300);
    ASSERT_EQ(p.settings.userTunings.size(), 1u);
    EXPECT_EQ(p.settings.userTunings[0].strings.size(), 6u);
}

TEST(SettingsText, LongValuesFoldOverIndentedLinesAndJoinBack) {
    const std::string text = FormatSettings(LongValues());
    size_t longest = 0;
    // The length is taken without the newline. The scan needs a newline after the last line as
    // well: without one, find gives npos, and npos + 1 wraps round to 0.
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        longest = std::max(longest, end - at);
    }
    EXPECT_LE(longest, MaxSettingsLine);
    // The pieces are joined with nothing between them, so USB, \x20Audio and Mic give "USB
    // AudioMic", whose one blank is the escaped one. A key that starts in the first column ends
    // the value.
    const ParsedSettings p =
        ParseSettings("[audio]\ninput-device = USB\n  \\x20Audio\n\tMic\npitch-pipe-volume = 9\n");
    ASSERT_FALSE(p.error) << p.error->message;
    EXPECT_EQ(p.settings.inputDevice, "USB AudioMic");
    EXPECT_EQ(p.settings.pitchPipeVolume, 9);
}

TEST(SettingsText, EscapesCarryEveryByteIniCannot) {
    const std::string awkward = std::string(" a;b#c\\d\x01\x7f\t", 11);
    // The leading blank is escaped, while a blank inside a value stays, as the Mic value below
    // shows. The backslash is doubled, and the other escaped bytes get two upper-case hex digits.
    EXPECT_EQ(EscapedValue(awkward), "\\x20a\\x3Bb\\x23c\\\\d\\x01\\x7F\\x09");
    EXPECT_EQ(UnescapedValue(EscapedValue(awkward)).value_or("?"), awkward);
    // Bytes that are not UTF-8 are escaped too, so the line stays text; UTF-8 is written as it is.
    EXPECT_EQ(EscapedValue("Mic \xB3"), "Mic \\xB3");
    EXPECT_EQ(EscapedValue("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(UnescapedValue("Mic \\xB3").value_or("?"), "Mic \xB3");
    // An escape needs a known letter, and two hex digits after an x. The last case has a sign
    // where a digit belongs, which a general number parser might accept.
    for (const char* broken : {"\\", "\\q", "\\x4", "\\xZZ", "a\\x-1"})
        EXPECT_FALSE(UnescapedValue(broken)) << broken;
}

// The name becomes part of the test's name, so it must be unique and plain. The text is a
// std::string because some cases contain NUL bytes; those pass their length, as the literal would
// otherwise end at the first NUL. Lines count from 1, and 0 is an error of the whole file.
struct BadText {
    const char* name;
    std::string text;
    int line;
    const char* message;
};

class SettingsRefused : public testing::TestWithParam<BadText> {};

TEST_P(SettingsRefused, NamesTheLineAndUsesTheDefaults) {
    const BadText& c = GetParam();
    const ParsedSettings p = ParseSettings(c.text);
    ASSERT_TRUE(p.error) << c.text;
    EXPECT_EQ(p.error->line, c.line) << p.error->message;
    EXPECT_NE(p.error->message.find(c.message), std::string::npos) << p.error->message;
    // Nothing read before the error is kept: the valid view = precise in Tuner is dropped as well.
    EXPECT_TRUE(p.settings == Settings{});
}

const std::string Tuner = "[tuner]\nview = precise\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRefused,
    testing::Values(
        BadText{"A4Zero", Tuner + "a4 = 0\n", 3, "between 400 and 480"},
        BadText{"A4Nan", Tuner + "a4 = nan\n", 3, "finite"},
        BadText{"A4Word", Tuner + "a4 = high\n", 3, "'high'"},
        BadText{"View", "[tuner]\nview = fancy\n", 2, "classic, precise or strum"},
        BadText{"UnknownInstrument", Tuner + "instrument = banjo\n[audio]\n", 3, "guitar, drop-d"},
        BadText{"UnknownTemperament", Tuner + "temperament = kirnberger\n", 3, "equal, pythagorean, just"},
        BadText{"Root", Tuner + "temperament-root = H\n", 3, "'H'"},
        BadText{"Transpose", Tuner + "transpose = D\n", 3, "C, Bb, Eb, F"},
        BadText{"UnknownKey", Tuner + "tempo = 120\n", 3, "unknown setting 'tempo' in [tuner]"},
        BadText{"UnknownSection", "[colours]\nneedle = red\n", 2, "unknown section [colours]"},
        BadText{"KeyOutsideSections", "a4 = 442\n", 1, "unknown section []"},
        BadText{"Volume", "[audio]\npitch-pipe-volume = 101\n", 2, "0 to 100"},
        BadText{"VolumeWord", "[audio]\npitch-pipe-volume = loud\n", 2, "'loud'"},
        BadText{"WindowTiny", "[window]\nwidth = 50\n", 2, "0 or 100 to 16384"},
        BadText{"WindowHuge", "[window]\nheight = 99999999999\n", 2, "0 or 100 to 16384"},
        BadText{"KeysLearned", "[window]\nkeys-learned = yes\n", 2, "keys-learned is 0 or 1, not 'yes'"},
        BadText{"DeviceEscape", "[audio]\ninput-device = Mic\\q\n", 2, "broken escape"},
        BadText{"TuningNote", "[tuning.odd]\nstrings = E2 Q3\n", 2, "'Q3' is not a note"},
        BadText{"TuningTwice", "[tuning.a]\nstrings = E2\n[tuning.A]\nstrings = E3\n", 4, "written twice"},
        BadText{"TuningBuiltInName", "[tuning.guitar]\nstrings = E2\n", 2, "built-in instrument"},
        BadText{"TuningKey", "[tuning.a]\nnotes = E2\n", 2, "unknown setting 'notes' in [tuning.a]"},
        BadText{"NotALine", Tuner + "just some words\n", 3, "not a setting"},
        BadText{"OpenSection", "[tuner\n", 1, "not a setting"},
        BadText{"FirstErrorWins", Tuner + "oops\na4 = 0\n", 3, "not a setting"},
        BadText{"FirstErrorWinsHandler", Tuner + "a4 = 0\noops\n", 3, "between 400 and 480"},
        BadText{"PngGarbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18), 1, "not UTF-8"},
        BadText{"ElfGarbage",
                std::string("\x7f"
                            "ELF\x02\x01\x01\0\0\0\n",
                            11),
                1, "binary data"},
        BadText{"NulInValue",
                Tuner + std::string("a4 = 44\0"
                                    "2\n",
                                    10),
                3, "binary data"},
        BadText{"NotUtf8", "[audio]\ninput-device = \xFF\xFE\n", 2, "not UTF-8"},
        BadText{"TruncatedUtf8", "[audio]\ninput-device = caf\xC3", 2, "not UTF-8"},
        BadText{"LongLine", "[audio]\ninput-device = " + std::string(300, 'm') + "\n", 2, "longer than 190"},
        BadText{"TooLarge", std::string(MaxSettingsBytes + 1, ';'), 0, "larger than 64 KiB"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings
