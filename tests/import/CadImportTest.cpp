// CAD files written here with Open CASCADE, read through the importer and
// evaluated through the scene store, checked against Open CASCADE's own
// evaluation of the faces (GeomLProp_SLProps) and against exact values.
#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <gp_Pln.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom2d_Ellipse.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <IGESControl_Reader.hxx>
#include <STEPControl_Reader.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "examples/generators/CadModels.h"
#include "geometry/Curvature.h"
#include "import/CadReader.h"
#include "import/FaceSurface.h"
#include "import/FaceTrim.h"
#include "import/SceneImport.h"
#include "objects/QuadBezier.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"

namespace {

// The file's faces as Open CASCADE's plain readers give them, in the order in
// which the importer numbers them.
std::vector<TopoDS_Face> referenceFaces(const std::string& path, CadFormat format)
{
    TopoDS_Shape shape;
    if (format == CadFormat::Step) {
        STEPControl_Reader reader;
        EXPECT_EQ(reader.ReadFile(path.c_str()), IFSelect_RetDone);
        reader.TransferRoots();
        shape = reader.OneShape();
    } else {
        IGESControl_Reader reader;
        EXPECT_EQ(reader.ReadFile(path.c_str()), IFSelect_RetDone);
        reader.TransferRoots();
        shape = reader.OneShape();
    }
    std::vector<TopoDS_Face> faces;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next())
        faces.push_back(TopoDS::Face(e.Current()));
    return faces;
}

// Reads the file and hands it to the store at the default levels.
ImportedScene importAndEvaluate(const std::string& path, CadFormat format, std::string* printed = nullptr)
{
    ImportedScene scene;
    std::string reason;
    substLevel = 0;
    testing::internal::CaptureStdout();
    const bool ok = readCadFile(path, format, scene, reason);
    if (ok)
        handOverScene(scene, 0);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed)
        *printed = out;
    EXPECT_TRUE(ok) << reason;
    return scene;
}

// The parameters of the surface point closest to p: Open CASCADE's point
// inversion, then Newton steps on |S(u, v) - p|^2 to the last bits.
void closestParameters(ShapeAnalysis_Surface& analysis, const gp_Pnt& p, double& u, double& v)
{
    const Handle(Geom_Surface)& s = analysis.Surface();
    const gp_Pnt2d uv = analysis.ValueOfUV(p, 1e-10);
    u = uv.X();
    v = uv.Y();
    for (int step = 0; step < 4; ++step) {
        gp_Pnt q;
        gp_Vec su, sv, suu, svv, suv;
        s->D2(u, v, q, su, sv, suu, svv, suv);
        const gp_Vec d(p, q);
        const double a = su.Dot(su) + suu.Dot(d), b = su.Dot(sv) + suv.Dot(d), c = sv.Dot(sv) + svv.Dot(d);
        const double det = a * c - b * b;
        if (!(std::abs(det) > 1e-24 * (su.SquareMagnitude() + sv.SquareMagnitude())))
            break;  // a singular point (a pole): the projection stands
        const double gu = su.Dot(d), gv = sv.Dot(d);
        u -= (c * gu - b * gv) / det;
        v -= (a * gv - b * gu) / det;
    }
}

// Worst deviations of the drawn samples from the faces' own evaluation.
struct Deviation {
    double point = 0, normal = 0, gauss = 0, mean = 0;  // a zero normal counts as pi/2
    int samples = 0, curvatureUndefined = 0, singular = 0;
};

