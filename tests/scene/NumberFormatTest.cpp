#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

// A locale whose decimal mark is a comma; scripts/install-deps.sh generates it.
const char* const CommaLocale = "de_DE.UTF-8";

// z = (x^2 + y^2)/2 over [-0.5, 0.5]^2, whose Gaussian curvature 1/(1 + x^2 + y^2)^2
// runs from 1 at the centre to 1/1.5^2 = 0.4444444444 at the corners, as three
// records that all need fractions: a mesh triangle, a quadratic triangular patch
// over half the square and the biquadratic patch of the whole square (control
// points from the blossom (p.q)/2 of the surface).
const char* const FractionScene =
    "1 3 1\n-0.5 -0.5 0.25\n0.5 -0.5 0.25\n-0.5 0.5 0.25\n3 0 1 2\n"
    "3 2\n"
    "-0.5 -0.5 0.25\n0 -0.5 0\n0.5 -0.5 0.25\n"
    "-0.5 0 0\n0 0 -0.25\n"
    "-0.5 0.5 0.25\n"
    "4 2\n"
    "-0.5 -0.5 0.25\n-0.5 0 0\n-0.5 0.5 0.25\n"
    "0 -0.5 0\n0 0 -0.25\n0 0.5 0\n"
    "0.5 -0.5 0.25\n0.5 0 0\n0.5 0.5 0.25\n";

}  // namespace

// The program under a comma locale reads every file and prints every number as
// in the C locale: the scene's fractions, "ViewSize.in", "IN.crvBounds" (a manual
// upper bound beside the scene's own lower one; weights that must read as two
// numbers), "IN.Clipping" (its plane counts only when all five numbers read) and
// "Ondrix.ini" (whose flip prints the bound).
TEST(NumberFormat, ProgramUnderACommaLocaleReadsAndPrintsCNumbers)
{
    locale_t comma = newlocale(LC_ALL_MASK, CommaLocale, locale_t(0));
    ASSERT_NE(comma, locale_t(0)) << CommaLocale << " is not installed";
    EXPECT_STREQ(nl_langinfo_l(RADIXCHAR, comma), ",");
    freelocale(comma);

    const std::string dir = makeTempDir();
    writeFile(dir, "fractions.ox", FractionScene);
    writeFile(dir, "ViewSize.in", "2.5\n");
    writeFile(dir, "IN.crvBounds", "max: 1.5\nratio: 0.5 0.25\n");
    writeFile(dir, "IN.Clipping", "# one section\n1\n0 0 1 0.5 0.25\n");
    // "Ondrix.ini" lies beside the program: a link to it in a folder of its own.
    const std::string programHome = makeTempDir();
    const std::string program = programHome + "/ondrix";
    ASSERT_EQ(symlink(ONDRIX_BINARY, program.c_str()), 0);
    writeFile(programHome, "Ondrix.ini", "FlipNormal\n");
    for (const std::string locale : {"C", CommaLocale}) {
        SCOPED_TRACE(locale);
        ProgramRun run = runProgram(program, {"fractions.ox"}, dir, LoadDoneMarker, 60, {"LC_ALL=" + locale});
        ASSERT_TRUE(run.stopped) << run.out << run.err;
        EXPECT_EQ(run.err.find("Unknown patch_kind"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("incorret format"), std::string::npos) << run.out;
        const std::vector<std::string> lines = splitLines(run.out);
        for (const char* expected : {"done reading clipping planes. (1)",
                                     "Curvature bound: [0.4444444444 .. 1.5000000000] ", "Manual Viewing Size: 2.500000"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << run.out;
        EXPECT_NE(run.out.find("Total number of patches: 3,"), std::string::npos) << run.out;
    }
}
