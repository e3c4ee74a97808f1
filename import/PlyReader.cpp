/*
 * Reads a PLY file held in memory into one cleaned mesh. The header is parsed first into a list of
 * elements with their properties, and that list tells the body readers how to step through the
 * bytes or words that follow. Both body readers fill the same Reading with faces and with
 * vertices, the latter as a table or as a view into the file's bytes. readPlyMesh then hands these
 * to cleanMeshFrom, so the file's bytes must stay in place until it returns. On failure a reason
 * is set and the caller's mesh is left alone.
 */
#include "import/PlyReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>

#include "import/MeshCleaning.h"

namespace {

// Unknown stands for a type name outside typeOf's table. readHeader refuses it for values and for
// list counts, so the body readers meet only types with a size.
enum class PlyType { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64, Unknown };

PlyType typeOf(const std::string& t)
{
    static const struct {
        const char* name;
        PlyType type;
    } table[] = {{"char", PlyType::Int8},     {"int8", PlyType::Int8},       {"uchar", PlyType::UInt8},
                 {"uint8", PlyType::UInt8},   {"short", PlyType::Int16},     {"int16", PlyType::Int16},
                 {"ushort", PlyType::UInt16}, {"uint16", PlyType::UInt16},   {"int", PlyType::Int32},
                 {"int32", PlyType::Int32},   {"uint", PlyType::UInt32},     {"uint32", PlyType::UInt32},
                 {"float", PlyType::Float32}, {"float32", PlyType::Float32}, {"double", PlyType::Float64},
                 {"float64", PlyType::Float64}};
    for (const auto& e : table)
        if (t == e.name)
            return e.type;
    return PlyType::Unknown;
}

size_t sizeOf(PlyType t)
{
    switch (t) {
    case PlyType::Int8:
    case PlyType::UInt8:
        return 1;
    case PlyType::Int16:
    case PlyType::UInt16:
        return 2;
    case PlyType::Float64:
        return 8;
    // The 32-bit types: int, uint and float.
    default:
        return 4;
    }
}

bool isFloat(PlyType t) { return t == PlyType::Float32 || t == PlyType::Float64; }

// One value, or one list, of an element's entry. countType has a meaning only when list is set.
struct Property {
    std::string name;
    PlyType type = PlyType::Float32;  // of the value, or of a list's items
    bool list = false;
    PlyType countType = PlyType::UInt8;
};

// The properties are kept in the header's order, which is also the order of the values within each
// entry of the body.
struct Element {
    std::string name;
    // A double, so that a huge announced count can be compared with the bytes left before it is
    // cast to an integer. readHeader lets in only whole numbers from 0 up.
    double count = 0;
    std::vector<Property> properties;
    // Bytes of an entry in a binary file; 0 with lists (their entries vary).
    size_t fixedSize() const
    {
        // Floats x, y and z with three uchar colours give 3 * 4 + 3 * 1 = 15.
        size_t n = 0;
        for (const Property& p : properties) {
            if (p.list)
                return 0;
            n += sizeOf(p.type);
        }
        return n;
    }
    bool hasList() const
    {
        for (const Property& p : properties)
            if (p.list)
                return true;
        return false;
    }
    // Gives the first property in file order with one of the names, or -1. The kind must match
    // too, so a list called "x" is not taken for a coordinate.
    int find(std::initializer_list<const char*> names, bool list) const
    {
        for (size_t k = 0; k < properties.size(); ++k)
            for (const char* n : names)
                if (properties[k].name == n && properties[k].list == list)
                    return int(k);
        return -1;
    }
};

struct Header {
    bool ascii = true, bigEndian = false;
    std::vector<Element> elements;
    // Offset from the start of the file to the first byte after the end_header line.
    size_t bodyStart = 0;
};

const char* const CutShort = "The PLY file is cut short: its header announces more data than the file holds.";
const char* const BadCount = "The PLY file has a list with a bad count.";

// Fills h from the text before end_header. Lines that begin with other words, such as comment, are
// passed over.
bool readHeader(const char* data, size_t size, Header& h, std::string& reason)
{
    const std::string_view text(data, size);
    // "end_header" as a line of its own, nothing but blanks after it on its line.
    size_t end = text.find("\nend_header");
    // Steps over the newline that was part of the search, so that end is at the first letter of
    // end_header.
    if (end != std::string_view::npos)
        ++end;
    size_t bodyStart = end == std::string_view::npos ? end : text.find('\n', end);
    // 10 is the length of "end_header". A carriage return counts as a blank here, so files with
    // CRLF line ends pass.
    if (bodyStart != std::string_view::npos &&
        text.substr(end + 10, bodyStart - end - 10).find_first_not_of(" \t\r") != std::string_view::npos)
        bodyStart = std::string_view::npos;
    if (text.substr(0, 3) != "ply" || bodyStart == std::string_view::npos) {
        reason = "The PLY file has no complete header.";
        return false;
    }
    // The body starts right after this one newline. Nothing more is skipped, since a binary body
    // may begin with bytes that look like blanks.
    h.bodyStart = bodyStart + 1;
    // Only the header is copied into the stream, not the body, which may be large.
    std::istringstream lines{std::string(text.substr(0, end))};
    std::string line, format;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "format") {
            words >> format;
        } else if (word == "element") {
            Element e;
            words >> e.name >> e.count;
            // A missing or unreadable count makes the stream fail; the comparison is negated so
            // that NaN would be refused too.
            if (!words || !(e.count >= 0) || e.count != std::floor(e.count)) {
                reason = "The PLY header has an element without a count.";
                return false;
            }
            h.elements.push_back(e);
        } else if (word == "property" && !h.elements.empty()) {
            // Belongs to the element declared last; a property line before the first element is
            // ignored.
            Property p;
            std::string type;
            words >> type;
            if (type == "list") {
                p.list = true;
                std::string countType;
                words >> countType >> type;
                p.countType = typeOf(countType);
                // A list's length must have an integer type: "list float int vertex_indices" is
                // refused here.
                if (p.countType == PlyType::Unknown || isFloat(p.countType)) {
                    reason = BadCount;
                    return false;
                }
            }
            // For a list, type has been read anew by now and names the type of the items, not of
            // the count.
            p.type = typeOf(type);
            words >> p.name;
            if (p.type == PlyType::Unknown) {
                reason = "The PLY header names a property type it does not define: \"" + type + "\".";
                return false;
            }
            h.elements.back().properties.push_back(p);
        }
    }
    if (format == "ascii") {
        h.ascii = true;
    } else if (format == "binary_little_endian" || format == "binary_big_endian") {
        h.ascii = false;
        h.bigEndian = format == "binary_big_endian";
    } else {
        // A header without a format line ends up here too.
        reason = "The PLY file has a format it does not define: \"" + format + "\".";
        return false;
    }
    return true;
}

