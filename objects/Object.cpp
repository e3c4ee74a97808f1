#include "objects/Object.h"

#include "objects/Allocation.h"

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
    freeArray(controlPoints);
    freeArray(normalPoints);
    controlPoints = nullptr;
    normalPoints = nullptr;
}
