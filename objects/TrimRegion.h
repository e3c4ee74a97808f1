#pragma once

#include <vector>

// The boundary of a trimmed face in the parameter plane of its patches, as
// polylines of points (s, t), one per boundary edge, that together form closed
// curves. A point is inside when a ray from it crosses the polylines an odd
// number of times, so a hole is simply one more closed curve, and the order of
// the edges does not matter. No OpenGL and no CAD library in here: the importer
// fills the polylines, the patches classify their samples against them.
struct TrimPoint {
    double s, t;
};

struct TrimRegion {
    std::vector<std::vector<TrimPoint>> curves;
    // Points this close to the boundary count as inside, so that samples on an
    // edge the face shares with its patch (a seam, an untrimmed side) are kept.
    double tolerance = 1e-9;
    // The curves chained into closed loops (trimLoops), once for all the
    // face's patches by whoever builds the region; empty: each patch chains them.
    std::vector<std::vector<TrimPoint>> loops;
};

// Where a patch lies in that plane: its local parameter u in [0, 1] is at
// s = s0 + (s1 - s0) u, and v at t = t0 + (t1 - t0) v (s1 < s0 when the patch
// runs against the face's direction).
struct TrimWindow {
    double s0, s1, t0, t1;
};

// Makes polyline ends that lie within `distance` of each other the same point:
// edges of one boundary meet only within their tolerance, and a ray through
// such a gap would miss both of them and count the wrong side.
void joinCurveEnds(TrimRegion& region, double distance);

// Signed distance of (s, t) from the boundary in the parameter plane:
// positive inside, negative outside; 0 within the tolerance of the boundary.
double trimDistance(const TrimRegion& region, double s, double t);

// How a patch's window lies with respect to the face.
enum class TrimCover {
    Inside,   // no boundary passes through it: the patch needs no trimming
    Outside,  // wholly outside the face: the patch is dropped
    Crossed,  // the boundary passes through it
};
TrimCover classifyWindow(const TrimRegion& region, const TrimWindow& window);

// The signed distance of every sample of an N x N sampled patch, sample (i, j)
// at u = i / N, v = j / N stored at i (N + 1) + j. Exact near the boundary
// (within about one sample cell), only the sign further away.
void fillSampleTrim(const TrimRegion& region, const TrimWindow& window, int N, double* out);
