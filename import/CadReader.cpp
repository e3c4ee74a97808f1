/*
 * Reads STEP, IGES or BREP data from a file or from memory and turns it into a scene of Bezier
 * patches. The first stage fills a list of named shapes: STEP and IGES pass through an XCAF
 * document whose assembly tree is flattened into placed parts, while BREP gives one unnamed part.
 * The second stage converts the faces of those parts into a scene of its own and hands it over
 * only on success. The file and memory entry points run each stage under a guard that turns
 * exceptions into a reason, and start the second only if the first succeeded.
 */
#include "import/CadReader.h"

#include <BRepTools.hxx>
#include <IGESGeom_BSplineCurve.hxx>
#include <IGESGeom_BSplineSurface.hxx>
#include <IGESGeom_Point.hxx>
#include <Interface_InterfaceModel.hxx>
#include <StepGeom_CartesianPoint.hxx>
#include <BRep_Builder.hxx>
#include <IGESCAFControl_Reader.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_HSequenceOfExtendedString.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_LayerTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_Reader.hxx>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <type_traits>

#include "base/Report.h"
#include "import/CadConversion.h"
#include "import/FaceSurface.h"
#include "import/ReaderGuard.h"

// Works on the first call only; a stream printer added to the messenger later stays.
void quietenOpenCascade()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
}