// The value of type T stored in the bytes at b, in this machine's order.
template <class T>
double storedValue(const unsigned char* b)
{
    // Copied bytewise, because b has no alignment that T could rely on.
    T v;
    std::memcpy(&v, b, sizeof v);
    return double(v);
}

// A binary value as a double, in the file's byte order.
double binaryValue(const unsigned char* p, PlyType t, bool bigEndian)
{
    unsigned char b[8];
    const size_t n = sizeOf(t);
    // The big-endian uint16 bytes 01 02 are turned round to 02 01 and read as 258. A double holds
    // each of these types exactly, so nothing is lost in the result.
    for (size_t k = 0; k < n; ++k)
        b[k] = bigEndian ? p[n - 1 - k] : p[k];  // little-endian order, as this machine's
    switch (t) {
    case PlyType::Int8:
        return storedValue<int8_t>(b);
    case PlyType::UInt8:
        return storedValue<uint8_t>(b);
    case PlyType::Int16:
        return storedValue<int16_t>(b);
    case PlyType::UInt16:
        return storedValue<uint16_t>(b);
    case PlyType::Int32:
        return storedValue<int32_t>(b);
    case PlyType::UInt32:
        return storedValue<uint32_t>(b);
    case PlyType::Float32:
        return storedValue<float>(b);
    case PlyType::Float64:
        return storedValue<double>(b);
    case PlyType::Unknown:
        break;
    }
    return 0;
}

