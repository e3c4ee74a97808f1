#pragma once

#include <cstdio>

#include "objects/Object.h"

// Tensor-product Bezier patch of degree (d1, d2) (kinds 4, 5, 8, 10), sampled by
// repeated midpoint subdivision.
class QuadBezier : public Bezier {
public:
    int degreeU = 0;  // d1
    int degreeV = 0;  // d2
    int normalDegreeU = 0, normalDegreeV = 0;  // e1, e2, kind 10 only

    int read(std::FILE* stream, bool square, bool rational, bool withNormalPatch);

    void drawSurface(bool smooth) override;
    void drawMesh() override;
    void drawCurvature(int kind) override;
    void drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode) override;
    void drawNeedles(int kind, double scale) override;
    void flipNormal() override;
    void evaluate(int level) override;
    void prepare() override {}
};
