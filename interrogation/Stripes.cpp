#include "interrogation/Stripes.h"

#include <GL/gl.h>

#include <cmath>

#include "geometry/Curvature.h"

thread_local int stripeDegenerate = 0;

namespace {
bool inStripeRun = false;  // between beginStripeRun and endStripeRun
}  // namespace

void toObjectSpace(const double modelview[16], Vec4* v)
{
    // OpenGL gives the matrix column by column; det4 wants it row by row.
    double rows[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[4 * r + c] = modelview[4 * c + r];
    const double given[4] = {v->x, v->y, v->z, v->w};
    // Cramer's rule; a singular matrix (zoom 0) is not guarded against.
    const double d = det4(rows);
    double x[4];
    for (int i = 0; i < 4; ++i) {
        double replaced[16];
        for (int k = 0; k < 16; ++k)
            replaced[k] = rows[k];
        for (int r = 0; r < 4; ++r)
            replaced[4 * r + i] = given[r];
        x[i] = det4(replaced) / d;
    }
    v->x = x[0];
    v->y = x[1];
    v->z = x[2];
    v->w = x[3];
}

// Signed distance between the line {V + sA} and the light line {Q + sD}, with
// E = Q - V; degenerate when A is parallel to D.
static double lineDistance(const Vec4* A, const Vec4* E, const Vec4* D)
{
    Vec4 C;
    cross(D, A, &C);
    const double l = vectorLength(&C);
    if (l < 1e-7) {
        stripeDegenerate = 1;
        return 0.0;
    }
    stripeDegenerate = 0;
    return dot(&C, E) / l;
}

double highlightParameter(const Vec4* V, const Vec4* N, const Vec4* Q, const Vec4* D)
{
    const Vec4 E{Q->x - V->x, Q->y - V->y, Q->z - V->z, 0};
    const Vec4 normal{N->x, N->y, N->z, 0};
    return lineDistance(&normal, &E, D);
}

double reflectionParameter(const Vec4* V, const Vec4* N, const Vec4* Q, const Vec4* D)
{
    const Vec4 E{Q->x - V->x, Q->y - V->y, Q->z - V->z, 0};
    // Q is the eye as well as a point of the light line: reflect the view direction.
    Vec4 toEye = E;
    normalize(&toEye);
    const double c = toEye.x * N->x + toEye.y * N->y + toEye.z * N->z;
    const Vec4 R{2 * c * N->x - toEye.x, 2 * c * N->y - toEye.y, 2 * c * N->z - toEye.z, 0};
    return lineDistance(&R, &E, D);
}

bool stripeCoordinate(const Vec4* V, const Vec4* N, const Vec4* lightPoint, const Vec4* lightDirection,
                      double spacing, int mode, float* coordinate)
{
    const double t = mode == 1 ? reflectionParameter(V, N, lightPoint, lightDirection)
                               : highlightParameter(V, N, lightPoint, lightDirection);
    *coordinate = float(t / spacing);
    return !stripeDegenerate;
}

void makeStripeTexture(const unsigned char stripe[3], const unsigned char base[3])
{
    unsigned char texels[StripeTexels][4];
    for (int k = 0; k < StripeTexels; ++k) {
        // One third of each period, texels 11 to 21, carries the stripe.
        const bool inStripe = 3 * k > StripeTexels && 3 * k < 2 * StripeTexels;
        const unsigned char* colour = inStripe ? stripe : base;
        texels[k][0] = colour[0];
        texels[k][1] = colour[1];
        texels[k][2] = colour[2];
        texels[k][3] = 255;
    }
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, StripeTexels, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void drawStripePolygon(int count, const Vec4* points, const Vec4* normals, const Vec4* lightPoint,
                       const Vec4* lightDirection, double spacing, int mode)
{
    // The corner parameters live in a fixed array: callers cut larger polygons,
    // and one that still comes through is left out rather than read past it.
    if (count < 1 || count > MaxStripeCorners)
        return;
    double parameters[MaxStripeCorners];
    for (int i = 0; i < count; ++i) {
        parameters[i] = mode == 1 ? reflectionParameter(points + i, normals + i, lightPoint, lightDirection)
                                  : highlightParameter(points + i, normals + i, lightPoint, lightDirection);
        if (stripeDegenerate)
            return;
    }
    if (!inStripeRun) {
        glEnable(GL_TEXTURE_1D);
        glEnable(GL_LIGHTING);
    }
    glBegin(GL_POLYGON);
    for (int i = 0; i < count; ++i) {
        glTexCoord1d(parameters[i] / spacing);
        glNormal3d(normals[i].x, normals[i].y, normals[i].z);
        glVertex4d(points[i].x, points[i].y, points[i].z, points[i].w);
    }
    glEnd();
    // Lighting stays enabled.
    if (!inStripeRun)
        glDisable(GL_TEXTURE_1D);
}

void beginStripeRun()
{
    glEnable(GL_TEXTURE_1D);
    glEnable(GL_LIGHTING);
    inStripeRun = true;
}

void endStripeRun()
{
    inStripeRun = false;
    glDisable(GL_TEXTURE_1D);
}
