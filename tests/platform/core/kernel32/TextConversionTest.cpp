/*
 * Checks the decoding of UTF-8 into wide text, once through WidenUtf8 and once through
 * MultiByteToWideChar. The first is given a table of texts and replaces what is ill-formed; the
 * second is tested for its counts and for the calls it refuses with 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/WideText.h"
#include "win32/windows.h"

namespace {

struct Case {
    const char* name;
    std::string utf8;
    std::wstring wide;
};

class Utf8Test : public testing::TestWithParam<Case> {};

// A sequence cut short becomes one U+FFFD, as E2 99 does before "x". Bytes that can never begin a
// valid sequence together get one each: E0 80 AF gives three.
TEST_P(Utf8Test, DecodesWellFormedTextAndReplacesEachIllFormedPart) {
    EXPECT_EQ(platform::WidenUtf8(GetParam().utf8), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Test,
    testing::Values(Case{"Ascii", "E2 A4", L"E2 A4"}, Case{"TwoBytes", "Sch\xC3\xA4l", L"Sch\u00E4l"},
                    Case{"ThreeBytes", "\xE2\x99\xAA \xE2\x82\xAC", L"\u266A \u20AC"},
                    Case{"FourBytes", "\xF0\x9D\x84\x9E", L"\U0001D11E"},
                    Case{"StrayContinuation", "a\x80z", L"a\uFFFDz"},
                    Case{"CutAtTheEnd", "ok\xE2\x99", L"ok\uFFFD"},
                    Case{"CutBeforeAscii", "\xE2\x99x", L"\uFFFDx"},
                    Case{"Overlong", "\xC0\xAF", L"\uFFFD\uFFFD"},
                    Case{"OverlongThreeBytes", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
                    Case{"Surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
                    Case{"AboveUnicode", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Case{"Latin1Byte", "caf\xE9", L"caf\uFFFD"}),
    [](const auto& info) { return info.param.name; });

TEST(MultiByteToWideChar, CountsMeasuresAndRefusesAsWindowsDoes) {
    WCHAR out[8] = {};
    // Length -1 reads up to the NUL and counts it: two characters and the NUL make 3. With no
    // buffer the call only measures.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA4z", -1, nullptr, 0), 3);  // with the NUL
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA4z", -1, out, 8), 3);
    EXPECT_EQ(std::wstring(out), L"\u00E4z");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, out, 2), 0);  // too small
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, out, 8), 0);     // only UTF-8
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\x80", 2, out, 8), 0);
    // A length of 0 is refused, not taken as empty text.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 0, out, 8), 0);
}

}  // namespace
