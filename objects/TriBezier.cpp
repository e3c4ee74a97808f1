#include "objects/TriBezier.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "interrogation/ColourScale.h"
#include "interrogation/Curvature.h"
#include "interrogation/Needles.h"
#include "interrogation/Stripes.h"
#include "objects/Allocation.h"
#include "objects/Fatal.h"

int triPointCount(int d)
{
    if (d < 0)
        return 0;
    size_t count = checkedProduct(size_t(d) + 1, size_t(d) + 2) / 2;
    if (count > size_t(INT_MAX))
        outOfMemory();
    return int(count);
}

size_t TriBezier::sampleCount(int N) { return checkedProduct(size_t(N) + 1, size_t(N) + 2) / 2; }

// out = t2 a + t1 b + t3 c over all four components, in this order of terms;
// out may be any of the three inputs.
static inline void blend(Vec4* out, double t2, const Vec4* a, double t1, const Vec4* b, double t3, const Vec4* c)
{
    Vec4 pa = *a, pb = *b, pc = *c;
    Vec4 r{t2 * pa.x + t1 * pb.x + t3 * pc.x, t2 * pa.y + t1 * pb.y + t3 * pc.y, t2 * pa.z + t1 * pb.z + t3 * pc.z,
           t2 * pa.w + t1 * pb.w + t3 * pc.w};
    *out = r;
}

void triLevelSteps(Vec4* W, int n, TriMap map, double t1, double t2, double t3, int lowestLevel)
{
    if (map == FirstDropping) {
        // The map of almost every sample: rows of W are contiguous, so the
        // positions need no lookup. Same arithmetic as the general loop below.
        for (int L = n - 1; L >= lowestLevel; --L)
            for (int k = 0; k <= L; ++k) {
                Vec4* row = W + triIndex(k, 0, n);
                const Vec4* above = W + triIndex(k + 1, 0, n);
                for (int j = 0; j <= L - k; ++j)
                    blend(row + j, t2, row + j + 1, t1, row + j, t3, above + j);
            }
        return;
    }
    // Here a point overwritten earlier in the same level is read again, but only
    // with a weight that is 0 at the samples that use this map.
    if (map == SecondDropping) {
        // (i, j, k) sits in row k at column n - L + j: a level moves one column on.
        for (int L = n - 1; L >= lowestLevel; --L)
            for (int k = 0; k <= L; ++k) {
                Vec4* row = W + triIndex(k, n - L, n);
                const Vec4* above = W + triIndex(k + 1, n - L - 1, n);
                for (int j = 0; j <= L - k; ++j)
                    blend(row + j, t2, row + j, t1, row + j - 1, t3, above + j);
            }
        return;
    }
    for (int L = n - 1; L >= lowestLevel; --L)
        for (int k = 0; k <= L; ++k)
            for (int j = 0; j <= L - k; ++j) {
                int i = L - j - k;
                blend(W + triMapPosition(map, i, j, k, n), t2, W + triMapPosition(map, i, j + 1, k, n), t1,
                      W + triMapPosition(map, i + 1, j, k, n), t3, W + triMapPosition(map, i, j, k + 1, n));
            }
}

void triSurfacePoint(const Vec4* W, int n, TriMap map, double t1, double t2, double t3, Vec4* R)
{
    blend(R, t2, W + triMapPosition(map, 0, 1, 0, n), t1, W + triMapPosition(map, 1, 0, 0, n), t3,
          W + triMapPosition(map, 0, 0, 1, n));
}

namespace {

// Barycentric indices (i, j, k) of the neighbours of R in the retained net, per
// map: A, A2 along one edge, B, B2 along the other, AB the mixed one.
enum { NbA, NbA2, NbB, NbB2, NbAB, NeighbourCount };
const int neighbourIndices[3][NeighbourCount][3] = {
    {{0, 0, 1}, {0, 0, 2}, {0, 1, 0}, {0, 2, 0}, {0, 1, 1}},  // first-dropping, r > 0
    {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 1}},  // second-dropping, r = 0, c > 0
    {{0, 1, 0}, {0, 2, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}},  // third-dropping, r = c = 0
};

