/*
 * Turns a triangle mesh with a value at each vertex into coloured fills and contour lines, and
 * draws them with OpenGL client arrays. drawFieldMesh first walks the triangles on the CPU,
 * cutting each at the band edges through splitTriangleIntoBands and clip, and appends the pieces
 * to buffers shared by the whole unit. It then draws the fills in one call and the lines in
 * another, lines last. The cutting works in corner weights, so positions are computed only when a
 * piece is stored.
 */
#include "interrogation/SurfaceField.h"

#include <GL/gl.h>

#include <cmath>

void FieldMesh::clear()
{
    points.clear();
    normals.clear();
    values.clear();
    triangles.clear();
}

unsigned FieldMesh::add(double x, double y, double z, double nx, double ny, double nz, double value)
{
    const float p[3] = {float(x), float(y), float(z)}, n[3] = {float(nx), float(ny), float(nz)};
    points.insert(points.end(), p, p + 3);
    normals.insert(normals.end(), n, n + 3);
    values.push_back(value);
    return unsigned(values.size() - 1);
}

int bandOf(double value, const std::vector<double>& edges)
{
    if (std::isnan(value))
        return -1;
    return int(std::upper_bound(edges.begin(), edges.end(), value) - edges.begin());
}

// Walks the sides once, keeping inside corners and adding a point at each crossing. `out` must not
// be `in`, because corners are still read after output has begun. A convex polygon gains at most
// one corner per cut, so a triangle cut at both edges of a band has at most 5.
int fieldbands::clip(const Vertex* in, int n, double level, double sign, bool strict, Vertex* out)
{
    auto inside = [&](const Vertex& a) {
        const double d = sign * (a.v - level);
        return strict ? d > 0 : d >= 0;
    };
    int m = 0;
    for (int k = 0; k < n; ++k) {
        const Vertex &a = in[k], &b = in[(k + 1) % n];
        const bool ia = inside(a), ib = inside(b);
        if (ia)
            out[m++] = a;
        if (ia != ib) {
            // The ends lie on different sides, so their values differ and the divisor is not zero.
            // From 1 to 3 with level 1.5, f is 0.25.
            const double f = (level - a.v) / (b.v - a.v);
            Vertex c;
            for (int j = 0; j < 3; ++j)
                c.w[j] = a.w[j] + f * (b.w[j] - a.w[j]);
            // Set exactly rather than interpolated, so rounding cannot put the point on the wrong
            // side in the next cut.
            c.v = level;
            out[m++] = c;
        }
    }
    return m;
}

namespace {

// Refilled by each drawFieldMesh call, so two calls must not overlap. fillPoints and fillColours
// grow together, three floats each per vertex.
std::vector<float> fillPoints, fillColours, lines;

void putWeighted(const FieldMesh& mesh, const unsigned* corner, const double w[3])
{
    for (int c = 0; c < 3; ++c) {
        double s = 0;
        for (int j = 0; j < 3; ++j)
            s += w[j] * mesh.points[3 * size_t(corner[j]) + size_t(c)];
        fillPoints.push_back(float(s));
    }
}

void putColour(const float* rgb)
{
    fillColours.insert(fillColours.end(), rgb, rgb + 3);
}

}  // namespace

// The vertex array on and every other array off, whatever an earlier drawing left enabled.
static void onlyVertexArray()
{
    // glDrawArrays reads every enabled array, so one left on would be read through an old pointer.
    // Callers push the client state first.
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
}

void drawLineSegments(const std::vector<float>& segments, const float colour[3])
{
    if (segments.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_LINE_SMOOTH);
    // A line of one pixel drops pieces shorter than a pixel (the rasterisers'
    // diamond rule) where a contour's segments are that short; 1.5 keeps it
    // whole and sharp.
    glLineWidth(1.5f);
    glColor3fv(colour);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    onlyVertexArray();
    glVertexPointer(3, GL_FLOAT, 0, segments.data());
    glDrawArrays(GL_LINES, 0, GLsizei(segments.size() / 3));
    glPopClientAttrib();
    glPopAttrib();
}

void drawFieldMesh(const FieldMesh& mesh, const FieldStyle& style)
{
    fillPoints.clear();
    fillColours.clear();
    lines.clear();
    const size_t bands = style.bandEdges.size() + 1;
    // Alpha only switches a band on or off; no blending is set from it. A colour list too short
    // for all the bands leaves every band undrawn.
    auto bandColour = [&](int b) -> const float* {
        if (b < 0 || size_t(b) >= bands || style.bandColours.size() < 4 * bands)
            return nullptr;
        const float* c = &style.bandColours[4 * size_t(b)];
        return c[3] > 0 ? c : nullptr;
    };
    const size_t triangleCount = mesh.triangles.size() / 3;
    for (size_t t = 0; t < triangleCount; ++t) {
        const unsigned* corner = &mesh.triangles[3 * t];
        const double v[3] = {mesh.values[corner[0]], mesh.values[corner[1]], mesh.values[corner[2]]};
        const bool defined = std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
        // Gathered before the fill branches, which may leave the loop early, so contours also
        // appear over ramps and undrawn bands.
        if (style.contours && defined) {
            double p[3][3];
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    p[k][c] = mesh.points[3 * size_t(corner[k]) + size_t(c)];
            triangleContours(p, v, style.levels, lines);
        }
        // A ramp takes precedence over bands and is also called with values that are not finite.
        if (style.rampColour) {
            for (int k = 0; k < 3; ++k) {
                float rgb[3];
                style.rampColour(v[k], rgb);
                const double w[3] = {k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
                putWeighted(mesh, corner, w);
                putColour(rgb);
            }
            continue;
        }
        // Infinite values count as undefined too: interpolating from one in clip would give NaN
        // weights.
        if (!defined) {
            // Where a corner has no value, the whole triangle is the undefined band's.
            if (const float* c = bandColour(style.undefinedBand)) {
                for (int k = 0; k < 3; ++k) {
                    const double w[3] = {k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
                    putWeighted(mesh, corner, w);
                    putColour(c);
                }
            }
            continue;
        }
        splitTriangleIntoBands(v, style.bandEdges, [&](int band, int n, const double (*w)[3]) {
            const float* c = bandColour(band);
            if (!c)
                return;
            // A fan of the convex part.
            for (int k = 1; k + 1 < n; ++k)
                for (int j : {0, k, k + 1}) {
                    putWeighted(mesh, corner, w[j]);
                    putColour(c);
                }
        });
    }
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    onlyVertexArray();
    if (!fillPoints.empty()) {
        // Behind the lines that lie on it (contours, a net, boundary curves).
        glEnable(GL_POLYGON_OFFSET_FILL);
        if (style.overlay) {
            glPolygonOffset(-1, -2);
            glDepthFunc(GL_LEQUAL);
        } else {
            glPolygonOffset(1, 1);
        }
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, fillPoints.data());
        glColorPointer(3, GL_FLOAT, 0, fillColours.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(fillPoints.size() / 3));
        // Left on, the lines would take their colours from the fill's array instead of
        // contourColour.
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (!lines.empty()) {
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_LINE_SMOOTH);
        glLineWidth(1);
        glColor3fv(style.contourColour);
        glVertexPointer(3, GL_FLOAT, 0, lines.data());
        glDrawArrays(GL_LINES, 0, GLsizei(lines.size() / 3));
    }
    glPopClientAttrib();
    glPopAttrib();
}
