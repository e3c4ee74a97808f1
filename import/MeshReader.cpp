#include "import/MeshReader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <sstream>

#include "objects/Polygon/PolygonMesh.h"

namespace {

// Welds positions by their exact value: an open-addressing table of vertex
// indices keyed by the bits of the three coordinates (-0 taken as 0).
class PositionWelder {
public:
    explicit PositionWelder(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < 2 * expected)
            capacity *= 2;
        slots.assign(capacity, -1);
    }
    // The welded index of the position, appending it to `positions` when new.
    int indexOf(const double* p, std::vector<double>& positions)
    {
        const double c[3] = {p[0] == 0.0 ? 0.0 : p[0], p[1] == 0.0 ? 0.0 : p[1], p[2] == 0.0 ? 0.0 : p[2]};
        const size_t mask = slots.size() - 1;
        for (size_t i = hash(c) & mask;; i = (i + 1) & mask) {
            const int v = slots[i];
            if (v < 0) {
                const int index = int(positions.size() / 3);
                slots[i] = index;
                positions.insert(positions.end(), c, c + 3);
                if (2 * size_t(index + 1) > slots.size())
                    grow(positions);
                return index;
            }
            if (std::memcmp(&positions[size_t(v) * 3], c, sizeof c) == 0)
                return v;
        }
    }

private:
    static size_t hash(const double* c)
    {
        uint64_t key[3];
        std::memcpy(key, c, sizeof key);
        uint64_t h = key[0] * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) ^ (key[1] * 0xBF58476D1CE4E5B9ull);
        h ^= (h >> 31) ^ (key[2] * 0x94D049BB133111EBull);
        return size_t(h ^ (h >> 32));
    }
    // Twice the slots, every welded position entered again.
    void grow(const std::vector<double>& positions)
    {
        slots.assign(slots.size() * 2, -1);
        const size_t mask = slots.size() - 1;
        const int count = int(positions.size() / 3);
        for (int v = 0; v < count; ++v) {
            size_t i = hash(&positions[size_t(v) * 3]) & mask;
            while (slots[i] >= 0)
                i = (i + 1) & mask;
            slots[i] = v;
        }
    }
    std::vector<int> slots;
};

// Whether the polygon's area (Newell's vector) is more than rounding against
// its longest edge.
bool hasArea(const std::vector<double>& positions, const int* corners, int n)
{
    double nx = 0, ny = 0, nz = 0, longest = 0;
    for (int k = 0; k < n; ++k) {
        const double* a = &positions[size_t(corners[k]) * 3];
        const double* b = &positions[size_t(corners[(k + 1) % n]) * 3];
        nx += (a[1] - b[1]) * (a[2] + b[2]);
        ny += (a[2] - b[2]) * (a[0] + b[0]);
        nz += (a[0] - b[0]) * (a[1] + b[1]);
        longest = std::max(longest, (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                        (a[2] - b[2]) * (a[2] - b[2]));
    }
    return std::sqrt(nx * nx + ny * ny + nz * nz) > 1e-12 * longest;
}

void addFace(ImportedMesh& mesh, const int* corners, int n)
{
    mesh.faceSizes.push_back(n);
    mesh.corners.insert(mesh.corners.end(), corners, corners + n);
}

}  // namespace

