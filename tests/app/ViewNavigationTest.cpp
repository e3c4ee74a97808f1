#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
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

// A mesh box [x0, x1] x [y0, y1] x [z0, z1] of six quadrilaterals.
std::string meshBox(double x0, double x1, double y0, double y1, double z0, double z1)
{
    std::string s = "1 8 6\n";
    for (int c = 0; c < 8; ++c)
        s += std::to_string(c & 1 ? x1 : x0) + " " + std::to_string(c & 2 ? y1 : y0) + " " +
             std::to_string(c & 4 ? z1 : z0) + "\n";
    s += "4 0 2 3 1\n4 4 5 7 6\n4 0 1 5 4\n4 2 6 7 3\n4 0 4 6 2\n4 1 3 7 5\n";
    return s;
}

// A block 4 x 2 x 1 with a tag 0.5 x 0.5 x 0.5 on top at its (+x, +y) corner, in
// a group of its own.
std::string taggedBlock()
{
    return "group 0 block\n" + meshBox(0, 4, 0, 2, 0, 1) + "group 0 tag\n" + meshBox(3.5, 4, 1.5, 2, 1, 1.5);
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    double width() const { return right - left + 1; }
    double height() const { return bottom - top + 1; }
    double centreX() const { return (left + right + 1) / 2.0; }
    double centreY() const { return (top + bottom + 1) / 2.0; }
};

// The pixels that differ from the background (the top left corner), optionally
// only those of one colour.
Box objectBox(const QImage& image, const QRgb* only = nullptr)
{
    const QRgb background = image.pixel(0, 0);
    Box b;
    b.left = image.width();
    b.top = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == background)
                continue;
            if (only && (std::abs(qRed(p) - qRed(*only)) > 40 || qGreen(p) > 60 || qBlue(p) > 60))
                continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    return b;
}

void wheel(WindowFixture& w, QPoint at, int angle)
{
    QWheelEvent event(QPointF(at), QPointF(w.view()->mapToGlobal(at)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.view(), &event);
    QCoreApplication::processEvents();
}

void paintTagRed()
{
    for (int g = 1; g <= groupCount; ++g)
        if (std::string(groupNames[g]) == "tag") {
            groupColour[g][0] = 1;
            groupColour[g][1] = groupColour[g][2] = 0;
        }
    sceneDirty = 1;
}

}  // namespace

// Each notch scales the picture by 1.2 about the mouse: every corner of the
// picture moves away from the mouse by that factor, so the scene point under
// the mouse keeps its pixel.
TEST(WindowNavigation, WheelZoomsAboutThePointUnderTheMouse)
{
    WindowFixture w;
    w.openScene(meshBox(0, 4, 0, 2, 0, 1));
    // Pixel edges of the picture: left, right + 1, top, bottom + 1, followed in
    // double precision also where they leave the view.
    const Box first = objectBox(w.grab());
    double edges[4] = {double(first.left), first.right + 1.0, double(first.top), first.bottom + 1.0};
    struct Step {
        QPoint at;
        int angle;
    } steps[] = {{{200, 380}, 120}, {{200, 380}, 240}, {{500, 300}, -120}, {{330, 420}, -360}, {{60, 90}, 120}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.at.x()) + ", " + std::to_string(s.at.y()) + " by " + std::to_string(s.angle));
        wheel(w, s.at, s.angle);
        const Box after = objectBox(w.grab());
        const double scale = std::pow(1.2, s.angle / 120.0);
        const double mouse[4] = {s.at.x() + 0.5, s.at.x() + 0.5, s.at.y() + 0.5, s.at.y() + 0.5};
        const double seen[4] = {double(after.left), after.right + 1.0, double(after.top), after.bottom + 1.0};
        for (int e = 0; e < 4; ++e) {
            edges[e] = mouse[e] + scale * (edges[e] - mouse[e]);
            if (edges[e] > 1 && edges[e] < 699)
                EXPECT_NEAR(seen[e], edges[e], 2) << "edge " << e;
        }
    }
}

