// wsprintfW as a table of formats, arguments and results.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "win32/windows.h"

namespace {

// One row of the table. The call is stored as a function because the number and types of the
// arguments differ from row to row, so they can't be kept as plain data.
struct FormatCase {
    const char* name;
    std::function<int(wchar_t*)> format;
    std::wstring expected;
};
// Found by the test library through the argument's type; it makes a failing case print its name
// instead of the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class WsprintfTest : public testing::TestWithParam<FormatCase> {};

TEST_P(WsprintfTest, FormatsLikeC) {
    wchar_t buffer[1100];
    // The filler makes a missing terminator visible: the string read back would run on into the
    // '#' characters and differ from the expected one.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    const int n = GetParam().format(buffer);
    EXPECT_EQ(std::wstring(buffer), GetParam().expected);
    // The returned length doesn't count the terminator.
    EXPECT_EQ(n, static_cast<int>(GetParam().expected.size()));
}

// Both constants sit at namespace scope because the lambdas made by CASE capture nothing and
// couldn't use locals.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

// The format and its arguments travel together in the variadic part, which therefore isn't empty
// even for a format without arguments.
#define CASE(name, expected, ...)                                            \
    FormatCase {                                                             \
        name, [](wchar_t* b) { return wsprintfW(b, __VA_ARGS__); }, expected \
    }

// Some rows pin down less obvious rules. 5.3125 is exact in binary, so at three decimals it is a
// true tie and goes to the even digit, 5.312. A negative NaN prints without a sign, %ld reads a
// 32-bit value, and a lone percent sign at the end disappears.
INSTANTIATE_TEST_SUITE_P(
    Cases, WsprintfTest,
    testing::Values(
        CASE("frequency", L"f=440.0Hz", L"f=%5.1fHz", 440.0),
        CASE("frequency_padded", L"f= 27.3Hz", L"f=%5.1fHz", 27.34375),
        CASE("frequency_wide", L"f=1234.6Hz", L"f=%5.1fHz", 1234.56),
        CASE("quality", L"Q=0.750", L"Q=%5.3f", 0.75),
        CASE("exact_half_rounds_to_even", L"Q=5.312", L"Q=%5.3f", 5.3125),
        CASE("negative_float", L"-2.50", L"%.2f", -2.5), CASE("infinity", L"f=  infHz", L"f=%5.1fHz", kInf),
        CASE("minus_infinity", L" -inf", L"%5.3f", -kInf), CASE("nan", L"Q=  nan", L"Q=%5.3f", kNan),
        CASE("negative_nan", L"Q=  nan", L"Q=%5.3f", -kNan), CASE("zero_pad_float", L"007.5", L"%05.1f", 7.5),
        CASE("int", L"-42 17", L"%d %i", -42, 17),
        CASE("int_width_flags", L"[   7][7   ][007][+7]", L"[%4d][%-4d][%03d][%+d]", 7, 7, 7, 7),
        CASE("unsigned", L"4294967295", L"%u", -1), CASE("hex", L"ff FF 0x1f", L"%x %X %#x", 255, 255, 31),
        CASE("long_is_32_bits", L"-5", L"%ld", -5), CASE("int64", L"-9000000000", L"%I64d", -9000000000LL),
        CASE("star_width", L"   ab", L"%*s", 5, L"ab"), CASE("string", L"<note>", L"<%s>", L"note"),
        CASE("string_precision", L"no", L"%.2s", L"note"), CASE("narrow_string", L"abc", L"%hs", "abc"),
        CASE("null_string", L"(null)", L"%s", static_cast<const wchar_t*>(nullptr)),
        CASE("char", L"x A", L"%c %c", L'x', L'A'), CASE("percent", L"100%", L"%d%%", 100),
        CASE("trailing_percent", L"ab", L"ab%"), CASE("no_conversions", L"plain text", L"plain text")),
    [](const auto& info) { return info.param.name; });

// The limit includes the terminator: 2000 characters are cut to 1023, the null goes to index 1023,
// and index 1024 must keep its filler.
TEST(Wsprintf, StopsAtTheBufferLimitOf1024Characters) {
    std::wstring big(2000, L'x');
    std::vector<wchar_t> buffer(1100, L'#');
    EXPECT_EQ(wsprintfW(buffer.data(), L"%s", big.c_str()), 1023);
    EXPECT_EQ(buffer[1023], L'\0');
    EXPECT_EQ(buffer[1024], L'#');
}

// Either null pointer gives a length of 0 instead of a crash.
TEST(Wsprintf, NullBufferOrFormatIsRefused) {
    wchar_t buffer[8];
    EXPECT_EQ(wsprintfW(nullptr, L"x"), 0);
    EXPECT_EQ(wsprintfW(buffer, nullptr), 0);
}

}  // namespace
