/*
 * Swaps the shown scene out before a read and back in after a failed one: the tables move as
 * pointers, while the range, bound and view are saved as values.
 */
#include "scene/SceneAside.h"

#include "interrogation/ColourScale.h"
#include "scene/ViewState.h"

void setSceneAside(SceneAside& aside)
{
    moveSceneTablesOut(aside.tables);
    aside.range = saveCurvatureRange();
    aside.boundLow = boundLow;
    aside.boundHigh = boundHigh;
    for (int i = 0; i < 3; ++i)
        aside.sceneCentre[i] = sceneCentre[i];
    aside.viewSize = viewSize;
    aside.depthNear = depthNear;
    aside.depthFar = depthFar;
}

void restoreSceneAside(SceneAside& aside)
{
    // Frees whatever the failed read left first, so no pointer into its tables may be kept across
    // this call.
    moveSceneTablesIn(aside.tables);
    restoreCurvatureRange(aside.range);
    // The bound as it was, without the line that setting it prints.
    boundLow = aside.boundLow;
    boundHigh = aside.boundHigh;
    for (int i = 0; i < 3; ++i)
        sceneCentre[i] = aside.sceneCentre[i];
    viewSize = aside.viewSize;
    depthNear = aside.depthNear;
    depthFar = aside.depthFar;
}

void dropSceneAside(SceneAside& aside) { freeSceneTables(aside.tables); }
