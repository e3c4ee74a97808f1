#include "analysis/CurvatureBounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/RobustBound.h"
#include "interrogation/ColourScale.h"
#include "objects/Polygon/PolygonMesh.h"
#include "scene/SceneStore.h"

void ensureMeshCurvatures(bool track)
{
    for (int i = 1; i <= patchCount; ++i) {
        auto* mesh = dynamic_cast<PolygonMesh*>(patches[i].object);
        if (!mesh || mesh->hidden || mesh->vertexCount <= 0)
            continue;
        if (!mesh->vertexCurvatures)
            mesh->computeCurvatures();
        if (track && !mesh->curvaturesTracked)
            mesh->trackCurvatures();
    }
}

void applyCurvatureBounds()
{
    ensureMeshCurvatures(true);
    // The kind is checked here: everything below indexes tables by it.
    int k = curvatureKind >= 0 && curvatureKind < CurvatureKindCount ? curvatureKind : GaussCurvature;
    double low = userMinGiven ? userMin : curvatureMin[k];
    double high = userMaxGiven ? userMax : curvatureMax[k];
    // With a group hidden or flipped on its own the range tracked at the load
    // is not what the view shows: the shown samples' range is (each with its
    // own patch's sign).
    const bool fromSamples = groupsDiffer();
    if (fromSamples) {
        std::vector<double> values;
        shownCurvatureValues(k, values);
        if (!values.empty()) {
            const auto range = std::minmax_element(values.begin(), values.end());
            if (!userMinGiven)
                low = *range.first;
            if (!userMaxGiven)
                high = *range.second;
        }
    }
    if (!fromSamples && normalsFlipped && changesSignWithNormal(k)) {
        double t = low;
        low = -high;
        high = -t;
    }
    switch (scaleMode) {
    case SymmetricScale: {
        const double m = std::fmax(std::fabs(low), std::fabs(high));
        low = -m;
        high = m;
        break;
    }
    case RobustScale:
        // Without a finite sample the automatic bound stays.
        robustCurvatureBound(k, RobustTail, &low, &high);
        break;
    case HistogramScale: {
        std::vector<AreaValue> values;
        shownCurvatureAreas(k, values);
        histogramReady = areaQuantileBound(values, RobustTail, &low, &high);
        if (histogramReady)
            areaBreaks(values, RobustTail, histogramBreaks, HistogramBreakCount);
        break;
    }
    case ManualScale:
        low = manualLow;
        high = manualHigh;
        break;
    default:
        break;
    }
    setCurvatureBound(low, high);
    sceneDirty = 1;
}

int defaultImportScale()
{
    std::vector<AreaValue> values;
    shownCurvatureAreas(GaussCurvature, values);
    double low = 0, high = 0;
    if (!areaQuantileBound(values, RobustTail, &low, &high))
        return RobustScale;
    return largestBandShare(values, low, high) >= CrowdedBandShare ? HistogramScale : RobustScale;
}
