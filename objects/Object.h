#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

#include "geometry/Curvature.h"
#include "geometry/Geometry.h"
#include "geometry/Samples.h"
#include "interrogation/SurfaceField.h"

struct SurfaceBatch;

// Abstract root of every patch. The nine virtual operations keep this slot order.
class Object {
public:
    // Axis-aligned box of the Euclidean control points or vertices (extendBox).
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    int boxEmpty = 1;       // no point added yet
    int normalFlipped = 0;  // toggled by flipNormal
    int patchNumber = 0;    // entry in the patch table, named by warnings
    int unviewablePoints = 0;  // points that extendBox left out (see viewablePoint)
    int hidden = 0;         // neither evaluated nor drawn: its surface cannot be shown

    Object() = default;
    // An object owns its arrays: copies would free them twice.
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual void drawSurface(bool smooth) = 0;
    virtual void drawMesh() = 0;
    virtual void drawCurvature(int kind) = 0;
    // lightPoint, lightDirection: the light line in object coordinates; mode 0 highlight, 1 reflection.
    virtual void drawLines(const Vec4* lightPoint, const Vec4* lightDirection, double spacing, int mode) = 0;
    virtual void drawNeedles(int kind, double scale) = 0;
    virtual void flipNormal() = 0;
    virtual void release() = 0;
    virtual void evaluate(int level) = 0;
    virtual void prepare() = 0;
    // After the nine, so that the slot order above holds. The leaf classes'
    // destructors release, so an object never outlives its arrays.
    virtual ~Object() = default;
    // The triangles the surface is drawn with at this frame's detail, with the
    // field's value at every vertex (the analyses' bands and contours); only
    // the part inside a trimmed face. Nothing by default.
    virtual void gatherField(const SurfaceField&, FieldMesh& out) { out.clear(); }

    // Adds a Euclidean point to the box. A point the view cannot hold is left
    // out and counted in unviewablePoints; the result says whether it was added.
    bool extendBox(double x, double y, double z);
    // Whether the rest of the stream can hold the `count` numbers that the record
    // body declares; if not, says so naming the patch (the loader then stops).
    bool bodyFits(std::FILE* stream, long double count) const;
    // The warning, once per patch, about points that extendBox left out; `effect`
    // says what becomes of them.
    void reportUnviewablePoints(const char* what, const char* effect) const;
};

// Base of the two Bezier classes: control nets and the samples of evaluate.
class Bezier : public Object {
public:
    int pointCount = 0;
    Vec4* controlPoints = nullptr;  // homogeneous
    bool hasNormalPatch = false;
    int normalPointCount = 0;
    Vec4* normalPoints = nullptr;  // w = 1
    bool evaluated = false;
    int resolution = 0;  // N = 2^level sample intervals per side
    SamplePoint* samplePoints = nullptr;
    SampleNormal* sampleNormals = nullptr;
    CurvatureRecord* sampleCurvatures = nullptr;
    // The block the three arrays lie in when the load's evaluation gave them
    // one (null: they are one allocation of their own, at samplePoints).
    std::shared_ptr<void> sampleOwner;

    // Level of detail: the longest cell edge at each stride 2^j (measured from
    // the samples at the first drawing), and the stride of the last drawing.
    float cellEdges[16] = {};
    int cellsMeasured = 0;  // resolution the edges were measured at; 0: not yet
    int drawnStride = 0;
    int choiceFrame = -1;   // the view the stride below was chosen for
    int chosenStride = 1;

    ~Bezier() override { Bezier::release(); }
    void release() override;
    // The samples of an earlier evaluation, so that evaluating again replaces them.
    void releaseSamples();
    // Fresh arrays for `count` samples (allocSampleArrays), replacing none.
    void allocateSamples(size_t count);
    // The stride for the current view (objects/LevelOfDetail), 1 before evaluation.
    int drawStride();
    // Adds what drawSurface draws to a batch drawn later; false, adding
    // nothing, where the surface is drawn another way.
    virtual bool addSurface(SurfaceBatch&) { return false; }

protected:
    // Reads `count` points of three reals (four when `rational`: homogeneous x y z w;
    // otherwise w = 1). Numbers missing at the end of the file leave (0, 0, 0, 1).
    // The surface's own net goes into the box; a point of either net that the
    // view cannot hold is counted in unviewablePoints.
    Vec4* readNet(std::FILE* stream, int count, bool rational, bool inBox);

public:
    // After the nets (read, or handed over by the importer): a patch with such
    // points is hidden, with its warning.
    void hideIfUnviewable();
};
