/*
 * Turns a mesh file, or its bytes in memory, into an ImportedScene. PLY and STL files are mapped
 * and their bytes go to their own readers; OBJ goes through assimp, whose node tree is walked from
 * the root, each mesh being placed, cleaned and added as a group. The PLY and assimp paths build
 * their result in a local scene and move it into the caller's at the end, so a failure leaves the
 * caller's scene as it was. Exceptions caught at both entry points become a reason and false.
 */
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

#include "base/RegularFile.h"
#include "base/Report.h"
#include "geometry/Geometry.h"
#include "import/PlyReader.h"
#include "import/StlReader.h"
#include "objects/Polygon/PolygonMesh.h"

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

// Prefers the mesh's own name to its node's. An empty result leaves the naming to addMeshGroup,
// which numbers the mesh.
std::string meshName(const aiMesh* mesh, const aiNode* node)
{
    if (mesh->mName.length > 0)
        return mesh->mName.C_Str();
    // Readers without names give the root node an empty or bracketed one.
    if (node->mName.length > 0 && node->mName.C_Str()[0] != '<' && node->mParent)
        return node->mName.C_Str();
    return "";
}

// Goes depth first, a node's meshes before its children's. A mesh that several nodes refer to is
// added once for each, at that node's place; names is shared by all the calls so that group names
// stay unique.
void collectMeshes(const aiScene* scene, const aiNode* node, const aiMatrix4x4& above, ImportedScene& out,
                   std::map<std::string, int>& names, int depth)
{
    // Bounds the recursion: the root has depth 0, and nodes deeper than 256 are skipped.
    if (depth > 256)
        return;
    // The parent's matrix stands on the left, so a vertex goes through the node's own transform
    // first and then through those above it.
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
        // Summed first so that the corner table is sized once: a triangle and a quad give 7.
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
        // Points and lines have fewer than 3 corners, so cleaning drops them; a mesh of nothing
        // else adds no group and uses up no name.
        ImportedMesh mesh = cleanMesh(raw);
        if (mesh.faceCount() == 0)
            continue;
        addMeshGroup(out, names, meshName(m, node), std::move(mesh));
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        collectMeshes(scene, node->mChildren[c], place, out, names, depth + 1);
}

// The importer must still be alive here: it owns the scene and the error text.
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

// Validation only: welding vertices and splitting faces is cleanMesh's work, so assimp is not
// asked for it.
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
        // A path that stat cannot reach goes on to the base class, which deals with it as with a
        // missing file.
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
        // fstat asks about the opened descriptor, not the path, so the answer is for the very file
        // that gets mapped.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            length = size_t(info.st_size);
            // mmap refuses a length of 0, so an empty file counts as readable with a null base,
            // and readMeshMemory reports it as empty.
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
        // The mapping outlives the descriptor.
        close(fd);
    }
    ~MappedFile()
    {
        if (base)
            munmap(const_cast<char*>(base), length);
    }
    // A copy would unmap the same memory twice.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    // To be checked before the other two: length is already set when mmap fails.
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
        // Read by path, not from memory, so that assimp can find the files an OBJ names beside it.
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
        // Comes before any reader, as data is null for an empty mapped file.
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
        // The hint takes the place of the file extension, which bytes in memory do not have.
        const aiScene* s = importer.ReadFileFromMemory(data, size, MeshReadFlags, namesOf(format).hint);
        return convertMeshes(s, importer, format, scene, reason);
    } catch (const std::exception& e) {
        reason = std::string("The mesh file could not be read: its data is damaged or unsupported (") +
                 e.what() + ").";
        return false;
    }
}
