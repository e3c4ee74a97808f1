/*
 * Checks the display flags kept per group, the reset of the group arrays and the growth of the
 * scene's bounding box. The state is global, so each test first writes the values it depends on
 * instead of relying on what an earlier test left. Group 0 has two meanings, chosen by groupCount,
 * and the first two tests cover one each.
 */
#include <gtest/gtest.h>

#include "objects/Polygon/PolygonMesh.h"
#include "scene/SceneStore.h"

namespace {

TEST(SceneStore, WithoutNamedGroupsGroupZeroIsItsOwnEntry)
{
    groupCount = 0;
    groupFlags[0] = 0;
    groupFlags[1] = ShowCurva;
    EXPECT_FALSE(testGroupFlag(0, ShowCurva));
    sceneDirty = 0;
    toggleGroupFlag(0, ShowCurva);
    EXPECT_EQ(sceneDirty, 1);
    EXPECT_EQ(groupFlags[0], ShowCurva);
    EXPECT_EQ(groupFlags[1], ShowCurva);  // untouched
    clearGroupFlag(0, ShowCurva);
    EXPECT_EQ(groupFlags[0], 0);
}

TEST(SceneStore, WithNamedGroupsGroupZeroStandsForEveryGroup)
{
    groupCount = 3;
    for (int g = 0; g <= 4; ++g)
        groupFlags[g] = 0;
    toggleGroupFlag(0, ShowCurva);
    for (int g = 0; g <= 3; ++g)
        EXPECT_TRUE(testGroupFlag(g, ShowCurva)) << g;
    EXPECT_EQ(groupFlags[4], 0);  // beyond groupCount
    EXPECT_TRUE(testGroupFlag(0, ShowCurva));

    // With group 2 cleared, group 0 no longer tests as set, although groups 1 and 3 still do.
    clearGroupFlag(2, ShowCurva);
    EXPECT_FALSE(testGroupFlag(0, ShowCurva));
    EXPECT_TRUE(testGroupFlag(1, ShowCurva));
    EXPECT_TRUE(testGroupFlag(3, ShowCurva));

    sceneDirty = 0;
    clearGroupFlag(0, ShowCurva);  // clearing does not dirty the scene
    EXPECT_EQ(sceneDirty, 0);
    for (int g = 0; g <= 3; ++g)
        EXPECT_EQ(groupFlags[g], 0) << g;
}

TEST(SceneStore, ResetGivesEveryGroupTheDefaults)
{
    groupFlags[17] = ShowCurva | ShowMesh;
    groupMaterial[17] = 3;
    selectedGroup = 5;
    sceneDirty = 0;
    resetGroupDisplayState();
    for (int g : {0, 10, 11, 17, groupCapacity - 1}) {
        EXPECT_EQ(groupFlags[g], 0x20A) << g;
        EXPECT_EQ(groupMaterial[g], g);
        EXPECT_EQ(groupMeshColour[g], 1);
        EXPECT_EQ(groupLineWidth[g], 3);
    }
    EXPECT_EQ(selectedGroup, 0);
    EXPECT_EQ(sceneDirty, 1);
}

TEST(SceneStore, SceneBoxIsTheUnionInSinglePrecision)
{
    PolygonMesh a, b;
    a.extendBox(0.1, -1, 2);
    a.extendBox(0.3, 1, 4);
    b.extendBox(-5, 0, 3);
    b.extendBox(-4, 0.5, 9);
    PatchEntry ea{1, &a, 0}, eb{1, &b, 0};
    // Passing true starts the box from this entry alone, false widens the box already there: zMin
    // stays 2 from a, while zMax grows from 4 to 9 through b.
    extendSceneBox(ea, true);
    EXPECT_EQ(sceneBox.xMin, 0.1f);
    EXPECT_EQ(sceneBox.xMax, 0.3f);
    EXPECT_EQ(sceneBox.zMax, 4.0f);
    extendSceneBox(eb, false);
    EXPECT_EQ(sceneBox.xMin, -5.0f);
    EXPECT_EQ(sceneBox.xMax, 0.3f);
    EXPECT_EQ(sceneBox.yMin, -1.0f);
    EXPECT_EQ(sceneBox.yMax, 1.0f);
    EXPECT_EQ(sceneBox.zMin, 2.0f);
    EXPECT_EQ(sceneBox.zMax, 9.0f);
}

}  // namespace
