// The musician's settings in the precise view through the whole WinMain on the headless host: golden
// frames of an instrument's string, a temperament, a transposition and a changed A4; the keys that change
// each setting, and the classic view that leaves them alone.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GoldenImage.h"
#include "TunerHarness.h"
#include "analysis/tuning/Temperaments.h"
#include "app/TunerSettings.h"
#include "app/ViewSwitch.h"
#include "resources/ProgramResources.h"
#include "resources/ResourceIds.h"
#include "signals/SignalSource.h"

using namespace tuner_test;

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

// The settings of a command line, checked as the start-up code checks them.
settings::Settings SettingsOf(const Options& options) {
    settings::Settings s;
    // The options apply one after another to the same settings, so a later one builds on what the
    // earlier ones left. A refused option fails the test with its name and value but does not stop
    // the loop.
    for (const auto& [option, value] : options) {
        EXPECT_EQ(settings::ApplyOption(s, option, value), "") << option << " " << value;
    }
    // This check comes after the loop because it judges the settings as a whole: options accepted
    // one by one must also combine into a tuning.
    EXPECT_TRUE(settings::TuningOf(s).value.has_value());
    return s;
}

// The last frame presented at or before `at`. The host must have presented at least one frame,
// since the search starts from the first; if each frame is later than `at`, that first one is the
// result. The reference points into the host's own list, so it must not outlive the host.
const platform::headless::Frame& LastFrameBefore(const platform::headless::HeadlessHost& host, Micros at) {
    const platform::headless::Frame* found = &host.Frames().front();
    // The frames are in order of time, so the walk has no early exit: each frame that is not too
    // late replaces the one before it, and the latest of them remains.
    for (const auto& frame : host.Frames()) {
        if (frame.time <= at) {
            found = &frame;
        }
    }
    return *found;
}

struct SettingsFrameCase {
    // Serves twice: as the end of the golden image's name, where dashes are kept, and as the
    // test's name, where they are dropped.
    const char* name;
    double hz;
    Options options;
};

class PreciseSettingsFrames : public testing::TestWithParam<SettingsFrameCase> {};

TEST_P(PreciseSettingsFrames, MatchTheirGolden) {
    const SettingsFrameCase& c = GetParam();
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(c.hz));
    // The run goes on 0.1 s past the 1.5 s at which the frame is taken, so the compared frame is
    // not one from the shutdown.
    host.SetEndTime(Seconds(1.6));
    // Settings and view have to be in place before RunTuner, which runs the whole program and
    // returns only at the host's end time.
    SetStartSettings(SettingsOf(c.options), settings::Settings{}, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    // Fatal, unlike the checks around it: LastFrameBefore takes the first frame without asking
    // whether there is one.
    ASSERT_FALSE(host.Frames().empty());
    const auto& frame = LastFrameBefore(host, Seconds(1.5));
    EXPECT_TRUE(golden::MatchesGolden(std::string("app/precise-") + c.name,
                                      golden::Image{frame.width, frame.height, frame.pixels}));
}

// 111 Hz on a guitar: string 5 (A2), 15.7 cents sharp. 329.0 Hz under Werckmeister III on C: its E4 is
// a pure fifth below A4 (330.00 Hz, where equal temperament's is 329.63), so 5.2 cents flat. A concert
// 440 Hz on a B-flat instrument: its written B4. 442 Hz with A4 at 442: in tune.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreciseSettingsFrames,
    testing::Values(SettingsFrameCase{"guitar-string", 111.0, {{"--instrument", "guitar"}}},
                    SettingsFrameCase{"werckmeister",
                                      329.0,
                                      {{"--temperament", "werckmeister3"}, {"--temperament-root", "C"}}},
                    SettingsFrameCase{"transposed-bb", 440.0, {{"--transpose", "Bb"}}},
                    SettingsFrameCase{"a4-442", 442.0, {{"--a4", "442"}}}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so
        // "guitar-string" becomes "guitarstring". Two names that differ only in their dashes would
        // collide.
        std::string name = info.param.name;
        std::erase(name, '-');
        return name;
    });

// A start, the keys pressed, and the expected end value of all five settings. Stating the
// untouched ones too makes a key that also changes a neighbouring setting fail its case.
struct KeyCase {
    const char* name;
    Options start;
    std::vector<unsigned> keys;
    double a4;
    const char* instrument;
    const char* temperament;
    // Counted in semitones from C = 0. Two steps up from B (11) go through 0 to 1, which is what
    // the wrapping case expects.
    int root;
    const char* transposition;
};

