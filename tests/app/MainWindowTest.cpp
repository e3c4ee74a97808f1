#include <malloc.h>
#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "examples/generators/CadModels.h"
#include "examples/generators/MeshFiles.h"
#include "app/OXGLWidget.h"
#include "base/Messages.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {
const char* const squareScene = "1 4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n";
const char* const emDashApp = " \xE2\x80\x94 Varnholt Ondrix";

bool showsSquare(WindowFixture& w)
{
    w.grab();
    return nearColour(w.centrePixel(), 166, 128, 26, 2);
}
}  // namespace

TEST(MainWindowTitle, UnloadedWithoutFile)
{
    WindowFixture w;
    w.openWithArgs({});
    EXPECT_EQ(w.serverTitle(), std::string("(Unloaded)") + emDashApp);
    EXPECT_TRUE(w.modals.seen.empty());
    EXPECT_EQ(patchCount, 0);
}

TEST(MainWindowTitle, FileNameWithFile)
{
    WindowFixture w;
    w.openScene(squareScene, "square.ox");
    EXPECT_EQ(w.serverTitle(), std::string("square.ox") + emDashApp);
    EXPECT_TRUE(showsSquare(w));
}

// The first frame, the costly one that builds the scene's drawing, is drawn
// once the window is shown, and it is the one on screen: no frame before.
TEST(MainWindowLoad, FirstFrameIsTheVisibleOne)
{
    WindowFixture w;
    long framesBeforeShow = -1;
    w.beforeShow = [&] {
        QApplication::processEvents();
        framesBeforeShow = frameCount;
    };
    w.openScene(squareScene);
    w.wait(300);
    EXPECT_EQ(framesBeforeShow, 0);
    // Showing sends two paint events; a window of another test passing over
    // this one may add more, but never a frame for each.
    EXPECT_TRUE(frameCount == 1 || frameCount < w.paints()) << frameCount << " frames, " << w.paints() << " paints";
    EXPECT_TRUE(showsSquare(w));
}

