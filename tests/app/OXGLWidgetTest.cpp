/*
 * Exercises the OpenGL view by Qt's own routes: its meta-object, resizes, synthetic keys and mouse
 * moves, and menu actions found by object name. Nearly all tests open a WindowFixture first, act
 * on the view, and then compare grabbed pixels or the globals that hold the view's state, such as
 * groupColour, sceneDirty and windowHeight. Where a test reads a global without waiting for
 * events, the effect has to have come within the call itself.
 */
#include <GL/gl.h>

#include <QAction>
#include <QColorDialog>
#include <QMetaMethod>
#include <QTest>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {
// A unit square as four points and two triangles with zero-based corners; both triangles share the
// diagonal from point 0 to point 2, through the square's middle.
const char* const squareScene = "1 4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n";
}

TEST(OXGLWidgetClass, SlotsInTheirOrder)
{
    const QMetaObject& meta = OXGLWidget::staticMetaObject;
    EXPECT_STREQ(meta.className(), "OXGLWidget");
    const char* slotNames[] = {"toggleHighlight()", "toggleSmooth()",   "toggleMesh()",       "togglePatch()",
                           "togglePolyMesh()",  "togglePolyPatch()", "toggleCurva()",      "toggleCurvaNeedle()",
                           "toggleRefline()",   "colorDialog()"};
    // Subtracting the offset leaves out the methods inherited from the base classes. The assertion
    // ends the test before the loop could index past the last method.
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), 10);
    for (int i = 0; i < 10; ++i) {
        QMetaMethod m = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(m.methodType(), QMetaMethod::Slot);
        EXPECT_EQ(m.methodSignature().toStdString(), slotNames[i]);
    }
}

// The view starts at 700 x 700, yet the window shrinks to a small minimum (a
// screen of 768 pixels or less has no room for 700 pixels of view and the menu).
TEST(OXGLWidgetSize, StartsAt700AndShrinksToASmallMinimum)
{
    {
        OXGLWidget unshown;
        EXPECT_EQ(unshown.sizeHint(), QSize(700, 700));
        EXPECT_TRUE(unshown.format().sampleBuffers());
    }
    WindowFixture w;
    w.openWithArgs({});
    EXPECT_EQ(w.view()->size(), QSize(700, 700));
    // Measured, not assumed, because menu and status bar heights vary with style and font. If they
    // took 50 pixels, a window 360 high would leave a view of 310.
    const int menuAndStatus = w.window()->height() - w.view()->height();
    const struct {
        QSize window, view;
    } cases[] = {
        {QSize(480, 360), QSize(480, 360 - menuAndStatus)},
        {QSize(320, 240), QSize(320, 240 - menuAndStatus)},
        // Below the minimum the view stays at it.
        {QSize(40, 30), QSize(OXGLWidget::MinimumViewWidth, OXGLWidget::MinimumViewHeight)},
    };
    for (const auto& c : cases) {
        w.window()->resize(c.window);
        w.wait();
        EXPECT_EQ(w.view()->size(), c.view) << c.window.width() << " x " << c.window.height();
        // The hint follows the viewport.
        EXPECT_EQ(w.view()->sizeHint(), c.view);
    }
    EXPECT_EQ(w.view()->minimumSizeHint(), QSize(OXGLWidget::MinimumViewWidth, OXGLWidget::MinimumViewHeight));
}

// Height 0 leaves the aspect ratio undefined: the program keeps running and the
// picture is the same again once the view has its height back.
TEST(OXGLWidgetSize, HeightZeroKeepsRunningAndRedrawsWhenItGrowsBack)
{
    WindowFixture w;
    w.openScene(squareScene);
    const QSize size = w.view()->size();
    const QImage before = w.grab();
    // Resizing the widget itself gets past minimumSizeHint, which only the layout respects; the
    // windowHeight check confirms that 0 reached the view.
    w.view()->resize(size.width(), 0);
    w.wait();
    EXPECT_EQ(windowHeight, 0);
    // glGetDoublev reads from the current context, so the view's has to be made current first. A
    // division by the zero height would show up as an infinity or NaN in the matrix.
    w.view()->makeCurrent();
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (double v : projection)
        EXPECT_TRUE(std::isfinite(v));
    // updateGL paints at once, so the drawing code really runs at height 0.
    w.view()->updateGL();
    w.wait();
    w.view()->resize(size);
    w.wait();
    EXPECT_EQ(windowHeight, size.height());
    EXPECT_EQ(w.grab(), before);
}