ImportedMesh cleanMesh(const ImportedMesh& raw)
{
    ImportedMesh mesh;
    const int rawCount = raw.vertexCount();
    std::vector<int> welded(size_t(rawCount), -1);
    PositionWelder welder{size_t(rawCount)};
    mesh.positions.reserve(raw.positions.size());
    mesh.faceSizes.reserve(raw.faceSizes.size());
    mesh.corners.reserve(raw.corners.size());
    std::vector<int> face;
    size_t next = 0;
    for (int size : raw.faceSizes) {
        const size_t first = next;
        next += size_t(std::max(size, 0));
        if (size < 3 || next > raw.corners.size())
            continue;
        face.clear();
        bool valid = true;
        for (size_t k = first; k < next; ++k) {
            const int v = raw.corners[k];
            if (v < 0 || v >= rawCount) {
                valid = false;
                break;
            }
            if (welded[size_t(v)] < 0)
                welded[size_t(v)] = welder.indexOf(&raw.positions[size_t(v) * 3], mesh.positions);
            const int w = welded[size_t(v)];
            if (face.empty() || face.back() != w)
                face.push_back(w);
        }
        while (face.size() > 1 && face.back() == face.front())
            face.pop_back();
        const int n = int(face.size());
        if (!valid || n < 3 || !hasArea(mesh.positions, face.data(), n))
            continue;
        if (n <= MaxSide) {
            addFace(mesh, face.data(), n);
            continue;
        }
        // A fan of pieces around the first corner, each sharing its last
        // corner with the next.
        int piece[MaxSide];
        for (int i = 1; i < n - 1; i += MaxSide - 2) {
            int m = 0;
            piece[m++] = face[0];
            for (int j = i; j < n && m < MaxSide; ++j)
                piece[m++] = face[size_t(j)];
            addFace(mesh, piece, m);
        }
    }
    return mesh;
}

bool plyHeaderFits(const char* head, size_t headSize, size_t size, std::string& reason)
{
    const std::string text(head, headSize);
    size_t end = text.find("end_header");
    if (text.compare(0, 3, "ply") != 0 || end == std::string::npos) {
        reason = "The PLY file has no complete header.";
        return false;
    }
    size_t bodyStart = text.find('\n', end);
    if (bodyStart == std::string::npos) {
        reason = "The PLY file has no complete header.";
        return false;
    }
    ++bodyStart;
    std::istringstream lines(text.substr(0, end));
    std::string line;
    bool binary = false;
    // The least each element takes: bytes per entry in binary, numbers per
    // entry (each at least a digit and a separator) in ASCII.
    double least = 0.0, count = 0.0, perEntry = 0.0;
    auto typeSize = [](const std::string& t) -> double {
        if (t == "char" || t == "uchar" || t == "int8" || t == "uint8")
            return 1;
        if (t == "short" || t == "ushort" || t == "int16" || t == "uint16")
            return 2;
        if (t == "double" || t == "float64")
            return 8;
        return 4;
    };
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "format") {
            std::string kind;
            words >> kind;
            binary = kind.compare(0, 6, "binary") == 0;
        } else if (word == "element") {
            least += count * perEntry;
            std::string name;
            words >> name >> count;
            if (!words || count < 0) {
                reason = "The PLY header has an element without a count.";
                return false;
            }
            perEntry = 0.0;
        } else if (word == "property") {
            std::string type;
            words >> type;
            if (type == "list") {
                std::string countType;
                words >> countType;
                type = countType;  // an empty list holds just its count
            }
            perEntry += binary ? typeSize(type) : 2.0;
        }
    }
    least += count * perEntry;
    if (least > double(size - std::min(size, bodyStart))) {
        reason = "The PLY file is cut short: its header announces more data than the file holds.";
        return false;
    }
    return true;
}