// cornerFrame(P, A, B, point, normal) with the same operations in the same
// order, so the same bits; inlined because at low degrees the out-of-line
// calls of cornerFrame and pointDifference cost as much as the de Casteljau.
inline void sampleCornerFrame(const Vec4* P, const Vec4* A, const Vec4* B, Vec4* point, Vec4* normal)
{
    auto difference = [](const Vec4* a, const Vec4* b) {
        if (a->w == 0.0 || b->w == 0.0)
            return Vec4{a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w};
        return Vec4{a->x / a->w - b->x / b->w, a->y / a->w - b->y / b->w, a->z / a->w - b->z / b->w, 0.0};
    };
    Vec4 d1 = difference(B, P), d2 = difference(A, P);
    Vec4 n{d1.y * d2.z - d1.z * d2.y, d1.z * d2.x - d1.x * d2.z, d1.x * d2.y - d1.y * d2.x, 0.0};
    double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (l != 0.0) {
        n.x /= l;
        n.y /= l;
        n.z /= l;
    }
    *normal = n;
    *point = Vec4{P->x / P->w, P->y / P->w, P->z / P->w, P->w / P->w};
}

const Vec4* neighbour(const Vec4* W, int n, TriMap map, int which)
{
    const int* ijk = neighbourIndices[map][which];
    return W + triMapPosition(map, ijk[0], ijk[1], ijk[2], n);
}

}  // namespace

void triSampleFrame(const Vec4* W, const Vec4* R, int n, TriMap map, Vec4* point, Vec4* normal,
                    CurvatureRecord* record)
{
    const Vec4* A = neighbour(W, n, map, NbA);
    const Vec4* B = neighbour(W, n, map, NbB);
    sampleCornerFrame(R, A, B, point, normal);

    // u along the B-edge, v along the A-edge, so that Pu x Pv has the direction
    // of the normal above.
    DerivativeTable D{};
    D[0][0] = *R;
    double d1 = n;
    D[0][1] = Vec4{d1 * (B->x - R->x), d1 * (B->y - R->y), d1 * (B->z - R->z), d1 * (B->w - R->w)};
    D[1][0] = Vec4{d1 * (A->x - R->x), d1 * (A->y - R->y), d1 * (A->z - R->z), d1 * (A->w - R->w)};
    if (n >= 2) {
        // Level-2 points exist only from degree 2 on; below they stay 0.
        const Vec4* A2 = neighbour(W, n, map, NbA2);
        const Vec4* B2 = neighbour(W, n, map, NbB2);
        const Vec4* AB = neighbour(W, n, map, NbAB);
        double d2 = double(n) * double(n - 1);
        D[0][2] = Vec4{d2 * (B2->x - 2 * B->x + R->x), d2 * (B2->y - 2 * B->y + R->y),
                       d2 * (B2->z - 2 * B->z + R->z), d2 * (B2->w - 2 * B->w + R->w)};
        D[2][0] = Vec4{d2 * (A2->x - 2 * A->x + R->x), d2 * (A2->y - 2 * A->y + R->y),
                       d2 * (A2->z - 2 * A->z + R->z), d2 * (A2->w - 2 * A->w + R->w)};
        D[1][1] = Vec4{d2 * (AB->x - A->x - B->x + R->x), d2 * (AB->y - A->y - B->y + R->y),
                       d2 * (AB->z - A->z - B->z + R->z), d2 * (AB->w - A->w - B->w + R->w)};
    }
    evaluateCurvature(*R, D, *record);
}

// Reads `count` points of three reals each, w = 1. Points missing at the end of
// the file are (0, 0, 0) rather than whatever the allocation held.
static Vec4* readNet(std::FILE* stream, int count, Object* box)
{
    Vec4* net = allocVec4s(size_t(count));
    bool atEnd = false;
    for (int p = 0; p < count; ++p) {
        double v[3] = {0.0, 0.0, 0.0};
        for (double& x : v)
            if (!atEnd && std::fscanf(stream, "%lg", &x) == EOF)
                atEnd = true;
        net[p] = Vec4{v[0], v[1], v[2], 1.0};
        if (box)
            box->extendBox(v[0], v[1], v[2]);
    }
    return net;
}