namespace {

// Whether an OCCT BREP text holds a complete shape: its TShapes section with
// every record (each ends its sub-shape list with '*') and the root shape's
// line after them; text after the root is the reader's to ignore.
// BRepTools::Read loops for ever on a record cut short.
bool brepComplete(const std::string& text)
{
    // The leading newline finds the word only at the start of a line; substr then drops it, so the
    // two extractions below yield the word and the record count.
    const size_t section = text.find("\nTShapes ");
    if (section == std::string::npos)
        return false;
    std::istringstream lines(text.substr(section + 1));
    std::string line, word;
    long declared = -1;
    lines >> word >> declared;
    if (declared < 0)
        return false;
    long records = 0;
    std::string rootLine;
    while (std::getline(lines, line)) {
        const size_t end = line.find_last_not_of(" \t\r");
        // The first getline returns just the rest of the count's line. Skipping blank lines keeps
        // that, or a blank line after the last record, from being taken for the root.
        if (end == std::string::npos)
            continue;
        line.resize(end + 1);
        // Tested before counting, so the line that ends the last record is never the root itself.
        // With 2 declared, the second line ending in '*' brings records to 2 and the next
        // non-blank line becomes rootLine.
        if (records >= declared) {
            rootLine = line;
            break;
        }
        if (line.back() == '*')
            ++records;
    }
    // The root: an orientation sign, a shape index and a location index.
    std::istringstream root(rootLine);
    std::string shape;
    long location = -1;
    root >> shape >> location;
    // "+12 0" passes: a sign, digits from index 1 on, location 0. If the text ended before a root
    // line, shape is empty and the size test fails.
    return records >= declared && shape.size() >= 2 && (shape[0] == '+' || shape[0] == '-' || shape[0] == '~') &&
           location >= 0 && shape.find_first_not_of("0123456789", 1) == std::string::npos;
}

const char* formatName(CadFormat format)
{
    switch (format) {
    case CadFormat::Step:
        return "STEP";
    case CadFormat::Iges:
        return "IGES";
    case CadFormat::Brep:
        return "BREP";
    }
    // Reached only by a value that is none of the enumerators.
    return "CAD";
}

// The label's name in UTF-8; empty for none and for the shape-type names that
// translators give nameless parts ("SOLID", "SHELL", ...).
std::string labelName(const TDF_Label& label)
{
    Handle(TDataStd_Name) name;
    if (!label.FindAttribute(TDataStd_Name::GetID(), name))
        return "";
    const TCollection_ExtendedString& text = name->Get();
    // LengthOfCString gives the UTF-8 length without the terminator, which ToUTF8CString also
    // writes, hence one byte more; the resize below cuts it off again.
    std::string utf8(size_t(text.LengthOfCString()) + 1, '\0');
    // ToUTF8CString takes its pointer by reference, so it needs a named variable.
    char* buffer = &utf8[0];
    const int length = text.ToUTF8CString(buffer);
    utf8.resize(size_t(length));
    // The whole name must match: "SOLID" becomes empty, "SOLID 2" is kept. An empty name lets the
    // conversion number the group itself, as in "solid 1".
    for (const char* typeName : {"COMPOUND", "COMPSOLID", "SOLID", "SHELL", "FACE", "WIRE", "EDGE", "VERTEX"})
        if (utf8 == typeName)
            return "";
    return utf8;
}

// Converts as labelName does but without its filter, so a layer that happens to be called "SOLID"
// keeps its name.
std::string utf8Of(const TCollection_ExtendedString& text)
{
    std::string utf8(size_t(text.LengthOfCString()) + 1, '\0');
    char* buffer = &utf8[0];
    utf8.resize(size_t(text.ToUTF8CString(buffer)));
    return utf8;
}

// The first layer (an IGES level) of the label, "" without one.
std::string layerOf(const Handle(XCAFDoc_LayerTool)& layers, const TDF_Label& label)
{
    if (layers.IsNull())
        return "";
    Handle(TColStd_HSequenceOfExtendedString) names;
    if (!layers->GetLayers(label, names) || names.IsNull() || names->Length() == 0)
        return "";
    // Open CASCADE sequences count from 1.
    return utf8Of(names->Value(1));
}

// The parts of an assembly tree, each placed by the locations above it.
void collectParts(const Handle(XCAFDoc_ShapeTool)& tool, const Handle(XCAFDoc_LayerTool)& layers,
                  const TDF_Label& label, const TopLoc_Location& place, std::vector<NamedShape>& parts, int depth)
{
    // Free shapes start at depth 0, so levels 0 to 64 are followed and deeper ones are left out.
    if (depth > 64)
        return;  // a cycle of references in a broken file
    if (tool->IsAssembly(label)) {
        TDF_LabelSequence components;
        tool->GetComponents(label, components);
        for (int i = 1; i <= components.Length(); ++i) {
            TDF_Label referred;
            // The right-hand location applies first: the component is placed within its assembly,
            // then the assembly within those above it. The recursion gets the referred label, so a
            // part used twice yields two entries with the same name and different places.
            if (tool->GetReferredShape(components(i), referred))
                collectParts(tool, layers, referred, place * tool->GetLocation(components(i)), parts, depth + 1);
        }
        return;
    }
    TopoDS_Shape shape = tool->GetShape(label);
    // Moved returns a copy of the shape with `place` put before the location it already has; the
    // underlying geometry is shared, not duplicated.
    if (!shape.IsNull())
        parts.push_back(NamedShape{labelName(label), shape.Moved(place), layerOf(layers, label)});
}

std::vector<NamedShape> partsOf(const Handle(TDocStd_Document)& document)
{
    std::vector<NamedShape> parts;
    Handle(XCAFDoc_ShapeTool) tool = XCAFDoc_DocumentTool::ShapeTool(document->Main());
    Handle(XCAFDoc_LayerTool) layers = XCAFDoc_DocumentTool::LayerTool(document->Main());
    TDF_LabelSequence free;
    // Free shapes are those no other shape refers to. Starting from them alone keeps a component
    // from being listed a second time outside its assembly.
    tool->GetFreeShapes(free);
    for (int i = 1; i <= free.Length(); ++i)
        collectParts(tool, layers, free(i), TopLoc_Location(), parts, 0);
    return parts;
}

// Coordinates beyond this are no model's: shape healing of coordinates near
// the largest double runs for many minutes.
constexpr double LargestCoordinate = 1e30;

// The first coordinate of the file's points (STEP cartesian points; IGES
// points and B-spline poles) beyond LargestCoordinate, or 0 when none is.
double outOfRangeCoordinate(const Handle(Interface_InterfaceModel)& model)
{
    if (model.IsNull())
        return 0;
    // The negated comparison makes NaN count as far, since NaN <= 1e30 is false; 1e30 itself still
    // passes.
    auto far = [](double c) { return !(std::fabs(c) <= LargestCoordinate); };
    // 0 can stand for "none" because 0 is never far. A NaN result still works as a find: it
    // converts to true, so it stops the loops below and differs from 0.
    auto farPoint = [&](const gp_Pnt& p) { return far(p.X()) ? p.X() : far(p.Y()) ? p.Y() : far(p.Z()) ? p.Z() : 0; };
    for (int i = 1; i <= model->NbEntities(); ++i) {
        const Handle(Standard_Transient)& entity = model->Value(i);
        double found = 0;
        // The try is inside the loop, so an exception from one entity ends only that entity's
        // check and the scan goes on.
        try {
            if (auto p = Handle(StepGeom_CartesianPoint)::DownCast(entity)) {
                for (int k = 1; k <= p->NbCoordinates() && !found; ++k)
                    if (far(p->CoordinatesValue(k)))
                        found = p->CoordinatesValue(k);
            } else if (auto q = Handle(IGESGeom_Point)::DownCast(entity)) {
                found = farPoint(q->Value());
            } else if (auto c = Handle(IGESGeom_BSplineCurve)::DownCast(entity)) {
                // IGES poles are indexed from 0 up to and including the upper index, unlike the
                // coordinates of a STEP point, which start at 1.
                for (int k = 0; k <= c->UpperIndex() && !found; ++k)
                    found = farPoint(c->Pole(k));
            } else if (auto s = Handle(IGESGeom_BSplineSurface)::DownCast(entity)) {
                for (int u = 0; u <= s->UpperIndexU() && !found; ++u)
                    for (int v = 0; v <= s->UpperIndexV() && !found; ++v)
                        found = farPoint(s->Pole(u, v));
            }
        } catch (const Standard_Failure&) {
            continue;  // an entity the reader left half-filled: its transfer says so
        }
        if (found != 0)
            return found;
    }
    return 0;
}

Handle(TDocStd_Document) newDocument()
{
    Handle(TDocStd_Document) document;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
    return document;
}

// Reads STEP or IGES into a document through `reader` (readFile reads the
// file); BREP is read by the caller. False with the reason.
template <class Reader, class ReadFile>
bool readIntoDocument(Reader& reader, ReadFile readFile, CadFormat format, std::vector<NamedShape>& parts,
                      std::string& reason)
{
    // The modes steer the transfer and so are set before it: names feed labelName, layers feed
    // layerOf.
    reader.SetNameMode(true);
    reader.SetColorMode(false);
    // IGES levels group a surface set's loose faces.
    reader.SetLayerMode(format == CadFormat::Iges);
    // The branch not taken is discarded at compile time, so these setters need not exist in the
    // IGES reader.
    if constexpr (std::is_same_v<Reader, STEPCAFControl_Reader>) {
        // Only shapes and names are used: the rest would only cost reading time.
        reader.SetPropsMode(false);
        reader.SetSHUOMode(false);
        reader.SetGDTMode(false);
        reader.SetMatMode(false);
        reader.SetViewMode(false);
    }
    if (readFile(reader) != IFSelect_RetDone) {
        reason = std::string("Not a readable ") + formatName(format) + " file.";
        return false;
    }
    Handle(Interface_InterfaceModel) model;
    // The STEP reader wraps a basic reader and reaches the model through it; the IGES reader is a
    // basic reader itself.
    if constexpr (std::is_same_v<Reader, STEPCAFControl_Reader>)
        model = reader.ChangeReader().Model();
    else
        model = reader.Model();
    // Checked between reading and transfer because the transfer is where shapes are built and
    // healed. Any non-zero value, NaN included, enters the branch.
    if (const double far = outOfRangeCoordinate(model)) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", far);
        reason = std::string("The ") + formatName(format) + " file holds a coordinate of " + text +
                 ", beyond the 1e30 a model may reach; it is not read.";
        return false;
    }
    Handle(TDocStd_Document) document = newDocument();
    // The application keeps every document it made open until it is closed; the
    // parts' shapes live on without it.
    struct Closer {
        Handle(TDocStd_Document) document;
        // Closes the document on every return below and also when an exception leaves Transfer or
        // partsOf.
        ~Closer() { XCAFApp_Application::GetApplication()->Close(document); }
    } closer{document};
    if (!reader.Transfer(document)) {
        reason = std::string("The ") + formatName(format) + " file could not be translated into shapes.";
        return false;
    }
    // The names and layers are copied out of the labels here, while the document is still open.
    parts = partsOf(document);
    return true;
}

}  // namespace

