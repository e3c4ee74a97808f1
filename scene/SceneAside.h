#pragma once

#include "geometry/Curvature.h"
#include "scene/SceneStore.h"

// The scene shown, set aside while another file is read in its place, so that
// it can come back whole when that read fails: the store's tables and objects,
// the tracked curvature range and the colour scale's bound, and the view's
// centre and size (what a load changes before the view is reset).
struct SceneAside {
    SceneTables tables;
    CurvatureRangeState range;
    double boundLow = 0, boundHigh = 0;
    float sceneCentre[3] = {0, 0, 0};
    float viewSize = 0, depthNear = 0, depthFar = 0;
};

// Moves the scene shown into `aside`; the store is empty, as at program start.
void setSceneAside(SceneAside& aside);
// The read failed: its objects are deleted and the scene of `aside` shown again.
void restoreSceneAside(SceneAside& aside);
// The read succeeded: the scene of `aside` is deleted.
void dropSceneAside(SceneAside& aside);