// Keys in the view do nothing: no repaint is asked for and nothing changes.
TEST(OXGLWidgetInput, KeysHaveNoEffectAndMovesWithoutButtonAreNotTracked)
{
    WindowFixture w;
    w.openScene(squareScene);
    const QImage before = w.grab();
    const int flags = groupFlags[0];
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Plus, Qt::Key_Left})
        QTest::keyClick(w.view(), key);
    QTest::mouseMove(w.view(), QPoint(10, 10));
    QTest::mouseMove(w.view(), QPoint(200, 300));
    w.wait();
    EXPECT_EQ(groupFlags[0], flags);
    EXPECT_TRUE(w.window()->isVisible());
    // Without tracking, Qt sends move events to a widget only while a button is held.
    EXPECT_FALSE(w.view()->hasMouseTracking());
    EXPECT_EQ(w.grab(), before);
}

TEST(OXGLWidgetColour, CancelledDialogChangesNothing)
{
    WindowFixture w;
    w.openScene(squareScene);
    w.grab();
    ASSERT_EQ(sceneDirty, 0);
    QColor initial;
    // Set before the trigger, because the handler is what closes the modal dialog. A failed
    // assertion in here leaves only the lambda; initial then stays an invalid colour and the
    // comparison below fails too.
    w.modals.setHandler([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        initial = dialog->currentColor();
        dialog->reject();
    });
    w.action("actionChange_Color")->trigger();
    ASSERT_EQ(w.modals.seen.size(), 1u);
    EXPECT_EQ(initial, QColor(0, 255, 0));
    EXPECT_FLOAT_EQ(groupColour[0][0], 0.65f);
    EXPECT_EQ(sceneDirty, 0);
}

TEST(OXGLWidgetColour, WhiteGivesEveryGroupWhite)
{
    WindowFixture w;
    w.openScene("group 0 a\n1 3 1\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\ngroup 0 b\n1 3 1\n1 1 0\n1 2 0\n2 1 0\n3 0 1 2\n");
    w.modals.setHandler([](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        dialog->setCurrentColor(Qt::white);
        dialog->accept();
    });
    w.action("actionChange_Color")->trigger();
    w.wait();
    // The bound is inclusive: with a groupCount of 2, entries 0, 1 and 2 all have to be white.
    for (int g = 0; g <= groupCount; ++g)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(groupColour[g][c], 1.0f) << g;
}

// Each View action reaches its display command and repaints at once.
TEST(OXGLWidgetSlots, ViewActionsToggleTheirBits)
{
    WindowFixture w;
    w.openScene(squareScene);
    const std::pair<const char*, int> actions[] = {
        {"actionPatch", ShowPatch},       {"actionMesh", ShowMesh},         {"actionPolyPatch", ShowPolyPatch},
        {"actionPolyMesh", ShowPolyMesh}, {"actionCurva", ShowCurva},       {"actionHighlight", ShowHighlight},
        {"actionRefline", ShowRefline},   {"actionCurvaNeedle", ShowCurvaNeedle}};
    for (const auto& a : actions) {
        SCOPED_TRACE(a.first);
        // Taking the starting state from the flag lets the loop cover bits that begin on as well
        // as off. The second trigger restores it, so the next action starts from the same picture.
        const bool before = testGroupFlag(0, a.second);
        w.action(a.first)->trigger();
        EXPECT_NE(testGroupFlag(0, a.second), before);
        EXPECT_EQ(sceneDirty, 0) << "not repainted at once";
        w.action(a.first)->trigger();
        EXPECT_EQ(testGroupFlag(0, a.second), before);
    }
    // Edges appear the moment PolyMesh is chosen.
    w.action("actionPolyMesh")->trigger();
    // The shared diagonal crosses the centre pixel, so a drawn edge turns it nearly black.
    QImage shown = w.view()->grabFrameBuffer();
    const QPoint centre(shown.width() / 2, shown.height() / 2);
    EXPECT_LT(qRed(shown.pixel(centre)), 20);
}
