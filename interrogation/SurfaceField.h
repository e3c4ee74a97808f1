#pragma once

#include <algorithm>
#include <vector>

#include "geometry/Curvature.h"
#include "geometry/Samples.h"
#include "interrogation/Contours.h"

// A value at every sample (or mesh vertex) for the analyses that colour a
// surface in bands, as a ramp, or draw its contour lines: draft angle,
// isophotes, curvature bands, minimum radius. Each object gathers the
// triangles it draws, with the value at every corner (FieldMesh); the drawing
// below cuts them at the band edges, so that band borders are sharp at any
// zoom, and draws the contours as lines.
struct SurfaceField {
    virtual ~SurfaceField() = default;
    // The value of a sample: its point, its unit normal as shown, its curvature
    // record as stored (for the unflipped normal; null where the object has
    // none) and whether the object's normals are flipped.
    virtual double value(const SamplePoint& point, const SampleNormal& normal, const CurvatureRecord* curvature,
                         bool flipped) const = 0;
};

// The shown triangles of one object with a value at every vertex.
struct FieldMesh {
    std::vector<float> points;    // 3 per vertex, object coordinates
    std::vector<float> normals;   // 3 per vertex, unit, as shown
    std::vector<double> values;   // 1 per vertex
    std::vector<unsigned> triangles;  // 3 per triangle, counter-clockwise seen from the shown side
    void clear();
    size_t vertexCount() const { return values.size(); }
    // Appends a vertex and returns its index.
    unsigned add(double x, double y, double z, double nx, double ny, double nz, double value);
};

// How a field is drawn: unlit, the fills pushed back behind lines on the
// surface (polygon offset), the contours over them.
struct FieldStyle {
    // Bands: the edges (ascending) cut the values into edges.size() + 1 bands,
    // band b from edges[b - 1] to edges[b]; each band's colour (RGBA), where
    // alpha 0 leaves that band undrawn. Without edges, one band.
    std::vector<double> bandEdges;
    std::vector<float> bandColours;  // 4 per band
    // Or, when set, a colour per vertex from its value, interpolated (a ramp).
    void (*rampColour)(double value, float rgb[3]) = nullptr;
    // Contour lines, one pixel wide, in `contourColour`.
    bool contours = false;
    ContourLevels levels;
    float contourColour[3] = {0, 0, 0};
    // NaN values: drawn in this band (-1: not drawn).
    int undefinedBand = -1;
    // Drawn over the shaded surface it lies on (pulled towards the eye), rather
    // than in its place (pushed behind lines on it).
    bool overlay = false;
};

// The band of a value: the number of edges at or below it (NaN: -1).
int bandOf(double value, const std::vector<double>& edges);

// Cuts the triangle (corner values v[0..2]) into the parts of each band; a part
// is a convex polygon of up to 5 vertices, each given as the weights of the
// three corners. visit(band, count, weights) is called once per non-empty part.
template <class Visit>
void splitTriangleIntoBands(const double v[3], const std::vector<double>& edges, Visit visit);

// Line segments (six floats each) one pixel wide in `colour`, unlit, over the
// surfaces they lie on (GL state saved and restored).
void drawLineSegments(const std::vector<float>& segments, const float colour[3]);

// Draws the field's triangles as the style says (GL state saved and restored).
void drawFieldMesh(const FieldMesh& mesh, const FieldStyle& style);

// ---- implementation of the template

namespace fieldbands {
struct Vertex {
    double w[3];  // weights of the triangle's corners
    double v;     // the value there
};
// Keeps the part of the polygon where sign * (v - level) >= 0 (strictly > 0 for `strict`).
int clip(const Vertex* in, int n, double level, double sign, bool strict, Vertex* out);
}  // namespace fieldbands

template <class Visit>
void splitTriangleIntoBands(const double v[3], const std::vector<double>& edges, Visit visit)
{
    using fieldbands::Vertex;
    const Vertex corners[3] = {{{1, 0, 0}, v[0]}, {{0, 1, 0}, v[1]}, {{0, 0, 1}, v[2]}};
    const int first = bandOf(std::min({v[0], v[1], v[2]}), edges);
    const int last = bandOf(std::max({v[0], v[1], v[2]}), edges);
    for (int b = first; b <= last; ++b) {
        Vertex a[8], c[8];
        int n = 3;
        for (int k = 0; k < 3; ++k)
            a[k] = corners[k];
        // Band b: edges[b - 1] <= v < edges[b].
        if (b > 0)
            n = fieldbands::clip(a, n, edges[size_t(b - 1)], 1, false, c);
        else
            std::copy(a, a + n, c);
        if (b < int(edges.size()))
            n = fieldbands::clip(c, n, edges[size_t(b)], -1, true, a);
        else
            std::copy(c, c + n, a);
        if (n < 3)
            continue;
        double weights[8][3];
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < 3; ++j)
                weights[k][j] = a[k].w[j];
        visit(b, n, weights);
    }
}
