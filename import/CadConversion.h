#pragma once

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <string>
#include <vector>

#include "import/ImportedScene.h"

// Turning CAD shapes into Bezier pieces and groups.

// A part of the file as its reader found it: a shape and the name the file
// gives it (a product or body name; empty when it has none).
struct NamedShape {
    std::string name;
    TopoDS_Shape shape;
    std::string layer = "";  // its IGES level (layer), where the file gives one
};

// One face: its surface converted to a B-spline over the face's bounds and
// split at the knots into Bezier pieces, reversed faces with their u direction
// reversed; pieces wholly outside the face dropped, pieces the boundary
// crosses trimmed. Appends the pieces to `group` and the face to scene.faces;
// false (nothing appended) when the face cannot be converted, with `why`.
bool convertFace(const TopoDS_Face& face, int groupIndex, ImportedScene& scene, std::string& why);

// Every face of the parts, one group per solid, per shell outside a solid and
// one for all faces outside shells (one per IGES level where the file has
// levels), never one per face; groups named after their part where it has a
// name ("name", or "name 2", "name 3" ... for a part of several), else "solid
// 1", "shell 1", "faces", "level 3" ... Faces that cannot be converted are
// counted in `skippedFaces` with the first reason in `why`.
void convertCadShapes(const std::vector<NamedShape>& parts, ImportedScene& scene, int& skippedFaces,
                      std::string& why);
