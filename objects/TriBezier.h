#pragma once

#include <cstdio>

#include "objects/Object.h"

// Triangular Bezier patch of degree n (kinds 3 and 9), sampled by de Casteljau.
constexpr int MaxTriDegree = 40;  // bounds the fixed working net
constexpr int TriWorkingNetSize = (MaxTriDegree + 1) * (MaxTriDegree + 2) / 2;  // 861

// Position of entry (r, c) of a triangular array of degree d.
inline int triIndex(int r, int c, int d) { return r * (d + 1) - r * (r - 1) / 2 + c; }

class TriBezier : public Bezier {
public:
    int degree = 0;        // n
    int normalDegree = 0;  // m, kind 9 only

    int read(std::FILE* stream, bool withNormalPatch);

    void drawSurface(bool smooth) override;
    void drawMesh() override;
    void drawCurvature(int kind) override;
    void drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode) override;
    void drawNeedles(int kind, double scale) override;
    void flipNormal() override;
    void evaluate(int level) override;
    void prepare() override {}
};
