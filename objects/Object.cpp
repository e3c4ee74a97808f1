#include "objects/Object.h"

#include "objects/Allocation.h"
#include "objects/TriBezier.h"
#include "render/LevelOfDetail.h"

void Object::extendBox(double x, double y, double z)
{
    if (boxEmpty) {
        boxEmpty = 0;
        xMin = xMax = x;
        yMin = yMax = y;
        zMin = zMax = z;
        return;
    }
    if (x > xMax) xMax = x;
    if (x < xMin) xMin = x;
    if (y > yMax) yMax = y;
    if (y < yMin) yMin = y;
    if (z > zMax) zMax = z;
    if (z < zMin) zMin = z;
}

void Bezier::release()
{
    freeArray(samplePoints);
    freeArray(sampleNormals);
    freeArray(sampleCurvatures);
    samplePoints = nullptr;
    sampleNormals = nullptr;
    sampleCurvatures = nullptr;
    evaluated = false;
    cellsMeasured = 0;
    freeArray(controlPoints);
    freeArray(normalPoints);
    controlPoints = nullptr;
    normalPoints = nullptr;
}

int Bezier::drawStride()
{
    if (!evaluated)
        return 1;
    int level = 0;
    while ((1 << level) < resolution && level + 1 < int(sizeof cellEdges / sizeof *cellEdges))
        ++level;
    if (cellsMeasured != resolution) {
        if (dynamic_cast<TriBezier*>(this))
            measureTriCells(samplePoints, level, cellEdges);
        else
            measureQuadCells(samplePoints, level, cellEdges);
        cellsMeasured = resolution;
    }
    // Chosen once per view: the longest cells in space bound those on screen
    // (a projection never lengthens them), and only where that bound allows
    // less than the screen does are the cells projected.
    if (choiceFrame != detailView) {
        const bool triangular = dynamic_cast<TriBezier*>(this) != nullptr;
        int j = strideExponent(cellEdges, level, pixelsPerUnit, 0);
        if (pixelsPerUnit > 0 && j < level)
            j = triangular ? projectedTriExponent(samplePoints, level, j)
                           : projectedQuadExponent(samplePoints, level, j);
        choiceFrame = detailView;
        chosenStride = j;
    }
    const int j = chosenStride + dragCoarsening;
    return 1 << (j < level ? j : level);
}
