#include "objects/TriBezier.h"

int TriBezier::read(std::FILE*, bool withNormalPatch)
{
    hasNormalPatch = withNormalPatch;
    return 0;
}

void TriBezier::drawSurface(bool) {}
void TriBezier::drawMesh() {}
void TriBezier::drawCurvature(int) {}
void TriBezier::drawLines(const Vec4*, const Vec4*, double, int) {}
void TriBezier::drawNeedles(int, double) {}
void TriBezier::flipNormal() {}
void TriBezier::evaluate(int) {}