// A corner index as the mesh tables hold it: -1 for what is no index of a
// vertex there can be (negative, beyond an int, not a whole number).
int cornerIndex(double v)
{
    // The range is tested before the cast, since casting a value that does not fit an int is
    // undefined. NaN fails the comparisons and gives -1 as well. So 7 stays 7, while 2.5 and -3
    // become -1, and cleaning then drops the faces with such a corner.
    return v >= 0 && v <= double(std::numeric_limits<int>::max()) && v == std::floor(v) ? int(v) : -1;
}

// The vertices of a binary file whose vertex entries have one size, read
// where they lie.
class BinaryVertices : public VertexSource {
public:
    // For x, y and z in turn, offset gives the place within an entry and type how the value is
    // stored. Both arrays are copied, but base is not: the file's bytes must outlive this object.
    BinaryVertices(const unsigned char* base, size_t count, size_t stride, const size_t offset[3],
                   const PlyType type[3], bool bigEndian)
        : base(base), n(count), stride(stride), bigEndian(bigEndian)
    {
        for (int k = 0; k < 3; ++k)
            this->offset[k] = offset[k], this->type[k] = type[k];
        // Decided once here, so that get can skip the switch over types for each value in the
        // common case of little-endian floats.
        plainFloats = !bigEndian && type[0] == PlyType::Float32 && type[1] == PlyType::Float32 &&
                      type[2] == PlyType::Float32;
    }
    size_t count() const override { return n; }
    void get(size_t v, double* p) const override
    {
        const unsigned char* entry = base + v * stride;
        if (plainFloats) {
            // Copied with memcpy because an entry may start at any address: the header's length
            // and the stride need not be multiples of 4.
            float f[3];
            for (int k = 0; k < 3; ++k)
                std::memcpy(&f[k], entry + offset[k], 4);
            p[0] = f[0], p[1] = f[1], p[2] = f[2];
            return;
        }
        for (int k = 0; k < 3; ++k)
            p[k] = binaryValue(entry + offset[k], type[k], bigEndian);
    }

private:
    const unsigned char* base;
    size_t n, stride;
    size_t offset[3];
    PlyType type[3];
    bool bigEndian, plainFloats = false;
};

// The raw faces as they are read: every face's corners, and the sizes only
// once a face of other than three corners has come.
struct RawFaces {
    std::vector<int> corners;
    std::vector<int> sizes;
    size_t count = 0;
    // While this holds, sizes stays empty and a count of triangles is enough; once false, it stays
    // false and sizes has one entry per face.
    bool allTriangles = true;

    // Takes any n from 0 up, and corners of -1 as well; faces that cannot be used are left for the
    // cleaning to drop.
    void add(const int* c, int n)
    {
        if (allTriangles && n == 3) {
            corners.push_back(c[0]);
            corners.push_back(c[1]);
            corners.push_back(c[2]);
            ++count;
            return;
        }
        if (allTriangles && n != 3) {
            allTriangles = false;
            // Catches up on the triangles so far: when a quad follows two triangles, sizes becomes
            // 3, 3 here and the 4 is added below.
            sizes.assign(count, 3);
        }
        if (!allTriangles)
            sizes.push_back(n);
        corners.insert(corners.end(), c, c + n);
        ++count;
    }
    // A strip's triangles: each next corner makes one with the two before,
    // every second one turned round so that all keep the strip's orientation.
    void addStrip(const int* s, size_t n)
    {
        // Written as k + 2 < n because n - 2 would wrap round for strips of fewer than 2 corners;
        // those give no triangle.
        for (size_t k = 0; k + 2 < n; ++k) {
            // The strip 0 1 2 3 gives 0 1 2 for k = 0 and 2 1 3 for k = 1, the first two corners
            // being swapped for odd k.
            const int t[3] = {s[k + (k & 1)], s[k + 1 - (k & 1)], s[k + 2]};
            add(t, 3);
        }
    }
    // A list of strips: a -1 ends one and starts the next.
    void addStrips(const std::vector<int>& items, const std::vector<double>& values)
    {
        // Strips are ended by values, not by items: items has -1 for every unusable index, and
        // such a corner must stay in its strip so that only the triangles touching it are lost.
        size_t start = 0;
        // Goes one past the last item to close the final strip. With 0 1 2 3 -1 4 5 6 the first
        // strip ends at k = 4 and gives two triangles, the second runs from 5 to k = 8 and gives
        // one. After a trailing -1 the last strip is empty.
        for (size_t k = 0; k <= items.size(); ++k)
            if (k == items.size() || values[k] == -1) {
                addStrip(items.data() + start, k - start);
                start = k + 1;
            }
    }
};