Deviation compareWithFaces(const ImportedScene& scene, const std::vector<TopoDS_Face>& faces, double size)
{
    Deviation worst;
    int entry = 1;
    for (const ImportedGroup& group : scene.groups)
        for (const ImportedPatch& piece : group.patches) {
            auto* q = dynamic_cast<QuadBezier*>(patches[entry++].object);
            EXPECT_TRUE(q && q->evaluated);
            if (!q || !q->evaluated || piece.face >= int(faces.size()))
                continue;
            const TopoDS_Face& face = faces[size_t(piece.face)];
            const Handle(Geom_Surface) s = BRep_Tool::Surface(face);
            ShapeAnalysis_Surface analysis(s);
            const double orientation = face.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0;
            for (size_t i = 0; i < q->sampleCount(); ++i) {
                if (!q->sampleKept(i))
                    continue;
                const Vec4 P = asPoint(q->samplePoints[i]);
                const Vec4 n = asDirection(q->sampleNormals[i]);
                const CurvatureRecord& r = q->sampleCurvatures[i];
                double u, v;
                closestParameters(analysis, gp_Pnt(P.x, P.y, P.z), u, v);
                GeomLProp_SLProps props(s, u, v, 2, 1e-12);
                // Where a net's edge collapses (a sphere's pole) the sample's
                // values are limits from inside the patch, checked on their own.
                if (props.D1U().Magnitude() < 1e-9 * size || props.D1V().Magnitude() < 1e-9 * size) {
                    ++worst.singular;
                    continue;
                }
                ++worst.samples;
                worst.point = std::max(worst.point, props.Value().Distance(gp_Pnt(P.x, P.y, P.z)) / size);
                if (props.IsNormalDefined()) {
                    const gp_Vec N = orientation * gp_Vec(props.Normal()), mine(n.x, n.y, n.z);
                    // atan2 keeps tiny angles that acos would round away.
                    const double angle =
                        mine.Magnitude() == 0 ? M_PI / 2 : std::atan2(mine.Crossed(N).Magnitude(), mine.Dot(N));
                    worst.normal = std::max(worst.normal, angle);
                }
                if (!props.IsCurvatureDefined()) {
                    ++worst.curvatureUndefined;
                    continue;
                }
                // H here is taken against the normal along Pv x Pu: the
                // negative of Open CASCADE's, which is against its normal,
                // once the face's orientation is applied.
                const double K = props.GaussianCurvature(), H = -orientation * props.MeanCurvature();
                const double scale = 1.0 / size;
                worst.gauss = std::max(worst.gauss, std::abs(r.gauss - K) / std::max(std::abs(K), scale * scale));
                worst.mean = std::max(worst.mean, std::abs(r.mean - H) / std::max(std::abs(H), scale));
            }
        }
    return worst;
}

// The STEP writer names a nameless product after itself; the files of this
// test say nothing where a shape has no name.
void writeModel(const std::vector<NamedShape>& shapes, const std::string& path, CadFormat format)
{
    ASSERT_TRUE(format == CadFormat::Step ? writeStepFile(shapes, path) : writeIgesFile(shapes, path)) << path;
    if (format == CadFormat::Step) {
        const std::regex placeholder("'Open CASCADE STEP translator [^']*'");
        const std::string text = std::regex_replace(readFile(path), placeholder, "''");
        std::ofstream(path, std::ios::binary) << text;
    }
}

struct ModelCase {
    const char* name;
    CadFormat format;
    TopoDS_Shape (*build)();
    double size;
};

TopoDS_Shape sphereAway() { return makeSphere(3, 40, -25, 12); }
TopoDS_Shape cone() { return BRepPrimAPI_MakeCone(3, 0, 5).Shape(); }  // with its apex
// A vase: a B-spline profile turned about z, a surface of revolution.
TopoDS_Shape vase()
{
    TColgp_Array1OfPnt profile(1, 5);
    const double xz[5][2] = {{2, 0}, {3.5, 1.5}, {1.5, 3}, {1.2, 4.5}, {2, 6}};
    for (int k = 0; k < 5; ++k)
        profile(k + 1) = gp_Pnt(xz[k][0], 0, xz[k][1]);
    Handle(Geom_BSplineCurve) curve = GeomAPI_PointsToBSpline(profile).Curve();
    return BRepPrimAPI_MakeRevol(BRepBuilderAPI_MakeEdge(curve).Edge(), gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)))
        .Shape();
}
// Thousands of units out, where CAD data sits: the blocks of a large assembly.
TopoDS_Shape blockFarOut() { return makeFilletedBox(20, 14, 10, 2, 3, 4.2e3, -3.1e3); }
TopoDS_Shape torus() { return makeTorus(5, 1.5); }
TopoDS_Shape filletedBox() { return makeFilletedBox(20, 14, 10, 2, 3); }
TopoDS_Shape trimmedDisc() { return makeTrimmedDisc(10, 3.5); }
TopoDS_Shape plateWithHole() { return makePlateWithHole(10, 3); }

}  // namespace

