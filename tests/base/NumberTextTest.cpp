/*
 * Pins down the text that three number formatters give: a fixed count of significant digits, a set
 * of values that must read differently from each other, and a coordinate whose precision depends
 * on the size of the model. Tables give the exact text for edge cases, and loops check the general
 * rules. Zero has to read "0" in all three, whatever its sign.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/NumberText.h"

TEST(NumberText, FourSignificantDigitsPlainOrExponent)
{
    // Rounding comes before the choice of form: 9999.7 to four digits is 10000, which no longer
    // fits plain and reads "1e4", while 1234.5678 stays plain as "1235".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {2, "2"},
        {-1, "-1"},
        {0.25, "0.25"},
        {1234.5678, "1235"},
        {-0.00123456, "-0.001235"},
        {0.0001234, "1.234e-4"},
        {-0.0001234, "-1.234e-4"},
        {1.2e-7, "1.2e-7"},
        {3.4e-4, "3.4e-4"},
        {12345.6, "1.235e4"},
        {3.3e14, "3.3e14"},
        {-1.7976931348623157e308, "-1.798e308"},
        {4.9e-324, "4.941e-324"},
        {9999.7, "1e4"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {NAN, "nan"},
    };
    for (const auto& c : cases) {
        char text[32];
        EXPECT_STREQ(formatSignificant(c.value, ShownDigits, text, sizeof text), c.text) << c.value;
    }
    // Every magnitude reads back as its value to 4 digits, in at most 11 characters.
    for (int e = -320; e <= 308; ++e)
        for (double sign : {1.0, -1.0}) {
            // The longest texts have a sign, four digits and a three-digit negative exponent, as
            // in "-1.235e-320", which is 11 characters.
            const double value = sign * 1.23456789 * std::pow(10.0, e);
            char text[32];
            formatSignificant(value, ShownDigits, text, sizeof text);
            EXPECT_LE(std::strlen(text), 11u) << text;
            // Near the bottom of the double range values lose digits and the tolerance itself
            // sinks towards zero, so only the length is checked there.
            if (std::fabs(value) > 1e-300)
                EXPECT_NEAR(std::strtod(text, nullptr), value, std::fabs(value) * 1e-3) << text;
        }
}

TEST(NumberText, NeighboursReadDistinctWithTheFewestDigits)
{
    const struct {
        double low, high;
        const char* top;      // the text of `high`
        const char* quarter;  // and of the next value down
    } cases[] = {
        {-2, 2, "2", "1"},
        {1.2e-7, 3.4e-4, "3.4e-4", "2.55e-4"},
        {1000, 1000.4, "1000.4", "1000.3"},
        {-1e-9, 1e-9, "1e-9", "5e-10"},
    };
    for (const auto& c : cases) {
        // Five evenly spaced values from high down to low. For 1000 to 1000.4 they are 1000.4,
        // 1000.3, 1000.2, 1000.1 and 1000, which four digits would all show as "1000".
        double values[5];
        for (int j = 0; j < 5; ++j)
            values[j] = (1 - 0.25 * j) * c.high + 0.25 * j * c.low;
        char texts[5][20];
        formatDistinct(values, 5, texts);
        EXPECT_STREQ(texts[0], c.top);
        EXPECT_STREQ(texts[1], c.quarter);
        for (int j = 0; j < 5; ++j) {
            // The middle value of a symmetric range such as -2 to 2 is zero, which must read
            // neither padded nor signed.
            EXPECT_STRNE(texts[j], "0.0000");
            EXPECT_STRNE(texts[j], "-0");
            for (int k = 0; k < j; ++k)
                EXPECT_STRNE(texts[j], texts[k]) << c.low << " " << c.high;
        }
    }
    // Equal values may read the same: a bound of no width.
    const double flat[3] = {0, 0, 0};
    // No number of digits can separate these, so the search for distinct texts has to end all the
    // same.
    char texts[3][20];
    formatDistinct(flat, 3, texts);
    EXPECT_STREQ(texts[2], "0");
}

TEST(NumberText, CoordinatesTellNeighbouringSamplesApartAtTheModelsScale)
{
    // The same 3000.50124 keeps five decimals in a model of size 1 but reads "3000.5" at size
    // 1000. A size of 0 must still give a usable text.
    const struct {
        double value, size;
        const char* text;
    } cases[] = {
        {3000.50124, 1, "3000.50124"},
        {3000.50124, 1000, "3000.5"},
        {0.5, 1, "0.5"},
        {0.123456789, 1, "0.12346"},
        {-0.0, 1, "0"},
        {-3e-17, 1, "0"},  // rounding noise at the origin
        {0.000123, 1, "1.23e-4"},
        {812.345678, 800, "812.346"},
        {2.5, 0, "2.5"},
    };
    for (const auto& c : cases) {
        char text[32];
        EXPECT_STREQ(formatCoordinate(c.value, c.size, text, sizeof text), c.text) << c.value << " " << c.size;
    }
}
