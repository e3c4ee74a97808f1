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
    return 1 << strideExponent(cellEdges, level, pixelsPerUnit, dragCoarsening);
}
