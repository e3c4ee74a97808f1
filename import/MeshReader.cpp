#include "import/MeshReader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <sstream>
#include <string_view>

#include "geometry/Geometry.h"
#include "objects/Polygon/PolygonMesh.h"

namespace {

// Welds positions by their exact value: an open-addressing table keyed by the
// bits of the three coordinates (-0 taken as 0), each slot holding the
// position itself beside its index, so that a probe reads one cache line.
class PositionWelder {
public:
    // The welded index of the position, appending it to `positions` when new.
    int indexOf(const double* p, std::vector<double>& positions)
    {
        const double c[3] = {p[0] == 0.0 ? 0.0 : p[0], p[1] == 0.0 ? 0.0 : p[1], p[2] == 0.0 ? 0.0 : p[2]};
        const size_t mask = slots.size() - 1;
        for (size_t i = hash(c) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.index < 0) {
                const int index = int(positions.size() / 3);
                slot = Slot{{c[0], c[1], c[2]}, index};
                positions.insert(positions.end(), c, c + 3);
                if (2 * size_t(index + 1) > slots.size())
                    grow();
                return index;
            }
            if (std::memcmp(slot.position, c, sizeof c) == 0)
                return slot.index;
        }
    }

private:
    struct Slot {
        double position[3];
        int index = -1;
    };
    // splitmix64's finaliser on each coordinate's bits: coordinates that came
    // from floats have their low 29 bits zero, which a plain product keeps.
    static uint64_t mix(uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    static size_t hash(const double* c)
    {
        uint64_t key[3];
        std::memcpy(key, c, sizeof key);
        return size_t(mix(key[0] ^ mix(key[1] ^ mix(key[2]))));
    }
    // Twice the slots, every welded position entered again.
    void grow()
    {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        const size_t mask = slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index < 0)
                continue;
            size_t i = hash(slot.position) & mask;
            while (slots[i].index >= 0)
                i = (i + 1) & mask;
            slots[i] = slot;
        }
    }
    std::vector<Slot> slots = std::vector<Slot>(1024);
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
    const int Unwelded = -1, Unviewable = -2;
    std::vector<int> welded(size_t(rawCount), Unwelded);
    PositionWelder welder;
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
            int& w = welded[size_t(v)];
            if (w == Unwelded) {
                // A vertex the view cannot hold leaves its faces out, as in scene files.
                const double* p = &raw.positions[size_t(v) * 3];
                w = viewablePoint(p[0], p[1], p[2]) ? welder.indexOf(p, mesh.positions) : Unviewable;
            }
            if (w == Unviewable) {
                valid = false;
                break;
            }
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

namespace {

struct PlyProperty {
    int size = 4;            // bytes of the value, or of a list's items
    bool list = false;
    int countSize = 1;       // bytes of a list's count
    std::string countType;   // its type name
};
struct PlyElement {
    double count = 0;
    std::vector<PlyProperty> properties;
};

int plyTypeSize(const std::string& t)
{
    if (t == "char" || t == "uchar" || t == "int8" || t == "uint8")
        return 1;
    if (t == "short" || t == "ushort" || t == "int16" || t == "uint16")
        return 2;
    if (t == "double" || t == "float64")
        return 8;
    return 4;
}

// A list count of `size` bytes at p, as its type says (signed or not).
double plyCount(const unsigned char* p, int size, const std::string& type, bool bigEndian)
{
    uint64_t v = 0;
    for (int k = 0; k < size; ++k)
        v |= uint64_t(p[bigEndian ? k : size - 1 - k]) << (8 * (size - 1 - k));
    const bool isSigned = type == "char" || type == "short" || type == "int" || type == "int8" || type == "int16" ||
                          type == "int32";
    if (isSigned && size < 8 && (v >> (8 * size - 1)) & 1)
        return -1;  // a negative count
    if (type == "float" || type == "float32" || type == "double" || type == "float64")
        return -1;  // not a count
    return double(v);
}

}  // namespace

