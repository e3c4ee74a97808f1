#include "objects/QuadBezier.h"

int QuadBezier::read(std::FILE*, bool, bool, bool withNormalPatch)
{
    hasNormalPatch = withNormalPatch;
    return 0;
}

void QuadBezier::drawSurface(bool) {}
void QuadBezier::drawMesh() {}
void QuadBezier::drawCurvature(int) {}
void QuadBezier::drawLines(const Vec4*, const Vec4*, double, int) {}
void QuadBezier::drawNeedles(int, double) {}
void QuadBezier::flipNormal() {}
void QuadBezier::evaluate(int) {}
