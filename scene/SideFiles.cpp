#include "scene/SideFiles.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/Allocation.h"
#include "base/RegularFile.h"
#include "base/Report.h"
#include "geometry/Curvature.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Needles.h"
#include "scene/DataPaths.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"

void readViewSize()
{
    std::FILE* f = openRegularFile(sceneSideFile("ViewSize.in").c_str());
    readViewSizeFrom(f);
    if (f)
        std::fclose(f);
}

void readViewSizeFrom(std::FILE* f)
{
    sceneCentre[0] = (sceneBox.xMin + sceneBox.xMax) / 2;
    sceneCentre[1] = (sceneBox.yMin + sceneBox.yMax) / 2;
    sceneCentre[2] = (sceneBox.zMin + sceneBox.zMax) / 2;
    if (f) {
        float size;
        if (std::fscanf(f, "%f", &size) != 1)
            return;
        if (std::isfinite(size)) {
            viewSize = size;
            depthNear = -viewSize;
            depthFar = viewSize;
            if (size > 0)
                std::printf("Manual Viewing Size: %f\n", size);
            return;
        }
        // A NaN or infinite size would show nothing at all.
        report("Warning: the size in ViewSize.in is not a finite number; the size of the scene is used \n");
    }
    float dx = sceneBox.xMax - sceneBox.xMin;
    float dy = sceneBox.yMax - sceneBox.yMin;
    viewSize = dx > dy ? dx : dy;
    depthNear = -viewSize;
    depthFar = viewSize;
}

void readCurvatureBounds()
{
    std::FILE* f = openRegularFile(sceneSideFile("IN.crvBounds").c_str());
    if (!f)
        return;
    readCurvatureBoundsFrom(f);
    std::fclose(f);
}

// The number after "min:" or "max:". False when none can be read (the format
// message follows; the flag is set all the same, so the bound keeps its value).
// A NaN or infinite bound would blank the map: it is left out with a warning.
static bool readBound(std::FILE* f, const char* keyword, double& bound, int& given)
{
    double value = 0;
    if (std::fscanf(f, "%lg", &value) != 1) {
        given = 1;
        return false;
    }
    if (!std::isfinite(value)) {
        report("Warning: IN.crvBounds: %s %g is not a finite number, ignored \n", keyword, value);
        return true;
    }
    bound = value;
    given = 1;
    return true;
}

void readCurvatureBoundsFrom(std::FILE* f)
{
    // A longer word is read as several words of at most 259 characters.
    char word[260];
    // Numbers missing from a "ratio:" line keep those of the previous one.
    double ratioGauss = 0, ratioMean = 0;
    bool bad = false;
    while (!bad && std::fscanf(f, "%259s", word) == 1) {
        if (std::strcmp(word, "min:") == 0) {
            bad = !readBound(f, "min:", userMin, userMinGiven);
        } else if (std::strcmp(word, "max:") == 0) {
            bad = !readBound(f, "max:", userMax, userMaxGiven);
        } else if (std::strcmp(word, "ratio:") == 0) {
            double gauss = ratioGauss, mean = ratioMean;
            int read = std::fscanf(f, "%lg", &gauss);
            if (read == 1)
                read += std::fscanf(f, "%lg", &mean) == 1;
            if (std::isfinite(gauss) && std::isfinite(mean)) {
                ratioGauss = gauss;
                ratioMean = mean;
                setCurvatureWeights(ratioGauss, ratioMean);
            } else {
                report("Warning: IN.crvBounds: ratio: %g %g are not finite numbers, ignored \n", gauss, mean);
            }
            bad = read != 2;
        }
    }
    if (bad)
        std::printf("File IN.crvBounds has incorret format.\n");
}

// Skips blanks, line ends, colons and '#' comment lines ahead of the plane count.
static void skipClippingPreamble(std::FILE* f)
{
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '#') {
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ':') {
            std::ungetc(c, f);
            return;
        }
    }
}

// New arrays for `capacity` planes holding the first `count` of the old ones.
static void growPlanes(int count, int capacity)
{
    double* planes = allocDoubles(checkedProduct(size_t(capacity), 4));
    double* widths = allocDoubles(size_t(capacity));
    if (count > 0) {
        std::memcpy(planes, clipPlanes, checkedProduct(size_t(count), 4 * sizeof(double)));
        std::memcpy(widths, clipWidths, size_t(count) * sizeof(double));
    }
    freeArray(clipPlanes);
    freeArray(clipWidths);
    clipPlanes = planes;
    clipWidths = widths;
}

void readClippingPlanes(const char* name)
{
    clipPlaneCount = 0;
    std::FILE* f = openRegularFile(name);
    if (!f)
        return;
    readClippingPlanesFrom(f);
    std::fclose(f);
}

void readClippingPlanesFrom(std::FILE* f)
{
    clipPlaneCount = 0;
    skipClippingPreamble(f);
    long long given = 0;
    if (std::fscanf(f, "%lld", &given) != 1)
        return;
    // A negative count means no planes, as a count of 0 does.
    if (given < 0)
        given = 0;
    if (given > INT_MAX)
        given = INT_MAX;
    const int count = int(given);
    // The arrays grow with the planes actually read, so a count far beyond the
    // file's lines costs no memory it does not use.
    int capacity = count < 16 ? count : 16;
    growPlanes(0, capacity);
    for (int i = 0; i < count; ++i) {
        double a, b, c, d, w;
        if (std::fscanf(f, "%lf %lf %lf %lf %lf ", &a, &b, &c, &d, &w) != 5) {
            clipPlaneCount = i;
            return;
        }
        if (i == capacity) {
            capacity = capacity > count / 2 ? count : 2 * capacity;
            growPlanes(i, capacity);
        }
        Vec4 n{a, b, c, 0};
        double length = normalize(&n);
        if (length != 0)
            d /= length;
        double* plane = clipPlanes + 4 * size_t(i);
        plane[0] = n.x;
        plane[1] = n.y;
        plane[2] = n.z;
        plane[3] = d;
        clipWidths[i] = w;
        clipPlaneCount = i + 1;
    }
    std::printf("done reading clipping planes. (%d)\n", count);
}