// The start-up load runs in the constructor: its box comes before the window is shown.
TEST(MainWindowLoad, MissingFileAtStartShowsBoxBeforeTheWindow)
{
    WindowFixture w;
    bool windowVisibleDuringBox = true;
    w.modals.setHandler([&](QWidget* modal) {
        windowVisibleDuringBox = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<MainWindow*>(top) && top->isVisible())
                windowVisibleDuringBox = true;
        static_cast<QMessageBox*>(modal)->done(QMessageBox::Ok);
    });
    w.openWithArgs({"nothing.ox"});
    ASSERT_EQ(w.modals.seen.size(), 1u);
    EXPECT_EQ(w.modals.seen[0].className, "QMessageBox");
    EXPECT_EQ(w.modals.seen[0].text, "nothing.ox");
    EXPECT_EQ(w.modals.seen[0].informative, "File Not Found");
    EXPECT_EQ(w.modals.seen[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(windowVisibleDuringBox);
    EXPECT_EQ(w.serverTitle(), std::string("(Unloaded)") + emDashApp);
}

// A named pipe on the command line is refused at once with its reason: no
// read of it waits for a writer that never comes.
TEST(MainWindowLoad, NamedPipeAtStartIsRefusedAtOnce)
{
    for (const char* name : {"pipe.ox", "pipe.ply"}) {
        SCOPED_TRACE(name);
        WindowFixture w;
        ASSERT_EQ(mkfifo((w.dir + "/" + name).c_str(), 0644), 0);
        w.openWithArgs({name});
        ASSERT_EQ(w.modals.seen.size(), 1u);
        EXPECT_EQ(w.modals.seen[0].informative,
                  "File might be nonexistent or unreadable.\nIt is a named pipe (FIFO), not a regular file.");
        EXPECT_EQ(patchCount, 0);
    }
}

TEST(MainWindowLoad, MissingFileKeepsThePreviousScene)
{
    WindowFixture w;
    w.openScene(squareScene, "square.ox");
    w.load(w.dir + "/gone.ox");
    ASSERT_EQ(w.modals.seen.size(), 1u);
    EXPECT_EQ(w.modals.seen[0].text, w.dir + "/gone.ox");
    EXPECT_EQ(w.modals.seen[0].informative, "File Not Found");
    // The title names the scene still shown.
    EXPECT_EQ(w.serverTitle(), std::string("square.ox") + emDashApp);
    EXPECT_EQ(patchCount, 1);
    EXPECT_TRUE(showsSquare(w));
}

// A name that exists but cannot be opened: the box names it, and the previous
// scene stays on screen with its name in the title.
TEST(MainWindowLoad, UnreadableFileKeepsThePreviousScene)
{
    struct Case {
        const char* label;
        std::string (*make)(const std::string& dir);
        const char* why;  // the line after the usual one
    };
    const Case cases[] = {
        {"directory",
         [](const std::string& dir) {
             std::string path = dir + "/folder.ox";
             mkdir(path.c_str(), 0755);
             return path;
         },
         "It is a folder, not a file."},
        {"directory named outside Latin-1",
         [](const std::string& dir) {
             std::string path = dir + "/Ω-folder.ox";
             mkdir(path.c_str(), 0755);
             return path;
         },
         "It is a folder, not a file."},
        {"no read permission",
         [](const std::string& dir) {
             std::string path = writeFile(dir, "locked.ox", squareScene);
             chmod(path.c_str(), 0);
             return path;
         },
         "You have no permission to read it."},
        {"named pipe",
         [](const std::string& dir) {
             std::string path = dir + "/pipe.ox";
             mkfifo(path.c_str(), 0644);
             return path;
         },
         "It is a named pipe (FIFO), not a regular file."},
        {"named pipe as a STEP file",
         [](const std::string& dir) {
             std::string path = dir + "/pipe.step";
             mkfifo(path.c_str(), 0644);
             return path;
         },
         "It is a named pipe (FIFO), not a regular file."},
        {"device", [](const std::string&) { return std::string("/dev/zero"); },
         "It is a device, not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (std::string(c.label) == "no read permission" && geteuid() == 0)
            continue;  // root reads every file
        WindowFixture w;
        w.openScene(squareScene, "square.ox");
        std::string path = c.make(w.dir);
        w.load(path);
        ASSERT_EQ(w.modals.seen.size(), 1u);
        const std::string format = path.substr(path.size() - 5) == ".step" ? "STEP" : "Ondrix";
        EXPECT_EQ(w.modals.seen[0].text, "Loading the " + format + " file \"" + path + "\"");
        EXPECT_EQ(w.modals.seen[0].informative, std::string("File might be nonexistent or unreadable.\n") + c.why);
        EXPECT_EQ(w.modals.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(w.serverTitle(), std::string("square.ox") + emDashApp);
        EXPECT_EQ(patchCount, 1);
        EXPECT_TRUE(showsSquare(w));
    }
}

// A scene file that the start-up load would end the program on, or whose
// reading stops at a broken record, opened later: a box says why, and the
// scene shown stays, with its title; the store takes the next good file.
TEST(MainWindowLoad, BrokenSceneFileKeepsTheSceneShown)
{
    std::string corners = "1 51 1\n";
    for (int k = 0; k < 51; ++k)
        corners += std::to_string(k) + " 0 0\n";
    corners += "51";
    for (int k = 0; k < 51; ++k)
        corners += " " + std::to_string(k);
    std::string degree41 = "3 1\n0 0 0\n1 0 0\n0 1 0\n3 41\n";
    for (int k = 0; k < 42 * 43 / 2; ++k)
        degree41 += std::to_string(k % 7) + " " + std::to_string(k % 5) + " 0\n";
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"kind0.ox", "0 1 1\n", "Patch 1 is of kind 0, which is no patch kind (Unknown patch_kind 0)."},
        {"text.ox", "4 1\n0 0 0\n1 zero 0\n0 1 0\n1 1 1\n", "(Unknown patch_kind 0)."},
        {"cut.ox", "1 4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n4 1\n0 0 0\n1 0 0\n0 1 0\n1 1",
         "Patch 2 is cut short or damaged: the rest of the file cannot hold it."},
        {"corners.ox", corners + "\n", "A face of mesh 1 has 51 corners; at most 50 can be read."},
        {"degree41.ox", degree41, "Patch 2 is a triangular patch of degree 41; at most 40 can be shown."},
    };
    WindowFixture w;
    w.openScene(squareScene, "square.ox");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(w.dir, c.name, c.text);
        w.modals.seen.clear();
        w.load(path);
        ASSERT_EQ(w.modals.seen.size(), 1u);
        EXPECT_EQ(w.modals.seen[0].text, "Loading the Ondrix file \"" + path + "\"");
        const std::string informative = w.modals.seen[0].informative;
        EXPECT_EQ(informative.rfind("The file cannot be shown.\n", 0), 0u) << informative;
        EXPECT_NE(informative.find(c.why), std::string::npos) << informative;
        EXPECT_EQ(w.modals.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(w.serverTitle(), std::string("square.ox") + emDashApp);
        EXPECT_EQ(patchCount, 1);
        EXPECT_TRUE(showsSquare(w));
    }
    w.modals.seen.clear();
    w.load(writeFile(w.dir, "two.ox", std::string(squareScene) + squareScene));
    EXPECT_TRUE(w.modals.seen.empty());
    EXPECT_EQ(patchCount, 2);
    EXPECT_EQ(w.serverTitle(), std::string("two.ox") + emDashApp);
    EXPECT_TRUE(showsSquare(w));
}

// A scene file whose evaluation takes seconds (32 patches of degree 120 at
// level 7, evaluated on one thread): after half a second the progress bar
// shows; meanwhile the view repaints the scene shown before, and Cancel puts
// that scene back with its title and messages, a line in the status bar and
// no box. The next good file loads as usual.
TEST(MainWindowLoad, SlowSceneFileShowsProgressRepaintsAndCancels)
{
    WindowFixture w;
    // A patch with a point that is not a number: left out, with a warning the scene keeps.
    w.openScene(std::string(squareScene) + "4 1\nnan 0 0\n1 0 0\n0 1 0\n1 1 0\n", "square.ox");
    ASSERT_EQ(messages().size(), 1u);
    const QImage shown = w.grab();
    const int n = 120;
    std::string slow = "group 0 slow #7\n";
    char line[96];
    for (int p = 0; p < 32; ++p) {
        slow += "5 " + std::to_string(n) + " " + std::to_string(n) + "\n";
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const double x = (p % 8) * 3 + 3.0 * i / n, y = (p / 8) * 3 + 3.0 * j / n;
                std::snprintf(line, sizeof line, "%.5g %.5g %.5g\n", x, y, 0.3 * std::sin(x) * std::cos(y));
                slow += line;
            }
    }
    const std::string path = writeFile(w.dir, "slow.ox", slow);
    setenv("ONDRIX_THREADS", "1", 1);
    int paintsAtBar = -1;
    double barAfter = -1;
    QImage duringLoad;
    const auto start = std::chrono::steady_clock::now();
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
            w.view()->update();  // a repaint asked for while the load runs
            return;
        }
        if (w.paints() == paintsAtBar)
            return;  // the next tick
        duringLoad = w.view()->viewImage();
        bar->findChild<QPushButton*>()->click();
    });
    w.modals.seen.clear();
    w.load(path);
    unsetenv("ONDRIX_THREADS");
    w.modals.setHandler(nullptr);
    EXPECT_GE(barAfter, 0.5);
    EXPECT_EQ(duringLoad, shown) << "the view did not show the scene shown before while loading";
    for (const ModalRecord& seen : w.modals.seen)
        EXPECT_NE(seen.className, "QMessageBox");
    EXPECT_EQ(patchCount, 2);
    EXPECT_EQ(w.serverTitle(), std::string("square.ox") + emDashApp);
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(w.window()->statusBar()->currentMessage().toStdString(),
              "Opening \"" + path + "\" was cancelled");
    EXPECT_EQ(w.grab(), shown);
    w.load(writeFile(w.dir, "one.ox", squareScene));
    EXPECT_EQ(patchCount, 1);
    EXPECT_TRUE(showsSquare(w));
}

