#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <BRep_Builder.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Compound.hxx>

#include "analysis/Continuity.h"
#include "analysis/ContinuityDrawing.h"
#include "analysis/PointReading.h"
#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "app/SidePanel.h"
#include "base/Messages.h"
#include "examples/generators/CadModels.h"
#include "interrogation/ColourScale.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

std::string point(double x, double y, double z)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.17g %.17g %.17g\n", x, y, z);
    return text;
}

// The unit square [x0, x0 + 1] x [y0, y0 + 1] at z = 0 as a bilinear patch,
// facing +z (the viewer after a load), or -z when `away`.
std::string square(double x0, double y0, bool away = false)
{
    const double u1 = away ? 0 : 1, v1 = away ? 1 : 0;
    // P(0,0), P(0,1), P(1,0), P(1,1) with u along x (or y when away).
    return "5 1 1\n" + point(x0, y0, 0) + point(x0 + v1, y0 + u1, 0) + point(x0 + u1, y0 + v1, 0) +
           point(x0 + 1, y0 + 1, 0);
}

// z = ((x - x0)^2 + (y - y0)^2) / 2 over [x0, x0 + 1] x [y0, y0 + 1]: K > 0.
std::string dome(double x0, double y0)
{
    const double a[3] = {0, 0, 1};
    std::string s = "5 2 2\n";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s += point(x0 + i / 2.0, y0 + j / 2.0, 0.5 * (a[i] + a[j]));
    return s;
}

SidePanel* panelOf(WindowFixture& w) { return w.window()->findChild<SidePanel*>("dockPanel"); }

template <class T>
T* child(WindowFixture& w, const char* name)
{
    T* found = w.window()->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QTreeWidgetItem* partRow(WindowFixture& w, const std::string& name)
{
    QTreeWidget* parts = child<QTreeWidget>(w, "partsList");
    for (int r = 0; r < parts->topLevelItemCount(); ++r)
        if (parts->topLevelItem(r)->text(SidePanel::PartName).toStdString() == name)
            return parts->topLevelItem(r);
    ADD_FAILURE() << "no part " << name;
    return nullptr;
}

// A click on a cell of the Parts list, as the user makes it.
void clickPart(WindowFixture& w, QTreeWidgetItem* item, int column)
{
    QTreeWidget* parts = child<QTreeWidget>(w, "partsList");
    const QRect cell = parts->visualItemRect(item);
    const int x = parts->header()->sectionViewportPosition(column) + parts->header()->sectionSize(column) / 2;
    QTest::mouseClick(parts->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, cell.center().y()));
    w.wait(30);
}

// The space bar on a cell: it switches the cell's check box.
void toggleCheck(WindowFixture& w, QTreeWidgetItem* item, int column)
{
    QTreeWidget* parts = child<QTreeWidget>(w, "partsList");
    parts->setFocus();
    parts->setCurrentItem(item, column);
    QTest::keyClick(parts, Qt::Key_Space);
    w.wait(30);
}

void showPanel(WindowFixture& w, const char* tab)
{
    if (!panelOf(w)->isVisible())
        w.action("actionPanel")->trigger();
    QTabWidget* tabs = child<QTabWidget>(w, "panelTabs");
    for (int t = 0; t < tabs->count(); ++t)
        if (tabs->tabText(t) == tab)
            tabs->setCurrentIndex(t);
    // The window grows by the panel, so that the view keeps its size.
    w.wait(30);
    const int lost = 700 - w.view()->width();
    if (lost > 0)
        w.window()->resize(w.window()->width() + lost, w.window()->height());
    w.wait(50);
}

// Pixels of the picture that are not the background (its top left corner),
// above the legend.
int drawnPixels(const QImage& image, int x0, int x1)
{
    const QRgb background = image.pixel(0, 0);
    int n = 0;
    for (int y = 0; y < image.height() * 6 / 10; ++y)
        for (int x = x0; x < x1; ++x)
            n += image.pixel(x, y) != background;
    return n;
}