// Which element a reader fills, and where its data goes.
enum class Role { Vertices, Faces, Strips, None };

// What the header and body readers gather for readPlyMesh. When inPlace is set it is used instead
// of positions, and it points into the file's bytes.
struct Reading {
    Header header;
    std::vector<double> positions;  // vertices that are not read in place
    std::unique_ptr<BinaryVertices> inPlace;
    RawFaces faces;
    // Name and count of each element that was skipped, for the note at the end.
    std::vector<std::string> leftOut;
};

// Sets index to the list property that holds the corners, or to -1. A face or tristrips element
// without such a list gets the role None and is left out like an unknown element.
Role roleOf(const Element& e, int& index)
{
    index = -1;
    if (e.name == "vertex") {
        return Role::Vertices;
    }
    if (e.name == "face") {
        index = e.find({"vertex_indices", "vertex_index"}, true);
        return index >= 0 ? Role::Faces : Role::None;
    }
    if (e.name == "tristrips") {
        index = e.find({"vertex_indices", "vertex_index"}, true);
        return index >= 0 ? Role::Strips : Role::None;
    }
    return Role::None;
}

// The positions of x, y and z among a vertex entry's properties (-1: absent).
void coordinateProperties(const Element& e, int xyz[3])
{
    xyz[0] = e.find({"x"}, false), xyz[1] = e.find({"y"}, false), xyz[2] = e.find({"z"}, false);
}

// Faces of a little-endian file whose only property is a list of a byte's
// count and 32-bit indices; p moves past them.
bool readPlainFaces(const unsigned char*& p, const unsigned char* last, const Element& e, RawFaces& faces,
                    std::string& reason)
{
    // Relies on the caller's checks: a single list property, a count of one byte, items of four
    // bytes, little-endian. An item type that is neither Int32 nor Float32 is therefore UInt32.
    const Property& list = e.properties[0];
    const bool countSigned = list.countType == PlyType::Int8;
    const bool itemsSigned = list.type == PlyType::Int32;
    const bool itemsFloat = list.type == PlyType::Float32;
    // Enough for any count, since one byte gives at most 255.
    int corners[256];
    for (double k = 0; k < e.count; ++k) {
        if (p == last) {
            reason = CutShort;
            return false;
        }
        // The byte 200 is a count of 200 as uchar, but -56 as char, which is refused below.
        const int n = countSigned ? int(int8_t(*p)) : int(*p);
        ++p;
        if (n < 0) {
            reason = BadCount;
            return false;
        }
        // Tested for the whole face at once, so that the loop below can read its items without
        // further checks.
        if (size_t(last - p) < 4 * size_t(n)) {
            reason = CutShort;
            return false;
        }
        for (int i = 0; i < n; ++i, p += 4) {
            if (itemsFloat) {
                float f;
                std::memcpy(&f, p, 4);
                corners[i] = cornerIndex(f);
            } else if (itemsSigned) {
                int32_t v;
                std::memcpy(&v, p, 4);
                corners[i] = v < 0 ? -1 : v;
            } else {
                // Indices above the int range become -1 here, as cornerIndex would make them.
                uint32_t v;
                std::memcpy(&v, p, 4);
                corners[i] = v > uint32_t(std::numeric_limits<int>::max()) ? -1 : int(v);
            }
        }
        faces.add(corners, n);
    }
    return true;
}

