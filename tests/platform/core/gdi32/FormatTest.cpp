// wsprintfW as a table of formats, arguments and results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace {

// Checks wsprintfW in two ways: against a table of literal results, and against the C library's
// snprintf for thousands of doubles. A table case wraps its call in a function that takes the
// output buffer, so one test body can run calls with different argument lists and compare both the
// text and the returned length. The remaining tests pin down the 1024-character limit and the
// refusal of null arguments.
struct FormatCase {
    const char* name;
    std::function<int(wchar_t*)> format;
    std::wstring expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure;
// without it the report would show the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class WsprintfTest : public testing::TestWithParam<FormatCase> {};

TEST_P(WsprintfTest, FormatsLikeC) {
    wchar_t buffer[1100];
    // Filled with a visible character, so that a result ending too late shows up as '#' in the
    // comparison instead of passing on zeroed memory.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    const int n = GetParam().format(buffer);
    EXPECT_EQ(std::wstring(buffer), GetParam().expected);
    // The returned count leaves out the terminating zero, so it equals the length of the expected
    // string.
    EXPECT_EQ(n, static_cast<int>(GetParam().expected.size()));
}

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

// A macro rather than a function, because the arguments must reach the variadic call with their
// own types: 440.0 as a double, 7 as an int, L"ab" as a pointer. The lambda captures nothing, so
// an argument has to be a literal or a namespace-scope constant such as kInf.
#define CASE(name, expected, ...)                                            \
    FormatCase {                                                             \
        name, [](wchar_t* b) { return wsprintfW(b, __VA_ARGS__); }, expected \
    }

// The width counts the whole number: 27.34375 with %5.1f gives 27.3, four characters, and one
// space in front. 5.3125 lies exactly between 5.312 and 5.313 and goes to the even digit. The case
// name becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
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

// Fixed-point numbers take a quicker path than the other conversions: its digits must be the C library's
// for every magnitude, precision, tie and sign.
TEST(Wsprintf, FixedPointDigitsAreTheCLibrarys) {
    // A fixed seed keeps the sequence the same from run to run, so a failing value comes back.
    std::mt19937_64 random(20261222);
    // 0.25 and 2.5 are exact in binary and so are true ties at one and at no decimals, while 0.05
    // and 0.15 only look like ties. The rest covers both zeros, subnormals, the largest magnitude
    // and the infinities.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.05,
                                  0.15,
                                  0.25,
                                  2.5,
                                  440.45,
                                  440.35,
                                  1e-320,
                                  5e-324,
                                  1e22,
                                  1e308,
                                  -1.7976931348623157e308,
                                  0.0005,
                                  9.9995,
                                  kInf,
                                  -kInf};
    for (int i = 0; i < 3000; ++i) {
        // Random bit patterns spread the values over the whole exponent range. Patterns that are
        // infinite or not a number are dropped; the infinities are already in the list.
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) {
            values.push_back(value);
        }
        // The shift leaves 53 bits, which a double holds exactly. Scaling by 2^-60 to 2^19 keeps
        // the result below 2^72, the everyday magnitudes that raw bit patterns seldom hit.
        values.push_back(
            std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80) - 60));
    }
    const char* formats[] = {"%5.1f", "%.3f", "%f", "%12.0f", "%.17f", "%1f", "%.0f"};
    for (const double value : values) {
        for (const char* format : formats) {
            // The longest result is the most negative double with %.17f: a sign, 309 digits, the
            // point and 17 decimals, 328 characters. It stays under the 1024 limit, so truncation
            // never disturbs the comparison.
            char expected[2048];
            std::snprintf(expected, sizeof expected, format, value);
            const std::string narrow(expected);
            wchar_t wide[1100];
            const std::wstring wideFormat(format, format + std::strlen(format));
            wsprintfW(wide, wideFormat.c_str(), value);
            ASSERT_EQ(std::wstring(wide), std::wstring(narrow.begin(), narrow.end()))
                << format << " of " << value;
        }
    }
}

TEST(Wsprintf, StopsAtTheBufferLimitOf1024Characters) {
    std::wstring big(2000, L'x');
    std::vector<wchar_t> buffer(1100, L'#');
    // 1023 characters and the terminator at index 1023 fill the 1024 places. The '#' at index 1024
    // proves that nothing is written past them, although the buffer itself is longer.
    EXPECT_EQ(wsprintfW(buffer.data(), L"%s", big.c_str()), 1023);
    EXPECT_EQ(buffer[1023], L'\0');
    EXPECT_EQ(buffer[1024], L'#');
}

TEST(Wsprintf, NullBufferOrFormatIsRefused) {
    wchar_t buffer[8];
    EXPECT_EQ(wsprintfW(nullptr, L"x"), 0);
    EXPECT_EQ(wsprintfW(buffer, nullptr), 0);
}

}  // namespace
