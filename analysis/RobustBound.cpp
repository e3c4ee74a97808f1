/*
 * Turns the curvatures sampled over the scene into the low and high ends of a colour scale, with a
 * tail cut off on both sides. Bezier samples and mesh vertices are gathered as pairs of value and
 * surrounding surface area and sorted by value; a quantile is then the value at which the running
 * sum of the areas reaches a given share of the total. The sorted list stays with the caller, and
 * the functions for scale breaks and colour bands take it from there, so the quantile call comes
 * before them. A simpler pair of functions ranks the bare values by count, without areas.
 */
#include "analysis/RobustBound.h"

#include <algorithm>
#include <cmath>

#include "base/RangeThreads.h"
#include "interrogation/ColourScale.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "objects/TriBezier.h"
#include "scene/SceneStore.h"

// The list is emptied first and filled patch by patch, in an order that quantileBound does not
// depend on. Entries of the patch table count from 1; one whose object is null or of another type
// fails the casts and adds nothing.
void shownCurvatureValues(int kind, std::vector<double>& out)
{
    out.clear();
    for (int i = 1; i <= patchCount; ++i) {
        if (const auto* mesh = dynamic_cast<const PolygonMesh*>(patches[i].object)) {
            // A mesh's estimates at its vertices of some face, as the map shows them.
            if (!mesh->vertexCurvatures || mesh->hidden)
                continue;
            const bool negate = mesh->normalFlipped && changesSignWithNormal(kind);
            for (int v = 0; v < mesh->vertexCount; ++v) {
                const double value = curvatureValue(mesh->vertexCurvatures, v, kind);
                // A vertex without faces has no surface around it. NaN must stay out as well,
                // because it would break the ordering that nth_element relies on.
                if (mesh->vertices[v].hasFaces && std::isfinite(value))
                    out.push_back(negate ? -value : value);
            }
            continue;
        }
        const Bezier* patch = dynamic_cast<const Bezier*>(patches[i].object);
        if (!patch || !patch->evaluated || !patch->sampleCurvatures || !patchShown(i))
            continue;
        size_t count = 0;
        const QuadBezier* quad = dynamic_cast<const QuadBezier*>(patch);
        // A quad patch reports its own number of samples, while a triangular one follows from the
        // resolution. For another kind of patch count stays 0 and the loop below does nothing.
        if (quad)
            count = quad->sampleCount();
        else if (dynamic_cast<const TriBezier*>(patch))
            count = TriBezier::sampleCount(patch->resolution);
        const bool negate = patch->normalFlipped && changesSignWithNormal(kind);
        for (size_t s = 0; s < count; ++s) {
            if (quad && !quad->sampleKept(s))
                continue;  // outside its trimmed face
            const double v = curvatureValue(patch->sampleCurvatures, int(s), kind);
            if (std::isfinite(v))
                out.push_back(negate ? -v : v);
        }
    }
}

// Picks two order statistics by partial sorting, without ordering the whole list. With 9 values
// and tail 0.25, last is 8, lowRank is 2 and highRank is 6, so two values are left out at either
// end.
bool quantileBound(std::vector<double>& values, double tail, double* low, double* high)
{
    if (values.empty())
        return false;
    // A tail of at most 0.5 keeps lowRank from passing highRank, and so low from exceeding high: 4
    // values at 0.5 give ranks 1 and 2.
    tail = std::clamp(tail, 0.0, 0.5);
    const double last = double(values.size() - 1);
    // As many values left out at the top as at the bottom.
    const size_t lowRank = size_t(std::floor(tail * last));
    const size_t highRank = values.size() - 1 - lowRank;
    std::nth_element(values.begin(), values.begin() + long(lowRank), values.end());
    *low = values[lowRank];
    // The first call leaves the values above lowRank unordered, so a second selection is needed.
    // It may move the value at lowRank, which has already been copied to low.
    std::nth_element(values.begin(), values.begin() + long(highRank), values.end());
    *high = values[highRank];
    return true;
}

namespace {

// Half the length of the cross product of two edges; a triangle collapsed to a line or a point
// gives 0.
double triangleArea(const SamplePoint& a, const SamplePoint& b, const SamplePoint& c)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
    return 0.5 * std::sqrt(x * x + y * y + z * z);
}

