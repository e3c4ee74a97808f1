#include "interrogation/Stripes.h"

#include <GL/gl.h>

int stripeDegenerate = 0;

void toObjectSpace(const double*, Vec4*) {}
double highlightParameter(const Vec4*, const Vec4*, const Vec4*, const Vec4*) { return 0.0; }
double reflectionParameter(const Vec4*, const Vec4*, const Vec4*, const Vec4*) { return 0.0; }
void makeStripeTexture(const unsigned char*, const unsigned char*) {}

void drawStripePolygon(int count, const Vec4* points, const Vec4* normals, const Vec4*, const Vec4*, double, int)
{
    glBegin(GL_POLYGON);
    for (int i = 0; i < count; ++i) {
        glNormal3d(normals[i].x, normals[i].y, normals[i].z);
        glVertex4d(points[i].x, points[i].y, points[i].z, points[i].w);
    }
    glEnd();
}
