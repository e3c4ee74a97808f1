// Imports in a child process: what it hands back is what the reader read; a
// crash, a want of memory, a hang or a cancel ends the child only, with the
// reason; hostile files in the real window leave the scene shown.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/OXGLWidget.h"
#include "base/Messages.h"
#include "base/Report.h"
#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"
#include "import/ImportProcess.h"
#include "import/SceneImport.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

// The header and product of a small AP214 file, up to the shape's placement;
// `items` are the shape representation's items, `more` further entities.
std::string stepFile(const std::string& items, const std::string& more, const std::string& origin)
{
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
           "FILE_NAME('a','2020-01-01T00:00:00',(''),(''),'','','');\n"
           "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
           "#1=APPLICATION_CONTEXT('automotive design');\n"
           "#2=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1);\n"
           "#3=PRODUCT_CONTEXT('',#1,'mechanical');\n#4=PRODUCT('p','p','',(#3));\n"
           "#5=PRODUCT_DEFINITION_FORMATION('','',#4);\n#6=PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');\n"
           "#7=PRODUCT_DEFINITION('design','',#5,#6);\n#8=PRODUCT_DEFINITION_SHAPE('','',#7);\n"
           "#9=SHAPE_DEFINITION_REPRESENTATION(#8,#10);\n#10=SHAPE_REPRESENTATION(''," +
           items + ",#30);\n" + more + "#20=AXIS2_PLACEMENT_3D('',#21,#22,#23);\n#21=CARTESIAN_POINT(''," + origin +
           ");\n#22=DIRECTION('',(0.,0.,1.));\n#23=DIRECTION('',(1.,0.,0.));\n"
           "#30=(GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#34)) "
           "GLOBAL_UNIT_ASSIGNED_CONTEXT((#31,#32,#33)) REPRESENTATION_CONTEXT('',''));\n"
           "#31=(LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.));\n"
           "#32=(NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.));\n"
           "#33=(NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT());\n"
           "#34=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#31,'distance_accuracy_value','');\n"
           "ENDSEC;\nEND-ISO-10303-21;\n";
}

// A mapped item whose map's representation is the one that holds the item:
// Open CASCADE follows it until the stack overflows.
std::string selfMappedStep()
{
    return stepFile("(#11,#20)", "#11=MAPPED_ITEM('',#12,#20);\n#12=REPRESENTATION_MAP(#20,#10);\n",
                    "(0.,0.,0.)");
}

// A coordinate inside 100,000 parentheses.
std::string deepStep()
{
    const int n = 100000;
    return stepFile("(#20)", "", std::string(n, '(') + "0.,0.,0." + std::string(n, ')'));
}

// An OCCT BREP of a sphere whose curve section announces two billion curves:
// the reader goes on for minutes.
std::string hangingBrep(const std::string& dir)
{
    EXPECT_TRUE(writeBrepFile(makeSphere(1), dir + "/sphere.brep"));
    std::string text = readFile(dir + "/sphere.brep");
    const size_t at = text.find("\nCurves ");
    EXPECT_NE(at, std::string::npos);
    const size_t end = text.find('\n', at + 1);
    return text.substr(0, at) + "\nCurves 2000000000" + text.substr(end);
}

// A PLY file with a property-less element of count 1e15 before its faces (a
// pre-check once walked every entry).
const std::string hangingPly = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                               "property float z\nelement nothing 1000000000000000\n"
                               "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                               "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

ImportLimits shortLimits(double seconds)
{
    ImportLimits limits = importLimits();
    limits.seconds = seconds;
    return limits;
}