std::string lastBoundLine(const std::string& out)
{
    const size_t at = out.rfind("Curvature bound: ");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

}  // namespace

// Two groups side by side: the flat square (K = 0) on the left, the dome
// (K > 0) on the right. Hiding the dome takes its pixels and its curvature
// out of the bound; Isolate shows one group alone; both come back.
TEST(SidePanelParts, HideAndIsolateTakeAGroupOutOfThePictureAndTheBound)
{
    WindowFixture w;
    w.openScene("group 0 flat\n" + square(-1.5, -0.5) + "group 0 dome\n" + dome(0.5, -0.5));
    showPanel(w, "Parts");
    QTreeWidget* parts = child<QTreeWidget>(w, "partsList");
    ASSERT_EQ(parts->topLevelItemCount(), 2);
    w.action("actionCurva")->trigger();
    const int middle = w.view()->width() / 2;
    QImage both = w.grab();
    ASSERT_GT(drawnPixels(both, 0, middle), 1000);
    ASSERT_GT(drawnPixels(both, middle, both.width()), 1000);  // the legend is at the far right
    const double domeHigh = boundHigh;
    EXPECT_GT(domeHigh, 0.1);

    testing::internal::CaptureStdout();
    toggleCheck(w, partRow(w, "dome"), SidePanel::PartName);
    std::string out = capturedStdout();
    EXPECT_EQ(partRow(w, "dome")->checkState(SidePanel::PartName), Qt::Unchecked);
    QImage flatOnly = w.grab();
    EXPECT_GT(drawnPixels(flatOnly, 0, middle), 1000);
    EXPECT_LT(drawnPixels(flatOnly, middle, flatOnly.width()), 50) << "the dome is still drawn";
    EXPECT_NE(lastBoundLine(out), "") << out;
    EXPECT_NEAR(boundLow, 0, 1e-9);
    EXPECT_NEAR(boundHigh, 0, 1e-9) << "the hidden dome's curvature is in the bound";
    // A hidden group is not read either.
    QTest::mouseClick(w.view(), Qt::RightButton, Qt::NoModifier, w.unturnedPixel(1, 0));
    EXPECT_FALSE(pointReading.shown);

    // Isolate the dome: the flat square goes, the dome and its bound come back.
    testing::internal::CaptureStdout();
    clickPart(w, partRow(w, "dome"), SidePanel::PartIsolate);
    out = capturedStdout();
    const QImage domeOnly = w.grab();
    EXPECT_LT(drawnPixels(domeOnly, 0, middle), 50);
    EXPECT_GT(drawnPixels(domeOnly, middle, domeOnly.width()), 1000);
    EXPECT_NEAR(boundHigh, domeHigh, 1e-9) << out;
    EXPECT_EQ(partRow(w, "flat")->checkState(SidePanel::PartName), Qt::Unchecked);
    EXPECT_EQ(partRow(w, "dome")->checkState(SidePanel::PartName), Qt::Checked);

    toggleCheck(w, partRow(w, "flat"), SidePanel::PartName);
    EXPECT_EQ(w.grab(), both);
    // A load shows every group again.
    w.load(w.dir + "/scene.ox");
    EXPECT_EQ(partRow(w, "flat")->checkState(SidePanel::PartName), Qt::Checked);
    EXPECT_EQ(groupHidden[1] + groupHidden[2], 0);
}