// The area around every sample of the patch's grid.
void sampleAreas(const Bezier* patch, bool triangular, std::vector<double>& area)
{
    const int N = patch->resolution;
    const SamplePoint* p = patch->samplePoints;
    if (triangular) {
        area.assign(TriBezier::sampleCount(N), 0.0);
        // Splitting a triangle evenly among its corners keeps the total: the sample areas add up
        // to the area of the sampled surface.
        auto share = [&](int a, int b, int c) {
            const double third = triangleArea(p[a], p[b], p[c]) / 3;
            area[size_t(a)] += third;
            area[size_t(b)] += third;
            area[size_t(c)] += third;
        };
        // Each grid cell has one triangle at (r, c) and, except along the slanted border, a second
        // one that fills the gap beside it. For N = 2 that makes 3 + 1 = 4 triangles.
        for (int r = 0; r < N; ++r)
            for (int c = 0; r + c < N; ++c) {
                share(triIndex(r, c, N), triIndex(r + 1, c, N), triIndex(r, c + 1, N));
                if (r + c < N - 1)
                    share(triIndex(r + 1, c, N), triIndex(r + 1, c + 1, N), triIndex(r, c + 1, N));
            }
        return;
    }
    area.assign((size_t(N) + 1) * (size_t(N) + 1), 0.0);
    for (int s = 0; s < N; ++s)
        for (int t = 0; t < N; ++t) {
            // Corners in order round the cell, with N + 1 samples to a row: for N = 2, s = 1, t =
            // 0 they are 3, 4, 7 and 6. The diagonal a-c splits the cell into two triangles.
            const int a = s * (N + 1) + t, b = a + 1, c = a + N + 2, d = a + N + 1;
            const double quarter = (triangleArea(p[a], p[b], p[c]) + triangleArea(p[a], p[c], p[d])) / 4;
            for (int k : {a, b, c, d})
                area[size_t(k)] += quarter;
        }
}

}  // namespace

// Works like shownCurvatureValues but pairs each value with its area. One buffer is refilled for
// every object, and its index is also the index of the vertex or sample, so areas and curvatures
// must follow the same grid order.
void shownCurvatureAreas(int kind, std::vector<AreaValue>& out)
{
    out.clear();
    std::vector<double> area;
    for (int i = 1; i <= patchCount; ++i) {
        if (const auto* mesh = dynamic_cast<const PolygonMesh*>(patches[i].object)) {
            // A third of each fan triangle of the faces round each vertex.
            if (!mesh->vertexCurvatures || mesh->hidden)
                continue;
            area.assign(size_t(mesh->vertexCount), 0.0);
            for (int f = 0; f < mesh->faceCount; ++f) {
                const Facet& face = mesh->faces[f];
                // The fan starts at corner 0, so a face of 5 corners gives 3 triangles and one
                // with fewer than 3 gives none.
                for (int k = 1; k + 1 < face.cornerCount; ++k) {
                    const int a = face.corners[0], b = face.corners[k], c = face.corners[k + 1];
                    const Vec4 &pa = mesh->vertices[a].position, &pb = mesh->vertices[b].position,
                               &pc = mesh->vertices[c].position;
                    const double third = triangleArea(SamplePoint{pa.x, pa.y, pa.z}, SamplePoint{pb.x, pb.y, pb.z},
                                                      SamplePoint{pc.x, pc.y, pc.z}) / 3;
                    area[size_t(a)] += third;
                    area[size_t(b)] += third;
                    area[size_t(c)] += third;
                }
            }
            const bool negate = mesh->normalFlipped && changesSignWithNormal(kind);
            for (int v = 0; v < mesh->vertexCount; ++v) {
                const double value = curvatureValue(mesh->vertexCurvatures, v, kind);
                if (mesh->vertices[v].hasFaces && std::isfinite(value) && area[size_t(v)] > 0)
                    out.push_back(AreaValue{negate ? -value : value, area[size_t(v)]});
            }
            continue;
        }
        const Bezier* patch = dynamic_cast<const Bezier*>(patches[i].object);
        if (!patch || !patch->evaluated || !patch->sampleCurvatures || !patch->samplePoints)
            continue;
        const QuadBezier* quad = dynamic_cast<const QuadBezier*>(patch);
        if (!quad && !dynamic_cast<const TriBezier*>(patch))
            continue;
        // Just the quad and triangular kinds pass the test above, so not being a quad means
        // triangular here.
        sampleAreas(patch, !quad, area);
        const bool negate = patch->normalFlipped && changesSignWithNormal(kind);
        for (size_t s = 0; s < area.size(); ++s) {
            if (quad && !quad->sampleKept(s))
                continue;  // outside its trimmed face
            const double v = curvatureValue(patch->sampleCurvatures, int(s), kind);
            // An infinite area would swamp the running sums of the whole scene, and the comparison
            // with 0 also rejects NaN.
            if (std::isfinite(v) && area[s] > 0 && std::isfinite(area[s]))
                out.push_back(AreaValue{negate ? -v : v, area[s]});
        }
    }
}

