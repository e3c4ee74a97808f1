#include <GL/freeglut_std.h>
#include <GL/gl.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "interrogation/LegendFont.h"
#include "tests/support/GlCanvas.h"

// Every character 1 .. 255 drawn from the glyph table equals freeglut's own
// glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c), pixel for pixel, advance included.
TEST(LegendFont, EqualsGlutBitmapCharacter)
{
    ASSERT_TRUE(legendFontAvailable());
    static char name[] = "legend-font-test";
    static char* arguments[] = {name, nullptr};
    int count = 1;
    glutInit(&count, arguments);  // needs the X display that the tests run under

    // Two bands of 16 rows of 16 characters: freeglut's above, ours below. Each
    // row starts at a fresh raster position; within a row the glyphs' own advance
    // places the characters, so a wrong advance shifts the rest of the row.
    const int cellHeight = 16, rowsPerBand = 16, band = rowsPerBand * cellHeight;
    GlCanvas canvas(16 * 9, 2 * band, 0, 16 * 9, 0, 2 * band);
    canvas.begin(false);
    for (int which = 0; which < 2; ++which)
        for (int row = 0; row < rowsPerBand; ++row) {
            glRasterPos2i(2, 2 * band - which * band - (row + 1) * cellHeight + 3);
            for (int c = std::max(1, 16 * row); c < 16 * (row + 1); ++c) {
                if (which == 0)
                    glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c);
                else
                    drawLegendCharacter(c);
            }
        }
    canvas.finish();
    int lit = 0, differing = 0;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < 16 * 9; ++x) {
            const int top = canvas.level(x + 0.5, band + y + 0.5), bottom = canvas.level(x + 0.5, y + 0.5);
            lit += top > 0;
            differing += top != bottom;
        }
    EXPECT_GT(lit, 3000);  // the printable characters are there
    EXPECT_EQ(differing, 0);
}