// One square faces the viewer, one faces away (its back's dark tint shows).
// Flip Normals on the second group turns its front side to the viewer: it
// then shows the same colour as the first; the colour dialog opens at the
// group's colour and colours that group alone.
TEST(SidePanelParts, FlipAndColourActOnOneGroup)
{
    WindowFixture w;
    w.openScene("group 0 front\n" + square(-1.5, -0.5) + "group 0 back\n" + square(0.5, -0.5, true));
    showPanel(w, "Parts");
    w.grab();
    const QPoint front = w.unturnedPixel(-1, 0), back = w.unturnedPixel(1, 0);
    const auto frontColour = w.pixel(front.x(), front.y());
    ASSERT_FALSE(nearColour(w.pixel(back.x(), back.y()), frontColour.r, frontColour.g, frontColour.b, 6))
        << "the square facing away shows its front colour already";
    toggleCheck(w, partRow(w, "back"), SidePanel::PartFlip);
    EXPECT_EQ(partRow(w, "back")->checkState(SidePanel::PartFlip), Qt::Checked);
    w.grab();
    EXPECT_TRUE(nearColour(w.pixel(back.x(), back.y()), frontColour.r, frontColour.g, frontColour.b, 3));
    EXPECT_TRUE(nearColour(w.pixel(front.x(), front.y()), frontColour.r, frontColour.g, frontColour.b, 0));

    QColor opened;
    w.modals.setHandler([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        opened = dialog->currentColor();
        dialog->setCurrentColor(QColor(0, 0, 255));
        dialog->accept();
    });
    clickPart(w, partRow(w, "back"), SidePanel::PartColour);
    w.modals.setHandler(nullptr);
    EXPECT_EQ(opened.name().toStdString(), "#a6801a") << "not the group's colour (0.65, 0.5, 0.1)";
    const int g = std::string(groupNames[1]) == "back" ? 1 : 2;
    EXPECT_FLOAT_EQ(groupColour[g][2], 1.0f);
    EXPECT_FLOAT_EQ(groupColour[3 - g][2], 0.1f);
    w.grab();
    const auto blue = w.pixel(back.x(), back.y());
    EXPECT_GT(blue.b, blue.r + 40);
    EXPECT_TRUE(nearColour(w.pixel(front.x(), front.y()), frontColour.r, frontColour.g, frontColour.b, 0));
}

// A patch with a control point that is not a number is left out with a
// warning; the Messages page lists it, one row, and the status bar counts it.
// Lines on standard output are as before.
TEST(SidePanelMessages, ListsTheWarningsOfTheLoadAndCountsThem)
{
    WindowFixture w;
    std::string bad = square(0, 0);
    bad.replace(bad.find("0 0 0\n"), 6, "nan 0 0\n");
    w.openScene(square(-1.5, 0) + bad);
    showPanel(w, "Messages");
    QListWidget* list = child<QListWidget>(w, "messageList");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(),
              "Warning: patch 2: 1 control points are not finite or beyond 1e+30; the patch is left out of the view");
    EXPECT_EQ(child<QLabel>(w, "statusMessages")->text().toStdString(), "1 message");
    // Stripes at their finest: a notice of the analysis joins the list.
    for (int k = 0; k < 64 && list->count() < 2; ++k)
        w.action("actionFinerStripes")->trigger();
    ASSERT_EQ(list->count(), 2);
    EXPECT_NE(list->item(1)->text().indexOf("line spacing is at its finest"), -1) << list->item(1)->text().toStdString();
    EXPECT_EQ(child<QLabel>(w, "statusMessages")->text().toStdString(), "2 messages");
    // A load that fails keeps the scene and its messages; one that succeeds has its own.
    w.load(w.dir + "/folder");
    EXPECT_EQ(list->count(), 2);
    w.load(writeFile(w.dir, "clean.ox", square(0, 0)));
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(child<QLabel>(w, "statusMessages")->text().toStdString(), "");
}

