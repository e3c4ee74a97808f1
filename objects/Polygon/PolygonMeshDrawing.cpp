#include <GL/gl.h>

#include "interrogation/Stripes.h"
#include "objects/Polygon/PolygonMesh.h"

// The drawing operations of the polygon mesh; reading and topology are in PolygonMesh.cpp.

void PolygonMesh::drawSurface(bool smooth)
{
    if (!prepared) {
        prepared = 1;
        prepare();
    }
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LIGHTING);
    for (int f = 0; f < faceCount; ++f) {
        const Facet& face = faces[f];
        const int n = face.cornerCount;
        glBegin(GL_POLYGON);
        for (int k = 0; k < n; ++k) {
            // A flipped mesh shows its other side: corners in reverse order.
            const MeshVertex& v = vertices[face.corners[normalFlipped ? n - 1 - k : k]];
            if (smooth)
                glNormal3d(v.normal.x, v.normal.y, v.normal.z);
            else
                glNormal3dv(face.normal);
            glTexCoord2f(float(v.position.x) * 0.015625f, float(v.position.z) * 0.015625f);
            glVertex4d(v.position.x, v.position.y, v.position.z, v.position.w);
        }
        glEnd();
    }
    glPopAttrib();
}

// Edges shared by two faces are drawn twice.
void PolygonMesh::drawMesh()
{
    glBegin(GL_LINES);
    for (int f = 0; f < faceCount; ++f) {
        const Facet& face = faces[f];
        const int n = face.cornerCount;
        for (int k = 0; k < n; ++k) {
            const Vec4& a = vertices[face.corners[k]].position;
            const Vec4& b = vertices[face.corners[(k + 1) % n]].position;
            glVertex4d(a.x, a.y, a.z, a.w);
            glVertex4d(b.x, b.y, b.z, b.w);
        }
    }
    glEnd();
}

// Stripes use the stored corner order whether or not the normals are flipped.
void PolygonMesh::drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode)
{
    Vec4 positions[MaxSide], normals[MaxSide];
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LIGHTING);
    for (int f = 0; f < faceCount; ++f) {
        const Facet& face = faces[f];
        const int n = face.cornerCount < MaxSide ? face.cornerCount : MaxSide;
        for (int k = 0; k < n; ++k) {
            const MeshVertex& v = vertices[face.corners[k]];
            positions[k] = v.position;
            normals[k] = v.normal;
        }
        if (n <= MaxStripeCorners) {
            if (n > 0)
                drawStripePolygon(n, positions, normals, lightPoint, lightDirection, spacing, mode);
            continue;
        }
        // Too many corners for one stripe polygon: a fan of pieces around corner 0,
        // each the first corner and the next run of up to 39 corners, sharing edges.
        Vec4 piecePositions[MaxStripeCorners], pieceNormals[MaxStripeCorners];
        piecePositions[0] = positions[0];
        pieceNormals[0] = normals[0];
        for (int start = 1; start < n - 1; start += MaxStripeCorners - 2) {
            int count = 1;
            for (int k = start; k < n && count < MaxStripeCorners; ++k, ++count) {
                piecePositions[count] = positions[k];
                pieceNormals[count] = normals[k];
            }
            drawStripePolygon(count, piecePositions, pieceNormals, lightPoint, lightDirection, spacing, mode);
        }
    }
    glPopAttrib();
}
