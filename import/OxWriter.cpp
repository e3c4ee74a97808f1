/*
 * Writes an ImportedScene as scene-file text and words the warnings for what that text cannot
 * carry. Groups are numbered as they are written, each followed by its patches and then its
 * meshes, straight to the caller's FILE, which stays open.
 */
#include "import/OxWriter.h"

#include <cctype>

namespace {

// A group name as the scene-file grammar reads it: one word.
std::string oneWord(const std::string& name)
{
    // Cut to 255 bytes before blanks are replaced: "left wing" becomes "left_wing". The cast below
    // is needed because isspace is undefined for negative char values.
    std::string word = name.substr(0, 255);
    for (char& c : word)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = '_';
    return word.empty() ? "group" : word;
}

void writePatch(const ImportedPatch& p, std::FILE* out)
{
    std::fprintf(out, "%d %d %d\n", p.rational ? 8 : 5, p.degreeU, p.degreeV);
    for (const Vec4& P : p.net) {
        if (p.rational)
            std::fprintf(out, "%.17g %.17g %.17g %.17g\n", P.x, P.y, P.z, P.w);
        else
            std::fprintf(out, "%.17g %.17g %.17g\n", P.x, P.y, P.z);
    }
}

void writeMesh(const ImportedMesh& m, std::FILE* out)
{
    std::fprintf(out, "1 %d %d\n", m.vertexCount(), m.faceCount());
    for (int v = 0; v < m.vertexCount(); ++v) {
        const double* p = &m.positions[size_t(v) * 3];
        std::fprintf(out, "%.17g %.17g %.17g\n", p[0], p[1], p[2]);
    }
    // Runs on through all faces, since corners holds them one after another without gaps.
    size_t next = 0;
    for (int n : m.faceSizes) {
        std::fprintf(out, "%d", n);
        for (int k = 0; k < n; ++k)
            std::fprintf(out, " %d", m.corners[next++]);
        std::fputc('\n', out);
    }
}

}  // namespace

void writeSceneFile(const ImportedScene& scene, std::FILE* out)
{
    // Counts only what is written, so a group without content takes no number. After group 9 the
    // loop below writes 10 and 11 as empty groups and leaves 12 for the next part.
    int number = 0;
    for (const ImportedGroup& group : scene.groups) {
        if (group.patches.empty() && group.meshes.empty())
            continue;
        // Scene files draw groups 10 and 11 in random materials and
        // transparent: those two stay empty, so that every part keeps a plain one.
        while (++number == 10 || number == 11)
            std::fprintf(out, "group %d %s\n", number, number == 10 ? "(group_10_random)" : "(group_11_transparent)");
        std::fprintf(out, "group %d %s\n", number, oneWord(group.name).c_str());
        for (const ImportedPatch& p : group.patches)
            writePatch(p, out);
        for (const ImportedMesh& m : group.meshes)
            writeMesh(m, out);
    }
}

std::vector<std::string> trimmedFaceWarnings(const ImportedScene& scene)
{
    std::vector<std::string> lines;
    for (size_t f = 0; f < scene.faces.size(); ++f) {
        const ImportedFace& face = scene.faces[f];
        if (!face.trimmed)
            continue;
        // Faces are numbered from 1 over the whole scene, not within their group.
        lines.push_back("Warning: face " + std::to_string(f + 1) + " of group \"" +
                        scene.groups[size_t(face.group)].name +
                        "\" is trimmed; the patches that touch it are written whole");
    }
    return lines;
}
