// The trimmed variants of QuadBezier's sampling and drawing: only the part of
// the patch inside its face is drawn, boundary cells cut along the boundary.

#include <GL/gl.h>

#include <cmath>

#include "base/Allocation.h"
#include "geometry/Curvature.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Stripes.h"
#include "objects/QuadBezier.h"
#include "objects/TrimmedCell.h"

void QuadBezier::trimSamples(const CurvatureRangeState& rangeBefore)
{
    const size_t count = sampleCount();
    freeArray(sampleTrim);
    sampleTrim = allocDoubles(count);
    fillSampleTrim(*trimRegion, trimWindow, resolution, sampleTrim);
    // Samples outside the face must not widen the colour range.
    restoreCurvatureRange(rangeBefore);
    for (size_t i = 0; i < count; ++i)
        if (sampleTrim[i] >= 0.0)
            recordCurvatureSample(sampleCurvatures[i]);
}

bool QuadBezier::sideKept(int side) const
{
    if (!sampleTrim)
        return true;
    const int N = resolution;
    for (int k = 0; k <= N; ++k) {
        const int s = side == 1 ? N : side == 3 ? 0 : k, t = side == 0 ? 0 : side == 2 ? N : k;
        if (!sampleKept(sampleIndex(s, t)))
            return false;
    }
    return true;
}

void QuadBezier::release()
{
    freeArray(sampleTrim);
    sampleTrim = nullptr;
    trimRegion.reset();
    Bezier::release();
}

namespace {

// Cell corner c at sample (s + ds[c], t + dt[c]), in the order a drawing uses.
struct CornerOrder {
    int ds[4], dt[4];
};

// Visits the inside part of every cell that has one, as a polygon of cut
// vertices over the cell's four sample indices.
template <class Emit>
void forTrimmedCells(const QuadBezier& q, const CornerOrder& order, Emit emit)
{
    const int N = q.resolution;
    for (int s = 0; s < N; ++s)
        for (int t = 0; t < N; ++t) {
            size_t corner[4];
            double d[4];
            for (int c = 0; c < 4; ++c) {
                corner[c] = q.sampleIndex(s + order.ds[c], t + order.dt[c]);
                d[c] = q.sampleTrim[corner[c]];
            }
            CellVertex v[MaxCellVertices];
            const int n = clipCell(d, v);
            if (n >= 3)
                emit(n, v, corner);
        }
}

// x, y, z interpolated between the cut's two corners; w = `w`.
template <class Sample>
Vec4 interpolated(const Sample* samples, const size_t corner[4], const CellVertex& v, double w)
{
    const Sample &a = samples[corner[v.a]], &b = samples[corner[v.b]];
    const double f = v.f;
    return Vec4{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z), w};
}

Vec4 pointAt(const SamplePoint* points, const size_t corner[4], const CellVertex& v)
{
    return interpolated(points, corner, v, 1.0);
}

Vec4 normalAt(const SampleNormal* normals, const size_t corner[4], const CellVertex& v)
{
    Vec4 n = interpolated(normals, corner, v, 0.0);
    normalize(&n);
    return n;
}

// The value at a cut: interpolated, or the inside corner's where the outside
// one has none (the surface beyond the face may run into a singular point).
double valueAt(const double value[4], const CellVertex& v)
{
    const double a = value[v.a], b = value[v.b];
    if (!std::isfinite(b))
        return a;
    return a + v.f * (b - a);
}

// The corner orders of QuadBezier's strips and stripe quadrilaterals.
constexpr CornerOrder StripOrder{{0, 1, 1, 0}, {0, 0, 1, 1}};
constexpr CornerOrder FlippedStripOrder{{1, 0, 0, 1}, {0, 0, 1, 1}};
constexpr CornerOrder LineOrder{{1, 1, 0, 0}, {0, 1, 1, 0}};
constexpr CornerOrder FlippedLineOrder{{0, 0, 1, 1}, {0, 1, 1, 0}};

}  // namespace

void QuadBezier::drawTrimmedSurface(bool smooth)
{
    glPushAttrib(GL_LIGHTING_BIT);
    if (!smooth)
        glShadeModel(GL_FLAT);
    forTrimmedCells(*this, normalFlipped ? FlippedStripOrder : StripOrder,
                    [this](int n, const CellVertex* v, const size_t* corner) {
                        glBegin(GL_POLYGON);
                        for (int k = 0; k < n; ++k) {
                            const Vec4 normal = normalAt(sampleNormals, corner, v[k]);
                            const Vec4 point = pointAt(samplePoints, corner, v[k]);
                            glNormal3dv(&normal.x);
                            glVertex4dv(&point.x);
                        }
                        glEnd();
                    });
    glPopAttrib();
}

void QuadBezier::drawTrimmedCurvature(int kind)
{
    const bool negate = normalFlipped && changesSignWithNormal(kind);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    forTrimmedCells(*this, StripOrder, [this, kind, negate](int n, const CellVertex* v, const size_t* corner) {
        double value[4];
        for (int c = 0; c < 4; ++c) {
            value[c] = curvatureValue(sampleCurvatures, int(corner[c]), kind);
            if (negate)
                value[c] = -value[c];
        }
        glBegin(GL_POLYGON);
        for (int k = 0; k < n; ++k) {
            const Vec4 point = pointAt(samplePoints, corner, v[k]);
            glColor3fv(curvatureColour(valueAt(value, v[k])));
            glVertex4dv(&point.x);
        }
        glEnd();
    });
    glPopAttrib();
}

void QuadBezier::drawTrimmedLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode)
{
    forTrimmedCells(*this, normalFlipped ? FlippedLineOrder : LineOrder,
                    [&](int n, const CellVertex* v, const size_t* corner) {
                        Vec4 points[MaxCellVertices], normals[MaxCellVertices];
                        for (int k = 0; k < n; ++k) {
                            points[k] = pointAt(samplePoints, corner, v[k]);
                            normals[k] = normalAt(sampleNormals, corner, v[k]);
                        }
                        drawStripePolygon(n, points, normals, lightPoint, lightDirection, spacing, mode);
                    });
}