// Every drawn sample of every face, in STEP and in IGES: the point on the
// face's surface, the normal the face's way, K and H as Open CASCADE has them.
TEST(CadImportAccuracy, EverySampleMatchesOpenCascadesEvaluation)
{
    const ModelCase cases[] = {
        {"sphere", CadFormat::Step, sphereAway, 6},          {"torus", CadFormat::Step, torus, 13},
        {"filleted box", CadFormat::Step, filletedBox, 26},  {"filleted box", CadFormat::Iges, filletedBox, 26},
        {"trimmed disc", CadFormat::Step, trimmedDisc, 10},  {"trimmed disc", CadFormat::Iges, trimmedDisc, 10},
        {"plate with hole", CadFormat::Step, plateWithHole, 10},
        {"filleted box far out", CadFormat::Step, blockFarOut, 26},
        {"cone", CadFormat::Step, cone, 7},                  {"vase", CadFormat::Iges, vase, 8},
    };
    const std::string dir = makeTempDir();
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.format == CadFormat::Step ? " STEP" : " IGES"));
        const std::string path = dir + "/model" + (c.format == CadFormat::Step ? ".step" : ".igs");
        writeModel({{"", c.build()}}, path, c.format);
        const ImportedScene scene = importAndEvaluate(path, c.format);
        const std::vector<TopoDS_Face> faces = referenceFaces(path, c.format);
        ASSERT_EQ(scene.faces.size(), faces.size());
        const Deviation d = compareWithFaces(scene, faces, c.size);
        EXPECT_GT(d.samples, 100);
        EXPECT_LT(d.point, 1e-12);
        EXPECT_LT(d.normal, 1e-10);
        EXPECT_LT(d.gauss, 1e-9);
        EXPECT_LT(d.mean, 1e-9);
        EXPECT_EQ(d.curvatureUndefined, 0);
        EXPECT_LT(d.singular, d.samples / 10);
    }
}

// Groups follow the file's parts: named after their products, the rest
// numbered; a part's second instance gets a suffix.
TEST(CadImportGroups, OneGroupPerSolidNamedFromTheFile)
{
    const std::string dir = makeTempDir();
    TopoDS_Shape ball = makeSphere(1, 5, 0, 0);
    const std::vector<NamedShape> shapes = {
        {"Bracket Left", makeFilletedBox(4, 3, 2, 0.5, 0)}, {"Ball", ball}, {"", makeSphere(1, 0, 5, 0)},
        {"Ball", makeSphere(1, 9, 0, 0)}};
    for (CadFormat format : {CadFormat::Step, CadFormat::Iges}) {
        const std::string path = dir + (format == CadFormat::Step ? "/parts.step" : "/parts.igs");
        writeModel(shapes, path, format);
        ImportedScene scene;
        std::string reason;
        ASSERT_TRUE(readCadFile(path, format, scene, reason)) << reason;
        std::vector<std::string> names;
        for (const auto& g : scene.groups)
            names.push_back(g.name);
        EXPECT_EQ(names, (std::vector<std::string>{"Bracket Left", "Ball", "solid 3", "Ball 2"}));
    }
}

// An IGES surface set of 40 faces on 2 levels: one group a level, not one a
// face; the same faces without levels: one group of loose faces.
TEST(CadImportGroups, SurfaceSetGroupsByLevel)
{
    const std::string dir = makeTempDir();
    std::vector<TopoDS_Face> faces;
    std::vector<int> levels;
    for (int k = 0; k < 40; ++k) {
        const double x = 2.0 * (k % 8), y = 2.0 * (k / 8);
        faces.push_back(BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(x, y, 0), gp_Dir(0, 0, 1)), 0, 1.5, 0, 1.5).Face());
        levels.push_back(k < 25 ? 3 : 7);
    }
    for (bool withLevels : {true, false}) {
        SCOPED_TRACE(withLevels);
        const std::string path = dir + (withLevels ? "/levels.igs" : "/plain.igs");
        ASSERT_TRUE(writeIgesFaces(faces, withLevels ? levels : std::vector<int>{}, path));
        ImportedScene scene;
        std::string reason;
        ASSERT_TRUE(readCadFile(path, CadFormat::Iges, scene, reason)) << reason;
        std::vector<std::string> names;
        std::vector<size_t> sizes;
        for (const auto& g : scene.groups) {
            names.push_back(g.name);
            sizes.push_back(g.patches.size());
        }
        if (withLevels) {
            EXPECT_EQ(names, (std::vector<std::string>{"level 3", "level 7"}));
            EXPECT_EQ(sizes, (std::vector<size_t>{25, 15}));
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{"faces"}));
            EXPECT_EQ(sizes, (std::vector<size_t>{40}));
        }
    }
}

