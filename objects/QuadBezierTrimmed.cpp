// The trimmed variants of QuadBezier's sampling and drawing: only the part of
// the patch inside its face is drawn, as the triangles of TrimCut, whose
// vertices are samples or points evaluated on the surface where the cuts are.

#include <GL/gl.h>

#include <cmath>

#include "base/Allocation.h"
#include "geometry/Curvature.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Stripes.h"
#include "objects/PatchDerivatives.h"
#include "objects/QuadBezier.h"
#include "objects/TrimCut.h"

// Turns a patch already sampled on the full grid into a trimmed one: first the samples' signed
// distances, then the triangles cut along the boundary, then a surface evaluation at each cut
// vertex, and last the curvature range counted again. trimRegion must be set and the sample arrays
// filled at the current resolution, and rangeBefore must be the range before this patch's samples
// widened it.
void QuadBezier::trimSamples(const CurvatureRangeState& rangeBefore)
{
    const size_t count = sampleCount();
    freeArray(sampleTrim);
    sampleTrim = allocDoubles(count);
    fillSampleTrim(*trimRegion, trimWindow, resolution, sampleTrim);

    std::vector<std::vector<TrimPoint>> ownLoops;
    const std::vector<std::vector<TrimPoint>>* loops = &trimRegion->loops;
    if (loops->empty()) {
        ownLoops = trimLoops(*trimRegion);
        loops = &ownLoops;
    }
    TrimCut cut = cutTrimmedCells(*loops, trimWindow, resolution, sampleTrim);
    trimTriangles = std::move(cut.triangles);
    cutParameters = std::move(cut.cuts);
    const size_t cuts = cutParameters.size();
    // Sized in step with cutParameters, so that one k serves the four arrays. The zeros are what a
    // cut keeps when its evaluation fails below.
    cutPoints.assign(cuts, SamplePoint{0, 0, 0});
    cutNormals.assign(cuts, SampleNormal{0, 0, 0});
    cutCurvatures.assign(cuts, CurvatureRecord{0, 0, 0, 0});
    // Each cut on the surface itself, as a sample there would be.
    for (size_t k = 0; k < cuts; ++k) {
        const double u = cutParameters[k].s, v = cutParameters[k].t;
        PatchDerivatives d;
        quadDerivatives(*this, u, v, &d);
        SurfaceJet jet;
        // A cut without a Euclidean jet keeps its place, because trimTriangles may refer to it by
        // index. Its NaN curvature keeps it out of the range further down.
        if (!euclideanJet(d, &jet)) {
            cutCurvatures[k] = CurvatureRecord{NAN, NAN, NAN, NAN};
            continue;
        }
        const PatchCurvature c = bezierCurvature(this, u, v, d, jet);
        cutPoints[k] = SamplePoint{jet.S.x, jet.S.y, jet.S.z};
        cutNormals[k] = sampleNormalOf(c.normal);
        cutCurvatures[k] = c.curvature;
    }

    // Samples outside the face must not widen the colour range; the cuts, on its boundary, do.
    restoreCurvatureRange(rangeBefore);
    for (size_t i = 0; i < count; ++i)
        if (sampleTrim[i] >= 0.0)
            recordCurvatureSample(sampleCurvatures[i]);
    for (const CurvatureRecord& r : cutCurvatures)
        if (std::isfinite(r.gauss))
            recordCurvatureSample(r);
}

bool QuadBezier::sideKept(int side) const
{
    if (!sampleTrim)
        return true;
    const int N = resolution;
    for (int k = 0; k <= N; ++k) {
        // The side fixes one index and k runs along the other: with N = 4, side 1 visits (4, 0) to
        // (4, 4) and side 2 visits (0, 4) to (4, 4). The end corners count too, so one trimmed
        // corner is enough to fail the side.
        const int s = side == 1 ? N : side == 3 ? 0 : k, t = side == 0 ? 0 : side == 2 ? N : k;
        if (!sampleKept(sampleIndex(s, t)))
            return false;
    }
    return true;
}

void QuadBezier::trimmedVertex(unsigned index, Vec4* point, Vec4* normal, double* u, double* v) const
{
    const size_t count = sampleCount();
    if (index < count) {
        if (point)
            *point = asPoint(samplePoints[index]);
        if (normal)
            *normal = asDirection(sampleNormals[index]);
        // Undoes sampleIndex: at resolution 4 a row has 5 samples, so index 13 gives s = 13 / 5 =
        // 2 and t = 13 % 5 = 3, hence (0.5, 0.75). The inner division is whole, the outer one in
        // double. Just u is tested, so a caller that passes u must pass v.
        if (u) {
            *u = double(index / (size_t(resolution) + 1)) / resolution;
            *v = double(index % (size_t(resolution) + 1)) / resolution;
        }
        return;
    }
    const size_t k = index - count;
    if (point)
        *point = asPoint(cutPoints[k]);
    if (normal)
        *normal = asDirection(cutNormals[k]);
    if (u) {
        *u = cutParameters[k].s;
        *v = cutParameters[k].t;
    }
}

const CurvatureRecord& QuadBezier::trimmedCurvature(unsigned index) const
{
    const size_t count = sampleCount();
    return index < count ? sampleCurvatures[index] : cutCurvatures[index - count];
}

