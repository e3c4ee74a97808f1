#pragma once

#include <string>

#include "import/ImportedScene.h"

// Mesh files written by hand, for the examples, the import tests and the
// import benchmark: the same mesh as OBJ, STL (ASCII or binary) and PLY
// (ASCII or binary little-endian). STL holds triangles only: larger faces are
// written as fans. Each returns false when the file could not be written.
bool writeObjFile(const ImportedMesh& mesh, const std::string& path);
bool writeStlFile(const ImportedMesh& mesh, const std::string& path, bool binary);
bool writePlyFile(const ImportedMesh& mesh, const std::string& path, bool binary);

// A torus about the z axis (tube centre radius R, tube radius r) of nu x nv
// quadrilaterals, or twice as many triangles, counter-clockwise from outside.
ImportedMesh torusMesh(double R, double r, int nu, int nv, bool triangles);
// A lumpy ball about the origin: radius r (1 + 0.12 sin 3a sin 2b) over
// longitude a and latitude b, nu x nv quadrilaterals counter-clockwise from
// outside; those at the poles have two corners at the pole.
ImportedMesh lumpyBallMesh(double r, int nu, int nv);