// A torus of radii R, r: its Gaussian curvature runs from -1/(r (R - r)) on
// the inner equator to 1/(r (R + r)) on the outer one, and the automatic
// bound reads exactly that.
TEST(CadImportCurvature, TorusBoundIsItsExactRange)
{
    const std::string dir = makeTempDir();
    const double R = 5, r = 1.5;
    writeModel({{"", makeTorus(R, r)}}, dir + "/torus.step", CadFormat::Step);
    importAndEvaluate(dir + "/torus.step", CadFormat::Step);
    EXPECT_NEAR(curvatureMin[GaussCurvature], -1 / (r * (R - r)), 1e-9 / (r * (R - r)));
    EXPECT_NEAR(curvatureMax[GaussCurvature], 1 / (r * (R + r)), 1e-9 / (r * (R + r)));
}

// Samples outside a trimmed face are not drawn and leave the colour range:
// the dome cut to a disc reads the range of the disc alone, narrower than
// that of its pieces whole.
TEST(CadImportTrimming, DiscKeepsOnlyItsSamplesAndTheirCurvatureRange)
{
    const double size = 10, radius = 3.5;
    const std::string dir = makeTempDir();
    writeModel({{"", makeTrimmedDisc(size, radius)}}, dir + "/disc.step", CadFormat::Step);
    const ImportedScene scene = importAndEvaluate(dir + "/disc.step", CadFormat::Step);
    EXPECT_EQ(scene.patchCount(), 12);  // the four corner pieces lie wholly outside
    double keptMin = INFINITY, keptMax = -INFINITY, allMin = INFINITY, allMax = -INFINITY;
    int kept = 0, dropped = 0;
    for (int p = 1; p <= patchCount; ++p) {
        auto* q = dynamic_cast<QuadBezier*>(patches[p].object);
        ASSERT_NE(q, nullptr);
        for (size_t i = 0; i < q->sampleCount(); ++i) {
            const Vec4 P = asPoint(q->samplePoints[i]);
            allMin = std::min(allMin, q->sampleCurvatures[i].gauss);
            allMax = std::max(allMax, q->sampleCurvatures[i].gauss);
            if (!q->sampleKept(i)) {
                ++dropped;
                continue;
            }
            ++kept;
            // x and y of the dome are its parameters scaled: the disc is x^2 + y^2 <= r^2.
            EXPECT_LE(std::hypot(P.x, P.y), radius * (1 + 1e-7)) << P.x << " " << P.y;
            keptMin = std::min(keptMin, q->sampleCurvatures[i].gauss);
            keptMax = std::max(keptMax, q->sampleCurvatures[i].gauss);
        }
        // The vertices the cuts make lie on the boundary and count too.
        for (size_t k = 0; k < q->cutPoints.size(); ++k) {
            const SamplePoint& P = q->cutPoints[k];
            EXPECT_NEAR(std::hypot(P.x, P.y), radius, 1e-4 * size) << P.x << " " << P.y;
            keptMin = std::min(keptMin, q->cutCurvatures[k].gauss);
            keptMax = std::max(keptMax, q->cutCurvatures[k].gauss);
        }
    }
    // The pieces cover the face's bounds, the disc's square, evenly: the kept
    // share of the samples is about the disc's share of the square. The
    // range is of what is drawn: the kept samples and the cuts.
    EXPECT_NEAR(double(kept) / (kept + dropped), M_PI / 4, 0.02);
    EXPECT_EQ(curvatureMin[GaussCurvature], keptMin);
    EXPECT_EQ(curvatureMax[GaussCurvature], keptMax);
    EXPECT_LT(allMin, keptMin - 1e-3 * (keptMax - keptMin));
}