TEST(MainWindowLoad, SecondLoadResetsColoursBitsOrientationKeepsZoomAndPan)
{
    WindowFixture w;
    w.openScene(squareScene, "first.ox");
    groupColour[0][0] = 0.1f, groupColour[0][1] = 0.9f, groupColour[0][2] = 0.9f;
    toggleGroupFlag(0, ShowPolyMesh);
    toggleGroupFlag(0, ShowPolyPatch);
    rotating = true;
    rotationAngle = 20;
    rotationAxis[0] = 1, rotationAxis[1] = 0, rotationAxis[2] = 0;
    w.grab();
    rotating = false;
    zoomFactor = 0.5f;
    panX = 0.25f;
    panY = -0.125f;

    w.load(writeFile(w.dir, "second.ox", squareScene));
    EXPECT_EQ(w.serverTitle(), std::string("second.ox") + emDashApp);
    EXPECT_FLOAT_EQ(groupColour[0][0], 0.65f);
    EXPECT_FLOAT_EQ(groupColour[0][1], 0.5f);
    EXPECT_FLOAT_EQ(groupColour[0][2], 0.1f);
    EXPECT_EQ(groupFlags[0], DefaultGroupFlags);
    EXPECT_FLOAT_EQ(zoomFactor, 0.5f);
    EXPECT_FLOAT_EQ(panX, 0.25f);
    EXPECT_FLOAT_EQ(panY, -0.125f);
    w.view()->makeCurrent();
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(m[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    // What the view shows: the unturned square at half size, its centre moved by the pan.
    w.grab();
    const int x = int(w.view()->width() / 2 - 0.25 / (viewSize * w.view()->width() / w.view()->height()) *
                                                  w.view()->width() / 2);
    const int y = int(w.view()->height() / 2 - 0.125 / viewSize * w.view()->height() / 2);
    EXPECT_TRUE(nearColour(w.pixel(x, y), 166, 128, 26, 2));
}

TEST(MainWindowMenus, EntriesTextsAndProperties)
{
    WindowFixture w;
    w.openWithArgs({});
    struct Entry {
        const char* object;  // action name, or "" for a separator
        const char* text;
        const char* shortcut;
    };
    const std::vector<Entry> file = {
        {"actionOpen", "Open...", "Ctrl+O"}, {"actionSave", "Save", ""}, {"", "", ""}, {"actionExit", "Close", "Esc"},
        {"", "", ""},                        {"actionSaveImage", "Save Image...", "Ctrl+Shift+S"}};
    const std::vector<Entry> view = {{"actionCurva", "Curvature", ""},
                                     {"actionRefline", "Reflection", ""},
                                     {"actionHighlight", "Highlight", ""},
                                     {"", "", ""},
                                     {"actionPatch", "Patch", ""},
                                     {"actionMesh", "Mesh", ""},
                                     {"actionPolyPatch", "PolyPatch", ""},
                                     {"actionPolyMesh", "PolyMesh", ""},
                                     {"", "", ""},
                                     {"actionCurvaNeedle", "Curvature Needles", ""},
                                     {"", "", ""},
                                     {"actionChange_Color", "Set Object Color", ""},
                                     {"", "", ""},
                                     {"menuCurvatureKind", "Curvature Kind", ""},
                                     {"menuCurvatureScale", "Curvature Scale", ""},
                                     {"actionFinerStripes", "Finer Stripes", "]"},
                                     {"actionCoarserStripes", "Coarser Stripes", "["},
                                     {"actionContinuity", "Boundary Continuity", ""},
                                     {"actionContinuityThresholds", "Continuity Thresholds...", ""},
                                     {"", "", ""},
                                     {"actionDraftAngle", "Draft Angle...", ""},
                                     {"actionIsophotes", "Isophotes", ""},
                                     {"actionCurvatureBands", "Curvature Bands", ""},
                                     {"menuBandCount", "Band Count", ""},
                                     {"actionMinimumRadius", "Minimum Radius...", ""},
                                     {"", "", ""},
                                     {"menuDetail", "Detail", ""},
                                     {"actionFlipNormals", "Flip Normals", ""},
                                     {"", "", ""},
                                     {"actionFitAll", "Fit All\tHome", ""},
                                     {"menuStandardViews", "Standard Views", ""},
                                     {"actionResetLegend", "Reset Legend", ""},
                                     {"menuBackground", "Background", ""},
                                     {"actionPanel", "Panel", ""},
                                     {"", "", ""},
                                     {"actionSections", "Sections...", ""},
                                     {"actionSectionAtCursor", "Section at Cursor", "S"},
                                     {"actionLargerCombs", "Larger Combs", "."},
                                     {"actionSmallerCombs", "Smaller Combs", ","}};
    QMenuBar* bar = w.window()->menuBar();
    EXPECT_EQ(bar->objectName(), "menuBar");
    ASSERT_EQ(bar->actions().size(), 2);
    const std::pair<const char*, const std::vector<Entry>*> menus[] = {{"menuMesh", &file}, {"menuTest", &view}};
    const char* titles[] = {"File", "View"};
    for (int m = 0; m < 2; ++m) {
        QMenu* menu = bar->actions()[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName().toStdString(), menus[m].first);
        EXPECT_EQ(menu->title().toStdString(), titles[m]);
        const auto& entries = *menus[m].second;
        ASSERT_EQ(menu->actions().size(), int(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            QAction* a = menu->actions()[int(i)];
            SCOPED_TRACE(entries[i].text);
            EXPECT_EQ(a->isSeparator(), entries[i].object[0] == '\0');
            if (a->isSeparator())
                continue;
            const std::string object = entries[i].object;
            // A submenu's entry is its menu's action.
            EXPECT_EQ(a->menu() ? a->menu()->objectName().toStdString() : a->objectName().toStdString(), object);
            EXPECT_EQ(a->text().toStdString(), entries[i].text);
            EXPECT_EQ(a->shortcut().toString().toStdString(), entries[i].shortcut);
            // The entries that switch a display bit show it with a check mark.
            const bool displayBit = object == "actionCurva" || object == "actionRefline" ||
                                    object == "actionHighlight" || object == "actionPatch" || object == "actionMesh" ||
                                    object == "actionPolyPatch" || object == "actionPolyMesh" ||
                                    object == "actionCurvaNeedle" || object == "actionContinuity" ||
                                    object == "actionDraftAngle" || object == "actionIsophotes" ||
                                    object == "actionCurvatureBands" || object == "actionMinimumRadius" ||
                                    object == "actionFlipNormals" || object == "actionPanel";
            EXPECT_EQ(a->isCheckable(), displayBit);
        }
    }
    // The two submenus: one entry checked at a time, the first at the start.
    const std::pair<const char*, std::vector<const char*>> submenus[] = {
        {"menuCurvatureKind", {"Gaussian", "Mean", "Maximum Principal", "Minimum Principal", "Weighted"}},
        {"menuCurvatureScale", {"Automatic", "Symmetric", "Robust", "Histogram", "Manual..."}},
        {"menuBandCount", {"Legend Stops", "8 Bands", "16 Bands"}},
    };
    for (const auto& sub : submenus) {
        QMenu* menu = w.window()->findChild<QMenu*>(sub.first);
        ASSERT_NE(menu, nullptr) << sub.first;
        ASSERT_EQ(menu->actions().size(), int(sub.second.size()));
        for (int i = 0; i < menu->actions().size(); ++i) {
            QAction* a = menu->actions()[i];
            EXPECT_EQ(a->text().toStdString(), sub.second[size_t(i)]);
            EXPECT_TRUE(a->isCheckable());
            EXPECT_EQ(a->isChecked(), i == 0) << sub.second[size_t(i)];
            ASSERT_NE(a->actionGroup(), nullptr);
            EXPECT_TRUE(a->actionGroup()->isExclusive());
        }
    }
    EXPECT_FALSE(w.action("actionCurvaNeedle")->isChecked());
    EXPECT_EQ(w.action("actionExit")->toolTip(), "Close");
    EXPECT_FALSE(w.action("actionOpen")->icon().isNull());
    EXPECT_FALSE(w.action("actionExit")->icon().isNull());
    EXPECT_EQ(w.window()->statusBar()->objectName(), "statusBar");
    EXPECT_TRUE(w.window()->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(w.window()->centralWidget(), w.view());
    EXPECT_FALSE(w.view()->hasMouseTracking());
}

// Marks of Curvature, Reflection, Highlight, Patch, Mesh, PolyPatch, PolyMesh and
// Curvature Needles, in that order, after each load and command.
TEST(MainWindowMenus, CheckMarksShowTheDisplayStateAfterLoadsAndCommands)
{
    WindowFixture w;
    w.openScene(squareScene, "first.ox");
    const std::string second = writeFile(w.dir, "second.ox", squareScene);
    const char* const names[] = {"actionCurva", "actionRefline",   "actionHighlight", "actionPatch",
                                 "actionMesh",  "actionPolyPatch", "actionPolyMesh",  "actionCurvaNeedle"};
    auto marks = [&] {
        std::string text;
        for (const char* name : names)
            text += w.action(name)->isChecked() ? '1' : '0';
        return text;
    };
    auto trigger = [&](const char* name) { return [&w, name] { w.action(name)->trigger(); }; };
    const struct {
        const char* step;
        std::function<void()> run;
        const char* marks;
    } steps[] = {
        {"load", [] {}, "00010100"},
        {"needles", trigger("actionCurvaNeedle"), "00010101"},
        {"curvature", trigger("actionCurva"), "10010001"},  // clears PolyPatch
        {"highlight", trigger("actionHighlight"), "00110001"},
        {"mesh", trigger("actionMesh"), "00111001"},
        {"reflection", trigger("actionRefline"), "01011001"},
        {"second load", [&] { w.load(second); }, "00010100"},
        // The needles' entry, unchecked by the load, turns them on again.
        {"needles again", trigger("actionCurvaNeedle"), "00010101"},
    };
    testing::internal::CaptureStdout();
    for (const auto& s : steps) {
        s.run();
        EXPECT_EQ(marks(), s.marks) << s.step;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(testGroupFlag(0, ShowCurvaNeedle));
}

TEST(MainWindowMenus, SlotsInTheirOrder)
{
    const QMetaObject& meta = MainWindow::staticMetaObject;
    EXPECT_STREQ(meta.className(), "MainWindow");
    const char* names[] = {"saveFile()", "openFile()", "setTitle(QString)", "tryLoadFile(QString)", "saveImage()"};
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(meta.method(meta.methodOffset() + i).methodSignature().toStdString(), names[i]);
}

// The open File menu lays out no entry for Save.
TEST(MainWindowMenus, SaveEntryIsNotShown)
{
    WindowFixture w;
    w.openWithArgs({});
    QMenu* file = w.window()->findChild<QMenu*>("menuMesh");
    file->popup(w.window()->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    EXPECT_FALSE(w.action("actionSave")->isVisible());
    EXPECT_TRUE(file->actionGeometry(w.action("actionSave")).isEmpty());
    EXPECT_FALSE(file->actionGeometry(w.action("actionOpen")).isEmpty());
    EXPECT_FALSE(file->actionGeometry(w.action("actionExit")).isEmpty());
    file->close();
}

// Both file dialogs carry their titles; Open's filters start with every format
// it reads and its side bar holds the examples' folder; Save, reached only through its hidden action,
// saves nothing and says so on the debug output.
TEST(MainWindowDialogs, OpenAndSaveTitlesFilterAndTheSaveLine)
{
    static std::vector<std::string> debugLines;
    debugLines.clear();
    WindowFixture w;
    w.openScene(squareScene, "square.ox");
    const QStringList filters = {"Ondrix Files(*.ox)", "Text Files(*.txt)", "All Files(*.*)"};
    const QStringList openFilters = {"All supported files (*.ox *.step *.stp *.iges *.igs *.brep *.obj *.stl *.ply)",
                                     "Ondrix Files(*.ox)",
                                     "STEP Files(*.step *.stp)",
                                     "IGES Files(*.iges *.igs)",
                                     "BREP Files(*.brep)",
                                     "OBJ Files(*.obj)",
                                     "STL Files(*.stl)",
                                     "PLY Files(*.ply)",
                                     "All Files(*.*)"};
    const std::string target = w.dir + "/saved.ox";
    std::vector<std::string> titles;
    w.modals.setHandler([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        titles.push_back(dialog->windowTitle().toStdString());
        EXPECT_EQ(dialog->nameFilters(), dialog->acceptMode() == QFileDialog::AcceptSave ? filters : openFilters);
        if (dialog->acceptMode() == QFileDialog::AcceptOpen) {
            // The shipped examples are a place of the dialog's side bar.
            const QUrl examples = QUrl::fromLocalFile(QString(ONDRIX_EXAMPLES_DIR) + "/");
            EXPECT_TRUE(dialog->sidebarUrls().contains(examples) ||
                        dialog->sidebarUrls().contains(QUrl::fromLocalFile(QString(ONDRIX_EXAMPLES_DIR))))
                << dialog->sidebarUrls().size();
        }
        if (dialog->acceptMode() == QFileDialog::AcceptSave) {
            typeIntoFileDialog(dialog, target);
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept is protected
        } else {
            dialog->reject();
        }
    });
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        debugLines.push_back(text.toStdString());
    });
    w.action("actionOpen")->trigger();
    w.action("actionSave")->trigger();
    qInstallMessageHandler(previous);
    EXPECT_EQ(titles, (std::vector<std::string>{"Open Ondrix File", "Save Ondrix File"}));
    EXPECT_EQ(std::count(debugLines.begin(), debugLines.end(), "Saving is not implemented yet \"" + target + "\""), 1)
        << (debugLines.empty() ? std::string("no debug line") : debugLines.back());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(target)));
    EXPECT_EQ(w.serverTitle(), std::string("square.ox") + emDashApp);
}

TEST(MainWindowKeys, EscClosesTheWindow)
{
    WindowFixture w;
    w.openScene(squareScene);
    // The shortcut needs the active window; the fixture made it so, but a busy
    // server may still be delivering its focus events.
    if (!QTest::qWaitForWindowActive(w.window(), 2000))
        QApplication::setActiveWindow(w.window());
    w.view()->setFocus();
    QTest::keyClick(w.view(), Qt::Key_Escape);
    w.wait();
    EXPECT_FALSE(w.window()->isVisible());
}

// Ctrl+O reaches the window's action although the view swallows keys; a
// cancelled dialog changes nothing.
TEST(MainWindowKeys, CtrlOOpensTheDialogAndCancelKeepsTheScene)
{
    WindowFixture w;
    w.openScene(squareScene, "square.ox");
    w.view()->setFocus();
    QTest::keyClick(w.view(), Qt::Key_O, Qt::ControlModifier);
    w.wait();
    ASSERT_EQ(w.modals.seen.size(), 1u);
    EXPECT_EQ(w.modals.seen[0].className, "QFileDialog");
    EXPECT_EQ(w.serverTitle(), std::string("square.ox") + emDashApp);
    EXPECT_TRUE(showsSquare(w));
}

namespace {

// Scene files whose names need more than Latin-1 or ASCII; each holds its own
// number of squares, so the patch count tells which file was read. "Ω.ox" lies
// beside "?.ox", which a conversion that loses the character would open instead.
struct NamedScene {
    std::string name;  // UTF-8, as the file system holds it
    int squares;
};
const std::vector<NamedScene> namedScenes = {
    {"café.ox", 1}, {"Ω.ox", 2}, {"?.ox", 3}, {"Фасад крыла.ox", 4}, {"曲面.ox", 5}, {"🚗.ox", 6},
};

std::string squares(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += squareScene;
    return text;
}

void writeNamedScenes(const std::string& dir)
{
    for (const NamedScene& s : namedScenes)
        writeFile(dir, s.name, squares(s.squares));
}

}  // namespace

TEST(MainWindowFileNames, CommandLineOpensTheNamedFile)
{
    std::vector<NamedScene> cases = namedScenes;
    // Bytes that are no UTF-8 (a Latin-1 name): opened as given, shown as decodable.
    cases.push_back({"caf\xE9-latin1.ox", 7});
    for (const NamedScene& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w;
        writeNamedScenes(w.dir);
        writeFile(w.dir, "caf\xE9-latin1.ox", squares(7));
        w.openWithArgs({c.name});
        EXPECT_TRUE(w.modals.seen.empty());
        EXPECT_EQ(patchCount, c.squares);
        EXPECT_EQ(w.serverTitle(), QFile::decodeName(c.name.c_str()).toStdString() + emDashApp);
        EXPECT_TRUE(showsSquare(w));
    }
}

TEST(MainWindowFileNames, FileOpenOpensTheChosenFile)
{
    WindowFixture w;
    w.openWithArgs({});
    writeNamedScenes(w.dir);
    for (const NamedScene& c : namedScenes) {
        SCOPED_TRACE(c.name);
        // Chosen as a user does: the name in the dialog, then its Open button.
        w.modals.setHandler([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            typeIntoFileDialog(dialog, w.dir + "/" + c.name);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        });
        w.modals.seen.clear();
        w.action("actionOpen")->trigger();
        w.wait();
        ASSERT_EQ(w.modals.seen.size(), 1u);
        EXPECT_EQ(w.modals.seen[0].className, "QFileDialog");
        EXPECT_EQ(patchCount, c.squares);
        EXPECT_EQ(w.serverTitle(), c.name + emDashApp);
    }
}

namespace {

// Scenes opened again and again through File > Open: a name and the text of the
// file. Other formats join with a line each (a STEP model, a mesh file).
struct RepeatedScene {
    const char* name;
    std::string (*text)();
};

// 20 bicubic patches of a wavy sheet, evaluated at the default level 5: some
// 2 MB of samples, so that a scene kept by mistake shows in the memory.
std::string wavySheet()
{
    std::string text = "group 0 sheet\n";
    char line[96];
    for (int p = 0; p < 20; ++p) {
        text += "5 3 3\n";
        for (int i = 0; i <= 3; ++i)
            for (int j = 0; j <= 3; ++j) {
                const double x = (p % 5) * 3 + i, y = (p / 5) * 3 + j;
                std::snprintf(line, sizeof line, "%g %g %g\n", x, y, 0.3 * std::sin(x) * std::cos(y));
                text += line;
            }
    }
    return text;
}

// A polygon mesh of a 100 x 100 vertex grid.
std::string gridMesh()
{
    const int n = 100;
    std::string text = "1 " + std::to_string(n * n) + " " + std::to_string((n - 1) * (n - 1)) + "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            text += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string((i * j) % 7 * 0.1) + "\n";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int v = j * n + i;
            text += "4 " + std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(v + n + 1) + " " +
                    std::to_string(v + n) + "\n";
        }
    return text;
}

// A torus as a STEP model (rational patches, each face's nets) and as an OBJ mesh.
std::string stepTorus()
{
    const std::string path = makeTempDir() + "/torus.step";
    EXPECT_TRUE(writeStepFile({{"torus", makeTorus(5, 1.5)}}, path));
    return readFile(path);
}

std::string objTorus()
{
    const std::string path = makeTempDir() + "/torus.obj";
    EXPECT_TRUE(writeObjFile(torusMesh(5, 1.5, 120, 60, false), path));
    return readFile(path);
}

const RepeatedScene repeatedScenes[] = {
    {"sheet.ox", wavySheet},
    {"grid.ox", gridMesh},
    {"torus.step", stepTorus},
    {"torus.obj", objTorus},
};

// AddressSanitizer holds freed memory back in its quarantine (a quarter of a
// gigabyte by default) and has its own allocator, so the measure is taken in the
// plain build only; its leak check stands in for it in that build.
constexpr bool heapMeasurable = !underAddressSanitizer;

// What the program holds from malloc, in all arenas. Resident memory would also
// count what the evaluation threads' arenas keep free for later, which varies
// with the order the threads ran in.
long heapKilobytes()
{
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
}

// The least held over a few waits with the events handled: what a load's
// threads or queued events still hold for a moment on a busy machine is not
// kept memory.
long settledHeapKilobytes(WindowFixture& w)
{
    long least = heapKilobytes();
    for (int k = 0; k < 10; ++k) {
        w.wait(20);
        least = std::min(least, heapKilobytes());
    }
    return least;
}

}  // namespace

// Opening the same scene again 100 times keeps the memory held flat (a STEP
// document kept open at every read was 27 kB an open); a failed open in between (a missing file, a folder) keeps what is shown.
TEST(MainWindowMemory, OpeningTheSameSceneAgainKeepsTheMemoryFlat)
{
    for (const RepeatedScene& scene : repeatedScenes) {
        SCOPED_TRACE(scene.name);
        WindowFixture w;
        w.openScene(scene.text(), scene.name);
        const int shownPatches = patchCount;
        const std::string scenePath = w.dir + "/" + scene.name;
        const std::string failing[] = {w.dir + "/missing.ox", w.dir + "/folder.ox"};
        mkdir(failing[1].c_str(), 0700);
        std::string choice;
        w.modals.setHandler([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                // Chosen as a user does: the name in the dialog, then its Open button.
                typeIntoFileDialog(dialog, choice);
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->button(QMessageBox::Ok)->click();
            }
        });
        auto openThroughTheMenu = [&] {
            choice = scenePath;
            w.action("actionOpen")->trigger();
            w.wait(0);
        };
        // A failed open goes through the slot the menu calls: the dialog itself
        // offers only files that are there.
        auto failedOpen = [&](const std::string& path) {
            const size_t boxes = w.modals.seen.size();
            w.load(path);
            EXPECT_EQ(w.modals.seen.size(), boxes + 1) << path;
            EXPECT_EQ(patchCount, shownPatches) << path;
        };
        w.grab();
        const QImage shown = w.lastImage();
        // The first round fills the caches of the dialog and the boxes, and the
        // allocators reach their high-water mark (while a scene's display list
        // is rebuilt the previous one still exists): five opens.
        for (int i = 0; i < 5; ++i)
            openThroughTheMenu();
        failedOpen(failing[0]);
        failedOpen(failing[1]);
        // A frame painted in the middle of a load shows the held picture: on a
        // busy machine some loads take long enough for one, and the GL library
        // keeps what it builds for that drawing the first time.
        w.view()->holdPicture(true);
        w.grab();
        w.view()->holdPicture(false);
        const long first = settledHeapKilobytes(w);
        // Qt's file dialog keeps about 11 kB in caches of its own at every use
        // (measured: the same opens through the slot alone stay flat), so most
        // opens after the first round go through the slot the dialog ends in.
        long middle = first;
        for (int i = 1; i <= 100; ++i) {
            if (i % 10 == 0)
                openThroughTheMenu();
            else
                w.load(scenePath);
            if (i % 25 == 0)
                failedOpen(failing[i / 25 % 2]);
            if (i == 50)
                middle = settledHeapKilobytes(w);
        }
        // Before the grab, whose image buffers are the test's, not the program's.
        const long last = settledHeapKilobytes(w);
        w.grab();
        EXPECT_EQ(w.lastImage(), shown) << "after the last, failed open";
        std::printf("%s: %ld kB after the first round, %ld kB after 50 more opens, %ld kB after 100\n", scene.name,
                    first, middle, last);
        // What an open keeps by mistake adds up in both halves; on a busy
        // machine the GL library may take a block of its own once, at any
        // time (about 1 MB, measured), which shows in one half only. The
        // lesser half stays within 1.5 % (an open may keep 1.5 % / 50 of the
        // memory, as 3 % over the hundred would allow), the whole within 6 %.
        // A scene's objects kept by mistake at every open would add many times
        // that; measured: 0.3 to 0.5 % over the hundred.
        if (heapMeasurable) {
            EXPECT_LT(std::min(middle - first, last - middle), first / 66)
                << first << " kB after the first round, " << middle << " kB after 50 more, " << last << " kB after 100";
            EXPECT_LT(last, first + first / 16) << first << " kB after the first round, " << last << " kB after 100 more";
        }
    }
}