// The standard views with z up: the block's extents fill 90 % of the view in its
// longer direction on screen, and the tag shows in the corner it must.
TEST(WindowNavigation, StandardViewsFrameTheBlock)
{
    WindowFixture w;
    w.openScene(taggedBlock());
    paintTagRed();
    const double side = 700, full = 0.9 * side;
    const double s2 = std::sqrt(2.0), s6 = std::sqrt(6.0);
    struct Case {
        const char* action;
        double width, height;  // the box of the scene on screen, in scene units
        int tagX, tagY;        // the tag's side: -1 left / top, +1 right / bottom
        double pictureHeight;  // of the drawn shape, when less than the box's
    } cases[] = {
        {"actionViewFront", 4, 1.5, 1, -1, 0},   // x right, z up
        {"actionViewBack", 4, 1.5, -1, -1, 0},   // -x right
        {"actionViewTop", 4, 2, 1, -1, 0},       // x right, y up
        {"actionViewBottom", 4, 2, 0, 0, 0},     // x right, y down; the block hides the tag
        {"actionViewLeft", 2, 1.5, -1, -1, 0},   // -y right
        {"actionViewRight", 2, 1.5, 1, -1, 0},   // y right
        // Right (x + y) / sqrt 2 over 0 .. 6; up (2z + y - x) / sqrt 6 over -4 .. 5
        // for the box, -4 .. 4 for the block and tag themselves.
        {"actionViewIsometric", 6 / s2, 9 / s6, 1, 0, 8 / s6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // From a turned, panned and zoomed view.
        wheel(w, QPoint(100, 100), 240);
        w.action(c.action)->trigger();
        const QImage image = w.grab();
        const Box shape = objectBox(image);
        const double perUnit = full / std::max(c.width, c.height);
        EXPECT_NEAR(shape.width(), c.width * perUnit, 2);
        EXPECT_NEAR(shape.height(), (c.pictureHeight > 0 ? c.pictureHeight : c.height) * perUnit, 2);
        if (c.pictureHeight == 0) {
            EXPECT_NEAR(shape.centreX(), side / 2, 2);
            EXPECT_NEAR(shape.centreY(), side / 2, 2);
        }
        const QRgb red = qRgb(255, 0, 0);
        const Box tag = objectBox(image, &red);
        if (c.tagX == 0 && c.tagY == 0) {
            EXPECT_GT(tag.left, tag.right) << "tag seen through the block";
            continue;
        }
        ASSERT_LE(tag.left, tag.right) << "tag not seen";
        if (c.tagX != 0)
            EXPECT_EQ(tag.centreX() > shape.centreX(), c.tagX > 0);
        if (c.tagY != 0)
            EXPECT_EQ(tag.centreY() > shape.centreY(), c.tagY > 0);
    }
    // The keys 1 .. 7 are the view's: Front again by its key.
    w.action("actionViewTop")->trigger();
    const QImage top = w.grab();
    w.action("actionViewFront")->trigger();
    const QImage front = w.grab();
    w.action("actionViewTop")->trigger();
    QTest::keyClick(w.view(), Qt::Key_1);
    EXPECT_EQ(w.grab(), front);
    QTest::keyClick(w.view(), Qt::Key_3);
    EXPECT_EQ(w.grab(), top);
    EXPECT_EQ(w.action("actionViewIsometric")->text().toStdString(), "Isometric\t7");
}

TEST(WindowNavigation, FitAllAfterPanAndZoomRestoresTheFramedPicture)
{
    WindowFixture w;
    w.openScene(taggedBlock());
    Mouse mouse(w);
    // A turn first, so that the framing is of the turned scene.
    mouse.press(QPoint(350, 350));
    mouse.move(QPoint(380, 330));
    mouse.release(QPoint(380, 330));
    w.action("actionFitAll")->trigger();
    const QImage framed = w.grab();
    const Box shape = objectBox(framed);
    EXPECT_NEAR(std::max(shape.width(), shape.height()), 630, 40) << "about 90 % of the view";
    // The middle button pans: the picture follows the mouse exactly.
    mouse.press(QPoint(300, 300), Qt::NoModifier, Qt::MiddleButton);
    mouse.move(QPoint(340, 280));
    mouse.move(QPoint(360, 250));
    const Box panned = objectBox(w.grab());
    mouse.release(QPoint(360, 250), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_NEAR(panned.left - shape.left, 60, 1);
    EXPECT_NEAR(panned.top - shape.top, -50, 1);
    wheel(w, QPoint(500, 500), -360);
    EXPECT_NE(framed, w.grab());
    QTest::keyClick(w.view(), Qt::Key_Home);  // the view's key for Fit All
    const QImage again = w.grab();
    const Box back = objectBox(again);
    EXPECT_NEAR(back.left, shape.left, 1);
    EXPECT_NEAR(back.right, shape.right, 1);
    EXPECT_NEAR(back.top, shape.top, 1);
    EXPECT_NEAR(back.bottom, shape.bottom, 1);
}
