/*
 * Turns the bytes of an STL file into an ImportedScene, one cleaned mesh per solid that has faces
 * left. The entry point tells the binary form from the ASCII one by arithmetic on the size alone,
 * and hands whatever does not fit to the word-by-word ASCII reader. Both paths describe their
 * corners through a vertex source and a FaceSource, which cleanMeshFrom turns into a mesh. Results
 * gather in a local scene that is moved to the caller's at the end, so a failed read leaves the
 * caller's scene as it was.
 */
#include "import/StlReader.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

#include "import/MeshCleaning.h"

namespace {

// The corners of binary facets, read where they lie: vertex v is corner v % 3
// of facet v / 3.
class BinaryCorners : public VertexSource {
public:
    BinaryCorners(const unsigned char* facets, size_t count) : facets(facets), n(3 * count) {}
    size_t count() const override { return n; }
    void get(size_t v, double* p) const override
    {
        // Corner 7 is corner 1 of facet 2: 50 * 2 + 12 + 12 * 1 = byte 124. The 12 skipped bytes
        // are the facet's normal. Records of 50 bytes leave floats unaligned, hence the copy.
        float f[3];
        std::memcpy(f, facets + 50 * (v / 3) + 12 + 12 * (v % 3), sizeof f);
        p[0] = f[0], p[1] = f[1], p[2] = f[2];
    }

private:
    const unsigned char* facets;
    size_t n;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The words of an ASCII file, one after another.
struct Words {
    const char* p;
    const char* end;
    // An empty word means the end of the data. The views point into the caller's buffer.
    std::string_view next()
    {
        while (p < end && isBlank(*p))
            ++p;
        const char* start = p;
        while (p < end && !isBlank(*p))
            ++p;
        return std::string_view(start, size_t(p - start));
    }
    // The rest of the line, without blanks at its ends.
    std::string_view restOfLine()
    {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const char* start = p;
        while (p < end && *p != '\n')
            ++p;
        const char* last = p;
        while (last > start && isBlank(last[-1]))
            --last;
        return std::string_view(start, size_t(last - start));
    }
};

// The whole word must be a number, otherwise the result is NaN: "1.5x" gives NaN, "+1.5" gives
// 1.5. from_chars takes no leading plus, so it is dropped first.
double number(std::string_view w)
{
    double v = std::numeric_limits<double>::quiet_NaN();
    if (!w.empty() && w[0] == '+')
        w.remove_prefix(1);
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size())
        v = std::numeric_limits<double>::quiet_NaN();
    return v;
}

bool readAsciiStl(const char* data, size_t size, int threads, ImportedScene& scene, std::string& reason)
{
    Words words{data, data + size};
    std::map<std::string, int> names;
    ImportedScene read;
    while (true) {
        std::string_view w = words.next();
        if (w.empty())
            break;
        if (w != "solid") {
            reason = "Not an STL file: neither ASCII nor of the size its facet count gives.";
            return false;
        }
        const std::string name(words.restOfLine());
        std::vector<double> positions;
        std::vector<int> sizes;
        bool ended = false;
        int corners = 0;  // of the facet being read
        while (!(w = words.next()).empty()) {
            if (w == "vertex") {
                // Three values go in even if words are missing or malformed (as NaN), so positions
                // stays a multiple of three.
                for (int k = 0; k < 3; ++k)
                    positions.push_back(number(words.next()));
                ++corners;
            } else if (w == "endloop" || w == "endfacet") {
                // After "endloop" has closed the facet, "endfacet" finds no corners and adds
                // nothing.
                if (corners > 0)
                    sizes.push_back(corners);
                corners = 0;
            } else if (w == "endsolid") {
                // Skips the name after "endsolid", which would otherwise be taken for the next
                // solid's first word.
                words.restOfLine();
                ended = true;
                break;
            }
        }
        if (!ended) {
            reason = "The STL file is cut short: it does not end with \"endsolid\".";
            return false;
        }
        const TableVertices vertices(positions);
        FaceSource faces;
        faces.count = sizes.size();
        faces.sizes = sizes.data();
        faces.cornerCount = positions.size() / 3;
        ImportedMesh mesh = cleanMeshFrom(vertices, faces, threads);
        if (mesh.faceCount() > 0)
            addMeshGroup(read, names, name, std::move(mesh));
    }
    if (read.meshCount() == 0) {
        reason = "The mesh file holds no faces.";
        return false;
    }
    scene = std::move(read);
    return true;
}

}  // namespace

bool readStlMesh(const char* data, size_t size, int threads, ImportedScene& scene, std::string& reason)
{
    if (size == 0) {
        reason = "The mesh file is empty.";
        return false;
    }
    uint32_t count = 0;
    if (size >= 84)
        std::memcpy(&count, data + 80, 4);
    // Two facets need 84 + 50 * 2 = 184 bytes exactly. The 64-bit product keeps a huge count from
    // wrapping round to a matching size.
    if (size < 84 || 84 + 50 * uint64_t(count) != size)
        return readAsciiStl(data, size, threads, scene, reason);
    const BinaryCorners vertices(reinterpret_cast<const unsigned char*>(data) + 84, count);
    FaceSource faces;
    faces.count = count;
    faces.cornerCount = 3 * size_t(count);
    ImportedMesh mesh = cleanMeshFrom(vertices, faces, threads);
    if (mesh.faceCount() == 0) {
        reason = "The mesh file holds no faces.";
        return false;
    }
    ImportedScene read;
    std::map<std::string, int> names;
    addMeshGroup(read, names, "", std::move(mesh));
    scene = std::move(read);
    return true;
}