// A BREP of two faces: an offset surface, which is approximated, and one
// whose surface has a control point beyond what the view can hold, so it is
// left out. The Messages page lists both notices, one row each.
TEST(SidePanelMessages, ApproximatedFaceAndFarPointOfACadFile)
{
    auto bilinear = [](double x0, double far) {
        TColgp_Array2OfPnt poles(1, 2, 1, 2);
        poles(1, 1) = gp_Pnt(x0, 0, 0);
        poles(1, 2) = gp_Pnt(x0, 1, 0);
        poles(2, 1) = gp_Pnt(x0 + 1, 0, 0);
        poles(2, 2) = gp_Pnt(x0 + 1, 1, far);
        TColStd_Array1OfReal knots(1, 2);
        TColStd_Array1OfInteger mults(1, 2);
        knots(1) = 0, knots(2) = 1, mults(1) = mults(2) = 2;
        return Handle(Geom_BSplineSurface)(new Geom_BSplineSurface(poles, knots, knots, mults, mults, 1, 1));
    };
    // An offset of a saddle has no exact Bezier form: it is approximated.
    const TopoDS_Face approximated =
        BRepBuilderAPI_MakeFace(Handle(Geom_Surface)(new Geom_OffsetSurface(bilinear(0, 0.5), 0.1)), 1e-7);
    const TopoDS_Face far = BRepBuilderAPI_MakeFace(bilinear(2, 1e31), 1e-7);
    TopoDS_Compound both;
    BRep_Builder builder;
    builder.MakeCompound(both);
    builder.Add(both, approximated);
    builder.Add(both, far);
    WindowFixture w;
    const std::string path = w.dir + "/two.brep";
    ASSERT_TRUE(writeBrepFile(both, path));
    testing::internal::CaptureStdout();
    w.openWithArgs({path});
    const std::string out = capturedStdout();
    showPanel(w, "Messages");
    QListWidget* list = child<QListWidget>(w, "messageList");
    std::vector<std::string> rows;
    for (int r = 0; r < list->count(); ++r)
        rows.push_back(list->item(r)->text().toStdString());
    // The reader's notice comes from the import's child process, the far
    // point's warning from the hand-over in this one; each is printed once.
    ASSERT_EQ(rows.size(), 2u) << out;
    EXPECT_EQ(rows[0].rfind("Note: 1 of 2 faces have surfaces without an exact Bezier form", 0), 0u) << rows[0];
    // The far face's one patch comes last, after the approximated face's pieces.
    EXPECT_EQ(rows[1], "Warning: patch " + std::to_string(patchCount) +
                           ": 1 control points are not finite or beyond 1e+30; the patch is left out of the view");
    for (const std::string& row : rows) {
        const size_t at = out.find(row + " \n");
        EXPECT_NE(at, std::string::npos) << "not printed as before: " << row;
        EXPECT_EQ(out.find(row, at + 1), std::string::npos) << "printed twice: " << row;
    }
    EXPECT_EQ(child<QLabel>(w, "statusMessages")->text().toStdString(), "2 messages");
}