// Counts the faces, converts them and reports what was skipped or approximated. False when there
// is no face or no patch comes out; `scene` is then left as it was.
bool convertCadParts(const std::vector<NamedShape>& parts, CadFormat format, ImportedScene& scene,
                     std::string& reason)
{
    int faces = 0;
    // The explorer visits occurrences, so a face used in two places counts twice.
    for (const NamedShape& part : parts)
        for (TopExp_Explorer e(part.shape, TopAbs_FACE); e.More(); e.Next())
            ++faces;
    if (faces == 0) {
        reason = std::string("The ") + formatName(format) + " file holds no surfaces.";
        return false;
    }
    // A scene of its own, so that neither a failure nor an exception leaves the caller's scene
    // half filled.
    ImportedScene converted;
    int skipped = 0;
    std::string why;
    convertCadShapes(parts, converted, skipped, why);
    // `why` holds the reason of the first face skipped.
    if (converted.patchCount() == 0) {
        reason = "No surface of the file could be converted (" + why + ").";
        return false;
    }
    if (skipped > 0)
        report("Warning: %d of %d faces could not be converted, the first: %s \n", skipped, faces, why.c_str());
    int approximated = 0;
    double normalError = 0, curvatureError = 0;
    for (const ImportedFace& f : converted.faces)
        if (f.approximated) {
            ++approximated;
            normalError = std::max(normalError, f.normalError);
            curvatureError = std::max(curvatureError, f.curvatureError);
        }
    if (approximated > 0) {
        // Two digits, rounded up: the figures are bounds.
        auto upward = [](double x) {
            // Zero has no logarithm to take a power of ten from, and NaN and infinity no digits to
            // round; they are returned unchanged.
            if (!(x > 0) || !std::isfinite(x))
                return x;
            // The unit is the place of the second significant digit. For 0.01234 the floor of the
            // logarithm is -2, the unit 0.001, and 12.34 units round up to 13, giving 0.013; %.2g
            // alone would print 0.012, which is below the bound.
            const double unit = std::pow(10.0, std::floor(std::log10(x)) - 1);
            return std::ceil(x / unit) * unit;
        };
        normalError = upward(normalError);
        curvatureError = upward(curvatureError);
        // Set only here, so a scene whose faces are all exact keeps its default.
        converted.approximationTolerance = SurfaceApproximationTolerance;
        report("Note: %d of %d faces have surfaces without an exact Bezier form (offset or other); "
                    "they are approximated to within %g of their size, their normals to %.2g rad and their "
                    "curvatures to %.2g of their scale \n",
                    approximated, faces, SurfaceApproximationTolerance, normalError, curvatureError);
    }
    scene = std::move(converted);
    return true;
}