// Offset surfaces have no exact Bezier form: approximated within the stated
// tolerance, said once per file with the normals' and curvatures' errors.
TEST(CadImportApproximation, OffsetSurfacesAreApproximatedAndSaidOnce)
{
    const TopoDS_Face dome = makeTrimmedDisc(10, 5);
    const Handle(Geom_Surface) base = BRep_Tool::Surface(dome);
    std::vector<NamedShape> shapes;
    std::vector<Handle(Geom_Surface)> offsets;
    for (double distance : {0.5, -0.8}) {
        offsets.push_back(new Geom_OffsetSurface(base, distance));
        shapes.push_back({"", BRepBuilderAPI_MakeFace(offsets.back(), 0.1, 0.9, 0.2, 0.8, 1e-7).Shape()});
    }
    const std::string dir = makeTempDir();
    writeModel(shapes, dir + "/offset.step", CadFormat::Step);
    std::string printed;
    const ImportedScene scene = importAndEvaluate(dir + "/offset.step", CadFormat::Step, &printed);
    ASSERT_EQ(scene.faces.size(), 2u);
    EXPECT_TRUE(scene.faces[0].approximated && scene.faces[1].approximated);
    EXPECT_EQ(scene.approximationTolerance, 1e-6);
    size_t notes = 0;
    double printedNormal = -1, printedCurvature = -1;
    for (const std::string& line : splitLines(printed)) {
        const size_t at = line.find("approximated to within 1e-06 of their size");
        if (at == std::string::npos)
            continue;
        ++notes;
        EXPECT_EQ(std::sscanf(line.c_str() + at,
                              "approximated to within 1e-06 of their size, their normals to %lf rad and their "
                              "curvatures to %lf of their scale",
                              &printedNormal, &printedCurvature),
                  2)
            << line;
    }
    EXPECT_EQ(notes, 1u) << printed;
    // The normals and curvatures as printed, measured at equal parameters
    // against Open CASCADE's offset surfaces at every sample: each piece is a
    // knot span of the approximation, which keeps the face's parameters
    // (u in [0.1, 0.9], v in [0.2, 0.8]).
    double normalError = 0, curvatureError = 0;
    {
        int entry = 1;
        for (size_t g = 0; g < scene.groups.size(); ++g)
            for (size_t k = 0; k < scene.groups[g].patches.size(); ++k) {
                auto* q = dynamic_cast<QuadBezier*>(patches[entry++].object);
                ASSERT_NE(q, nullptr);
                const int N = q->resolution;
                const TrimWindow& w = q->trimWindow;
                GeomLProp_SLProps props(offsets[g], 2, 1e-300);
                for (int s = 0; s <= N; ++s)
                    for (int t = 0; t <= N; ++t) {
                        const double u = 0.1 + 0.8 * (w.s0 + (w.s1 - w.s0) * s / N);
                        const double v = 0.2 + 0.6 * (w.t0 + (w.t1 - w.t0) * t / N);
                        props.SetParameters(u, v);
                        const size_t i = q->sampleIndex(s, t);
                        const gp_Dir n = props.Normal();
                        const SampleNormal& m = q->sampleNormals[i];
                        const gp_Vec c = gp_Vec(n).Crossed(gp_Vec(m.x, m.y, m.z));
                        normalError = std::max(normalError, std::atan2(c.Magnitude(), std::fabs(n.X() * m.x + n.Y() * m.y + n.Z() * m.z)));
                        const double scale =
                            std::max({std::fabs(props.MaxCurvature()), std::fabs(props.MinCurvature()), 1 / 8.0});
                        const CurvatureRecord& r = q->sampleCurvatures[i];
                        curvatureError = std::max({curvatureError,
                                                   std::fabs(r.gauss - props.GaussianCurvature()) / (scale * scale),
                                                   std::fabs(std::fabs(r.mean) - std::fabs(props.MeanCurvature())) / scale});
                    }
            }
    }
    std::printf("offset faces: printed normal %.3g curvature %.3g, measured at the samples %.3g %.3g\n", printedNormal,
                printedCurvature, normalError, curvatureError);
    // The figures are measured on a grid of their own: the samples may lie a
    // little beside its worst points.
    EXPECT_LE(normalError, 1.25 * printedNormal + 1e-13);
    EXPECT_LE(curvatureError, 1.25 * printedCurvature + 1e-12);
    // Here the goals are reached.
    EXPECT_LE(printedNormal, 1e-9);
    EXPECT_LE(printedCurvature, 1e-6);
    // Samples within the tolerance of the true offset surface (every fifth:
    // finding the nearest point of an offset surface is slow).
    double worst = 0;
    int entry = 1;
    for (size_t g = 0; g < scene.groups.size(); ++g)
        for (size_t k = 0; k < scene.groups[g].patches.size(); ++k) {
            auto* q = dynamic_cast<QuadBezier*>(patches[entry++].object);
            ShapeAnalysis_Surface analysis(offsets[g]);
            for (size_t i = 0; i < q->sampleCount(); i += 5) {
                const Vec4 P = asPoint(q->samplePoints[i]);
                double u, v;
                closestParameters(analysis, gp_Pnt(P.x, P.y, P.z), u, v);
                worst = std::max(worst, offsets[g]->Value(u, v).Distance(gp_Pnt(P.x, P.y, P.z)));
            }
        }
    EXPECT_LT(worst, 1e-6 * 8);  // the faces are about 8 wide
    EXPECT_GT(worst, 0.0);
}
// Every sample of a sphere, its poles included (where a patch's net edge
// collapses): K = 1/r^2 and the outward normal, far from the origin too.
TEST(CadImportCurvature, SphereReadsOneOverRSquaredEverywhere)
{
    const double r = 3;
    for (const gp_Pnt centre : {gp_Pnt(0, 0, 0), gp_Pnt(4e4, -3e4, 2e4)}) {
        SCOPED_TRACE(centre.X());
        const std::string dir = makeTempDir();
        writeModel({{"", makeSphere(r, centre.X(), centre.Y(), centre.Z())}}, dir + "/sphere.step", CadFormat::Step);
        importAndEvaluate(dir + "/sphere.step", CadFormat::Step);
        int poles = 0;
        double worstK = 0, worstNormal = 0, worstRadius = 0;
        for (int p = 1; p <= patchCount; ++p) {
            auto* q = dynamic_cast<QuadBezier*>(patches[p].object);
            ASSERT_NE(q, nullptr);
            for (size_t i = 0; i < q->sampleCount(); ++i) {
                const Vec4 P = asPoint(q->samplePoints[i]);
                const Vec4 n = asDirection(q->sampleNormals[i]);
                const gp_Vec radial(centre, gp_Pnt(P.x, P.y, P.z));
                poles += std::abs(radial.Z()) > r * (1 - 1e-12);
                worstRadius = std::max(worstRadius, std::abs(radial.Magnitude() - r));
                worstK = std::max(worstK, std::abs(q->sampleCurvatures[i].gauss * r * r - 1));
                const gp_Vec mine(n.x, n.y, n.z);
                worstNormal = std::max(worstNormal, std::atan2(mine.Crossed(radial).Magnitude(), mine.Dot(radial)));
            }
        }
        EXPECT_GE(poles, 2 * 3 * 33);  // two rows of 33 samples in each of three patches
        // Within 1e-12 of the size and the rounding of coordinates that far out.
        EXPECT_LT(worstRadius, 1e-12 * r + 4e-16 * centre.Distance(gp_Pnt(0, 0, 0)));
        EXPECT_LT(worstK, 1e-9);
        EXPECT_LT(worstNormal, 1e-9);
        EXPECT_NEAR(curvatureMin[GaussCurvature] * r * r, 1, 1e-9);
        EXPECT_NEAR(curvatureMax[GaussCurvature] * r * r, 1, 1e-9);
    }
}

