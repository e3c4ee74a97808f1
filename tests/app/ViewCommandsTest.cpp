#include <QAction>
#include <QColorDialog>
#include <QCoreApplication>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "interrogation/ColourScale.h"
#include "render/Navigation.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

// A unit square facing the viewer, in group 0 and two named groups (the named
// ones stacked at the same place, so the picture is one square).
const char* const groupedSquares =
    "1 4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n"
    "group 0 left\n1 4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n"
    "group 0 right\n1 4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n";
const char* const square = "1 4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n";

// Rectangle of the pixels that differ from the background (taken at the top left corner).
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Box objectBox(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    Box b;
    b.left = image.width();
    b.top = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

int count(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

}  // namespace

// ---- View menu

TEST(ViewCommands, EveryEntryTogglesItsBitForEveryGroup)
{
    WindowFixture w;
    w.openScene(groupedSquares);
    ASSERT_EQ(groupCount, 2);
    const std::pair<const char*, int> entries[] = {
        {"actionPatch", ShowPatch},       {"actionMesh", ShowMesh},       {"actionPolyPatch", ShowPolyPatch},
        {"actionPolyMesh", ShowPolyMesh}, {"actionCurva", ShowCurva},     {"actionCurvaNeedle", ShowCurvaNeedle},
        {"actionHighlight", ShowHighlight}, {"actionRefline", ShowRefline},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.first);
        int before[3];
        for (int g = 0; g <= 2; ++g)
            before[g] = groupFlags[g];
        w.action(e.first)->trigger();
        for (int g = 0; g <= 2; ++g)
            EXPECT_EQ(groupFlags[g] & e.second, ~before[g] & e.second) << "group " << g;
        EXPECT_EQ(sceneDirty, 0) << "not repainted at once";
        // Put the bits back for the next entry (the mode entries also clear others).
        for (int g = 0; g <= 2; ++g)
            groupFlags[g] = before[g];
        sceneDirty = 1;
    }
}

TEST(ViewCommands, FacesAndEdgesShowAsTheEntriesSay)
{
    WindowFixture w;
    w.openScene(groupedSquares);
    w.grab();
    const auto surface = w.centrePixel();
    EXPECT_FALSE(nearColour(surface, 255, 255, 255, 10));
    w.action("actionPolyPatch")->trigger();
    w.grab();
    EXPECT_TRUE(nearColour(w.centrePixel(), 255, 255, 255, 0)) << "faces still shown";
    w.action("actionPolyMesh")->trigger();
    const Box edges = objectBox(w.grab());
    EXPECT_NEAR(edges.width(), 350, 3);
    w.action("actionPolyPatch")->trigger();
    w.grab();
    EXPECT_TRUE(nearColour(w.pixel(300, 300), surface.r, surface.g, surface.b, 3));
}

TEST(ViewCommands, CurvatureHighlightAndReflectionExcludeOneAnother)
{
    WindowFixture w;
    w.openScene(groupedSquares);
    auto all = [](int bits) {
        for (int g = 0; g <= groupCount; ++g)
            if ((groupFlags[g] & (ShowCurva | ShowHighlight | ShowRefline | ShowPolyPatch)) != bits)
                return false;
        return true;
    };
    testing::internal::CaptureStdout();
    w.action("actionRefline")->trigger();
    EXPECT_TRUE(all(ShowRefline));
    w.action("actionHighlight")->trigger();
    EXPECT_TRUE(all(ShowHighlight));
    w.action("actionHighlight")->trigger();
    EXPECT_TRUE(all(0));
    EXPECT_EQ(count(capturedStdout(), "Curvature bound"), 0);

    w.action("actionPolyPatch")->trigger();
    w.action("actionRefline")->trigger();
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    EXPECT_TRUE(all(ShowCurva));
    w.action("actionCurva")->trigger();
    EXPECT_TRUE(all(0));
    EXPECT_EQ(count(capturedStdout(), "Curvature bound"), 2);
    w.grab();
    EXPECT_TRUE(nearColour(w.centrePixel(), 255, 255, 255, 0)) << "faces stay hidden after the map";
    w.action("actionPolyPatch")->trigger();
    EXPECT_TRUE(all(ShowPolyPatch));
    w.grab();
    EXPECT_FALSE(nearColour(w.centrePixel(), 255, 255, 255, 10));
}

