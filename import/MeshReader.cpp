#include "import/MeshReader.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

#include "base/RegularFile.h"
#include "base/Report.h"
#include "geometry/Geometry.h"
#include "import/PlyReader.h"
#include "import/StlReader.h"
#include "objects/Polygon/PolygonMesh.h"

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
        addMeshGroup(out, names, meshName(m, node), std::move(mesh));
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

// assimp's file access with regular files only, for the files a mesh file
// names (an OBJ's "mtllib"): a FIFO there would block the reader for ever.
// A refused file is left out, as a missing one is, with a warning line.
class RegularFilesOnly : public Assimp::DefaultIOSystem {
public:
    Assimp::IOStream* Open(const char* file, const char* mode) override
    {
        struct stat info;
        std::string why;
        if (stat(file, &info) == 0 && !isRegularFile(file, &why)) {
            report("Warning: \"%s\" is left out: %s \n", file, why.c_str());
            return nullptr;
        }
        return DefaultIOSystem::Open(file, mode);
    }
    // assimp's own test opens the file, which blocks on a FIFO.
    bool Exists(const char* file) const override
    {
        struct stat info;
        return stat(file, &info) == 0;
    }
};

// An importer that opens regular files only.
void useRegularFiles(Assimp::Importer& importer) { importer.SetIOHandler(new RegularFilesOnly); }

}  // namespace

namespace {

// A whole file mapped into memory, read-only, for the readers that read in place.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        // O_NONBLOCK: a FIFO's open does not wait for a writer; it is then refused.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            length = size_t(info.st_size);
            if (length == 0) {
                readable = true;
            } else {
                void* p = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
                if (p != MAP_FAILED) {
                    base = static_cast<const char*>(p);
                    readable = true;
                    madvise(p, length, MADV_SEQUENTIAL);
                }
            }
        }
        close(fd);
    }
    ~MappedFile()
    {
        if (base)
            munmap(const_cast<char*>(base), length);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    bool readable = false;
    const char* base = nullptr;
    size_t length = 0;
};

}  // namespace

bool readMeshFile(const std::string& path, MeshFormat format, ImportedScene& scene, std::string& reason)
{
    try {
        if (format == MeshFormat::Ply || format == MeshFormat::Stl) {
            const MappedFile file(path);
            if (!file.readable) {
                reason = std::string("The ") + namesOf(format).name + " file cannot be read.";
                return false;
            }
            return readMeshMemory(file.base, file.length, format, scene, reason);
        }
        Assimp::Importer importer;
        useRegularFiles(importer);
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
        if (format == MeshFormat::Ply) {
            ImportedScene read;
            ImportedGroup group;
            group.name = "mesh 1";
            group.meshes.emplace_back();
            if (!readPlyMesh(data, size, 0, group.meshes.back(), read.notes, reason))
                return false;
            read.groups.push_back(std::move(group));
            scene = std::move(read);
            return true;
        }
        if (format == MeshFormat::Stl)
            return readStlMesh(data, size, 0, scene, reason);
        Assimp::Importer importer;
        useRegularFiles(importer);
        const aiScene* s = importer.ReadFileFromMemory(data, size, MeshReadFlags, namesOf(format).hint);
        return convertMeshes(s, importer, format, scene, reason);
    } catch (const std::exception& e) {
        reason = std::string("The mesh file could not be read: its data is damaged or unsupported (") +
                 e.what() + ").";
        return false;
    }
}