namespace {

// The program's resident memory (what the system counts, free blocks the
// allocator holds included), in kB.
long residentKilobytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The least resident over a few waits with the events handled (see
// settledHeapKilobytes).
long settledResidentKilobytes(WindowFixture& w)
{
    long least = residentKilobytes();
    for (int k = 0; k < 10; ++k) {
        w.wait(20);
        least = std::min(least, residentKilobytes());
    }
    return least;
}

}  // namespace

// 200 opens of one scene file and of one STEP file: resident memory grows
// by no more than 3 % per 200 opens after the second (freed samples go back to
// the system; a STEP file is read in a child of its own).
TEST(MainWindowMemory, ResidentMemoryStaysFlatOver200Opens)
{
    if (underAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's quarantine holds freed memory back";
    const RepeatedScene scenes[] = {{"sheet.ox", wavySheet}, {"torus.step", stepTorus}};
    for (const RepeatedScene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        WindowFixture w;
        w.openScene(scene.text(), scene.name);
        const std::string path = w.dir + "/" + scene.name;
        w.load(path);
        const long second = settledResidentKilobytes(w);
        long middle = second;
        for (int i = 3; i <= 200; ++i) {
            w.load(path);
            if (i == 101)
                middle = settledResidentKilobytes(w);
        }
        const long last = settledResidentKilobytes(w);
        std::printf("%s: %ld kB resident after the second open, %ld kB after the 101st, %ld kB after the 200th\n",
                    scene.name, second, middle, last);
        // As in the test above: on a busy machine a load may paint the held
        // picture, and the GL library then takes memory once (3 to 8 MB
        // measured, flat over 400 opens after it), in one half only. What an
        // open keeps adds up in both: the lesser half stays within 1.5 %.
        EXPECT_LT(std::min(middle - second, last - middle), second * 15 / 1000)
            << second << " kB after the second open, " << middle << " kB after the 101st, " << last << " kB after 200";
        EXPECT_LT(last, second + second * 6 / 100) << second << " kB after the second open, " << last << " kB after 200";
    }
}
