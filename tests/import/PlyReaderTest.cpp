// PLY files read by the viewer's own reader: every format, face lists and
// triangle strips, what is left out, and files that are not whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "import/PlyReader.h"
#include "import/SceneImport.h"
#include "objects/Polygon/PolygonMesh.h"
#include "scene/SceneStore.h"
#include "tests/support/GlCanvas.h"
#include "tests/support/TestSupport.h"

namespace {

// Ascii writes numbers as text. The other two write the same values as raw bytes and differ only
// in byte order, so one body can be checked in all three encodings.
enum class Format { Ascii, Little, Big };

// A PLY body writer: numbers as text or as binary values of the given size.
struct PlyWriter {
    Format format;
    // Only the element data; the header is put in front of it by the caller once the body is
    // complete.
    std::string body;

    // T must be the C++ type of the property the header declares, as its size is the number of
    // bytes written: a double where the header says float would shift everything after it.
    template <class T>
    void put(T value)
    {
        // A uint8_t goes through to_string as an integer, so 7 becomes "7 " and not a control
        // character.
        if (format == Format::Ascii) {
            body += std::to_string(value) + " ";
            return;
        }
        unsigned char b[sizeof(T)];
        std::memcpy(b, &value, sizeof(T));
        // The bytes are copied out in the host's order and reversed for Big alone, which takes a
        // little-endian host for granted.
        for (size_t k = 0; k < sizeof(T); ++k)
            body += char(b[format == Format::Big ? sizeof(T) - 1 - k : k]);
    }
    // Ends a line in ASCII; a binary body has no separators, so there it adds nothing.
    void endEntry()
    {
        if (format == Format::Ascii)
            body += "\n";
    }
    std::string formatName() const
    {
        return format == Format::Ascii ? "ascii" : format == Format::Little ? "binary_little_endian" : "binary_big_endian";
    }
};

// A 4 x 3 grid of vertices v(i, j) = 4 j + i at (i, j, 0), with a double and a
// byte property around the coordinates, and two strips of three cells, each
// strip's triangles counter-clockwise from +z: one list, the strips parted by
// a -1 (a second -1 ends it), then a single edge element.
std::string twoStrips(Format format)
{
    PlyWriter w{format, ""};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            // The order and types of these four calls must match the property lines of the header
            // below. A binary vertex takes 8 + 1 + 4 + 4 = 17 bytes, so the values after the flag
            // lie at unaligned offsets.
            w.put(double(i));
            w.put(uint8_t(7));
            w.put(float(j));
            w.put(0.0f);
            w.endEntry();
        }
    std::vector<int32_t> strip;
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 4; ++i) {
            // The upper vertex comes before the lower one. Row 0 gives 4 0 5 1 6 2 7 3: the
            // triangle 4 0 5 is counter-clockwise as it stands, the next, 0 5 1, only with two
            // corners swapped, as for every second triangle of a strip.
            strip.push_back(4 * (row + 1) + i);
            strip.push_back(4 * row + i);
        }
        strip.push_back(-1);
    }
    // The count takes in the -1 entries: 2 rows of 8 indices and one -1 make 18.
    w.put(int32_t(strip.size()));
    for (int32_t s : strip)
        w.put(s);
    w.endEntry();
    // The edge's vertex1 and vertex2. Coming last, it also shows that the reader gets past the
    // strips to an element it has no use for.
    w.put(int32_t(0));
    w.put(int32_t(1));
    w.endEntry();
    return "ply\nformat " + w.formatName() +
           " 1.0\ncomment two strips\nelement vertex 12\nproperty double x\nproperty uchar flag\n"
           "property float y\nproperty float z\nelement tristrips 1\nproperty list int int vertex_indices\n"
           "element edge 1\nproperty int vertex1\nproperty int vertex2\nend_header\n" +
           w.body;
}