// Shared by two suites, the direct keys and the menu keys, so both ways to a setting are held to
// the same checks.
class PreciseSettingsKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(PreciseSettingsKeys, ChangeTheirSetting) {
    const KeyCase& c = GetParam();
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(220.0));
    for (size_t i = 0; i < c.keys.size(); ++i) {
        // One key every 0.1 s from 1 s on, in the order of the list. The longest list has 14 keys,
        // so its last falls at 1.0 + 13 * 0.1 = 2.3 s, before the end at 2.5 s. A list of 16 or
        // more would reach the end, and then the end time has to move as well.
        host.PressKey(Seconds(1.0 + 0.1 * static_cast<double>(i)), c.keys[i]);
    }
    host.SetEndTime(Seconds(2.5));
    SetStartSettings(SettingsOf(c.start), settings::Settings{}, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    // Read after the run has ended: the program's settings outlive its window, and the keys'
    // effect is measured on them, not on a frame.
    const settings::Settings& s = CurrentSettings();
    // A4 is reached by adding steps to a double, so 440.2 may be off in its last bits; this
    // comparison allows for that where plain equality would not.
    EXPECT_DOUBLE_EQ(s.a4, c.a4);
    EXPECT_EQ(s.instrument, c.instrument);
    EXPECT_EQ(s.temperament, c.temperament);
    EXPECT_EQ(s.temperamentRoot, c.root);
    EXPECT_EQ(s.transposition, c.transposition);
    // The settings and the tuning made from them are separate state; a key that changed the first
    // without rebuilding the second would be caught only here.
    EXPECT_DOUBLE_EQ(CurrentTuning().a4, c.a4) << "the tuning follows the settings";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreciseSettingsKeys,
    testing::Values(
        KeyCase{"up_twice", {}, {VK_UP, VK_UP}, 440.2, "chromatic", "equal", 0, "C"},
        KeyCase{"right_then_down", {}, {VK_RIGHT, VK_DOWN}, 440.9, "chromatic", "equal", 0, "C"},
        KeyCase{"left_stops_at_400", {{"--a4", "400.5"}}, {VK_LEFT}, 400.0, "chromatic", "equal", 0, "C"},
        KeyCase{"up_stops_at_480", {{"--a4", "480"}}, {VK_UP}, 480.0, "chromatic", "equal", 0, "C"},
        KeyCase{"zero_resets_a4", {{"--a4", "415"}}, {'0'}, 440.0, "chromatic", "equal", 0, "C"},
        KeyCase{"i_next_instrument", {}, {'I', 'I'}, 440.0, "drop-d", "equal", 0, "C"},
        KeyCase{"i_wraps_to_chromatic",
                {{"--instrument", "mandolin"}},
                {'I'},
                440.0,
                "chromatic",
                "equal",
                0,
                "C"},
        KeyCase{"t_next_temperament", {}, {'T', 'T'}, 440.0, "chromatic", "just", 0, "C"},
        KeyCase{"r_root_up_wraps",
                {{"--temperament-root", "B"}},
                {'R', 'R'},
                440.0,
                "chromatic",
                "equal",
                1,
                "C"},
        KeyCase{"k_next_transposition", {}, {'K', 'K'}, 440.0, "chromatic", "equal", 0, "Eb"},
        KeyCase{"other_keys_change_nothing", {}, {'Z', VK_SPACE}, 440.0, "chromatic", "equal", 0, "C"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same settings reached through the menu bar from the keyboard: F10 or Alt, arrows, Enter, Escape.
INSTANTIATE_TEST_SUITE_P(
    MenuKeys, PreciseSettingsKeys,
    testing::Values(
        KeyCase{"f10_to_strings_drop_d",
                {},
                {VK_F10, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
                440.0,
                "drop-d",
                "equal",
                0,
                "C"},
        KeyCase{
            "alt_to_a4_up", {}, {VK_MENU, VK_RIGHT, VK_DOWN, VK_RETURN}, 440.1, "chromatic", "equal", 0, "C"},
        KeyCase{"up_in_a_popup_wraps_to_its_last_item",
                {},
                {VK_F10, VK_RIGHT, VK_DOWN, VK_UP, VK_RETURN},
                415.0,
                "chromatic",
                "equal",
                0,
                "C"},
        KeyCase{"right_in_a_popup_opens_the_next_menu",
                {},
                {VK_F10, VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN},
                440.0,
                "guitar",
                "equal",
                0,
                "C"},
        KeyCase{"tuning_menu_transposition",
                {},
                {VK_F10, VK_LEFT, VK_LEFT, VK_LEFT, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN,
                 VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
                440.0,
                "chromatic",
                "equal",
                0,
                "Bb"},
        KeyCase{"tuning_menu_temperament",
                {},
                {VK_F10, VK_LEFT, VK_LEFT, VK_LEFT, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
                440.0,
                "chromatic",
                "werckmeister3",
                0,
                "C"},
        KeyCase{"escape_twice_gives_the_keys_back",
                {},
                {VK_F10, VK_DOWN, VK_ESCAPE, VK_ESCAPE, VK_UP},
                440.1,
                "chromatic",
                "equal",
                0,
                "C"},
        KeyCase{
            "f10_again_leaves_the_menus", {}, {VK_F10, VK_F10, VK_UP}, 440.1, "chromatic", "equal", 0, "C"},
        KeyCase{"arrows_in_menu_mode_change_nothing",
                {},
                {VK_F10, VK_RIGHT, VK_LEFT},
                440.0,
                "chromatic",
                "equal",
                0,
                "C"}),
    [](const auto& info) { return std::string(info.param.name); });

// The classic view's menu bar is reachable from the keyboard too: F10, Down, Enter is File > Switch View.
TEST(ClassicView, F10DownEnterSwitchesToThePreciseView) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(440.0));
    // All three keys carry the same time, so the test relies on their being handled in the order
    // they were queued. The VK_ macros are plain ints; the braces make them the unsigned type that
    // PressKey is given elsewhere.
    for (unsigned key : {unsigned{VK_F10}, unsigned{VK_DOWN}, unsigned{VK_RETURN}}) {
        host.PressKey(Seconds(1), key);
    }
    host.SetEndTime(Seconds(2));
    SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    SetStartView(TunerView::Classic);
    EXPECT_EQ(RunTuner(host), 0);
    EXPECT_TRUE((CurrentView() == TunerView::Precise));
    EXPECT_EQ(CurrentSettings().view, settings::View::Precise) << "the view is a setting too";
}

// A lit menu: the precise view's Strings menu opened from the keyboard, its second item lit.
TEST(PreciseView, AMenuOpenedByKeysMatchesItsGolden) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(110.0));
    // The first Down opens the popup with its first item lit, the second Down lights the next. No
    // Enter follows, so the menu is still open when the frame is taken at 1.5 s.
    for (unsigned key :
         {unsigned{VK_F10}, unsigned{VK_RIGHT}, unsigned{VK_RIGHT}, unsigned{VK_DOWN}, unsigned{VK_DOWN}}) {
        host.PressKey(Seconds(1), key);
    }
    host.SetEndTime(Seconds(1.6));
    SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    SetStartView(TunerView::Precise);
    EXPECT_EQ(RunTuner(host), 0);
    const auto& frame = LastFrameBefore(host, Seconds(1.5));
    EXPECT_TRUE(golden::MatchesGolden("app/precise-strings-menu",
                                      golden::Image{frame.width, frame.height, frame.pixels}));
}

// The precise menu's direct choices are numbered in the order of the tuning's own lists; a list that is
// reordered or grows without its menu would choose the wrong instrument.
std::string Narrow(LPCWSTR text) {
    std::string out;
    for (; *text != L'\0'; ++text) {
        // Keeps only the low part of each wide character, which is right for ASCII labels alone.
        // Any other character would come out changed and fail the comparison with the description.
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

// The entry at `index` of the precise view's menu bar, counted from 0 at the left. The index is
// not checked against the number of menus, so callers pass positions they know to exist.
const MENUITEMTEMPLATEW& PreciseMenuEntry(size_t index) {
    for (const platform::ResourceEntry& e : ProgramResources()) {
        // Both are compared because a resource's number is unique only within its type. The type
        // also justifies the cast below, as the entry's data is an untyped pointer.
        if (e.type == RT_MENU && e.id == PreciseMenu) {
            return static_cast<const MENUTEMPLATEW*>(e.data)->items[index];
        }
    }
    ADD_FAILURE() << "no menu " << PreciseMenu;
    // Static, because a reference to it is returned. Its item count is zero, so the caller's fatal
    // count check stops the test before it indexes any items.
    static const MENUITEMTEMPLATEW none{};
    return none;
}

TEST(PreciseMenu, ItsChoicesFollowTheTuningLists) {
    const MENUITEMTEMPLATEW& strings = PreciseMenuEntry(2);
    // Fatal, since the lines below index the items by this count.
    ASSERT_EQ(strings.itemCount, tuning::BuiltInInstruments().size() + 1) << "the instruments, then the next";
    EXPECT_EQ(strings.items[strings.itemCount - 1].id, CmdNextInstrument);
    // Stops one short of the end, where the "next" command sits. Writing i + 1 on the left avoids
    // subtracting from an unsigned count.
    for (size_t i = 0; i + 1 < strings.itemCount; ++i) {
        // A choice's command number is the first one plus its place in the list, so command and
        // instrument agree only while both keep the same order.
        EXPECT_EQ(strings.items[i].id, CmdInstrumentFirst + i);
        // A search backwards from position 0 can match only at the very start, so this asks
        // whether the description begins with the menu's label; the description may go on after
        // it.
        EXPECT_EQ(tuning::BuiltInInstruments()[i].description.rfind(Narrow(strings.items[i].text), 0), 0u)
            << tuning::BuiltInInstruments()[i].description << " at item " << i;
    }
    const MENUITEMTEMPLATEW& tunings = PreciseMenuEntry(3);
    // The temperaments, the root, the transpositions, then the next temperament and transposition.
    ASSERT_EQ(tunings.itemCount,
              tuning::BuiltInTemperaments().size() + 1 + tuning::Transpositions().size() + 2);
    EXPECT_EQ(tunings.items[tunings.itemCount - 2].id, CmdNextTemperament);
    EXPECT_EQ(tunings.items[tunings.itemCount - 1].id, CmdNextTransposition);
    for (size_t i = 0; i < tuning::BuiltInTemperaments().size(); ++i) {
        EXPECT_EQ(tunings.items[i].id, CmdTemperamentFirst + i);
        EXPECT_EQ(tuning::BuiltInTemperaments()[i].description.rfind(Narrow(tunings.items[i].text), 0), 0u)
            << tuning::BuiltInTemperaments()[i].description << " at item " << i;
    }
    // One word for each transposition, in the list's order; a transposition added there needs its
    // word here too, because the loop runs over that list's size. Case matters: "F" does not match
    // the small f in "B-flat".
    const char* keys[] = {"concert", "B-flat", "E-flat", "F"};
    for (size_t i = 0; i < tuning::Transpositions().size(); ++i) {
        // The 1 steps over the root item between the two groups. With six temperaments the
        // transpositions start at item 7, so B-flat is item 8, the one the menu case above reaches
        // with nine Downs.
        const MENUITEMTEMPLATEW& item = tunings.items[tuning::BuiltInTemperaments().size() + 1 + i];
        EXPECT_EQ(item.id, CmdTranspositionFirst + i);
        EXPECT_NE(Narrow(item.text).find(keys[i]), std::string::npos) << Narrow(item.text);
        EXPECT_NE(tuning::Transpositions()[i].description.find(keys[i]), std::string::npos)
            << tuning::Transpositions()[i].description;
    }
}

// The classic view has no setting keys: its frames stay the classic ones.
TEST(ClassicView, SettingKeysChangeNothing) {
    platform::headless::HeadlessHost host;
    host.audio().SetSource(signals::MakeTone(440.0));
    for (unsigned key :
         {unsigned{VK_UP}, unsigned{VK_RIGHT}, unsigned{'I'}, unsigned{'T'}, unsigned{'R'}, unsigned{'K'}}) {
        host.PressKey(Seconds(1), key);
    }
    host.SetEndTime(Seconds(2));
    SetStartSettings(settings::Settings{}, settings::Settings{}, {});
    SetStartView(TunerView::Classic);
    EXPECT_EQ(RunTuner(host), 0);
    // Compares the whole settings with the defaults, so a change to any setting fails, not only to
    // those the six keys stand for in the precise view.
    EXPECT_EQ(CurrentSettings(), settings::Settings{});
    // The lit A key shows that the classic view is still up and still hears the 440 Hz tone 0.9 s
    // after the keys.
    EXPECT_EQ(KeyColour(LastFrameBefore(host, Seconds(1.9)), 0), LitKey);
}

}  // namespace
