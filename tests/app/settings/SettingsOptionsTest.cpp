// The command-line options that change a setting, and the settings resolved into a tuning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings/Settings.h"
#include "records/ShortText.h"

namespace settings {
namespace {

TEST(SettingOptions, GoodValuesAreStoredInTheirCanonicalSpelling) {
    Settings s;
    const struct {
        const char* option;
        const char* value;
    } applied[] = {{"--a4", "415.0"},
                   {"--instrument", "Drop D"},
                   {"--temperament", "Just Intonation"},
                   {"--transpose", "bb"},
                   {"--temperament-root", "F#"},
                   {"--view", "precise"},
                   {"--input-device", "USB Mic"}};
    for (const auto& a : applied) EXPECT_EQ(ApplyOption(s, a.option, a.value), "") << a.option;
    EXPECT_EQ(s.a4, 415.0);
    EXPECT_EQ(s.instrument, "drop-d");
    EXPECT_EQ(s.temperament, "just");
    EXPECT_EQ(s.transposition, "Bb");
    // The root is kept as semitones above C, so F# is 6.
    EXPECT_EQ(s.temperamentRoot, 6);
    EXPECT_EQ(s.view, View::Precise);
    EXPECT_EQ(s.inputDevice, "USB Mic");
}

// A value longer than the settings file keeps is refused when it is set, not when the file is read
// next; a long value is cut in the message, which stays one short line.
TEST(SettingOptions, ValuesTooLongToKeepAreRefusedInShortMessages) {
    const struct {
        const char* option;
        size_t length;
        const char* message;
    } cases[] = {
        {"--input-device", 5000, "--input-device: a name of 5000 bytes ('ddddd"},
        {"--input-device", 100000, "is longer than the 4096 a device's name may have"},
        {"--view", 100000, "--view: the views are classic, precise and strum, not 'ddddd"},
    };
    for (const auto& c : cases) {
        Settings s;
        const std::string error = ApplyOption(s, c.option, std::string(c.length, 'd'));
        EXPECT_NE(error.find(c.message), std::string::npos) << error.substr(0, 300);
        // The dots before the closing quote mark a value that was cut; the bound of 200 bytes
        // holds for 100000 bytes of input as for 5000.
        EXPECT_NE(error.find("...'"), std::string::npos) << error.substr(0, 300);
        EXPECT_LT(error.size(), 200u);
        EXPECT_TRUE(s == Settings{});
    }
    Settings s;
    // The limit is inclusive: a name of exactly 4096 bytes is stored.
    EXPECT_EQ(ApplyOption(s, "--input-device", std::string(4096, 'd')), "") << "the longest name kept";
}

// Names are cut between characters, never inside one.
TEST(ShortNames, AreCutBetweenCharacters) {
    // The limit counts bytes and includes the three dots, so 81 letters at limit 80 keep 77. At
    // limit 9 there is room for 6 bytes, but the sixth is the first half of the e-acute, so the
    // cut moves back to 5. At limit 11 the room is 8 bytes, which ends just after the e-acute, and
    // the character stays.
    const struct {
        std::string text;
        size_t limit;
        std::string cut;
    } cases[] = {
        {"USB Mic", 80, "USB Mic"},
        {std::string(81, 'x'), 80, std::string(77, 'x') + "..."},
        {"abcde\xc3\xa9"
         "ghij",
         9, "abcde..."},  // the e-acute would be split at byte 6
        {"abcdef\xc3\xa9"
         "ghij",
         11, "abcdef\xc3\xa9..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortText(c.text, c.limit), c.cut);
    }
}

TEST(SettingOptions, BadValuesAreRefusedWithTheOptionAndTheValidNames) {
    const struct {
        const char* option;
        const char* value;
        const char* message;
    } cases[] = {
        {"--a4", "0", "--a4: A4 must lie between 400 and 480 Hz, not '0'"},
        {"--a4", "nan", "--a4: A4 must be a finite frequency in Hz, not 'nan'"},
        {"--a4", "", "--a4: A4 must be a frequency in Hz"},
        {"--instrument", "banjo",
         "--instrument: unknown instrument 'banjo'; the instruments are: chromatic, guitar,"},
        {"--temperament", "kirnberger",
         "the temperaments are: equal, pythagorean, just, meantone, werckmeister3, vallotti"},
        {"--temperament", "/nowhere/x.scl", "--temperament: /nowhere/x.scl: cannot open the scale file"},
        {"--temperament-root", "X", "--temperament-root: the temperament's root is a note name"},
        {"--transpose", "G", "--transpose: unknown transposition 'G'; the transpositions are: C, Bb, Eb, F"},
        {"--view", "wide", "--view: the views are classic, precise and strum, not 'wide'"},
        {"--tempo", "1", "--tempo: not a setting"},
    };
    for (const auto& c : cases) {
        // Each case starts from the defaults, so the comparison below shows that a refusal changed
        // nothing.
        Settings s;
        EXPECT_NE(ApplyOption(s, c.option, c.value).find(c.message), std::string::npos)
            << ApplyOption(s, c.option, c.value);
        EXPECT_TRUE(s == Settings{}) << c.option << " changed a setting it refused";
    }
    EXPECT_TRUE(IsSettingOption("--temperament-root"));
    EXPECT_FALSE(IsSettingOption("--hop"));
}

TEST(SettingsTuning, ResolvesUserTuningsAndScalaFilesIntoAReading) {
    const auto dir = std::filesystem::path(testing::TempDir());
    // A Scala file holds a description, the number of notes and one pitch per line, where a point
    // marks cents. The loop writes 50.0, 100.0 and so on up to 24 * 50 = 1200.0, the octave that
    // closes the scale.
    std::ofstream(dir / "halves.scl") << "Equal quarter tones\n24\n"
                                      << [] {
                                             std::string lines;
                                             for (int k = 1; k <= 24; ++k)
                                                 lines += std::to_string(50 * k) + ".0\n";
                                             return lines;
                                         }();
    Settings s;
    // The tuning must be in the list before --instrument names it, because an unknown instrument
    // is refused.
    s.userTunings = {tuning::MakeUserTuning("low", "A1 A2").value.value()};
    EXPECT_EQ(ApplyOption(s, "--instrument", "low"), "");
    EXPECT_EQ(ApplyOption(s, "--temperament", (dir / "halves.scl").string()), "");
    EXPECT_EQ(ApplyOption(s, "--transpose", "Bb"), "");
    const auto t = TuningOf(s);
    ASSERT_TRUE(t.value) << t.error;
    // 56 Hz is about 31 cents above A1 at 55 Hz and so nearer to the quarter tone 50 cents up, yet
    // the target is the open string. A1 is listed first but is string 2, as the numbers count from
    // the last string listed. Its name is the written note, for Bb a whole tone above the sounding
    // one, hence B1.
    const auto r = tuning::ReadFrequency(56.0, *t.value);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->stringNumber, 2);
    EXPECT_EQ(r->stringName, "B1");
    EXPECT_NEAR(r->targetHz, 55.0, 1e-9);

    std::filesystem::remove(dir / "halves.scl");
    // The settings keep only the path of the scale and TuningOf reads the file anew, so a file
    // that was there when the option was accepted can still fail here.
    const auto gone = TuningOf(s);
    EXPECT_FALSE(gone.value);
    EXPECT_NE(gone.error.find("halves.scl: cannot open the scale file"), std::string::npos) << gone.error;
}

// After the size of 2, two.kbm gives the key range 60 to 61, the middle key 60, the reference key
// 60 with its 264.0 Hz and the octave degree 1. Of the entries 0 and x, the x leaves key 61
// without a note.
TEST(SettingsTuning, AKeyboardMapIsCheckedOnItsOwnThenAgainstTheTemperament) {
    const auto dir = std::filesystem::path(testing::TempDir());
    // C4 plays the 1/1 at 264 Hz; A4, the reference, is not played by this mapping.
    std::ofstream(dir / "two.kbm") << "! two keys\n2\n60\n61\n60\n60\n264.0\n1\n0\nx\n";
    std::ofstream(dir / "broken.kbm") << "2\n60\n";
    Settings s;
    EXPECT_EQ(ApplyOption(s, "--keyboard-map", (dir / "two.kbm").string()), "");
    const auto t = TuningOf(s);
    ASSERT_TRUE(t.value) << t.error;
    // In the usual scale 250 Hz lies closest to B3, but C4 is the one note this map plays, so it
    // is the target; 2000 Hz, almost three octaves up, reads as C4 too.
    EXPECT_NEAR(tuning::ReadFrequency(250.0, *t.value)->targetHz, 264.0, 1e-9);
    EXPECT_EQ(tuning::ReadFrequency(2000.0, *t.value)->note, "C4");

    Settings bad;
    const std::string error = ApplyOption(bad, "--keyboard-map", (dir / "broken.kbm").string());
    EXPECT_NE(error.find("--keyboard-map: " + (dir / "broken.kbm").string() + ": a keyboard mapping needs"),
              std::string::npos)
        << error;
    EXPECT_EQ(bad.keyboardMap, "");
    // Here the reference key is 61, whose entry is x. The field is set directly, without
    // ApplyOption, so the refusal comes from TuningOf.
    std::ofstream(dir / "unplayed.kbm") << "2\n60\n61\n60\n61\n264.0\n1\n0\nx\n";
    bad.keyboardMap = (dir / "unplayed.kbm").string();
    const auto refused = TuningOf(bad);
    EXPECT_NE(refused.error.find("does not play its reference key C#4"), std::string::npos) << refused.error;
}

}  // namespace
}  // namespace settings