int TriBezier::read(std::FILE* stream, bool withNormalPatch)
{
    hasNormalPatch = withNormalPatch;
    // Both degrees come first, then the two nets.
    std::fscanf(stream, "%d", &degree);
    if (withNormalPatch)
        std::fscanf(stream, "%d", &normalDegree);
    pointCount = triPointCount(degree);
    controlPoints = readNet(stream, pointCount, this);
    if (withNormalPatch) {
        normalPointCount = triPointCount(normalDegree);
        normalPoints = readNet(stream, normalPointCount, nullptr);
    }
    return 0;
}

void TriBezier::evaluate(int level)
{
    // The working net below has room for degree 40; the normal patch shares it.
    if (degree > MaxTriDegree || (hasNormalPatch && normalDegree > MaxTriDegree)) {
        std::printf("Maximum degree %d reached, please increase the number.\n", MaxTriDegree);
        fatalExit(0);
    }
    if (degree < 1) {
        // No tangent plane to sample: the patch stays unevaluated and is not drawn.
        std::printf("Warning: triangular patch of degree %d not evaluated \n", degree);
        return;
    }
    int N = 1 << level;
    resolution = N;
    size_t count = sampleCount(N);
    samplePoints = allocVec4s(count);
    sampleNormals = allocVec4s(count);
    sampleCurvatures = reinterpret_cast<CurvatureRecord*>(allocDoubles(checkedProduct(count, 4)));

    // r * step equals r / N exactly: N is a power of two.
    const double step = 1.0 / N;
    Vec4 W[TriWorkingNetSize];
    Vec4 R;
    size_t s = 0;
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N - r; ++c, ++s) {
            double t1 = r * step, t2 = c * step, t3 = 1.0 - t1 - t2;
            TriMap map = triMapFor(r, c);
            std::memcpy(W, controlPoints, size_t(pointCount) * sizeof(Vec4));
            triLevelSteps(W, degree, map, t1, t2, t3, 1);
            triSurfacePoint(W, degree, map, t1, t2, t3, &R);
            triSampleFrame(W, &R, degree, map, samplePoints + s, sampleNormals + s, sampleCurvatures + s);
        }

    if (hasNormalPatch) {
        if (normalDegree < 0) {
            std::printf("Warning: normal patch of degree %d ignored \n", normalDegree);
        } else {
            s = 0;
            for (int r = 0; r <= N; ++r)
                for (int c = 0; c <= N - r; ++c, ++s) {
                    double t1 = r * step, t2 = c * step, t3 = 1.0 - t1 - t2;
                    std::memcpy(W, normalPoints, size_t(normalPointCount) * sizeof(Vec4));
                    triLevelSteps(W, normalDegree, FirstDropping, t1, t2, t3, 0);
                    copy4(W, sampleNormals + s);
                    normalize(sampleNormals + s);
                }
        }
    }
    evaluated = true;
    normalFlipped = 0;
}

// Drawing. Samples are addressed as (r, c) of the triangular array of degree N;
// band s lies between the lines r + c = N - s and r + c = N - s - 1.

void TriBezier::drawSurface(bool smooth)
{
    if (!evaluated)
        return;
    const int N = resolution;
    glPushAttrib(GL_LIGHTING_BIT);
    if (!smooth)
        glShadeModel(GL_FLAT);
    auto emit = [this, N](int r, int c) {
        int p = triIndex(r, c, N);
        glNormal3dv(&sampleNormals[p].x);
        glVertex4dv(&samplePoints[p].x);
    };
    for (int s = 0; s < N; ++s) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int c = 0; c < N - s; ++c) {
            int r = N - s - c;
            if (normalFlipped) {
                emit(r, c);
                emit(r - 1, c);
            } else {
                emit(r - 1, c);
                emit(r, c);
            }
        }
        emit(0, N - s);
        glEnd();
    }
    glPopAttrib();
}

