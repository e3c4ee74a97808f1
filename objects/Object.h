#pragma once

#include "interrogation/Curvature.h"
#include "objects/Geometry.h"

// Abstract root of every patch. The nine virtual operations keep this slot order.
class Object {
public:
    // Axis-aligned box of the Euclidean control points or vertices (extendBox).
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    int boxEmpty = 1;       // no point added yet
    int normalFlipped = 0;  // toggled by flipNormal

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
    // After the nine, so that the slot order above holds; frees nothing by itself.
    virtual ~Object() = default;

    void extendBox(double x, double y, double z);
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
    Vec4* samplePoints = nullptr;   // Euclidean, w = 1
    Vec4* sampleNormals = nullptr;  // unit x, y, z
    CurvatureRecord* sampleCurvatures = nullptr;

    // Level of detail: the longest cell edge at each stride 2^j (measured from
    // the samples at the first drawing), and the stride of the last drawing.
    float cellEdges[16] = {};
    int cellsMeasured = 0;  // resolution the edges were measured at; 0: not yet
    int drawnStride = 0;
    int choiceFrame = -1;   // the view the stride below was chosen for
    int chosenStride = 1;

    void release() override;
    // The stride for the current view (render/LevelOfDetail), 1 before evaluation.
    int drawStride();
};