// Takes the elements in the header's order, because the start of each is known only once the ones
// before it have been stepped over. p is at the start of the current element at each turn of the
// loop.
bool readBinary(const char* data, size_t size, Reading& r, std::string& reason)
{
    const Header& h = r.header;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data) + h.bodyStart;
    const unsigned char* const last = reinterpret_cast<const unsigned char*>(data) + size;
    std::vector<int> items;
    std::vector<double> values;
    for (const Element& e : h.elements) {
        int listIndex = -1;
        const Role role = roleOf(e, listIndex);
        const size_t fixed = e.fixedSize();
        // Also keeps fixed from being 0 where it divides below.
        if (e.properties.empty())
            continue;  // entries of no bytes, however many
        if (!e.hasList()) {
            // Divided rather than multiplied, so that a huge count cannot overflow: with 100 bytes
            // left and entries of 12, at most 8 fit. After this test the cast of the count is
            // within range too.
            if (e.count > double(size_t(last - p) / fixed)) {
                reason = CutShort;
                return false;
            }
            const size_t count = size_t(e.count);
            // Without a list the role can only be Vertices or None, since faces and strips need
            // one.
            if (role == Role::Vertices) {
                int xyz[3];
                coordinateProperties(e, xyz);
                size_t offset[3] = {0, 0, 0};
                PlyType type[3] = {PlyType::Float32, PlyType::Float32, PlyType::Float32};
                for (int k = 0; k < 3; ++k) {
                    if (xyz[k] < 0) {
                        reason = "The PLY file's vertices have no " + std::string(1, char('x' + k)) + " coordinate.";
                        return false;
                    }
                    // Sums the sizes of the properties before this one: for floats x, y, z the
                    // offsets are 0, 4 and 8, and a uchar in front makes them 1, 5 and 9.
                    for (int q = 0; q < xyz[k]; ++q)
                        offset[k] += sizeOf(e.properties[size_t(q)].type);
                    type[k] = e.properties[size_t(xyz[k])].type;
                }
                // Only a view is made; the coordinates are decoded when they are asked for through
                // get.
                r.inPlace.reset(new BinaryVertices(p, count, fixed, offset, type, h.bigEndian));
            } else if (count > 0) {
                r.leftOut.push_back(e.name + " (" + std::to_string(count) + ")");
            }
            p += count * fixed;
            continue;
        }
        // Entries of lists, walked one by one; each takes at least a count's bytes.
        if (role == Role::None && e.count > 0)
            r.leftOut.push_back(e.name + " (" + std::to_string(size_t(e.count)) + ")");
        // Stays at -1 for elements other than vertices, so that no property matches a coordinate
        // below.
        int xyz[3] = {-1, -1, -1};
        if (role == Role::Vertices) {
            coordinateProperties(e, xyz);
            // Capped by the bytes left, so that a header announcing far more than the file holds
            // does not ask for that much memory.
            r.positions.reserve(3 * size_t(std::min(e.count, double(last - p))));
        }
        if (role == Role::Faces && listIndex >= 0) {
            // Triangles, as most files hold: room for them, as far as the bytes left can hold them.
            const Property& list = e.properties[size_t(listIndex)];
            // A byte count and three 4-byte indices take 13 bytes, so 1300 bytes left hold 100
            // triangles at most.
            const double most = double(size_t(last - p) / (sizeOf(list.countType) + 3 * sizeOf(list.type)));
            r.faces.corners.reserve(r.faces.corners.size() + 3 * size_t(std::min(e.count, most)));
        }
        if (role == Role::Faces && e.properties.size() == 1 && !h.bigEndian &&
            sizeOf(e.properties[0].countType) == 1 && sizeOf(e.properties[0].type) == 4) {
            // The common face list (a byte count, 32-bit indices): read straight on.
            if (!readPlainFaces(p, last, e, r.faces, reason))
                return false;
            // p was passed by reference and is already past the faces.
            continue;
        }
        double point[3] = {0, 0, 0};
        for (double k = 0; k < e.count; ++k) {
            for (size_t q = 0; q < e.properties.size(); ++q) {
                const Property& prop = e.properties[q];
                if (!prop.list) {
                    if (size_t(last - p) < sizeOf(prop.type)) {
                        reason = CutShort;
                        return false;
                    }
                    for (int c = 0; c < 3; ++c)
                        if (xyz[c] == int(q))
                            point[c] = binaryValue(p, prop.type, h.bigEndian);
                    p += sizeOf(prop.type);
                    continue;
                }
                if (size_t(last - p) < sizeOf(prop.countType)) {
                    reason = CutShort;
                    return false;
                }
                // The list's length, needed even for a list that is not wanted, as it tells how
                // far to skip.
                const double n = binaryValue(p, prop.countType, h.bigEndian);
                p += sizeOf(prop.countType);
                const size_t itemSize = sizeOf(prop.type);
                if (n < 0) {
                    reason = BadCount;
                    return false;
                }
                // Holds for all the items at once, so those read below lie within the file and
                // resize is bounded by its size.
                if (n > double(size_t(last - p) / itemSize)) {
                    reason = CutShort;
                    return false;
                }
                if (int(q) == listIndex) {
                    items.resize(size_t(n));
                    values.resize(size_t(n));
                    for (size_t i = 0; i < size_t(n); ++i) {
                        // The plain values are kept beside the indices because addStrips must tell
                        // a separating -1 from other values that are no index.
                        values[i] = binaryValue(p + i * itemSize, prop.type, h.bigEndian);
                        items[i] = cornerIndex(values[i]);
                    }
                    if (role == Role::Faces)
                        r.faces.add(items.data(), int(std::min(n, double(std::numeric_limits<int>::max()))));
                    else
                        r.faces.addStrips(items, values);
                }
                // Done for wanted and unwanted lists alike, so that the next property starts at
                // the right byte.
                p += size_t(n) * itemSize;
            }
            if (role == Role::Vertices)
                r.positions.insert(r.positions.end(), point, point + 3);
        }
        if (role == Role::Vertices && (xyz[0] < 0 || xyz[1] < 0 || xyz[2] < 0)) {
            reason = "The PLY file's vertices have no x, y and z.";
            return false;
        }
    }
    return true;
}

