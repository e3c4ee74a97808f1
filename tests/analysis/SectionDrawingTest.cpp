#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/SectionDrawing.h"

// The planes of View > Sections and of ondrix-snapshot --section: how they
// are written and read, and what adding, moving and removing leaves.

TEST(SectionDrawing, AxisPlanesAsTheyAreWritten)
{
    struct Case {
        const char* text;
        bool ok;
        int axis;
        double value;
    } cases[] = {
        {"x=1.5", true, 0, 1.5},   {"Y=-2", true, 1, -2},     {" z = 0 ", true, 2, 0},
        {"Z=1e3", true, 2, 1000},  {"w=1", false, 0, 0},      {"x=", false, 0, 0},
        {"x1", false, 0, 0},       {"x=1.5mm", false, 0, 0},  {"x=nan", false, 0, 0},
        {"x=inf", false, 0, 0},    {"", false, 0, 0},         {"=3", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SectionPlane p;
        ASSERT_EQ(parseAxisPlane(c.text, &p), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(planeAxis(p), c.axis);
        EXPECT_EQ(p.offset, c.value);
    }
    EXPECT_EQ(describePlane(axisPlane(1, 0.5)), "Y = 0.5");
    EXPECT_EQ(planeAxis(SectionPlane{Vec4{0.6, 0.8, 0, 0}, 1}), -1);
}

TEST(SectionDrawing, AddMoveAndRemoveKeepTheSelection)
{
    resetSections();
    // A normal of any length is made unit, the plane kept.
    const int a = addSection(SectionPlane{Vec4{0, 0, 2, 0}, 3});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(sections[0].plane.normal.z, 1);
    EXPECT_EQ(sections[0].plane.offset, 1.5);
    addSection(axisPlane(0, 1));
    addSection(axisPlane(1, 2));
    selectedSection = 2;
    sections[2].stale = false;
    moveSection(2, 4);
    EXPECT_TRUE(sections[2].stale);
    EXPECT_EQ(sections[2].plane.offset, 4);
    moveSection(7, 1);  // no such section
    moveSection(-1, 1);
    removeSection(0);
    EXPECT_EQ(selectedSection, 1);  // the same plane, one place on
    removeSection(1);
    EXPECT_EQ(selectedSection, -1);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(planeAxis(sections[0].plane), 0);
    // The comb scale steps and the density's bounds.
    enlargeCombs();
    EXPECT_DOUBLE_EQ(sectionCombFactor, 1.5);
    shrinkCombs();
    shrinkCombs();
    EXPECT_DOUBLE_EQ(sectionCombFactor, 1 / 1.5);
    setSectionDensity(100);
    EXPECT_EQ(sectionDensity, MaxSectionDensity);
    setSectionDensity(0);
    EXPECT_EQ(sectionDensity, 1);
    resetSections();
    EXPECT_TRUE(sections.empty());
    EXPECT_EQ(sectionCombFactor, 1);
}