// The z part of the cross product of two sides, for the three vertex indices at c: positive when
// they run counter-clockwise seen from +z, negative when clockwise. The z coordinates are not
// looked at, which is enough for the flat grid.
double twiceArea(const ImportedMesh& m, const int* c)
{
    const double* a = &m.positions[3 * size_t(c[0])];
    const double* b = &m.positions[3 * size_t(c[1])];
    const double* d = &m.positions[3 * size_t(c[2])];
    return (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
}

}  // namespace

TEST(PlyReader, TriangleStripsWithRestartsGiveEveryTriangle)
{
    for (Format format : {Format::Ascii, Format::Little, Format::Big}) {
        SCOPED_TRACE(int(format));
        const std::string text = twoStrips(format);
        ImportedMesh mesh;
        std::vector<std::string> notes;
        std::string reason;
        ASSERT_TRUE(readPlyMesh(text.data(), text.size(), 0, mesh, notes, reason)) << reason;
        // A strip of 8 indices gives 6 triangles, so the two give 12. Triangles made across the -1
        // would raise the number. The loop below indexes by it, hence the ASSERT.
        ASSERT_EQ(mesh.faceCount(), 12);
        EXPECT_EQ(mesh.vertexCount(), 12);
        // Each cell's two triangles, counter-clockwise, covering the 3 x 2 cells once.
        double area = 0;
        for (int f = 0; f < 12; ++f) {
            ASSERT_EQ(mesh.faceSizes[size_t(f)], 3);
            // Three corners per face are certain here only because the sizes of this face and
            // those before it have just been checked.
            const double a = twiceArea(mesh, &mesh.corners[3 * size_t(f)]);
            EXPECT_DOUBLE_EQ(a, 1.0) << "triangle " << f;
            area += a;
        }
        // The sum holds doubled areas: 12 triangles of 1.0 make 12, half of which is the 3 x 2
        // grid.
        EXPECT_DOUBLE_EQ(area / 2, 6.0);
        // The vertices in file order, x read from the doubles past the byte.
        EXPECT_EQ(mesh.positions[3 * 5], 1.0);
        // Vertex 5 is i = 1, j = 1. Its y follows the flag byte, so a reader that did not step
        // over that byte would get another value.
        EXPECT_EQ(mesh.positions[3 * 5 + 1], 1.0);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("edge (1)"), std::string::npos) << notes[0];
    }
}

// Drawn from the store: every triangle's middle is lit, back faces culled.
TEST(PlyReader, EveryStripTriangleIsDrawn)
{
    const std::string dir = makeTempDir();
    const std::string path = writeFile(dir, "strips.ply", twoStrips(Format::Little));
    std::string reason;
    // The note about the left-out element is printed during the import, so the capture has to
    // begin before it.
    testing::internal::CaptureStdout();
    const bool read = importSceneFile(path, ImportFormat::Ply, reason);
    const std::string out = capturedStdout();
    ASSERT_TRUE(read) << reason;
    EXPECT_NE(out.find("Note: the PLY file's elements the viewer has no use for were left out: edge (1)."),
              std::string::npos)
        << out;
    // The patch table counts from 1, so a single patch is patches[1]; the cast below is unchecked
    // and relies on the PLY import making a PolygonMesh.
    ASSERT_EQ(patchCount, 1);
    auto* mesh = static_cast<PolygonMesh*>(patches[1].object);
    ASSERT_EQ(mesh->faceCount, 12);
    // 60 x 40 for 3 x 2 units is 20 to a unit both ways, so the sample points lie well away from
    // the triangles' edges.
    GlCanvas canvas(60, 40, 0, 3, 0, 2);
    canvas.begin(true);
    mesh->drawSurface(false);
    canvas.finish();
    for (int row = 0; row < 2; ++row)
        for (int cell = 0; cell < 3; ++cell) {
            // The lower right and the upper left triangle of the cell.
            EXPECT_GT(canvas.level(cell + 0.75, row + 0.25), 0) << cell << " " << row;
            // The edge the two triangles share runs from the cell's lower left to its upper right
            // corner, 0 to 5 in the first cell; this point is above it, the previous one below. A
            // triangle wound the wrong way would be culled and leave its point dark.
            EXPECT_GT(canvas.level(cell + 0.25, row + 0.75), 0) << cell << " " << row;
        }
}