// The table holds one row per shared boundary with the values of the printed
// lines; a click on a row highlights the boundary and puts its middle at the
// view's centre; it is sorted by a click on a header and exported as CSV.
TEST(SidePanelContinuity, TableEqualsThePrintedLinesAndCentresTheChosenBoundary)
{
    WindowFixture w;
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/continuity_pairs.ox"});
    showPanel(w, "Continuity");
    QTableWidget* table = child<QTableWidget>(w, "continuityTable");
    EXPECT_EQ(table->rowCount(), 0);
    testing::internal::CaptureStdout();
    w.action("actionContinuity")->trigger();
    const std::string out = capturedStdout();
    ASSERT_EQ(table->rowCount(), int(continuityReport.shared.size()));
    ASSERT_GT(table->rowCount(), 0);
    for (int r = 0; r < table->rowCount(); ++r) {
        auto cell = [&](int c) { return table->item(r, c)->text().toStdString(); };
        std::string line = "Boundary " + cell(SidePanel::BoundaryPatches) + ": gap " + cell(SidePanel::BoundaryGap) +
                           ", angle " + cell(SidePanel::BoundaryAngle) + " deg, curvature jump " +
                           cell(SidePanel::BoundaryJump) + ", " + cell(SidePanel::BoundaryClass);
        if (cell(SidePanel::BoundaryUndefined) != "0")
            line += ", undefined at " + cell(SidePanel::BoundaryUndefined) + " of 17 samples";
        EXPECT_NE(out.find(line + " \n"), std::string::npos) << line << "\n" << out;
    }
    // Sorted by the angle, largest first.
    table->horizontalHeader()->setSortIndicatorShown(true);
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(table->horizontalHeader()->sectionViewportPosition(SidePanel::BoundaryAngle) + 5, 5));
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(table->horizontalHeader()->sectionViewportPosition(SidePanel::BoundaryAngle) + 5, 5));
    for (int r = 1; r < table->rowCount(); ++r)
        EXPECT_GE(table->item(r - 1, SidePanel::BoundaryAngle)->data(Qt::UserRole).toDouble(),
                  table->item(r, SidePanel::BoundaryAngle)->data(Qt::UserRole).toDouble());

    for (int r : {0, table->rowCount() - 1}) {
        SCOPED_TRACE(r);
        const QRect cell = table->visualItemRect(table->item(r, SidePanel::BoundaryClass));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        w.wait(30);
        const int index = table->item(r, SidePanel::BoundaryPatches)->data(Qt::UserRole + 1).toInt();
        EXPECT_EQ(highlightedBoundary, index);
        const QImage image = w.grab();
        // The highlight alone: the same view without it. The boundaries are
        // straight, so the middle of its extent is the boundary's midpoint.
        highlightBoundary(-1, nullptr);
        const QImage plain = w.grab();
        highlightBoundary(index, nullptr);
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != plain.pixel(x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_LE(left, right) << "no highlight drawn";
        EXPECT_NEAR((left + right) / 2.0, image.width() / 2.0, 2);
        EXPECT_NEAR((top + bottom) / 2.0, image.height() / 2.0, 2);
    }

    const std::string csv = w.dir + "/boundaries.csv";
    ASSERT_TRUE(panelOf(w)->writeContinuityCsv(QString::fromStdString(csv)));
    const std::vector<std::string> lines = splitLines(readFile(csv));
    ASSERT_GE(lines.size(), size_t(table->rowCount()) + 1);
    EXPECT_EQ(lines[0], "patch a,patch b,class,worst gap,angle (deg),curvature jump,undefined samples");
    const std::string first = table->item(0, SidePanel::BoundaryPatches)->text().replace(' ', ',').toStdString() +
                              "," + table->item(0, SidePanel::BoundaryClass)->text().toStdString() + "," +
                              table->item(0, SidePanel::BoundaryGap)->text().toStdString();
    EXPECT_EQ(lines[1].substr(0, first.size()), first);
    // Off: the table empties.
    w.action("actionContinuity")->trigger();
    EXPECT_EQ(table->rowCount(), 0);
}

// The unit cube of six bilinear patches, each facing out.
std::string bezierCube()
{
    auto face = [](const double* o, const double* u, const double* v) {
        // P(0,0), P(0,1), P(1,0), P(1,1): u x v points out.
        std::string s = "5 1 1\n";
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                s += point(o[0] + i * u[0] + j * v[0], o[1] + i * u[1] + j * v[1], o[2] + i * u[2] + j * v[2]);
        return s;
    };
    const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 1};
    const double X1[3] = {1, 0, 0}, Y1[3] = {0, 1, 0}, Z1[3] = {0, 0, 1};
    return face(O, Y, X) + face(Z1, X, Y) + face(O, X, Z) + face(Y1, Z, X) + face(O, Z, Y) + face(X1, Y, Z);
}

