#include <GL/gl.h>

#include "objects/Polygon/PolygonMesh.h"

// The drawing operations of the polygon mesh; reading and topology are in PolygonMesh.cpp.

void PolygonMesh::drawSurface(bool)
{
    if (!prepared) {
        prepared = 1;
        prepare();
    }
}

void PolygonMesh::drawMesh() {}

void PolygonMesh::drawLines(const Vec4*, const Vec4*, double, int) {}