void QuadBezier::releaseTrim()
{
    // Leaves trimRegion alone, so the trim can be built again from it. Nulling the pointer matters
    // beyond the freeing, because sampleKept and sideKept read null as an untrimmed patch.
    freeArray(sampleTrim);
    sampleTrim = nullptr;
    trimTriangles.clear();
    trimTriangles.shrink_to_fit();
    cutParameters.clear();
    cutParameters.shrink_to_fit();
    cutPoints.clear();
    cutPoints.shrink_to_fit();
    cutNormals.clear();
    cutNormals.shrink_to_fit();
    cutCurvatures.clear();
    cutCurvatures.shrink_to_fit();
}

void QuadBezier::release()
{
    releaseTrim();
    trimRegion.reset();
    Bezier::release();
}

namespace {

// The corners of triangle k in drawing order: reversed with flipped normals,
// so that the front faces stay on the normals' side.
inline void cornersOf(const std::vector<unsigned>& triangles, size_t k, bool flipped, unsigned out[3])
{
    // Corner 0 stays first and the other two change places: (10, 11, 12) becomes (10, 12, 11),
    // which reverses the winding. The last corner changes with it, and under flat shading that is
    // the one whose normal OpenGL uses.
    out[0] = triangles[3 * k];
    out[1] = triangles[3 * k + (flipped ? 2 : 1)];
    out[2] = triangles[3 * k + (flipped ? 1 : 2)];
}

}  // namespace

void QuadBezier::drawTrimmedSurface(bool smooth)
{
    glPushAttrib(GL_LIGHTING_BIT);
    if (!smooth)
        glShadeModel(GL_FLAT);
    const size_t n = trimTriangles.size() / 3;
    glBegin(GL_TRIANGLES);
    for (size_t k = 0; k < n; ++k) {
        unsigned c[3];
        cornersOf(trimTriangles, k, normalFlipped, c);
        for (unsigned i : c) {
            Vec4 point, normal;
            trimmedVertex(i, &point, &normal);
            glNormal3dv(&normal.x);
            glVertex4dv(&point.x);
        }
    }
    glEnd();
    glPopAttrib();
}

// The triangles drawTrimmedSurface draws, in its order, over every vertex of
// the face (samples and cuts).
void QuadBezier::addTrimmedSurface(SurfaceBatch& batch) const
{
    // The patch's indices count from 0, so they have to move up by the vertices already in the
    // batch. Samples outside the face are appended too, which keeps that shift the same for
    // samples and cuts.
    const unsigned first = unsigned(batch.vertices());
    const size_t vertices = sampleCount() + cutPoints.size();
    for (size_t i = 0; i < vertices; ++i) {
        Vec4 point, normal;
        trimmedVertex(unsigned(i), &point, &normal);
        batch.positions.insert(batch.positions.end(), {float(point.x), float(point.y), float(point.z)});
        batch.normals.insert(batch.normals.end(), {float(normal.x), float(normal.y), float(normal.z)});
    }
    const size_t n = trimTriangles.size() / 3;
    for (size_t k = 0; k < n; ++k) {
        unsigned c[3];
        cornersOf(trimTriangles, k, normalFlipped, c);
        for (unsigned i : c)
            batch.indices.push_back(first + i);
    }
}

void QuadBezier::gatherTrimmedField(const SurfaceField& field, FieldMesh& out)
{
    // Every vertex of the face's triangles, samples and cuts, then the triangles.
    const size_t vertices = sampleCount() + cutPoints.size();
    for (size_t i = 0; i < vertices; ++i) {
        Vec4 point, normal;
        trimmedVertex(unsigned(i), &point, &normal);
        const SamplePoint p{point.x, point.y, point.z};
        const SampleNormal n{normal.x, normal.y, normal.z};
        out.add(p.x, p.y, p.z, n.x, n.y, n.z,
                field.value(p, n, sampleCurvatures ? &trimmedCurvature(unsigned(i)) : nullptr, normalFlipped));
    }
    const size_t n = trimTriangles.size() / 3;
    // The corner indices go in without an offset, so out must hold no vertices when this method
    // starts.
    for (size_t k = 0; k < n; ++k) {
        unsigned c[3];
        cornersOf(trimTriangles, k, normalFlipped, c);
        out.triangles.insert(out.triangles.end(), c, c + 3);
    }
}

void QuadBezier::drawTrimmedCurvature(int kind)
{
    // A flip is applied to the value, for the kinds whose sign depends on the normal, while the
    // corners below are taken unflipped. The stored records stay as they are.
    const bool negate = normalFlipped && changesSignWithNormal(kind);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    const size_t n = trimTriangles.size() / 3;
    glBegin(GL_TRIANGLES);
    for (size_t k = 0; k < n; ++k) {
        unsigned c[3];
        cornersOf(trimTriangles, k, false, c);
        for (unsigned i : c) {
            Vec4 point;
            trimmedVertex(i, &point, nullptr);
            // The record is passed as an array of one, hence index 0: samples and cuts lie in
            // different arrays, and trimmedCurvature has already chosen between them.
            double value = curvatureValue(&trimmedCurvature(i), 0, kind);
            if (negate)
                value = -value;
            glColor3fv(curvatureColour(value));
            glVertex4dv(&point.x);
        }
    }
    glEnd();
    glPopAttrib();
}

void QuadBezier::drawTrimmedLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode)
{
    const size_t n = trimTriangles.size() / 3;
    for (size_t k = 0; k < n; ++k) {
        unsigned c[3];
        cornersOf(trimTriangles, k, normalFlipped, c);
        Vec4 points[3], normals[3];
        for (int j = 0; j < 3; ++j)
            trimmedVertex(c[j], &points[j], &normals[j]);
        drawStripePolygon(3, points, normals, lightPoint, lightDirection, spacing, mode);
    }
}