bool sameScene(const ImportedScene& a, const ImportedScene& b)
{
    if (a.groups.size() != b.groups.size() || a.faces.size() != b.faces.size() || a.notes != b.notes ||
        a.approximationTolerance != b.approximationTolerance)
        return false;
    for (size_t g = 0; g < a.groups.size(); ++g) {
        const ImportedGroup &x = a.groups[g], &y = b.groups[g];
        if (x.name != y.name || x.patches.size() != y.patches.size() || x.meshes.size() != y.meshes.size())
            return false;
        for (size_t p = 0; p < x.patches.size(); ++p) {
            const ImportedPatch &P = x.patches[p], &Q = y.patches[p];
            if (P.degreeU != Q.degreeU || P.degreeV != Q.degreeV || P.rational != Q.rational || P.face != Q.face ||
                P.net.size() != Q.net.size() || !P.trim != !Q.trim)
                return false;
            for (size_t k = 0; k < P.net.size(); ++k)
                if (P.net[k].x != Q.net[k].x || P.net[k].y != Q.net[k].y || P.net[k].z != Q.net[k].z ||
                    P.net[k].w != Q.net[k].w)
                    return false;
            if (P.trim) {
                if (P.trim->curves.size() != Q.trim->curves.size() || P.trim->tolerance != Q.trim->tolerance)
                    return false;
                for (size_t c = 0; c < P.trim->curves.size(); ++c)
                    for (size_t k = 0; k < P.trim->curves[c].size(); ++k)
                        if (P.trim->curves[c][k].s != Q.trim->curves[c][k].s ||
                            P.trim->curves[c][k].t != Q.trim->curves[c][k].t)
                            return false;
            }
        }
        for (size_t m = 0; m < x.meshes.size(); ++m)
            if (x.meshes[m].positions != y.meshes[m].positions || x.meshes[m].faceSizes != y.meshes[m].faceSizes ||
                x.meshes[m].corners != y.meshes[m].corners)
                return false;
    }
    for (size_t f = 0; f < a.faces.size(); ++f)
        if (a.faces[f].group != b.faces[f].group || a.faces[f].trimmed != b.faces[f].trimmed ||
            a.faces[f].approximated != b.faces[f].approximated)
            return false;
    return true;
}

}  // namespace

// What the child hands back is, bit for bit, what the reader gives in this
// process: pieces, nets, trims (shared by a face's pieces), faces, meshes.
TEST(ImportProcess, HandsBackWhatTheReaderRead)
{
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writeStepFile({{"Block", makeFilletedBox(20, 14, 10, 2, 3)}, {"Disc", makeTrimmedDisc(10, 3.5)}},
                              dir + "/parts.step"));
    ASSERT_TRUE(writePlyFile(torusMesh(3, 1, 40, 20, false), dir + "/torus.ply", true));
    ASSERT_TRUE(writeObjFile(lumpyBallMesh(2, 30, 20), dir + "/ball.obj"));
    const struct {
        const char* name;
        ImportFormat format;
    } files[] = {{"parts.step", ImportFormat::Step}, {"torus.ply", ImportFormat::Ply}, {"ball.obj", ImportFormat::Obj}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ImportedScene child, here;
        std::string reason;
        testing::internal::CaptureStdout();
        const bool readInChild = readImportedFile(dir + "/" + f.name, f.format, child, reason);
        const bool readHere = readImportedFileHere(dir + "/" + f.name, f.format, here, reason);
        capturedStdout();
        ASSERT_TRUE(readInChild && readHere) << reason;
        EXPECT_GT(child.patchCount() + child.meshCount(), 0);
        EXPECT_TRUE(sameScene(child, here));
        // A face's pieces share one trim, as the reader made them.
        for (const ImportedGroup& g : child.groups)
            for (size_t p = 1; p < g.patches.size(); ++p)
                if (g.patches[p].face == g.patches[p - 1].face && g.patches[p].trim)
                    EXPECT_EQ(g.patches[p].trim, g.patches[p - 1].trim);
    }
}

