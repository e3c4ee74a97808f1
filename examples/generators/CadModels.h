#pragma once

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <string>
#include <vector>

#include "import/CadConversion.h"

// CAD models built with Open CASCADE, for the example files, the import tests
// and the import benchmark, and writers of STEP, IGES and BREP files.

// A sphere of radius r about `centre`.
TopoDS_Shape makeSphere(double r, double cx = 0, double cy = 0, double cz = 0);
// A torus about the z axis: tube centre radius R, tube radius r.
TopoDS_Shape makeTorus(double R, double r);
// A dx x dy x dz box with every edge filleted at radius rho and, when
// holeRadius > 0, a cylindrical hole through it along z; its lower corner at
// (x, y, 0).
TopoDS_Shape makeFilletedBox(double dx, double dy, double dz, double rho, double holeRadius, double x = 0,
                             double y = 0);
// A bicubic B-spline face over [-size/2, size/2]^2 (a gentle dome,
// z = 0.1 size (1 - ...)) trimmed to the disc of radius r about the centre of
// its parameter square, which is that of the xy plane.
TopoDS_Face makeTrimmedDisc(double size, double r);
// A planar square face of side `size` about the origin in z = 0, with a
// circular hole of radius r in its middle.
TopoDS_Face makePlateWithHole(double size, double r);
// count filleted boxes with holes in a row: 30 faces each.
TopoDS_Shape makeBlockRow(int count);

// Writers; each returns false when the file could not be written. STEP and
// IGES carry the shapes' names as product names; IGES is written as solids
// (MSBO), so faces keep their orientation.
bool writeStepFile(const std::vector<NamedShape>& shapes, const std::string& path);
bool writeIgesFile(const std::vector<NamedShape>& shapes, const std::string& path);
bool writeBrepFile(const TopoDS_Shape& shape, const std::string& path);
// An IGES surface set: every face its own entity (no solid), face k on level levels[k].
bool writeIgesFaces(const std::vector<TopoDS_Face>& faces, const std::vector<int>& levels, const std::string& path);