TEST(ViewCommands, NeedlesEntryCheckedAndUncheckedTogglesTwice)
{
    WindowFixture w;
    w.openScene(groupedSquares);
    QAction* needles = w.action("actionCurvaNeedle");
    EXPECT_TRUE(needles->isCheckable());
    EXPECT_FALSE(needles->isChecked());
    testing::internal::CaptureStdout();
    needles->trigger();
    EXPECT_TRUE(needles->isChecked());
    for (int g = 0; g <= groupCount; ++g)
        EXPECT_TRUE(groupFlags[g] & ShowCurvaNeedle) << g;
    needles->trigger();
    EXPECT_FALSE(needles->isChecked());
    for (int g = 0; g <= groupCount; ++g)
        EXPECT_FALSE(groupFlags[g] & ShowCurvaNeedle) << g;
    // Checking an entry that is already checked is no toggle.
    needles->setChecked(true);
    needles->setChecked(true);
    EXPECT_TRUE(testGroupFlag(0, ShowCurvaNeedle));
    needles->setChecked(false);
    EXPECT_FALSE(testGroupFlag(0, ShowCurvaNeedle));
    EXPECT_EQ(count(capturedStdout(), "Curvature bound"), 4);
}

// No menu entry reaches toggleSmooth; its code 512 is no command.
TEST(ViewCommands, SmoothSlotChangesNothing)
{
    WindowFixture w;
    w.openScene(groupedSquares);
    const QImage before = w.grab();
    int flags[3];
    for (int g = 0; g <= 2; ++g)
        flags[g] = groupFlags[g];
    ASSERT_TRUE(QMetaObject::invokeMethod(w.view(), "toggleSmooth", Qt::DirectConnection));
    EXPECT_EQ(sceneDirty, 0);
    for (int g = 0; g <= 2; ++g)
        EXPECT_EQ(groupFlags[g], flags[g]) << g;
    EXPECT_TRUE(testGroupFlag(0, SmoothShading));
    EXPECT_EQ(w.grab(), before);
}

// ---- Colour dialog

TEST(ViewCommands, ColourDialogColoursEveryGroupAndShowsIt)
{
    WindowFixture w;
    w.openScene(groupedSquares);
    w.grab();
    const auto before = w.centrePixel();
    QColor initial;
    w.modals.setHandler([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        initial = dialog->currentColor();
        dialog->setCurrentColor(QColor(255, 255, 255));
        dialog->accept();
    });
    w.action("actionChange_Color")->trigger();
    w.wait();
    ASSERT_EQ(w.modals.seen.size(), 1u);
    EXPECT_EQ(w.modals.seen[0].className, "QColorDialog");
    EXPECT_EQ(initial, QColor(0, 255, 0));
    for (int g = 0; g <= groupCount; ++g)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(groupColour[g][c], 1.0f) << "group " << g;
    EXPECT_EQ(sceneDirty, 0) << "not repainted at once";
    const auto after = w.view()->grabFrameBuffer().pixel(350, 350);
    // The ochre surface turns grey: equal channels, brighter in blue.
    EXPECT_EQ(qRed(after), qGreen(after));
    EXPECT_EQ(qGreen(after), qBlue(after));
    EXPECT_GT(qBlue(after), before.b + 50);
}

TEST(ViewCommands, CancelledColourDialogChangesNothingAndDoesNotRepaint)
{
    WindowFixture w;
    w.openScene(groupedSquares);
    w.grab();
    // The dialog first moves off the screen, so that closing it uncovers nothing
    // of the view; then a pending rebuild is set, which any repaint would clear.
    int ticks = 0;
    w.modals.setHandler([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        if (++ticks == 1) {
            dialog->move(4000, 4000);
            return;
        }
        if (ticks < 5)
            return;
        sceneDirty = 1;
        dialog->setCurrentColor(QColor(255, 0, 0));
        dialog->reject();
    });
    w.action("actionChange_Color")->trigger();
    ASSERT_EQ(w.modals.seen.size(), 1u);
    EXPECT_EQ(sceneDirty, 1) << "repainted after cancel";
    for (int g = 0; g <= groupCount; ++g) {
        EXPECT_FLOAT_EQ(groupColour[g][0], 0.65f) << g;
        EXPECT_FLOAT_EQ(groupColour[g][1], 0.5f) << g;
        EXPECT_FLOAT_EQ(groupColour[g][2], 0.1f) << g;
    }
}

