#include "objects/Polygon/PolygonMesh.h"

#include <new>
#include <utility>

#include "objects/Allocation.h"
#include "objects/Fatal.h"

MeshVertex::~MeshVertex()
{
    freeArray(incidentFaces);
    freeArray(incidentCorners);
}

Facet::~Facet() { freeArray(corners); }

// Reads one face: its corner count, then that many vertex indices. A face with a
// negative count or an index outside the vertex table is kept empty, so nothing
// later reads outside a table.
static void readFace(std::FILE* stream, Facet& face, int faceIndex, int vertexCount, int patchNumber)
{
    int n = 0;
    std::fscanf(stream, "%d", &n);
    if (n > MaxSide) {
        std::printf("Please increase MAXSIDE [Polygon] to %d", n + 1);
        fatalExit(1);
    }
    if (n < 0) {
        std::printf("Warning: mesh in patch %d: face %d has a negative corner count (%d), face rejected \n",
                    patchNumber, faceIndex, n);
        return;
    }
    int indices[MaxSide];
    bool inside = true;
    for (int k = 0; k < n; ++k) {
        indices[k] = 0;
        std::fscanf(stream, "%d", &indices[k]);
        if (indices[k] < 0 || indices[k] >= vertexCount)
            inside = false;
    }
    if (!inside) {
        std::printf("Warning: mesh in patch %d: face %d has a corner outside 0 .. %d, face rejected \n",
                    patchNumber, faceIndex, vertexCount - 1);
        return;
    }
    face.cornerCount = n;
    face.corners = allocInts(n);
    for (int k = 0; k < n; ++k)
        face.corners[k] = indices[k];
}

int PolygonMesh::read(std::FILE* stream)
{
    vertexCount = 0;
    faceCount = 0;
    std::fscanf(stream, "%d %d", &vertexCount, &faceCount);
    if (vertexCount < 0 || faceCount < 0) {
        std::printf("Warning: mesh in patch %d: negative vertex or face count (%d, %d), mesh tables rejected \n",
                    patchNumber, vertexCount, faceCount);
        vertexCount = 0;
        faceCount = 0;
    }
    vertices = new (std::nothrow) MeshVertex[vertexCount];
    faces = new (std::nothrow) Facet[faceCount];
    if (!vertices || !faces)
        outOfMemory();
    // Past the end of the file every remaining number reads as 0: the vertices
    // keep (0, 0, 0) and the faces stay empty, without a read per entry.
    for (int i = 0; i < vertexCount; ++i) {
        double x = 0, y = 0, z = 0;
        if (!std::feof(stream))
            std::fscanf(stream, "%lf %lf %lf\n", &x, &y, &z);
        vertices[i].position = {x, y, z, 1.0};
        extendBox(x, y, z);
    }
    for (int f = 0; f < faceCount && !std::feof(stream); ++f)
        readFace(stream, faces[f], f, vertexCount, patchNumber);
    buildTopology();
    computeNormals();
    return 0;
}

namespace {

// The vertex before and after the incidence (face, corner) in its face.
struct FanWalker {
    const Facet* faces;
    const int* F;
    const int* C;
    int prev(int e) const
    {
        const Facet& f = faces[F[e]];
        return f.corners[(C[e] - 1 + f.cornerCount) % f.cornerCount];
    }
    int next(int e) const
    {
        const Facet& f = faces[F[e]];
        return f.corners[(C[e] + 1) % f.cornerCount];
    }
};

void swapEntries(int* F, int* C, int a, int b)
{
    std::swap(F[a], F[b]);
    std::swap(C[a], C[b]);
}

void reverseEntries(int* F, int* C, int first, int last)
{
    while (first < last)
        swapEntries(F, C, first++, last--);
}

// Puts the incidence list of one vertex into fan order; sets its boundary flag.
void orderFan(MeshVertex& v, const Facet* faces)
{
    int m = v.incidenceCount;
    int* F = v.incidentFaces;
    int* C = v.incidentCorners;
    FanWalker w{faces, F, C};
    v.boundary = 0;
    v.hasFaces = m != 0;
    if (m == 0)
        return;

    int s = -1;
    for (int j = 0;; ++j) {
        int p = w.prev(j);
        int k = j + 1;
        while (k < m && w.next(k) != p)
            ++k;
        if (k < m) {
            swapEntries(F, C, j + 1, k);
            continue;
        }
        if (j == m - 1) {
            if (w.next(0) != p)
                v.boundary = 1;
            return;
        }
        v.boundary = 1;
        s = j;
        break;
    }

    reverseEntries(F, C, 0, s);
    for (int j = s; j < m; ++j) {
        int q = w.next(j);
        int k = j + 1;
        while (k < m && w.prev(k) != q)
            ++k;
        if (k < m)
            swapEntries(F, C, j + 1, k);
        else if (j < m - 1)
            std::printf("Warning: non-manifold mesh. \n");
    }
    reverseEntries(F, C, 0, m - 1);
}

}  // namespace