void TriBezier::drawMesh()
{
    glBegin(GL_POINTS);
    for (int p = 0; p < pointCount; ++p)
        glVertex4dv(&controlPoints[p].x);
    glEnd();
    const int n = degree;
    for (int t = n - 1; t >= 0; --t)
        for (int c = 0; c <= t; ++c) {
            int q = t - c;
            glBegin(GL_LINE_LOOP);
            glVertex4dv(&controlPoints[triIndex(q, c, n)].x);
            glVertex4dv(&controlPoints[triIndex(q, c + 1, n)].x);
            glVertex4dv(&controlPoints[triIndex(q + 1, c, n)].x);
            glEnd();
        }
}

void TriBezier::drawCurvature(int kind)
{
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    if (!evaluated) {
        glPopAttrib();
        return;
    }
    const int N = resolution;
    // Signed kinds follow the flipped normals; Gaussian and weighted do not change sign.
    const bool negate = normalFlipped && kind != GaussCurvature && kind != WeightedCurvature;
    auto emit = [this, N, kind, negate](int r, int c) {
        int p = triIndex(r, c, N);
        double v = curvatureValue(sampleCurvatures, p, kind);
        if (negate)
            v = -v;
        glColor3fv(curvatureColour(v));
        glVertex4dv(&samplePoints[p].x);
    };
    for (int s = 0; s < N; ++s) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int c = 0; c < N - s; ++c) {
            emit(N - s - c, c);
            emit(N - s - c - 1, c);
        }
        emit(0, N - s);
        glEnd();
    }
    glPopAttrib();
}

void TriBezier::drawNeedles(int kind, double scale)
{
    if (!evaluated)
        return;
    const int N = resolution;
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N - r; ++c) {
            int p = triIndex(r, c, N);
            if (outsideSections(samplePoints + p))
                continue;
            double d = curvatureValue(sampleCurvatures, p, kind);
            // An undefined curvature has no needle length: draw none.
            if (!std::isfinite(d))
                continue;
            Vec4 end;
            combine(1.0, samplePoints + p, scale * d, sampleNormals + p, &end);
            glColor3fv(curvatureColour(d));
            glVertex3dv(&samplePoints[p].x);
            glVertex3dv(&end.x);
        }
    glEnd();
    glPopAttrib();
}

void TriBezier::drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode)
{
    if (!evaluated)
        return;
    const int N = resolution;
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LIGHTING);
    auto triangle = [&](int r0, int c0, int r1, int c1, int r2, int c2) {
        int corner[3] = {triIndex(r0, c0, N), triIndex(r1, c1, N), triIndex(r2, c2, N)};
        Vec4 points[3], normals[3];
        for (int q = 0; q < 3; ++q) {
            int p = corner[normalFlipped ? 2 - q : q];
            points[q] = samplePoints[p];
            normals[q] = sampleNormals[p];
        }
        drawStripePolygon(3, points, normals, lightPoint, lightDirection, spacing, mode);
    };
    for (int s = 0; s < N; ++s)
        for (int c = 0; c < N - s; ++c) {
            int r = N - s - c;
            triangle(r - 1, c + 1, r - 1, c, r, c);
        }
    for (int s = 0; s < N - 1; ++s)
        for (int c = 0; c < N - s - 1; ++c) {
            int r = N - s - c - 1;
            triangle(r - 1, c + 1, r, c, r, c + 1);
        }
    glPopAttrib();
}

void TriBezier::flipNormal()
{
    if (!evaluated)
        return;
    size_t count = sampleCount(resolution);
    for (size_t p = 0; p < count; ++p) {
        sampleNormals[p].x = -sampleNormals[p].x;
        sampleNormals[p].y = -sampleNormals[p].y;
        sampleNormals[p].z = -sampleNormals[p].z;
    }
    normalFlipped ^= 1;
}