bool plyComplete(const char* data, size_t size, std::string& reason)
{
    const std::string_view text(data, size);
    // "end_header" as a line of its own: assimp reads on forever when the word
    // stands elsewhere (after a stray control character, for one).
    size_t end = text.find("\nend_header");
    if (end != std::string_view::npos)
        ++end;
    size_t bodyStart = end == std::string_view::npos ? end : text.find('\n', end);
    if (bodyStart != std::string_view::npos &&
        text.substr(end + 10, bodyStart - end - 10).find_first_not_of(" \t\r") != std::string_view::npos)
        bodyStart = std::string_view::npos;
    if (text.substr(0, 3) != "ply" || bodyStart == std::string_view::npos) {
        reason = "The PLY file has no complete header.";
        return false;
    }
    std::istringstream lines{std::string(text.substr(0, end))};
    std::string line, format;
    std::vector<PlyElement> elements;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "format") {
            words >> format;
        } else if (word == "element") {
            PlyElement e;
            std::string name;
            words >> name >> e.count;
            if (!words || !(e.count >= 0)) {
                reason = "The PLY header has an element without a count.";
                return false;
            }
            elements.push_back(e);
        } else if (word == "property" && !elements.empty()) {
            PlyProperty p;
            std::string type;
            words >> type;
            if (type == "list") {
                p.list = true;
                words >> p.countType >> type;
                p.countSize = plyTypeSize(p.countType);
            }
            p.size = plyTypeSize(type);
            elements.back().properties.push_back(p);
        }
    }
    const bool binary = format.compare(0, 6, "binary") == 0;
    const bool bigEndian = format == "binary_big_endian";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data) + bodyStart + 1;
    const unsigned char* const last = reinterpret_cast<const unsigned char*>(data) + size;
    // ASCII: the next number as text; false at the end of the data.
    auto nextWord = [&](double* value) {
        while (p < last && std::isspace(*p))
            ++p;
        if (p == last)
            return false;
        const unsigned char* start = p;
        while (p < last && !std::isspace(*p))
            ++p;
        if (value)
            *value = std::strtod(std::string(reinterpret_cast<const char*>(start), size_t(p - start)).c_str(), nullptr);
        return true;
    };
    bool complete = true, badCount = false;
    for (const PlyElement& e : elements) {
        for (double k = 0; k < e.count && complete && !badCount; ++k)
            for (const PlyProperty& prop : e.properties) {
                double items = 1;
                if (binary) {
                    if (prop.list) {
                        if (last - p < prop.countSize) {
                            complete = false;
                            break;
                        }
                        items = plyCount(p, prop.countSize, prop.countType, bigEndian);
                        p += prop.countSize;
                    }
                    if (items < 0) {
                        badCount = true;
                        break;
                    }
                    if (double(last - p) < items * prop.size) {
                        complete = false;
                        break;
                    }
                    p += size_t(items) * size_t(prop.size);
                    continue;
                }
                if (prop.list && !nextWord(&items)) {
                    complete = false;
                    break;
                }
                if (!(items >= 0) || items != std::floor(items)) {
                    badCount = true;
                    break;
                }
                for (double n = 0; n < items; ++n)
                    if (!nextWord(nullptr)) {
                        complete = false;
                        break;
                    }
                if (!complete)
                    break;
            }
    }
    if (badCount) {
        reason = "The PLY file has a list with a bad count.";
        return false;
    }
    if (!complete) {
        reason = "The PLY file is cut short: its header announces more data than the file holds.";
        return false;
    }
    return true;
}

namespace {

// stlComplete on the file's first 84 bytes and its last bytes (`ends`, the
// two one after the other, or the whole file when it is that small).
bool stlEndsComplete(const std::string& ends, size_t size, std::string& reason)
{
    if (size >= 84) {
        uint32_t count;
        std::memcpy(&count, ends.data() + 80, 4);
        if (84 + 50 * uint64_t(count) == size)
            return true;  // binary, of the size its count gives
    }
    const std::string_view text(ends);
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos || text.substr(first, 5) != "solid") {
        reason = "Not an STL file: neither ASCII nor of the size its facet count gives.";
        return false;
    }
    const size_t line = text.find_last_of('\n', last);
    const std::string_view tail = text.substr(line == std::string_view::npos ? 0 : line + 1);
    const size_t start = tail.find_first_not_of(" \t");
    if (start == std::string_view::npos || tail.substr(start, 8) != "endsolid") {
        reason = "The STL file is cut short: it does not end with \"endsolid\".";
        return false;
    }
    return true;
}

}  // namespace