namespace {

const char* formatHint(MeshFormat format)
{
    switch (format) {
    case MeshFormat::Obj:
        return "obj";
    case MeshFormat::Stl:
        return "stl";
    case MeshFormat::Ply:
        return "ply";
    }
    return "";
}

const char* formatName(MeshFormat format)
{
    switch (format) {
    case MeshFormat::Obj:
        return "OBJ";
    case MeshFormat::Stl:
        return "STL";
    case MeshFormat::Ply:
        return "PLY";
    }
    return "mesh";
}

std::string meshName(const aiMesh* mesh, const aiNode* node)
{
    if (mesh->mName.length > 0)
        return mesh->mName.C_Str();
    // Readers without names give the root node an empty or bracketed one.
    if (node->mName.length > 0 && node->mName.C_Str()[0] != '<' && node->mParent)
        return node->mName.C_Str();
    return "";
}

void collectMeshes(const aiScene* scene, const aiNode* node, const aiMatrix4x4& above, ImportedScene& out,
                   std::map<std::string, int>& names, int depth)
{
    if (depth > 256)
        return;
    const aiMatrix4x4 place = above * node->mTransformation;
    for (unsigned k = 0; k < node->mNumMeshes; ++k) {
        if (node->mMeshes[k] >= scene->mNumMeshes)
            continue;
        const aiMesh* m = scene->mMeshes[node->mMeshes[k]];
        ImportedMesh raw;
        raw.positions.reserve(size_t(m->mNumVertices) * 3);
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            const aiVector3D p = place * m->mVertices[v];
            raw.positions.insert(raw.positions.end(), {double(p.x), double(p.y), double(p.z)});
        }
        raw.faceSizes.reserve(m->mNumFaces);
        raw.corners.reserve(size_t(m->mNumFaces) * 3);
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const aiFace& face = m->mFaces[f];
            raw.faceSizes.push_back(int(face.mNumIndices));
            for (unsigned c = 0; c < face.mNumIndices; ++c)
                raw.corners.push_back(int(face.mIndices[c]));
        }
        ImportedMesh mesh = cleanMesh(raw);
        if (mesh.faceCount() == 0)
            continue;
        std::string name = meshName(m, node);
        if (name.empty())
            name = "mesh " + std::to_string(out.groups.size() + 1);
        std::string unique = name;
        for (int n = 2; names.count(unique); ++n)
            unique = name + " " + std::to_string(n);
        names[unique] = 1;
        ImportedGroup group;
        group.name = unique;
        group.meshes.push_back(std::move(mesh));
        out.groups.push_back(std::move(group));
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        collectMeshes(scene, node->mChildren[c], place, out, names, depth + 1);
}

bool convertMeshes(const aiScene* scene, Assimp::Importer& importer, MeshFormat format, ImportedScene& out,
                   std::string& reason)
{
    if (!scene || !scene->mRootNode) {
        reason = std::string("Not a readable ") + formatName(format) + " file: " + importer.GetErrorString();
        return false;
    }
    ImportedScene converted;
    std::map<std::string, int> names;
    collectMeshes(scene, scene->mRootNode, aiMatrix4x4(), converted, names, 0);
    if (converted.meshCount() == 0) {
        reason = "The mesh file holds no faces.";
        return false;
    }
    out = std::move(converted);
    return true;
}

constexpr unsigned MeshReadFlags = aiProcess_ValidateDataStructure;

}  // namespace

bool readMeshFile(const std::string& path, MeshFormat format, ImportedScene& scene, std::string& reason)
{
    try {
        if (format == MeshFormat::Ply) {
            struct stat info;
            std::FILE* f = std::fopen(path.c_str(), "rb");
            if (!f || fstat(fileno(f), &info) != 0) {
                if (f)
                    std::fclose(f);
                reason = "The PLY file cannot be opened.";
                return false;
            }
            std::string head(65536, '\0');
            head.resize(std::fread(&head[0], 1, head.size(), f));
            std::fclose(f);
            if (!plyHeaderFits(head.data(), head.size(), size_t(info.st_size), reason))
                return false;
        }
        Assimp::Importer importer;
        const aiScene* s = importer.ReadFile(path, MeshReadFlags);
        return convertMeshes(s, importer, format, scene, reason);
    } catch (const std::exception& e) {
        reason = std::string("The mesh file could not be read: ") + e.what();
        return false;
    }
}

bool readMeshMemory(const char* data, size_t size, MeshFormat format, ImportedScene& scene, std::string& reason)
{
    try {
        if (format == MeshFormat::Ply && !plyHeaderFits(data, std::min(size, size_t(65536)), size, reason))
            return false;
        if (size == 0) {
            reason = "The mesh file is empty.";
            return false;
        }
        Assimp::Importer importer;
        const aiScene* s = importer.ReadFileFromMemory(data, size, MeshReadFlags, formatHint(format));
        return convertMeshes(s, importer, format, scene, reason);
    } catch (const std::exception& e) {
        reason = std::string("The mesh file could not be read: ") + e.what();
        return false;
    }
}
