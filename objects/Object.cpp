/*
 * Keeps the bounding box of a patch, reads and frees the nets and samples of Bezier patches, and
 * chooses the stride at which their samples are drawn. readNet sends the points of the surface net
 * through extendBox; rejected points add up in unviewablePoints, which hideIfUnviewable later
 * turns into a hidden patch with a warning. drawStride measures the samples once per evaluation
 * and keeps its choice for the view. releaseSamples clears that measurement and must come before
 * allocateSamples, which overwrites the pointers without freeing them.
 */
#include "objects/Object.h"

#include <algorithm>
#include <cstdio>

#include "base/Allocation.h"
#include "base/Report.h"
#include "objects/LevelOfDetail.h"
#include "objects/NumberInput.h"
#include "objects/TriBezier.h"

bool Object::extendBox(double x, double y, double z)
{
    if (!viewablePoint(x, y, z)) {
        ++unviewablePoints;
        return false;
    }
    // The first point sets both ends of each axis. The initial zeros would otherwise stretch the
    // box to the origin: a lone point at x = 5 would give 0 to 5.
    if (boxEmpty) {
        boxEmpty = 0;
        xMin = xMax = x;
        yMin = yMax = y;
        zMin = zMax = z;
        return true;
    }
    if (x > xMax) xMax = x;
    if (x < xMin) xMin = x;
    if (y > yMax) yMax = y;
    if (y < yMin) yMin = y;
    if (z > zMax) zMax = z;
    if (z < zMin) zMin = z;
    return true;
}

bool Object::bodyFits(std::FILE* stream, long double count) const
{
    if (canHoldNumbers(stream, count))
        return true;
    // The cap of 9e18 keeps the conversion within the range of long long, however large the
    // declared count is.
    report("Warning: patch %d declares %.0Lf numbers, more than the %lld bytes left in the file can hold; "
                "reading stops \n",
                patchNumber, count, dataBytesLeft(stream, static_cast<long long>(std::min(2 * count, 9e18L))));
    return false;
}

void Object::reportUnviewablePoints(const char* what, const char* effect) const
{
    if (unviewablePoints > 0)
        report("Warning: patch %d: %d %s not finite or beyond %g; %s \n", patchNumber, unviewablePoints, what,
                    MaxViewCoordinate, effect);
}

void Bezier::allocateSamples(size_t count)
{
    SampleArrays arrays = allocSampleArrays(count);
    samplePoints = arrays.points;
    sampleNormals = arrays.normals;
    sampleCurvatures = arrays.curvatures;
    sampleOwner = std::move(arrays.owner);
}

void Bezier::releaseSamples()
{
    SampleArrays arrays{samplePoints, sampleNormals, sampleCurvatures, std::move(sampleOwner)};
    if (samplePoints)
        freeSampleArrays(arrays);
    sampleOwner.reset();
    samplePoints = nullptr;
    sampleNormals = nullptr;
    sampleCurvatures = nullptr;
    // Both resets matter: a new evaluation at the same resolution would otherwise pass for already
    // measured and keep the old edge lengths.
    evaluated = false;
    cellsMeasured = 0;
}

void Bezier::release()
{
    releaseSamples();
    freeArray(controlPoints);
    freeArray(normalPoints);
    // The destructor calls release again after an explicit one, so the freed pointers must not
    // stay behind. The point counts keep their values.
    controlPoints = nullptr;
    normalPoints = nullptr;
}

int Bezier::drawStride()
{
    if (!evaluated)
        return 1;
    int level = 0;
    // Ends at the exponent of the resolution, 3 for 8 intervals, but at most 15, the last index of
    // cellEdges.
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
        // Despite its name this holds the exponent: 2 stands for a stride of 4.
        chosenStride = j;
    }
    // Coarsening is added after the stored choice, so a change in it needs no new choice. The sum
    // is held at level: 2 + 2 with level 3 draws at stride 8.
    const int j = chosenStride + dragCoarsening;
    return 1 << (j < level ? j : level);
}

Vec4* Bezier::readNet(std::FILE* stream, int count, bool rational, bool inBox)
{
    Vec4* net = allocVec4s(size_t(count));
    const int components = rational ? 4 : 3;
    // Once the end is met nothing more is read; a point cut off midway keeps the coordinates it
    // already has.
    bool atEnd = false;
    for (int p = 0; p < count; ++p) {
        double v[4] = {0.0, 0.0, 0.0, 1.0};
        for (int c = 0; c < components; ++c)
            if (!atEnd && readDouble(stream, &v[c]) == EOF)
                atEnd = true;
        net[p] = Vec4{v[0], v[1], v[2], v[3]};
        // A zero weight makes these quotients infinite or NaN, and such a point is counted instead
        // of spoiling the box.
        if (inBox)
            extendBox(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
        else if (!viewablePoint(v[0], v[1], v[2]))
            ++unviewablePoints;
    }
    return net;
}

void Bezier::hideIfUnviewable()
{
    if (unviewablePoints == 0)
        return;
    hidden = 1;
    reportUnviewablePoints("control points are", "the patch is left out of the view");
}
