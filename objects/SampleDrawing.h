#pragma once

#include <cstddef>
#include <vector>

#include "geometry/Curvature.h"
#include "geometry/Geometry.h"
#include "geometry/Samples.h"
#include "interrogation/SurfaceField.h"

// Drawing of the sample grids of both Bezier classes with vertex arrays: the
// samples at the chosen stride are gathered into single-precision arrays that
// are reused from call to call, and drawn as indexed triangles, one call per
// patch and mode. The triangles are those into which OpenGL splits the strips
// and polygons of the immediate-mode drawing (same corners, same order, same
// provoking vertex), so the pictures stay the same.
//
// A tensor-product grid holds (N + 1)^2 samples, (s, t) at s (N + 1) + t; a
// triangular grid the triangular array of degree N. Stride k = 2^j keeps the
// samples whose coordinates are multiples of k: a grid of M = N / k.
struct SampleGrid {
    bool triangular;
    int N;
    const SamplePoint* points;
    const SampleNormal* normals;  // unit
    const CurvatureRecord* curvatures;
};

// Triangles of patches (sample grids and meshes) drawn since the renderer last set it to 0.
extern size_t gridTrianglesDrawn;
// Of them, the triangles of polygon meshes.
extern size_t meshTrianglesDrawn;

// Lit surface with the sample normals; corner order reversed when `flipped`.
void drawGridSurface(const SampleGrid& grid, int stride, bool flipped);
// The lit surfaces of many patches in one call: each grid's triangles as
// drawGridSurface draws them, in the same order, so the picture is the same
// with a fraction of the calls (a call costs microseconds in Mesa).
struct SurfaceBatch {
    std::vector<float> positions, normals;  // 3 per vertex
    std::vector<unsigned> indices;
    size_t vertices() const { return positions.size() / 3; }
};
void addGridSurface(const SampleGrid& grid, int stride, bool flipped, SurfaceBatch& batch);
// Draws the batch's triangles (counted in gridTrianglesDrawn) and empties it.
void drawSurfaceBatch(SurfaceBatch& batch);
// Unlit, one colour per sample from its value of `kind` (negated when asked).
void drawGridCurvature(const SampleGrid& grid, int stride, int kind, bool negate);
// One line per sample along its normal (Needles.h gives the rule).
void drawGridNeedles(const SampleGrid& grid, int stride, int kind, double scale);
// Highlight (mode 0) or reflection (mode 1) stripes over the grid's polygons:
// quadrilaterals or triangles as Stripes.h draws them, leaving out every
// polygon with a degenerate corner.
void drawGridStripes(const SampleGrid& grid, int stride, bool flipped, const Vec4* lightPoint,
                     const Vec4* lightDirection, double spacing, int mode);

// The grid's triangles as drawSurface draws them (corner order reversed when
// `flipped`), with the field's value at every sample.
void gatherGridField(const SampleGrid& grid, int stride, bool flipped, const SurfaceField& field, FieldMesh& out);

// Index arrays (positions in the vertex arrays) and the arrays they index,
// drawn as triangles: shared by the polygon mesh.
struct TriangleArrays {
    const float* positions = nullptr;  // 3 per vertex
    const float* normals = nullptr;    // 3 per vertex, or null
    const float* colours = nullptr;    // 3 per vertex, or null
    const float* stripes = nullptr;    // 1 texture coordinate per vertex, or null
    const unsigned* indices = nullptr;
    size_t indexCount = 0;
};
// Counts them in gridTrianglesDrawn.
void drawTriangles(const TriangleArrays& arrays);