bool stlComplete(const char* data, size_t size, std::string& reason)
{
    const size_t head = std::min(size, size_t(84)), tail = std::min(size - head, size_t(512));
    const std::string ends = std::string(data, head) + std::string(data + size - tail, tail);
    return stlEndsComplete(ends, size, reason);
}

namespace {

// assimp's hint and the name in messages, by format.
struct FormatNames {
    const char *hint, *name;
};
FormatNames namesOf(MeshFormat format)
{
    switch (format) {
    case MeshFormat::Obj:
        return {"obj", "OBJ"};
    case MeshFormat::Stl:
        return {"stl", "STL"};
    case MeshFormat::Ply:
        return {"ply", "PLY"};
    }
    return {"", "mesh"};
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
        raw.positions.resize(size_t(m->mNumVertices) * 3);
        const bool placed = !place.IsIdentity();
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            const aiVector3D p = placed ? place * m->mVertices[v] : m->mVertices[v];
            double* out = &raw.positions[size_t(v) * 3];
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
        }
        size_t corners = 0;
        for (unsigned f = 0; f < m->mNumFaces; ++f)
            corners += m->mFaces[f].mNumIndices;
        raw.faceSizes.resize(m->mNumFaces);
        raw.corners.resize(corners);
        size_t next = 0;
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const aiFace& face = m->mFaces[f];
            raw.faceSizes[f] = int(face.mNumIndices);
            for (unsigned c = 0; c < face.mNumIndices; ++c)
                raw.corners[next++] = int(face.mIndices[c]);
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
        reason = std::string("Not a readable ") + namesOf(format).name + " file (assimp: " + importer.GetErrorString() +
                 ").";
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

namespace {

// The file's first `head` bytes and its last `tail` ones, one after the other
// (the whole file when it is no longer), and its size; false when it cannot be
// read.
bool readEnds(const std::string& path, size_t head, size_t tail, std::string& ends, size_t& size)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    struct stat info;
    bool ok = fstat(fileno(f), &info) == 0;
    if (ok) {
        size = size_t(info.st_size);
        head = std::min(size, head);
        tail = std::min(size - head, tail);
        ends.resize(head + tail);
        ok = std::fread(&ends[0], 1, head, f) == head && std::fseek(f, long(size - tail), SEEK_SET) == 0 &&
             std::fread(&ends[head], 1, tail, f) == tail;
    }
    std::fclose(f);
    return ok;
}

}  // namespace

bool readMeshFile(const std::string& path, MeshFormat format, ImportedScene& scene, std::string& reason)
{
    try {
        if (format == MeshFormat::Ply) {
            // Checked whole before assimp sees it, then read from memory.
            std::string data;
            size_t size = 0;
            if (!readEnds(path, SIZE_MAX, 0, data, size)) {
                reason = "The PLY file cannot be read.";
                return false;
            }
            return readMeshMemory(data.data(), data.size(), format, scene, reason);
        }
        if (format == MeshFormat::Stl) {
            // All that stlComplete looks at: the binary header and the end.
            std::string ends;
            size_t size = 0;
            if (!readEnds(path, 84, 512, ends, size)) {
                reason = "The STL file cannot be read.";
                return false;
            }
            if (size == 0) {
                reason = "The mesh file is empty.";
                return false;
            }
            if (!stlEndsComplete(ends, size, reason))
                return false;
        }
        Assimp::Importer importer;
        const aiScene* s = importer.ReadFile(path, MeshReadFlags);
        return convertMeshes(s, importer, format, scene, reason);
    } catch (const std::exception& e) {
        reason = std::string("The mesh file could not be read: its data is damaged or unsupported (") +
                 e.what() + ").";
        return false;
    }
}

bool readMeshMemory(const char* data, size_t size, MeshFormat format, ImportedScene& scene, std::string& reason)
{
    try {
        if (size == 0) {
            reason = "The mesh file is empty.";
            return false;
        }
        if (format == MeshFormat::Ply && !plyComplete(data, size, reason))
            return false;
        if (format == MeshFormat::Stl && !stlComplete(data, size, reason))
            return false;
        Assimp::Importer importer;
        const aiScene* s = importer.ReadFileFromMemory(data, size, MeshReadFlags, namesOf(format).hint);
        return convertMeshes(s, importer, format, scene, reason);
    } catch (const std::exception& e) {
        reason = std::string("The mesh file could not be read: its data is damaged or unsupported (") +
                 e.what() + ").";
        return false;
    }
}