// Arrays large enough to go through the pipe as the child's own pages, in
// the heap (freed blocks there are reused at once) and mapped on their own:
// a mesh of triangles and quadrilaterals mixed (face sizes sent as many runs)
// and a long trim curve come back bit for bit.
TEST(ImportProcess, HandsBackLargeArraysWhole)
{
    for (const int n : {60, 700}) {
        SCOPED_TRACE(n);
        ImportedScene sent;
        sent.groups.resize(1);
        ImportedMesh& mesh = sent.groups[0].meshes.emplace_back();
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                mesh.positions.insert(mesh.positions.end(), {i * 0.1, j * 0.1, std::sin(i * 0.37 + j * 0.11)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int v = j * (n + 1) + i;
                if ((i + j) % 3) {
                    mesh.faceSizes.push_back(4);
                    mesh.corners.insert(mesh.corners.end(), {v, v + 1, v + n + 2, v + n + 1});
                } else {
                    mesh.faceSizes.insert(mesh.faceSizes.end(), {3, 3});
                    mesh.corners.insert(mesh.corners.end(), {v, v + 1, v + n + 2, v, v + n + 2, v + n + 1});
                }
            }
        ImportedPatch& patch = sent.groups[0].patches.emplace_back();
        patch.degreeU = patch.degreeV = 1;
        patch.net = {{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}};
        auto trim = std::make_shared<TrimRegion>();
        trim->curves.resize(1);
        for (int k = 0; k <= 100 * n; ++k)
            trim->curves[0].push_back({0.5 + 0.4 * std::cos(k * 0.01), 0.5 + 0.4 * std::sin(k * 0.01)});
        patch.trim = trim;
        ImportedScene back;
        std::string reason;
        ASSERT_TRUE(readInChild(
            [&](ImportedScene& s, std::string&) {
                s = sent;
                return true;
            },
            back, reason, importLimits()))
            << reason;
        EXPECT_TRUE(sameScene(back, sent));
        ASSERT_EQ(back.groups.size(), 1u);
        ASSERT_EQ(back.groups[0].patches.size(), 1u);
        ASSERT_TRUE(back.groups[0].patches[0].trim);
        EXPECT_EQ(back.groups[0].patches[0].trim->curves[0].size(), trim->curves[0].size());
    }
}

// The warnings and notices the reader printed in the child join this
// process's list after the ones it held, printed once (by the child); lines
// that are not messages are only printed; a failed read adds none.
TEST(ImportProcess, ReaderMessagesJoinTheListPrintedOnce)
{
    takeMessages();
    testing::internal::CaptureStdout();
    report("Warning: of this process \n");
    auto read = [](bool ok) {
        return [ok](ImportedScene& s, std::string& why) {
            report("reading.. \n");
            report("Note: %d of %d faces approximated \nWarning: one left out \n", 1, 2);
            s.groups.resize(1);
            why = "Not readable.";
            return ok;
        };
    };
    ImportedScene scene;
    std::string reason;
    EXPECT_TRUE(readInChild(read(true), scene, reason, importLimits())) << reason;
    EXPECT_FALSE(readInChild(read(false), scene, reason, importLimits()));
    const std::string out = capturedStdout();
    const std::vector<std::string> expected = {"Warning: of this process", "Note: 1 of 2 faces approximated",
                                               "Warning: one left out"};
    EXPECT_EQ(messages(), expected);
    const std::string once = "reading.. \nNote: 1 of 2 faces approximated \nWarning: one left out \n";
    EXPECT_EQ(out, "Warning: of this process \n" + once + once);
    takeMessages();
}

// Every way a child can fail comes back as a reason, and this process goes on.
TEST(ImportProcess, CrashOutOfMemoryHangAndCancelAreReasons)
{
    struct Case {
        const char* label;
        ImportRead read;
        double seconds;
        bool cancel;
        const char* reason;  // part of it
    };
    const Case cases[] = {
        {"fault", [](ImportedScene&, std::string&) { return raise(SIGSEGV) == 0; }, 60, false,
         "The reader crashed on this file (signal 11, Segmentation fault)."},
        {"abort", [](ImportedScene&, std::string&) { std::abort(); return false; }, 60, false,
         "The reader crashed on this file (signal 6, Aborted)."},
        {"hang",
         [](ImportedScene&, std::string&) {
             for (;;)
                 std::this_thread::sleep_for(std::chrono::seconds(1));
             return false;
         },
         0.5, false, "Reading the file took longer than the 0.5 s an import may take (ONDRIX_IMPORT_SECONDS)"},
        {"cancel",
         [](ImportedScene&, std::string&) {
             std::this_thread::sleep_for(std::chrono::seconds(30));
             return false;
         },
         60, true, "The import was cancelled."},
        {"failure",
         [](ImportedScene&, std::string& why) {
             why = "Not a readable STEP file.";
             return false;
         },
         60, false, "Not a readable STEP file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImportedScene scene;
        scene.groups.resize(2);  // what was there stays
        std::string reason;
        bool cancelled = false;
        int calls = 0;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = readInChild(
            c.read, scene, reason, shortLimits(c.seconds),
            [&](double seconds) {
                ++calls;
                return !(c.cancel && seconds > 0.3);
            },
            &cancelled);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(ok);
        // AddressSanitizer takes a segmentation fault itself and ends the child with status 1.
        const bool sanitizerEnds = underAddressSanitizer && std::string(c.label) == "fault";
        EXPECT_NE(reason.find(sanitizerEnds ? "The reader ended without a result (status 1)." : c.reason),
                  std::string::npos)
            << reason;
        EXPECT_EQ(cancelled, c.cancel);
        EXPECT_EQ(scene.groups.size(), 2u);
        EXPECT_LT(took, 10.0);
        if (c.cancel || c.seconds < 1)
            EXPECT_GE(calls, 5);  // the waiting side ran all along
    }
    if (!underAddressSanitizer) {
        // Past the address-space limit: the reader's allocation fails in the child.
        ImportLimits limits = importLimits();
        limits.addressSpace = size_t(256) << 20;
        ImportedScene scene;
        std::string reason;
        const bool ok = readInChild(
            [](ImportedScene& s, std::string&) {
                s.groups.resize(1);
                s.groups[0].meshes.resize(1);
                s.groups[0].meshes[0].positions.resize(size_t(1) << 30);  // 8 GB
                return true;
            },
            scene, reason, limits);
        EXPECT_FALSE(ok);
        EXPECT_EQ(reason, "Reading the file needs more memory than the 256 MB it may use.");
    }
}

// Hostile files opened in the real window: each ends with the usual box giving
// the reason, within the budget, and the scene shown stays.
TEST(ImportProcess, HostileFilesInTheWindowKeepTheScene)
{
    setenv("ONDRIX_IMPORT_SECONDS", "5", 1);
    WindowFixture w;
    w.openScene("1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "triangle.ox");
    const QImage shown = w.grab();
    struct Case {
        const char* name;
        std::string text;
        const char* reason;  // part of the box's detail
    };
    const Case cases[] = {
        {"self-mapped.step", selfMappedStep(), "The reader crashed on this file"},
        {"deep.step", deepStep(), "The STEP file holds no surfaces."},
        {"far.step", stepFile("(#20)", "", "(1.E300,0.,0.)"),
         "The STEP file holds a coordinate of 1e+300, beyond the 1e30 a model may reach; it is not read."},
        {"hanging.brep", hangingBrep(w.dir), "took longer than the 5 s an import may take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.modals.seen.clear();
        const auto start = std::chrono::steady_clock::now();
        w.load(writeFile(w.dir, c.name, c.text));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(took, 20.0);
        ASSERT_EQ(w.modals.seen.size(), 1u);
        const ModalRecord& box = w.modals.seen.back();
        EXPECT_EQ(box.className, "QMessageBox");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_NE(box.informative.find(c.reason), std::string::npos) << box.informative;
        EXPECT_EQ(patchCount, 1);
        EXPECT_EQ(w.grab(), shown);
    }
    unsetenv("ONDRIX_IMPORT_SECONDS");
}

// Files the libraries read, which checks against hangs once refused, open at
// once: a BREP with text after its shape, an STL whose "endsolid" line is
// longer than 512 bytes, a PLY element of 1e15 entries without properties.
TEST(ImportProcess, FilesTheLibrariesReadAreNotRefused)
{
    WindowFixture w;
    w.openScene("1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "triangle.ox");
    ASSERT_TRUE(writeBrepFile(makeSphere(1), w.dir + "/sphere.brep"));
    const std::string name(600, 'n');
    const std::string stl = "solid " + name +
                            "\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                            "   vertex 0 1 0\n  endloop\n endfacet\nendsolid " +
                            name + "\n";
    struct Case {
        const char* name;
        std::string text;
        int patches;
    } cases[] = {
        {"trailing.brep", readFile(w.dir + "/sphere.brep") + "\nNotes of the tool that wrote it\n", -1},
        {"long-name.stl", stl, 1},
        {"empty-element.ply", hangingPly, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.modals.seen.clear();
        const auto start = std::chrono::steady_clock::now();
        w.load(writeFile(w.dir, c.name, c.text));
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
        EXPECT_TRUE(w.modals.seen.empty()) << w.modals.seen[0].informative;
        if (c.patches > 0)
            EXPECT_EQ(patchCount, c.patches);
        else
            EXPECT_GT(patchCount, 0);
    }
}

// A read that takes long shows a progress bar after half a second; the view
// repaints meanwhile, and Cancel ends the read with the scene kept, no box.
TEST(ImportProcess, ProgressBarRepaintsAndCancels)
{
    WindowFixture w;
    w.openScene("1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "triangle.ox");
    const QImage shown = w.grab();
    const std::string path = writeFile(w.dir, "hanging.brep", hangingBrep(w.dir));
    int paintsAtBar = -1, paintsAtCancel = -1;
    const auto start = std::chrono::steady_clock::now();
    double barAfter = 0;
    w.modals.setHandler([&](QWidget* modal) {
        auto* bar = qobject_cast<QProgressDialog*>(modal);
        if (!bar) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(QMessageBox::Ok)->click();
            return;
        }
        if (paintsAtBar < 0) {
            barAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            paintsAtBar = w.paints();
            w.view()->update();  // a repaint the window asks for while the read runs
            return;
        }
        if (w.paints() == paintsAtBar)
            return;  // the next tick
        paintsAtCancel = w.paints();
        bar->findChild<QPushButton*>()->click();
    });
    w.load(path);
    EXPECT_GE(barAfter, 0.5);
    EXPECT_GT(paintsAtCancel, paintsAtBar);
    for (const ModalRecord& seen : w.modals.seen)
        EXPECT_NE(seen.className, "QMessageBox");
    EXPECT_EQ(patchCount, 1);
    EXPECT_EQ(w.grab(), shown);
}
