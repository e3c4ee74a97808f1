#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "import/ImportedScene.h"

// The cleaning every imported mesh gets, on the load's threads with the result
// of one: vertices at the same position welded into one (-0 taken as 0),
// corners repeated in a row merged, faces with a corner outside the vertices
// or that the view cannot hold, faces left with fewer than 3 corners and
// faces without area dropped, faces of more than MaxSide corners split into
// fans of at most MaxSide. Only the vertices of kept faces are kept, in the
// order of the first vertex of each welded set.

// Where the raw positions come from: a table of doubles, or a file's bytes
// read in place (so that a reader need not copy them first).
class VertexSource {
public:
    virtual ~VertexSource() = default;
    virtual size_t count() const = 0;
    // x, y, z of vertex v < count().
    virtual void get(size_t v, double* p) const = 0;
};

// Positions as x, y, z doubles, one vertex after another.
class TableVertices : public VertexSource {
public:
    explicit TableVertices(const std::vector<double>& positions) : table(positions) {}
    size_t count() const override { return table.size() / 3; }
    void get(size_t v, double* p) const override
    {
        p[0] = table[3 * v], p[1] = table[3 * v + 1], p[2] = table[3 * v + 2];
    }

private:
    const std::vector<double>& table;
};

// The raw faces: `count` faces of sizes[f] corners each (negative sizes count
// as empty faces), or all of `uniformSize` when sizes is null; their corners
// one face after another in `corners`, or, when that is null, face f's
// corners are the vertices uniformSize * f + k (one vertex per corner, as STL
// gives them). `cornerCount` bounds what `corners` holds.
struct FaceSource {
    size_t count = 0;
    const int* sizes = nullptr;
    int uniformSize = 3;
    const int* corners = nullptr;
    size_t cornerCount = 0;
};

// threads: 0 for evaluationThreads().
ImportedMesh cleanMeshFrom(const VertexSource& vertices, const FaceSource& faces, int threads = 0);
ImportedMesh cleanMesh(const ImportedMesh& raw, int threads = 0);

// Hands a cleaned mesh to `scene` as a group of its own, named `name` (or
// "mesh N" when empty), made unique among the names in `taken` ("name 2" ...).
void addMeshGroup(ImportedScene& scene, std::map<std::string, int>& taken, std::string name, ImportedMesh&& mesh);