// A box with every edge filleted at radius rho: planes and cylinders read K = 0,
// the sphere corners (each with its pole) 1/rho^2; the automatic bound is
// [0, 1/rho^2].
TEST(CadImportCurvature, FilletedBoxBoundIsZeroToOneOverRhoSquared)
{
    const double rho = 2;
    const std::string dir = makeTempDir();
    for (CadFormat format : {CadFormat::Step, CadFormat::Iges}) {
        const std::string path = dir + (format == CadFormat::Step ? "/box.step" : "/box.igs");
        writeModel({{"", makeFilletedBox(20, 14, 10, rho, 0)}}, path, format);
        importAndEvaluate(path, format);
        EXPECT_NEAR(curvatureMin[GaussCurvature], 0, 1e-9 / (rho * rho));
        EXPECT_NEAR(curvatureMax[GaussCurvature], 1 / (rho * rho), 1e-9 / (rho * rho));
    }
}

// A damaged IGES file in memory on which Open CASCADE's reader crashes (found by
// fuzzing: part of the parameter section copied over the disc's surface). The
// crash long-jumps to the nearest guard; the temporary file that the IGES reader
// needs must still go, and nothing of the reading's own frame may be lost.
TEST(CadImportGuard, ReaderCrashOnIgesInMemoryLeavesNoFileBehind)
{
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeIgesFile({{"disc", makeTrimmedDisc(10, 3.5)}}, dir + "/disc.igs"));
    std::string igs = readFile(dir + "/disc.igs");
    ASSERT_EQ(igs.size(), 7533u) << "the generator's IGES output changed; the damage below is made for it";
    igs.replace(3526, 1259, igs.substr(5840, 1259));
    const std::string scratch = makeTempDir();
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    setenv("TMPDIR", scratch.c_str(), 1);
    ImportedScene scene;
    std::string reason;
    EXPECT_FALSE(readImportedMemory(igs.data(), igs.size(), ImportFormat::Iges, scene, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(std::filesystem::is_empty(scratch)) << "a temporary file was left behind";
    if (previous)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
// A cylindrical face of a full turn with a hole whose curve on the surface
// runs past the seam (u from 2 pi - 0.25 to 2 pi + 0.25), as some systems
// write such faces: the hole is cut on both sides of the seam, and the
// face's rest is kept.
TEST(CadImportTrimming, AHolePastTheSeamIsCutOnBothSides)
{
    Handle(Geom_CylindricalSurface) surface = new Geom_CylindricalSurface(gp_Ax3(gp::XOY()), 20);
    TopoDS_Face face = BRepBuilderAPI_MakeFace(surface, 0, 2 * M_PI, 0, 60, 1e-7);
    Handle(Geom2d_Ellipse) curve =
        new Geom2d_Ellipse(gp_Ax2d(gp_Pnt2d(2 * M_PI, 30), gp_Dir2d(0, 1)), 5, 0.25);
    TopoDS_Wire hole = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(curve, surface));
    BRepBuilderAPI_MakeFace withHole(face);
    withHole.Add(TopoDS::Wire(hole.Reversed()));
    TopoDS_Face holed = withHole.Face();
    BRepLib::BuildCurves3d(holed);
    const std::string dir = makeTempDir();
    writeModel({{"", holed}}, dir + "/seam.step", CadFormat::Step);
    ImportedScene scene;
    std::string why;
    ASSERT_TRUE(readCadFile(dir + "/seam.step", CadFormat::Step, scene, why)) << why;
    std::shared_ptr<const TrimRegion> region;
    for (const auto& g : scene.groups)
        for (const auto& p : g.patches)
            if (p.trim)
                region = p.trim;
    ASSERT_TRUE(region);
    // Where the surface's (u, v) lies in the face's square, by the face as read back.
    STEPControl_Reader reader;
    ASSERT_EQ(reader.ReadFile((dir + "/seam.step").c_str()), IFSelect_RetDone);
    reader.TransferRoots();
    TopExp_Explorer e(reader.OneShape(), TopAbs_FACE);
    ASSERT_TRUE(e.More());
    FaceSurface fs;
    ASSERT_TRUE(convertFaceSurface(TopoDS::Face(e.Current()), fs, why)) << why;
    const ParameterTable table = parameterTable(fs, true);
    double a0, a1, b0, b1;
    fs.bspline->Bounds(a0, a1, b0, b1);
    auto distance = [&](double u, double v) {
        // u within the face's one turn of parameters.
        while (u < fs.u0)
            u += 2 * M_PI;
        while (u > fs.u1)
            u -= 2 * M_PI;
        const double sq = fs.sameParameters ? u : table.map(u);
        return trimDistance(*region, (sq - a0) / (a1 - a0), (v - b0) / (b1 - b0));
    };
    // In the hole on both sides of the seam; on the face beside it and away.
    EXPECT_LT(distance(0.1, 30), 0);
    EXPECT_LT(distance(-0.1, 30), 0);
    EXPECT_GT(distance(0.1, 40), 0);
    EXPECT_GT(distance(-0.1, 20), 0);
    EXPECT_GT(distance(M_PI, 30), 0);
}

// The faces are split on the load's threads: the scene is the one-thread
// conversion's to the bit (pieces, their order, windows, trims, faces), with
// trimmed, approximated and plain faces among many.
TEST(CadImportThreads, ConversionOnThreadsIsTheSerialOne)
{
    const TopoDS_Face dome = makeTrimmedDisc(10, 5);
    std::vector<NamedShape> shapes{{"block", makeFilletedBox(20, 14, 10, 2, 3)}, {"dome", dome}};
    shapes.push_back({"", BRepBuilderAPI_MakeFace(new Geom_OffsetSurface(BRep_Tool::Surface(dome), 0.5), 0.1, 0.9,
                                                  0.2, 0.8, 1e-7)
                              .Shape()});
    const std::string dir = makeTempDir();
    writeModel(shapes, dir + "/mixed.step", CadFormat::Step);
    auto read = [&](const char* threads) {
        setenv("ONDRIX_THREADS", threads, 1);
        ImportedScene scene;
        std::string why;
        EXPECT_TRUE(readCadFile(dir + "/mixed.step", CadFormat::Step, scene, why)) << why;
        unsetenv("ONDRIX_THREADS");
        return scene;
    };
    const ImportedScene serial = read("1"), threaded = read("7");
    ASSERT_EQ(serial.groups.size(), threaded.groups.size());
    ASSERT_EQ(serial.faces.size(), threaded.faces.size());
    EXPECT_GT(serial.faces.size(), 20u);
    bool trimmed = false, approximated = false;
    for (size_t f = 0; f < serial.faces.size(); ++f) {
        const ImportedFace &a = serial.faces[f], &b = threaded.faces[f];
        EXPECT_EQ(a.group, b.group) << f;
        EXPECT_EQ(a.trimmed, b.trimmed) << f;
        EXPECT_EQ(a.approximated, b.approximated) << f;
        EXPECT_EQ(a.normalError, b.normalError) << f;
        EXPECT_EQ(a.curvatureError, b.curvatureError) << f;
        trimmed = trimmed || a.trimmed;
        approximated = approximated || a.approximated;
    }
    EXPECT_TRUE(trimmed && approximated);
    for (size_t g = 0; g < serial.groups.size(); ++g) {
        const ImportedGroup &a = serial.groups[g], &b = threaded.groups[g];
        EXPECT_EQ(a.name, b.name);
        ASSERT_EQ(a.patches.size(), b.patches.size()) << a.name;
        for (size_t p = 0; p < a.patches.size(); ++p) {
            const ImportedPatch &x = a.patches[p], &y = b.patches[p];
            EXPECT_EQ(x.face, y.face);
            EXPECT_EQ(std::memcmp(&x.window, &y.window, sizeof x.window), 0) << a.name << " " << p;
            ASSERT_EQ(x.net.size(), y.net.size());
            EXPECT_EQ(std::memcmp(x.net.data(), y.net.data(), x.net.size() * sizeof(Vec4)), 0) << a.name << " " << p;
            ASSERT_EQ(bool(x.trim), bool(y.trim));
            if (x.trim) {
                ASSERT_EQ(x.trim->curves.size(), y.trim->curves.size());
                for (size_t c = 0; c < x.trim->curves.size(); ++c)
                    if (x.trim->curves[c].size() == y.trim->curves[c].size())
                        EXPECT_EQ(std::memcmp(x.trim->curves[c].data(), y.trim->curves[c].data(),
                                              x.trim->curves[c].size() * sizeof(TrimPoint)),
                                  0);
                    else
                        ADD_FAILURE() << "curve " << c << " of piece " << p << " of " << a.name;
            }
        }
    }
}
