// The option table's parser: exact names, unambiguous abbreviations, values after '=' or in the next
// word, operands and "--"; each wrong use named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace analyse {
namespace {

// Runs a table of argument lists through ParseCommandLine and compares three results: the returned
// message, the options handled and the operands. Parse supplies a small option table whose
// handlers write to the caller's Taken, while the parser fills its operands directly. Every case
// starts with an empty Taken, so nothing carries over between rows.
struct Taken {
    std::vector<std::string> log;  // "name=value" in the order taken
    std::vector<std::string> operands;
};

std::string Parse(const std::vector<std::string>& args, Taken& t) {
    auto record = [&t](std::string name) {
        // The name is captured by value because the handler runs after the outer lambda has
        // returned; t is the caller's object and outlives the parse.
        return [&t, name](const std::string& v) {
            t.log.push_back(name + "=" + v);
            // The value is logged before it is refused, so "--plot bad" leaves "--plot=bad" in the
            // log as well as returning a message.
            return v == "bad" ? "bad value for " + name : std::string();
        };
    };
    // Order matters here: the expected ambiguity messages list the candidates in table order, so
    // "--p" gives --precise before --plot.
    const OptionSpec options[] = {
        {"-h", false, record("-h")},
        {"--precise", false, record("--precise")},
        {"--plot", true, record("--plot")},
        {"--temperament", true, record("--temperament")},
        {"--temperament-root", true, record("--temperament-root")},
        {"--threads", true, record("--threads")},
    };
    return ParseCommandLine(args, options, t.operands);
}

TEST(CommandLine, NamesAbbreviationsValuesAndOperands) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string error;
        // A flag is logged with an empty value, as "--precise=".
        std::vector<std::string> log;
        std::vector<std::string> operands;
    } cases[] = {
        {"exact and '='",
         {"--precise", "--plot=a.png", "x.wav"},
         "",
         {"--precise=", "--plot=a.png"},
         {"x.wav"}},
        {"value in the next word", {"--threads", "3", "-", ""}, "", {"--threads=3"}, {"-", ""}},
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
        {"a value for a flag", {"--precise=1"}, "option --precise takes no value", {}, {}},
        {"a missing value", {"x.wav", "--plot"}, "option --plot needs a value", {}, {"x.wav"}},
        {"the option's own message, and nothing after it",
         {"--plot", "bad", "--precise"},
         "bad value for --plot",
         {"--plot=bad"},
         {}},
    };
    for (const auto& c : cases) {
        Taken t;
        EXPECT_EQ(Parse(c.args, t), c.error) << c.name;
        EXPECT_EQ(t.log, c.log) << c.name;
        // Checked for failing cases too: "x.wav" read before the faulty "--plot" must still be
        // there.
        EXPECT_EQ(t.operands, c.operands) << c.name;
    }
}

}  // namespace
}  // namespace analyse