void PolygonMesh::buildTopology()
{
    for (int i = 0; i < vertexCount; ++i) {
        MeshVertex& v = vertices[i];
        freeArray(v.incidentFaces);
        freeArray(v.incidentCorners);
        v.incidentFaces = allocInts(InitialIncidenceCapacity);
        v.incidentCorners = allocInts(InitialIncidenceCapacity);
        v.incidenceCapacity = InitialIncidenceCapacity;
        v.incidenceCount = 0;
    }
    for (int f = 0; f < faceCount; ++f) {
        const Facet& face = faces[f];
        for (int j = 0; j < face.cornerCount; ++j) {
            MeshVertex& v = vertices[face.corners[j]];
            v.incidentFaces[v.incidenceCount] = f;
            v.incidentCorners[v.incidenceCount] = j;
            ++v.incidenceCount;
            if (v.incidenceCount == v.incidenceCapacity) {
                int capacity = v.incidenceCapacity * 2;
                v.incidentFaces = growInts(v.incidentFaces, v.incidenceCount, capacity);
                v.incidentCorners = growInts(v.incidentCorners, v.incidenceCount, capacity);
                v.incidenceCapacity = capacity;
            }
        }
    }
    for (int i = 0; i < vertexCount; ++i)
        orderFan(vertices[i], faces);
}

void PolygonMesh::computeNormals()
{
    for (int i = 0; i < vertexCount; ++i)
        vertices[i].normal = {0, 0, 0, 0};
    for (int f = 0; f < faceCount; ++f) {
        Facet& face = faces[f];
        if (face.cornerCount < 3) {
            face.normal[0] = 1;
            face.normal[1] = 0;
            face.normal[2] = 0;
            continue;
        }
        const Vec4& v0 = vertices[face.corners[0]].position;
        const Vec4& v1 = vertices[face.corners[1]].position;
        const Vec4& v2 = vertices[face.corners[2]].position;
        Vec4 a, b, n;
        pointDifference(&v2, &v1, &a);
        pointDifference(&v0, &v1, &b);
        cross(&a, &b, &n);
        for (int j = 0; j < face.cornerCount; ++j) {
            Vec4& vn = vertices[face.corners[j]].normal;
            vn.x += n.x;
            vn.y += n.y;
            vn.z += n.z;
        }
        normalize(&n);
        face.normal[0] = n.x;
        face.normal[1] = n.y;
        face.normal[2] = n.z;
    }
    for (int i = 0; i < vertexCount; ++i)
        normalize(&vertices[i].normal);
}

void PolygonMesh::flipNormal()
{
    for (int i = 0; i < vertexCount; ++i) {
        Vec4& n = vertices[i].normal;
        n.x = -n.x;
        n.y = -n.y;
        n.z = -n.z;
    }
    for (int f = 0; f < faceCount; ++f)
        for (double& c : faces[f].normal)
            c = -c;
    normalFlipped = !normalFlipped;
}

void PolygonMesh::release()
{
    delete[] vertices;
    delete[] faces;
    vertices = nullptr;
    faces = nullptr;
    detailLevels.clear();
    detailEdge = 0;
}
