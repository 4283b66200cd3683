// The programs' command-line parser: exact names, unambiguous abbreviations, values after '=' or in the
// next word, bundled short options, operands and "--"; each wrong use named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/CommandLine.h"

namespace cli {
namespace {

// What one parse produced. The setters write `log`, while the other two lists come from the
// parser's own results.
struct Taken {
    std::vector<std::string> log;  // "name=value" in the order taken
    std::vector<std::string> operands;
    std::vector<std::string> unknown;
};

// `keepUnknown`: unknown options are kept and named, as vellora does, instead of refused.
std::string Parse(const std::vector<std::string>& args, Taken& t, bool keepUnknown = false) {
    // Builds the setter for one option. The name is captured by value because the parameter is
    // gone once this outer lambda returns; `t` is captured by reference and must outlive the
    // parse.
    auto record = [&t](std::string name) {
        return [&t, name](const std::string& v) {
            // The value is logged before it is judged, so a refused one still shows up: "--plot
            // bad" leaves "--plot=bad" in the log along with the error.
            t.log.push_back(name + "=" + v);
            return v == "bad" ? "bad value for " + name : std::string();
        };
    };
    // The flag in the middle says whether the option takes a value. The long names overlap on
    // purpose: "--p" fits two of them, "--t" fits three, and "--temperament" is itself the start
    // of "--temperament-root", so an exact name has to win over a longer match.
    const OptionSpec options[] = {
        {"-h", false, record("-h")},
        {"-V", false, record("-V")},
        {"-o", true, record("-o")},
        {"--precise", false, record("--precise")},
        {"--plot", true, record("--plot")},
        {"--temperament", true, record("--temperament")},
        {"--temperament-root", true, record("--temperament-root")},
        {"--threads", true, record("--threads")},
    };
    Words words;
    if (keepUnknown) {
        words.unknown = &t.unknown;
    }
    const std::string error = ParseCommandLine(args, options, words);
    // Copied even when parsing failed, so a case can check which operands were taken before the
    // error, as with "x.wav" ahead of a "--plot" that lacks its value.
    t.operands = words.operands;
    return error;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
    std::vector<std::string> log;
    std::vector<std::string> operands;
};

// By default `unknown` is expected to be empty, so the strict cases also check that nothing was
// put there.
void Check(const Case& c, bool keepUnknown = false, std::vector<std::string> unknown = {}) {
    Taken t;
    EXPECT_EQ(Parse(c.args, t, keepUnknown), c.error) << c.name;
    EXPECT_EQ(t.log, c.log) << c.name;
    EXPECT_EQ(t.operands, c.operands) << c.name;
    EXPECT_EQ(t.unknown, unknown) << c.name;
}

TEST(CommandLine, NamesAbbreviationsValuesAndOperands) {
    // A flag's setter receives an empty value, hence log entries such as "--precise=". A lone "-"
    // and an empty word count as operands.
    const Case cases[] = {
        {"exact and '='",
         {"--precise", "--plot=a.png", "x.wav"},
         "",
         {"--precise=", "--plot=a.png"},
         {"x.wav"}},
        {"value in the next word", {"--threads", "3", "-", ""}, "", {"--threads=3"}, {"-", ""}},
        {"an empty value after '='", {"--plot="}, "", {"--plot="}, {}},
        {"a value that looks like an option", {"--plot", "--precise"}, "", {"--plot=--precise"}, {}},
        {"an abbreviation", {"--pre", "--thr=2"}, "", {"--precise=", "--threads=2"}, {}},
        {"an exact name that starts another", {"--temperament", "just"}, "", {"--temperament=just"}, {}},
        {"abbreviating the longer one", {"--temperament-r", "D"}, "", {"--temperament-root=D"}, {}},
        {"after --, options are files", {"--", "--precise", "-h"}, "", {}, {"--precise", "-h"}},
        {"ambiguous", {"--p"}, "option '--p' is ambiguous (--precise, --plot)", {}, {}},
        {"ambiguous as well",
         {"--t", "1"},
         "option '--t' is ambiguous (--temperament, --temperament-root, --threads)",
         {},
         {}},
        {"unknown", {"--frob"}, "unknown option '--frob'", {}, {}},
        {"short options are not abbreviated", {"-p"}, "unknown option '-p'", {}, {}},
        {"a value for a flag", {"--precise=1"}, "--precise takes no value", {}, {}},
        {"a missing value", {"x.wav", "--plot"}, "--plot needs a value", {}, {"x.wav"}},
        {"the option's own message, and nothing after it",
         {"--plot", "bad", "--precise"},
         "bad value for --plot",
         {"--plot=bad"},
         {}},
    };
    for (const Case& c : cases) {
        Check(c);
    }
}

TEST(CommandLine, BundlesShortOptions) {
    // In "-Vofile", V is a flag, so reading goes on to o, which takes the remaining "file" as its
    // value. In "-hx" the log stays empty although -h is valid: the letters must be checked before
    // any setter runs.
    const Case cases[] = {
        {"two flags in one word", {"-hV"}, "", {"-h=", "-V="}, {}},
        {"a value in the rest of the word", {"-Vofile", "x"}, "", {"-V=", "-o=file"}, {"x"}},
        {"a value in the next word", {"-ho", "file"}, "", {"-h=", "-o=file"}, {}},
        {"a short option alone takes the next word", {"-o", "-h"}, "", {"-o=-h"}, {}},
        {"a missing value", {"-Vo"}, "-o needs a value", {}, {}},
        {"an unknown letter: nothing of the word is taken", {"-hx"}, "unknown option '-x'", {}, {}},
    };
    for (const Case& c : cases) {
        Check(c);
    }
}

TEST(CommandLine, KeepsUnknownOptionsWhenTheProgramIgnoresThem) {
    // "-hq" is kept as a whole word because of its q, and its valid -h is not applied: the log
    // holds only "--precise=". "--bogus=1" keeps its value attached, and "x" stays an operand
    // since "--pre" resolves to a flag.
    Check({"named, with the operands", {"--bogus=1", "--pre", "x", "-hq"}, "", {"--precise="}, {"x"}}, true,
          {"--bogus=1", "-hq"});
    Check({"an ambiguous one is still refused",
           {"--t"},
           "option '--t' is ambiguous (--temperament, --temperament-root, --threads)",
           {},
           {}},
          true);
}

}  // namespace
}  // namespace cli
