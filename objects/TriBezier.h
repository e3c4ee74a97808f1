#pragma once

#include <cstddef>
#include <cstdio>

#include "objects/Object.h"

// Triangular Bezier patch of degree n (kinds 3 and 9), sampled by de Casteljau.
constexpr int MaxTriDegree = 40;  // bounds the fixed working net
constexpr int TriWorkingNetSize = (MaxTriDegree + 1) * (MaxTriDegree + 2) / 2;  // 861

// Position of entry (r, c) of a triangular array of degree d.
inline int triIndex(int r, int c, int d) { return r * (d + 1) - r * (r - 1) / 2 + c; }

// Entries of a triangular array of degree d, (d + 1)(d + 2)/2; 0 for d < 0.
// Ends the program as out of memory when the count does not fit an int.
int triPointCount(int d);

// The index of (i, j, k) that the in-place de Casteljau drops: the points of a
// level overwrite those of the level above along that index.
enum TriMap { FirstDropping = 0, SecondDropping = 1, ThirdDropping = 2 };

// The map for sample (r, c): the one whose retained sub-triangle is not
// degenerate there (first where u1 > 0, second on u1 = 0, third at u1 = u2 = 0).
inline TriMap triMapFor(int r, int c) { return r > 0 ? FirstDropping : (c > 0 ? SecondDropping : ThirdDropping); }

// Position of the de Casteljau point (i, j, k) in the working net of degree n.
inline int triMapPosition(TriMap map, int i, int j, int k, int n)
{
    switch (map) {
    case FirstDropping:
        return triIndex(k, j, n);
    case SecondDropping:
        return triIndex(k, n - i - k, n);
    default:
        return triIndex(n - i - j, j, n);
    }
}

// In-place de Casteljau on W (holding a net of degree n >= 1 in triIndex order)
// at the weights (t1, t2, t3), levels n - 1 down to `lowestLevel` (1 or 0).
// Afterwards W holds, at map(i, j, k) with the dropped index 0, the point of
// level i + j + k; with lowestLevel 0 the surface point is at map(0, 0, 0).
void triLevelSteps(Vec4* W, int n, TriMap map, double t1, double t2, double t3, int lowestLevel);

// Surface point R (homogeneous) from the level-1 points left by triLevelSteps
// down to level 1.
void triSurfacePoint(const Vec4* W, int n, TriMap map, double t1, double t2, double t3, Vec4* R);

// From the retained net around R: the Euclidean point, the unit normal along
// dS/du1 x dS/du2, and the curvature record (through evaluateCurvature).
void triSampleFrame(const Vec4* W, const Vec4* R, int n, TriMap map, Vec4* point, Vec4* normal,
                    CurvatureRecord* record);

class TriBezier : public Bezier {
public:
    int degree = 0;        // n
    int normalDegree = 0;  // m, kind 9 only

    // Degree, control net (and for kind 9 the normal patch) from the record body.
    int read(std::FILE* stream, bool withNormalPatch);

    void drawSurface(bool smooth) override;
    void drawMesh() override;
    void drawCurvature(int kind) override;
    void drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode) override;
    void drawNeedles(int kind, double scale) override;
    void flipNormal() override;
    void evaluate(int level) override;
    void prepare() override {}

    // Samples of a triangular grid of N intervals per side.
    static size_t sampleCount(int N);
};