// ---- Navigation through the real widget

// Each check also shows that no drag rebuilds the display list: the colour is
// changed behind the renderer's back, and the picture keeps the recorded one.
class ViewNavigation : public testing::Test {
protected:
    void SetUp() override
    {
        // A load keeps zoom, pan and the stops; start from the program's own start.
        zoomFactor = 1.0f;
        panX = panY = 0;
        zoomStarted = panStarted = false;
        draggedStop = -1;
        const double stops[RampStopCount] = {0.0, 0.25, 0.5, 0.75, 1.0};
        for (int k = 0; k < RampStopCount; ++k)
            rampStops[k] = stops[k];
        w.openScene(square);
        original = objectBox(w.grab());
        surface = w.centrePixel();
        ASSERT_NEAR(original.width(), 350, 2);
        ASSERT_NEAR(original.height(), 350, 2);
        for (int c = 0; c < 3; ++c)
            groupColour[0][c] = c == 2 ? 1.0f : 0.0f;
        centre = QPoint(windowWidth / 2, windowHeight / 2);
    }
    void expectNoRebuild()
    {
        EXPECT_EQ(sceneDirty, 0);
        const QImage image = w.grab();
        const QRgb c = image.pixel(objectCentre(image));
        EXPECT_TRUE(nearColour({qRed(c), qGreen(c), qBlue(c)}, surface.r, surface.g, surface.b, 3))
            << "the scene was rebuilt: " << qRed(c) << " " << qGreen(c) << " " << qBlue(c);
    }
    static QPoint objectCentre(const QImage& image)
    {
        const Box b = objectBox(image);
        return QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    WindowFixture w;
    Mouse mouse{w};
    Box original;
    WindowFixture::Rgb surface{};
    QPoint centre;
};

TEST_F(ViewNavigation, DragTurnsThePicture)
{
    // From the centre half way to the right edge: the trackball point goes from
    // (0, 0, 1) to (0.5, 0, sqrt 0.75), and the frame turns by 1.5 x 90 x |step|
    // degrees about the vertical axis, which narrows the square by its cosine.
    const double X = 0.5, Z = std::sqrt(1 - X * X);
    const double degrees = 1.5 * 90 * std::sqrt(X * X + (1 - Z) * (1 - Z));
    mouse.press(centre);
    mouse.move(centre + QPoint(int(X * windowWidth / 2), 0));
    mouse.release(centre + QPoint(int(X * windowWidth / 2), 0));
    EXPECT_FALSE(rotating);
    const Box turned = objectBox(w.grab());
    EXPECT_NEAR(turned.width(), 350 * std::cos(degrees * M_PI / 180), 3);
    EXPECT_NEAR(turned.height(), 350, 2);
    expectNoRebuild();
    // The orientation stays: a second grab shows the same picture.
    EXPECT_EQ(objectBox(w.grab()).width(), turned.width());
}

// Moves with Shift held after the turning move zoom (here by nothing: they go
// sideways) and repaint, but turn no further: the step belongs to its move.
TEST_F(ViewNavigation, ZoomMovesAfterATurnDoNotTurnAgain)
{
    const double X = 0.5, Z = std::sqrt(1 - X * X);
    const double degrees = 1.5 * 90 * std::sqrt(X * X + (1 - Z) * (1 - Z));
    const QPoint turned = centre + QPoint(int(X * windowWidth / 2), 0);
    mouse.press(centre);
    mouse.move(turned);
    for (int k = 1; k <= 4; ++k)
        mouse.move(turned + QPoint(k, 0), Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(zoomFactor, 1.0f);
    EXPECT_NEAR(objectBox(w.grabShown()).width(), 350 * std::cos(degrees * M_PI / 180), 3) << "during the drag";
    mouse.release(turned + QPoint(4, 0), Qt::ShiftModifier);
    EXPECT_NEAR(objectBox(w.grab()).width(), 350 * std::cos(degrees * M_PI / 180), 3);
}

TEST_F(ViewNavigation, ClickWithoutMoveLeavesThePicture)
{
    const QImage before = w.grab();
    mouse.press(centre + QPoint(40, -30));
    mouse.release(centre + QPoint(40, -30));
    EXPECT_EQ(w.grab(), before);
}

TEST_F(ViewNavigation, ShiftDragMakesTheObjectLarger)
{
    // The toolkit drops moves that do not change the position, so the recording
    // move goes one pixel aside.
    mouse.press(centre, Qt::ShiftModifier);
    mouse.move(centre + QPoint(1, 0), Qt::ShiftModifier);     // records only
    mouse.move(centre + QPoint(1, -40), Qt::ShiftModifier);  // 40 pixels up: x 1.2
    mouse.release(centre + QPoint(1, -40), Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(zoomFactor, 1.2f);
    const Box zoomed = objectBox(w.grab());
    EXPECT_NEAR(zoomed.width(), 420, 3);
    EXPECT_NEAR(zoomed.height(), 420, 3);
    expectNoRebuild();
}

TEST_F(ViewNavigation, LongShiftDragDownKeepsTheObjectVisible)
{
    mouse.press(QPoint(centre.x(), 10), Qt::ShiftModifier);
    mouse.move(QPoint(centre.x() + 1, 10), Qt::ShiftModifier);
    mouse.move(QPoint(centre.x() + 1, 10 + 200), Qt::ShiftModifier);  // 200 pixels down in one move
    mouse.release(QPoint(centre.x() + 1, 10 + 200), Qt::ShiftModifier);
    EXPECT_GT(zoomFactor, 0.0f);
    const Box small = objectBox(w.grab());
    EXPECT_GT(small.width(), 0) << "the object vanished";
    EXPECT_LT(small.width(), original.width());
    // Zooming back in brings it back larger; the drag went on from the last position.
    mouse.press(centre, Qt::ShiftModifier);
    mouse.move(centre + QPoint(1, 0), Qt::ShiftModifier);
    mouse.move(centre + QPoint(0, -100), Qt::ShiftModifier);
    mouse.release(centre + QPoint(0, -100), Qt::ShiftModifier);
    EXPECT_GT(objectBox(w.grab()).width(), small.width());
    expectNoRebuild();
}

TEST_F(ViewNavigation, AltDragMovesTheObjectWithTheMouse)
{
    mouse.press(centre, Qt::AltModifier);
    mouse.move(centre + QPoint(0, 1), Qt::AltModifier);  // records only
    mouse.move(centre + QPoint(50, 31), Qt::AltModifier);
    mouse.release(centre + QPoint(50, 30), Qt::AltModifier);
    // 0.5 % of the view size (1, the square's side, shown as 350 pixels) per pixel.
    const Box moved = objectBox(w.grab());
    EXPECT_NEAR(moved.left - original.left, 50 * 0.005 * 350, 2);
    EXPECT_NEAR(moved.top - original.top, 30 * 0.005 * 350, 2);
    EXPECT_NEAR(moved.width(), original.width(), 1);
    expectNoRebuild();
}

TEST_F(ViewNavigation, ControlDragTurnsOverTheLegendAndPlainPressDragsAStop)
{
    testing::internal::CaptureStdout();
    w.action("actionCurvaNeedle")->trigger();
    // Stop 2 lies 0.7 below the centre at device x 0.7 .. 0.72.
    const QPoint stop2(int(windowWidth / 2 * 1.71), int(windowHeight / 2 * 1.7));
    mouse.press(stop2);
    EXPECT_EQ(draggedStop, 2);
    EXPECT_FALSE(rotating);
    mouse.move(stop2 + QPoint(0, -int(0.05 * windowHeight / 2)));  // up by 0.05: s = 0.625
    EXPECT_NEAR(rampStops[2], 0.625, 0.01);
    EXPECT_FALSE(rotating);
    const std::string beforeRelease = capturedStdout();
    testing::internal::CaptureStdout();
    mouse.release(stop2);
    EXPECT_EQ(count(capturedStdout(), "Curvature bound"), 1);
    EXPECT_EQ(draggedStop, -1);
    EXPECT_EQ(count(beforeRelease, "Curvature bound"), 1);  // the needles entry's own line
    w.grab();

    // With Control the same place turns the scene.
    const QImage before = w.grab();
    mouse.press(stop2, Qt::ControlModifier);
    EXPECT_TRUE(rotating);
    mouse.move(stop2 + QPoint(-200, 0), Qt::ControlModifier);
    mouse.release(stop2 + QPoint(-200, 0), Qt::ControlModifier);
    EXPECT_NE(w.grab(), before);
}