TEST(PlyReader, FilesThatAreNotWholeAreRefusedWithTheReason)
{
    const std::string header = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                               "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const std::string binary = twoStrips(Format::Little);
    // The byte cut from the binary file belongs to the edge, which the mesh does not use, yet the
    // file is still refused. The face 3 0 1 3 names vertex 3 where only 0 to 2 exist; with it
    // dropped no face remains, so the read fails.
    const struct {
        const char* label;
        // A std::string, since binary bodies hold null bytes: the literal among the cases gives
        // its length for that reason, and the reader gets the size with the data.
        std::string text;
        const char* reason;  // null: read
    } cases[] = {
        {"a triangle", header + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", nullptr},
        {"a face list of a short count and a ushort index",
         "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar ushort vertex_index\nend_header\n" +
             std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x80\x3f\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x80\x3f\0\0\0\0\x03\0\0\x01\0\x02\0",
                         43),
         nullptr},
        {"cut in its header", header.substr(0, 40), "The PLY file has no complete header."},
        {"a negative list count", header + "0 0 0\n1 0 0\n0 1 0\n-3 0 1 2\n", "The PLY file has a list with a bad count."},
        {"a smaller list than its count", header + "0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n",
         "The PLY file is cut short: its header announces more data than the file holds."},
        {"binary one byte short", binary.substr(0, binary.size() - 1),
         "The PLY file is cut short: its header announces more data than the file holds."},
        {"a billion vertices in a few bytes",
         "ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nproperty float x\nend_header\n1234",
         "The PLY file is cut short: its header announces more data than the file holds."},
        {"only faces outside the vertices", header + "0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", "The mesh file holds no faces."},
        {"an unknown format", "ply\nformat binary_middle_endian 1.0\nend_header\n",
         "The PLY file has a format it does not define: \"binary_middle_endian\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ImportedMesh mesh;
        std::vector<std::string> notes;
        std::string reason;
        const bool read = readPlyMesh(c.text.data(), c.text.size(), 0, mesh, notes, reason);
        EXPECT_EQ(read, c.reason == nullptr) << reason;
        // The std::string operand makes this compare the text, not the pointers. Each whole file
        // holds exactly one face.
        if (c.reason)
            EXPECT_EQ(reason, c.reason);
        else
            EXPECT_EQ(mesh.faceCount(), 1);
    }
}

// An element of no properties and a count of 1e15 takes no bytes: passed over
// at once, not entry by entry.
TEST(PlyReader, AHugeElementOfNoPropertiesIsPassedOverAtOnce)
{
    // Both ways of reading a body are tried, as each could loop over the entries on its own.
    for (const char* format : {"ascii", "binary_little_endian"}) {
        SCOPED_TRACE(format);
        // The empty element stands before the vertices, so the reader cannot reach the mesh
        // without getting past it.
        std::string text = std::string("ply\nformat ") + format +
                           " 1.0\nelement nothing 1000000000000000\nelement vertex 3\nproperty uchar x\n"
                           "property uchar y\nproperty uchar z\nelement face 1\nproperty list uchar uchar "
                           "vertex_indices\nend_header\n";
        // With uchar properties each number is one byte: 9 coordinates, the list count and 3
        // indices make 13. The length is given because the literal starts with a null byte.
        text += std::string(format) == "ascii" ? "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"
                                               : std::string("\0\0\0\1\0\0\0\1\0\3\0\1\2", 13);
        const auto start = std::chrono::steady_clock::now();
        ImportedMesh mesh;
        std::vector<std::string> notes;
        std::string reason;
        EXPECT_TRUE(readPlyMesh(text.data(), text.size(), 0, mesh, notes, reason)) << reason;
        // Even at a billion entries a second, stepping through 1e15 would take over eleven days,
        // so the one-second limit leaves ample room for a slow machine.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        EXPECT_EQ(mesh.faceCount(), 1);
    }
}
