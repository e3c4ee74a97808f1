#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/Geometry.h"
#include "objects/TrimRegion.h"

// What a reader makes of a CAD or mesh file: plain data, checked by the tests
// without OpenGL or the scene store, and handed to the store in one step
// (import/SceneImport) or written as a scene file (import/OxWriter).

// One tensor-product Bezier piece of a face's surface, oriented so that
// dS/du x dS/dv points the way the face's normal does.
struct ImportedPatch {
    int degreeU = 0, degreeV = 0;
    bool rational = false;
    // (degreeU + 1)(degreeV + 1) homogeneous points (w x, w y, w z, w), P(i, j)
    // at i (degreeV + 1) + j; w = 1 throughout when not rational.
    std::vector<Vec4> net;
    // Null when the face's boundary does not cross the piece.
    std::shared_ptr<const TrimRegion> trim;
    TrimWindow window{0, 1, 0, 1};
    int face = 0;  // index of its face among the file's faces, from 0
};

// A polygon mesh: positions (x, y, z each) and faces as corner lists (0-based,
// counter-clockwise seen from outside), every face 3 .. MaxSide corners.
struct ImportedMesh {
    std::vector<double> positions;
    std::vector<int> faceSizes;
    std::vector<int> corners;  // all faces' corners, one after another
    int vertexCount() const { return int(positions.size() / 3); }
    int faceCount() const { return int(faceSizes.size()); }
};

struct ImportedGroup {
    std::string name;  // may hold blanks; the scene-file writer replaces them
    std::vector<ImportedPatch> patches;
    std::vector<ImportedMesh> meshes;
};

// One CAD face of the file.
struct ImportedFace {
    int group = 0;              // index into ImportedScene::groups
    bool trimmed = false;       // its boundary cuts some of its pieces
    bool approximated = false;  // its surface could not be converted exactly
    // Of an approximated surface, as measured against the face's own: the
    // largest angle between the normals (radians), and error of K and H over
    // the local curvature scale.
    double normalError = 0, curvatureError = 0;
};

struct ImportedScene {
    std::vector<ImportedGroup> groups;
    std::vector<ImportedFace> faces;  // CAD files only
    // Relative tolerance (of a face's size) of the approximated surfaces.
    double approximationTolerance = 0.0;
    // Lines the hand-over prints: what the reader left out of the file.
    std::vector<std::string> notes;

    int patchCount() const
    {
        int n = 0;
        for (const auto& g : groups)
            n += int(g.patches.size());
        return n;
    }
    int meshCount() const
    {
        int n = 0;
        for (const auto& g : groups)
            n += int(g.meshes.size());
        return n;
    }
};