namespace {

// Reads from `path` when it is given, else from `data` and `size`. IGES needs a path, which is why
// readCadMemory writes such data to a file first.
bool readParts(CadFormat format, const std::string* path, const char* data, size_t size,
               std::vector<NamedShape>& parts, std::string& reason)
{
    quietenOpenCascade();
    std::istringstream memory;
    if (!path)
        memory.str(std::string(data, size));
    switch (format) {
    case CadFormat::Step: {
        STEPCAFControl_Reader reader;
        auto readFile = [&](STEPCAFControl_Reader& r) {
            // The name only labels the stream; no such file is opened. The inner reader is the one
            // whose model is checked and transferred afterwards.
            return path ? r.ReadFile(path->c_str()) : r.ChangeReader().ReadStream("memory.step", memory);
        };
        if (!readIntoDocument(reader, readFile, format, parts, reason))
            return false;
        break;
    }
    case CadFormat::Iges: {
        IGESCAFControl_Reader reader;
        auto readFile = [&](IGESCAFControl_Reader& r) { return r.ReadFile(path->c_str()); };
        if (!readIntoDocument(reader, readFile, format, parts, reason))
            return false;
        break;
    }
    case CadFormat::Brep: {
        TopoDS_Shape shape;
        BRep_Builder builder;
        if (path) {
            std::ifstream file(*path, std::ios::binary);
            // Loading the file into the same stream gives both sources the same check and the same
            // read. A file that cannot be opened yields empty text and fails the check.
            memory.str(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
        }
        // str() returns a copy and does not move the read position, so Read below still starts at
        // the beginning of the text.
        if (!brepComplete(memory.str())) {
            reason = "Not a complete BREP file.";
            return false;
        }
        BRepTools::Read(shape, memory, builder);
        // This form of Read returns nothing; a shape left null is the sign of failure.
        if (shape.IsNull()) {
            reason = "Not a readable BREP file.";
            return false;
        }
        parts.push_back(NamedShape{"", shape});
        break;
    }
    }
    return true;
}

// Runs a read, turning Open CASCADE's exceptions into a reason.
template <class Read>
bool guarded(Read read, CadFormat format, std::string& reason)
{
    try {
        // A plain false passes through with the reason the read has set; the handlers replace the
        // reason only after an exception.
        return read();
    } catch (const Standard_Failure& e) {
        reason = std::string("The ") + formatName(format) +
                 " file could not be read: its data is damaged or unsupported (Open CASCADE: " + e.GetMessageString() +
                 ").";
    } catch (const std::exception& e) {
        reason = std::string("The ") + formatName(format) + " file could not be read (" + e.what() + ").";
    }
    return false;
}

}  // namespace

// STEP and IGES replace the contents of `parts`, BREP appends to them, so callers should pass an
// empty list.
bool readCadParts(const std::string& path, CadFormat format, std::vector<NamedShape>& parts, std::string& reason)
{
    return guarded([&] { return readParts(format, &path, nullptr, 0, parts, reason); }, format, reason);
}

bool readCadFile(const std::string& path, CadFormat format, ImportedScene& scene, std::string& reason)
{
    std::vector<NamedShape> parts;
    // The && keeps a failed read from being converted and its reason from being overwritten.
    return readCadParts(path, format, parts, reason) &&
           guarded([&] { return convertCadParts(parts, format, scene, reason); }, format, reason);
}

bool readCadMemory(const char* data, size_t size, CadFormat format, ImportedScene& scene, std::string& reason)
{
    if (format != CadFormat::Iges) {
        std::vector<NamedShape> parts;
        return guarded([&] { return readParts(format, nullptr, data, size, parts, reason); }, format, reason) &&
               guarded([&] { return convertCadParts(parts, format, scene, reason); }, format, reason);
    }
    // The IGES reader takes only files.
    std::string pattern = (std::filesystem::temp_directory_path() / "ondrix-iges-XXXXXX").string();
    // mkstemp replaces the X's in place, so it needs a writable buffer; afterwards `name` is the
    // path of the file it created.
    char* name = &pattern[0];
    const int fd = mkstemp(name);
    if (fd < 0) {
        reason = "No temporary file for the IGES data.";
        return false;
    }
    // A short write counts as failure too, so a truncated file never reaches the reader.
    bool written = ::write(fd, data, size) == ssize_t(size);
    ::close(fd);
    // A crash inside Open CASCADE long-jumps to the nearest guard, past every
    // frame between: this one, so that the file is still removed and nothing of
    // this frame is lost.
    const std::string path = name;
    // After a failed write the read is skipped and the reason is set below; either way control
    // reaches the unlink.
    bool ok = written && guardedRead([&](std::string& why) { return readCadFile(path, format, scene, why); }, reason);
    if (!written)
        reason = "No temporary file for the IGES data.";
    ::unlink(name);
    return ok;
}