// A unit cube, read at the middle of its front face, then with Shift at the
// middle of its back face (seen from behind): distance 1, normals opposite.
TEST(SidePanelReading, TwoPointsOnOppositeFacesOfAUnitCube)
{
    WindowFixture w;
    w.openScene(bezierCube());
    showPanel(w, "Reading");
    w.action("actionViewFront")->trigger();
    const QPoint centre = w.view()->rect().center();
    QTest::mouseClick(w.view(), Qt::RightButton, Qt::NoModifier, centre);
    ASSERT_TRUE(pointReading.shown);
    EXPECT_NEAR(pointReading.point.y, 0, 1e-9);
    EXPECT_NEAR(pointReading.normal.y, -1, 1e-9);
    w.action("actionViewBack")->trigger();
    QTest::mouseClick(w.view(), Qt::RightButton, Qt::ShiftModifier, centre);
    ASSERT_TRUE(secondReading.shown);
    ASSERT_TRUE(pointReading.shown) << "the first point went";
    EXPECT_NEAR(secondReading.point.y, 1, 1e-9);
    double distance = 0, angle = 0;
    ASSERT_TRUE(measureBetween(pointReading, secondReading, &distance, &angle));
    // The two clicks are half a pixel off the faces' middles, mirrored.
    EXPECT_NEAR(distance, 1, 1e-4);
    EXPECT_NEAR(std::fabs(secondReading.point.y - pointReading.point.y), 1, 1e-9);
    EXPECT_NEAR(angle, 180, 1e-9);
    const std::string text = child<QPlainTextEdit>(w, "readingText")->toPlainText().toStdString();
    EXPECT_NE(text.find("\nangle between normals 180 deg\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ndistance 1"), std::string::npos) << text;
    EXPECT_NE(text.find("second point:"), std::string::npos) << text;
    QLabel* status = child<QLabel>(w, "statusReading");
    EXPECT_EQ(status->text().toStdString(), "#3 to #4: distance 1, angle 180 deg");
    // Opening a menu, whose entries show their tips in the status bar, leaves the field.
    QMenu* view = w.window()->findChild<QMenu*>("menuTest");
    view->popup(w.window()->mapToGlobal(QPoint(20, 20)));
    w.wait(50);
    view->setActiveAction(w.action("actionCurva"));
    w.wait(50);
    EXPECT_EQ(status->text().toStdString(), "#3 to #4: distance 1, angle 180 deg");
    view->close();
    // A plain right click starts over with one point.
    QTest::mouseClick(w.view(), Qt::RightButton, Qt::NoModifier, centre);
    EXPECT_FALSE(secondReading.shown);
    EXPECT_EQ(child<QPlainTextEdit>(w, "readingText")->toPlainText().indexOf("second point"), -1);
}

// The panel is hidden at first; View > Panel shows it, and the next window
// starts as the last one was left.
TEST(SidePanelState, ShownOrHiddenAsTheSettingsKeepIt)
{
    {
        WindowFixture w;
        w.openWithArgs({});
        EXPECT_FALSE(panelOf(w)->isVisible());
        EXPECT_FALSE(w.action("actionPanel")->isChecked());
        w.action("actionPanel")->trigger();
        w.wait(30);
        EXPECT_TRUE(panelOf(w)->isVisible());
        EXPECT_EQ(w.window()->dockWidgetArea(panelOf(w)), Qt::RightDockWidgetArea);
        const std::string file = w.settingsDir + "/ondrix/window.conf";
        QSettings written(QString::fromStdString(file), QSettings::IniFormat);
        EXPECT_TRUE(written.value("panel/shown").toBool()) << readFile(file);
        // Closed by its own button: the entry and the settings follow.
        panelOf(w)->close();
        w.wait(30);
        EXPECT_FALSE(w.action("actionPanel")->isChecked());
        QSettings again(QString::fromStdString(file), QSettings::IniFormat);
        EXPECT_FALSE(again.value("panel/shown").toBool()) << readFile(file);
    }
    {
        WindowFixture w;
        mkdir((w.settingsDir + "/ondrix").c_str(), 0755);
        writeFile(w.settingsDir + "/ondrix", "window.conf", "[panel]\nshown=true\n");
        w.openWithArgs({});
        EXPECT_TRUE(panelOf(w)->isVisible());
        EXPECT_TRUE(w.action("actionPanel")->isChecked());
    }
}
