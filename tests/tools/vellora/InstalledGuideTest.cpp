// The guide of the installation the tuner runs from, in a temporary prefix with the guide in place.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "tools/vellora/InstalledGuide.h"

namespace {

namespace fs = std::filesystem;

struct GuideCase {
    // The suite's name generator returns this as the test's name, so it may hold only letters,
    // digits and underscores and must differ from case to case.
    const char* name;
    const char* program;  // below the temporary prefix
    const char* bindir;
    const char* docdir;
    bool guidePresent;
    bool found;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name instead of
// the struct's bytes.
void PrintTo(const GuideCase& c, std::ostream* os) {
    *os << c.name;
}

class InstalledGuideLookup : public ::testing::TestWithParam<GuideCase> {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/vellora-guide-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        prefix = pattern;
    }
    void TearDown() override { fs::remove_all(prefix); }
    fs::path prefix;
};

TEST_P(InstalledGuideLookup, FindsOnlyTheGuideOfItsOwnPrefix) {
    const GuideCase& c = GetParam();
    const fs::path guide = prefix / "share/doc/vellora/Vellora.html";
    if (c.guidePresent) {
        fs::create_directories(guide.parent_path());
        std::ofstream(guide) << "<html></html>\n";
    }
    // Only the guide is ever created, not the program, so the lookup has to work from the
    // program's path without that file existing.
    const auto found = vellora::InstalledGuide(prefix / c.program, c.bindir, c.docdir);
    if (c.found) {
        ASSERT_TRUE(found.has_value());
        // Both sides are normalised because the lookup may reach the prefix through ".." steps,
        // which name the same file in another spelling.
        EXPECT_EQ(found->lexically_normal(), guide.lexically_normal());
    } else {
        // The message is evaluated only when the check fails, which is just when there is a value
        // to dereference.
        EXPECT_FALSE(found.has_value()) << *found;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tuner, InstalledGuideLookup,
    ::testing::Values(
        GuideCase{"installed", "bin/vellora", "bin", "share/doc/vellora", true, true},
        GuideCase{"guide_missing", "bin/vellora", "bin", "share/doc/vellora", false, false},
        GuideCase{"build_tree", "build/tools/vellora/vellora", "bin", "share/doc/vellora", true, false},
        GuideCase{"nested_bindir", "lib/exec/vellora", "lib/exec", "share/doc/vellora", true, true},
        GuideCase{"absolute_docdir", "bin/vellora", "bin", "/usr/share/doc/vellora", true, false},
        GuideCase{"absolute_bindir", "bin/vellora", "/usr/bin", "share/doc/vellora", true, false}),
    [](const ::testing::TestParamInfo<GuideCase>& info) { return std::string(info.param.name); });

// Without a leading directory there is no prefix to derive, so even matching bindir and docdir
// values must give no guide.
TEST(InstalledGuideLookupPaths, ARelativeProgramPathIsNotTrusted) {
    EXPECT_FALSE(vellora::InstalledGuide("bin/vellora", "bin", "share/doc/vellora").has_value());
}

}  // namespace