namespace {

// The value below which `fraction` of the total area lies, of sorted values.
double valueAtShare(const std::vector<AreaValue>& sorted, const std::vector<double>& below, double fraction)
{
    // Finds the first running sum that reaches the target. Areas 1, 2, 1 give the sums 1, 3, 4; a
    // fraction of 0.5 has target 2 and picks the second value.
    const double target = fraction * below.back();
    const size_t k = size_t(std::lower_bound(below.begin(), below.end(), target) - below.begin());
    // Rounding may lift the target just past the last sum, where the search returns the end; the
    // minimum keeps the index on the last value.
    return sorted[std::min(k, sorted.size() - 1)].value;
}

// Running sums of the areas of sorted values.
std::vector<double> runningAreas(const std::vector<AreaValue>& sorted)
{
    std::vector<double> below(sorted.size());
    double sum = 0;
    // Each sum includes its own sample, so the last one is the total area.
    for (size_t k = 0; k < sorted.size(); ++k)
        below[k] = sum += sorted[k].area;
    return below;
}

// Sorted by value, equal values by area, so that the order is one however the
// work is split: a model's millions of samples in parts on the load's threads,
// merged pairwise.
void sortByValue(std::vector<AreaValue>& values)
{
    // Floating-point sums depend on the order of addition, so ties in value are settled by area to
    // give the same running sums for any number of threads.
    const auto before = [](const AreaValue& a, const AreaValue& b) {
        return a.value < b.value || (a.value == b.value && a.area < b.area);
    };
    // A part holds at least 65536 values, so below 131072 values, or with one thread, a plain sort
    // does the work.
    const int parts = int(std::min(size_t(evaluationThreads()), values.size() / 65536));
    if (parts < 2) {
        std::sort(values.begin(), values.end(), before);
        return;
    }
    std::vector<size_t> bounds(size_t(parts) + 1);
    for (int p = 0; p <= parts; ++p)
        bounds[size_t(p)] = values.size() * size_t(p) / size_t(parts);
    const auto at = [&](int p) { return values.begin() + long(bounds[size_t(p)]); };
    runParts(parts, parts, [&](int p) { std::sort(at(p), at(p + 1), before); });
    for (int width = 1; width < parts; width *= 2) {
        // The count is rounded up so that a leftover run is covered. With 3 parts, width 1 merges
        // parts 0 and 1 while part 2 has no partner and is skipped; width 2 then merges parts 0-1
        // with part 2.
        const int merges = (parts + 2 * width - 1) / (2 * width);
        runParts(merges, merges, [&](int m) {
            const int first = 2 * m * width, middle = std::min(first + width, parts),
                      end = std::min(first + 2 * width, parts);
            if (middle < end)
                std::inplace_merge(at(first), at(middle), at(end), before);
        });
    }
}

}  // namespace

bool areaQuantileBound(std::vector<AreaValue>& values, double tail, double* low, double* high)
{
    if (values.empty())
        return false;
    sortByValue(values);
    const std::vector<double> below = runningAreas(values);
    // Written as a negation so that a NaN total fails too. The values are already sorted by then,
    // but low and high are not yet written.
    if (!(below.back() > 0))
        return false;
    tail = std::clamp(tail, 0.0, 0.5);
    *low = valueAtShare(values, below, tail);
    *high = valueAtShare(values, below, 1 - tail);
    return true;
}

// Leaves breaks untouched when there are no values or fewer than two breaks are asked for, which
// also avoids a division by zero.
void areaBreaks(const std::vector<AreaValue>& sorted, double tail, double* breaks, int count)
{
    if (sorted.empty() || count < 2)
        return;
    const std::vector<double> below = runningAreas(sorted);
    tail = std::clamp(tail, 0.0, 0.5);
    // With tail 0.1 and count 5 the fractions are 0.1, 0.3, 0.5, 0.7 and 0.9. Neighbouring breaks
    // may be equal where one value covers much of the area.
    for (int k = 0; k < count; ++k)
        breaks[k] = valueAtShare(sorted, below, tail + (1 - 2 * tail) * k / (count - 1));
}

double largestBandShare(const std::vector<AreaValue>& sorted, double low, double high)
{
    double total = 0, band[RampStopCount - 1] = {0};
    for (const AreaValue& s : sorted) {
        total += s.area;
        // A bound without width would divide by zero, so all the area then goes to the band that
        // holds the middle of the ramp.
        const double t = high - low > 0 ? (s.value - low) / (high - low) : 0.5;
        int k = 0;
        // A value exactly on a stop stays in the band below it. The search ends at the last band,
        // so values above high are counted there.
        while (k < RampStopCount - 2 && t > rampStops[k + 1])
            ++k;
        band[k] += s.area;
    }
    return total > 0 ? *std::max_element(band, band + (RampStopCount - 1)) / total : 0;
}

// Gathers afresh on each call and drops the sorted list afterwards; a caller that also needs
// breaks or band shares has to run the two steps itself.
bool robustCurvatureBound(int kind, double tail, double* low, double* high)
{
    std::vector<AreaValue> values;
    shownCurvatureAreas(kind, values);
    return areaQuantileBound(values, tail, low, high);
}
