#include "scene/SideFiles.h"

#include <cstdio>

#include "render/ViewState.h"
#include "scene/SceneStore.h"

void readViewSize()
{
    sceneCentre[0] = (sceneBox.xMin + sceneBox.xMax) / 2;
    sceneCentre[1] = (sceneBox.yMin + sceneBox.yMax) / 2;
    sceneCentre[2] = (sceneBox.zMin + sceneBox.zMax) / 2;
    std::FILE* f = std::fopen("ViewSize.in", "r");
    if (f) {
        float size;
        if (std::fscanf(f, "%f", &size) == 1) {
            viewSize = size;
            depthNear = -viewSize;
            depthFar = viewSize;
            if (size > 0)
                std::printf("Manual Viewing Size: %f\n", size);
        }
        std::fclose(f);
        return;
    }
    float dx = sceneBox.xMax - sceneBox.xMin;
    float dy = sceneBox.yMax - sceneBox.yMin;
    viewSize = dx > dy ? dx : dy;
    depthNear = -viewSize;
    depthFar = viewSize;
}

void readCurvatureBounds() {}

void readClippingPlanes(const char*) {}