// The words of an ASCII body, one after another.
struct Words {
    const char* p;
    const char* end;
    // The next word as a number (NaN when it is none); false at the end.
    bool next(double& value)
    {
        // Blanks are compared directly, and the number is read with from_chars, so the locale
        // plays no part. The end is tested before each character, as the data has no closing zero.
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v'))
            ++p;
        if (p == end)
            return false;
        const char* start = p;
        while (p < end && !(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v'))
            ++p;
        // from_chars does not take a leading plus sign.
        if (*start == '+')
            ++start;
        const auto result = std::from_chars(start, p, value);
        // The whole word must be a number: "1.5x" gives NaN, and so does a value out of a double's
        // range. A NaN is then refused as a list's count and becomes -1 as a corner.
        if (result.ec != std::errc() || result.ptr != p)
            value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
};

// Reads by words, without regard to line breaks: an entry is as many words as its properties need,
// so it may span lines or share one.
bool readAscii(const char* data, size_t size, Reading& r, std::string& reason)
{
    Words words{data + r.header.bodyStart, data + size};
    std::vector<int> items;
    std::vector<double> values;
    for (const Element& e : r.header.elements) {
        int listIndex = -1;
        const Role role = roleOf(e, listIndex);
        if (e.properties.empty())
            continue;
        if (role == Role::None && e.count > 0)
            r.leftOut.push_back(e.name + " (" + std::to_string(size_t(e.count)) + ")");
        int xyz[3] = {-1, -1, -1};
        if (role == Role::Vertices) {
            coordinateProperties(e, xyz);
            // Tested before the entries, so nothing of them is read in vain.
            if (xyz[0] < 0 || xyz[1] < 0 || xyz[2] < 0) {
                reason = "The PLY file's vertices have no x, y and z.";
                return false;
            }
            // Each number takes two bytes at least: no more room than the text can fill.
            r.positions.reserve(3 * size_t(std::min(e.count, double(words.end - words.p) / 2)));
        }
        double point[3] = {0, 0, 0};
        for (double k = 0; k < e.count; ++k) {
            for (size_t q = 0; q < e.properties.size(); ++q) {
                const Property& prop = e.properties[q];
                double v = 0;
                // One word for each property: the value itself, or the length of a list.
                if (!words.next(v)) {
                    reason = CutShort;
                    return false;
                }
                if (!prop.list) {
                    // A float property is rounded to float, so that 0.1 becomes about
                    // 0.1000000015, the value a binary file would hold.
                    for (int c = 0; c < 3; ++c)
                        if (xyz[c] == int(q))
                            point[c] = prop.type == PlyType::Float32 ? double(float(v)) : v;
                    continue;
                }
                // Negated so that NaN, from a word that is no number, is refused as well.
                if (!(v >= 0) || v != std::floor(v)) {
                    reason = BadCount;
                    return false;
                }
                const bool wanted = int(q) == listIndex;
                if (wanted) {
                    items.clear();
                    values.clear();
                }
                // Items of unwanted lists are read too, to keep the words in step with the
                // properties. The vectors grow only as words arrive, so a huge length ends in
                // CutShort when the text runs out.
                for (double i = 0; i < v; ++i) {
                    double item = 0;
                    if (!words.next(item)) {
                        reason = CutShort;
                        return false;
                    }
                    if (wanted) {
                        values.push_back(item);
                        items.push_back(cornerIndex(item));
                    }
                }
                if (wanted && role == Role::Faces)
                    r.faces.add(items.data(), int(items.size()));
                else if (wanted)
                    r.faces.addStrips(items, values);
            }
            if (role == Role::Vertices)
                r.positions.insert(r.positions.end(), point, point + 3);
        }
    }
    return true;
}

}  // namespace

// With threads 0 the cleaning picks the number itself. The note on left-out elements is added only
// after success.
bool readPlyMesh(const char* data, size_t size, int threads, ImportedMesh& mesh, std::vector<std::string>& notes,
                 std::string& reason)
{
    Reading r;
    if (!readHeader(data, size, r.header, reason))
        return false;
    if (!(r.header.ascii ? readAscii(data, size, r, reason) : readBinary(data, size, r, reason)))
        return false;
    // The mesh counts its faces and holds its corners as ints, so larger tables are refused before
    // the cleaning.
    if (r.faces.count > size_t(std::numeric_limits<int>::max()) ||
        r.faces.corners.size() > size_t(std::numeric_limits<int>::max())) {
        reason = "The PLY file holds more faces than a mesh can.";
        return false;
    }
    FaceSource faces;
    faces.count = r.faces.count;
    // A null sizes means that all faces have uniformSize corners, which is why RawFaces keeps no
    // sizes for a file of triangles.
    faces.sizes = r.faces.allTriangles ? nullptr : r.faces.sizes.data();
    faces.uniformSize = 3;
    faces.corners = r.faces.corners.data();
    faces.cornerCount = r.faces.corners.size();
    // Holds a reference to r.positions, so r has to live until the cleaning is done.
    const TableVertices table(r.positions);
    // The cast gives both arms of the choice one type. Without a vertex element the table is
    // empty, all faces are dropped and the file is refused below.
    const VertexSource& vertices = r.inPlace ? static_cast<const VertexSource&>(*r.inPlace) : table;
    ImportedMesh cleaned = cleanMeshFrom(vertices, faces, threads);
    if (cleaned.faceCount() == 0) {
        reason = "The mesh file holds no faces.";
        return false;
    }
    mesh = std::move(cleaned);
    if (!r.leftOut.empty()) {
        std::string line = "Note: the PLY file's elements the viewer has no use for were left out:";
        // Two elements read as "edge (12), material (3)", with a comma before each but the first.
        for (size_t k = 0; k < r.leftOut.size(); ++k)
            line += (k ? ", " : " ") + r.leftOut[k];
        notes.push_back(line + ".");
    }
    return true;
}
