#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

#include "analysis/SectionDrawing.h"
#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/BezierReference.h"
#include "tests/support/WindowFixture.h"

// View > Sections... in the real window: planes added, moved, hidden and
// removed through the dialog's widgets, the comb keys, the plane at the
// cursor and the curvature graph's mark, each checked in the view's pixels.

namespace {

// The paraboloid z = (x^2 + y^2)/2 over [-1, 1]^2, seen from above.
std::string paraboloidScene() { return quadRecord(2, 2, paraboloid(), false); }

// Pixels of the first section's colour (a strong red) in the rows y0 ... y1.
int redIn(const QImage& image, int y0, int y1)
{
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(image.height() - 1, y1); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qRed(c) > 150 && qRed(c) > 2.5 * qGreen(c) && qBlue(c) < 90;
        }
    return n;
}

// The width of the box of the red pixels.
int redWidth(const QImage& image)
{
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) > 150 && qRed(c) > 2.5 * qGreen(c) && qBlue(c) < 90) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right >= left ? right - left + 1 : 0;
}

template <class T>
T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Types a number into a spin box as a user does: select all, type, Enter.
void typeNumber(QAbstractSpinBox* box, const char* text)
{
    box->setFocus();
    QLineEdit* edit = box->findChild<QLineEdit*>();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QDialog* openSectionsDialog(WindowFixture& w)
{
    w.action("actionSections")->trigger();
    w.wait();
    QDialog* dialog = w.window()->findChild<QDialog*>(QStringLiteral("sectionsDialog"));
    EXPECT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog && dialog->isVisible());
    // Shown and settled (its activation, where the server gives one, has
    // come) before a test gives the main window the keys back.
    if (dialog)
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    w.wait(100);
    return dialog;
}

// The view's keys are the main window's shortcuts: it has to be the active
// window, not the dialog, when they are pressed.
void pressInView(WindowFixture& w, Qt::Key key)
{
    // A busy server may still be delivering its focus events (as for Esc).
    if (!w.window()->isActiveWindow()) {
        w.window()->activateWindow();
        if (!QTest::qWaitForWindowActive(w.window(), 2000))
            QApplication::setActiveWindow(w.window());
    }
    w.view()->setFocus();
    QTest::keyClick(w.view(), key);
    w.wait();
}

}  // namespace

TEST(SectionsTool, AddMoveHideAndRemoveAPlane)
{
    WindowFixture w;
    w.openScene(paraboloidScene());
    QDialog* dialog = openSectionsDialog(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(redIn(w.grab(), 0, 700), 0);

    // Y = 0: a red line across the view's middle row.
    auto* axis = child<QComboBox>(dialog, "sectionAxis");
    axis->setFocus();
    QTest::keyClick(axis, Qt::Key_Down);  // X -> Y
    ASSERT_EQ(axis->currentIndex(), 1);
    typeNumber(child<QDoubleSpinBox>(dialog, "sectionValue"), "0");
    QTest::mouseClick(child<QPushButton>(dialog, "sectionAdd"), Qt::LeftButton);
    w.wait();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(planeAxis(sections[0].plane), 1);
    // The graph's dock opened below the view with the first section.
    EXPECT_TRUE(w.window()->findChild<QDockWidget*>(QStringLiteral("curvatureGraphDock"))->isVisible());
    const int row0 = w.unturnedPixel(0, 0).y(), rowHalf = w.unturnedPixel(0, 0.5).y();
    EXPECT_GT(redIn(w.grab(), row0 - 2, row0 + 2), 200);
    EXPECT_EQ(redIn(w.lastImage(), rowHalf - 2, rowHalf + 2), 0);
    auto* list = child<QListWidget>(dialog, "sectionList");
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), "Y = 0");

    // Moved by its number to y = 0.5.
    typeNumber(child<QDoubleSpinBox>(dialog, "sectionPosition"), "0.5");
    w.wait();
    EXPECT_DOUBLE_EQ(sections[0].plane.offset, 0.5);
    EXPECT_EQ(redIn(w.grab(), row0 - 2, row0 + 2), 0);
    EXPECT_GT(redIn(w.lastImage(), rowHalf - 2, rowHalf + 2), 200);
    EXPECT_EQ(list->item(0)->text().toStdString(), "Y = 0.5");

    // The slider's end: the model's far side.
    auto* slider = child<QSlider>(dialog, "sectionSlider");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);
    w.wait();
    EXPECT_NEAR(sections[0].plane.offset, sceneBox.yMin, 1e-6);

    // Hidden by its check box (space on the current row), shown again.
    typeNumber(child<QDoubleSpinBox>(dialog, "sectionPosition"), "0");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space);
    w.wait();
    EXPECT_FALSE(sections[0].shown);
    EXPECT_EQ(redIn(w.grab(), row0 - 2, row0 + 2), 0);
    QTest::keyClick(list, Qt::Key_Space);
    w.wait();
    EXPECT_TRUE(sections[0].shown);
    EXPECT_GT(redIn(w.grab(), row0 - 2, row0 + 2), 200);

    // Dragged with the middle button in the view: 40 pixels up, a plane
    // normal to Y follows the mouse by 40 pixels' worth.
    {
        const double perUnit = w.unturnedPixel(0, 1).y() - w.unturnedPixel(0, 0).y();  // negative: y up
        Mouse mouse(w);
        const QPoint from = w.unturnedPixel(0.3, 0);
        mouse.press(from, Qt::NoModifier, Qt::MiddleButton);
        mouse.move(from + QPoint(0, -20));
        mouse.move(from + QPoint(0, -40));
        mouse.release(from + QPoint(0, -40), Qt::NoModifier, Qt::MiddleButton);
        w.wait();
        EXPECT_NEAR(sections[0].plane.offset, -40 / perUnit, 0.02);
        const int row = w.unturnedPixel(0, sections[0].plane.offset).y();
        EXPECT_GT(redIn(w.grab(), row - 2, row + 2), 200);
        EXPECT_EQ(redIn(w.lastImage(), row0 - 2, row0 + 2), 0);
        typeNumber(child<QDoubleSpinBox>(dialog, "sectionPosition"), "0");
        // With the dialog closed, the same drag pans the view and leaves the plane.
        dialog->hide();
        w.wait();
        const float panBefore = panY;
        mouse.press(from, Qt::NoModifier, Qt::MiddleButton);
        mouse.move(from + QPoint(0, -40));
        mouse.release(from + QPoint(0, -40), Qt::NoModifier, Qt::MiddleButton);
        w.wait();
        EXPECT_NEAR(sections[0].plane.offset, 0, 1e-9);
        EXPECT_NE(panY, panBefore);
        panY = panBefore;
        dialog->show();
        w.wait();
    }

    // Removed.
    QTest::mouseClick(child<QPushButton>(dialog, "sectionRemove"), Qt::LeftButton);
    w.wait();
    EXPECT_TRUE(sections.empty());
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(redIn(w.grab(), 0, 700), 0);
}

TEST(SectionsTool, ParallelPlanesAcrossTheModel)
{
    WindowFixture w;
    w.openScene(paraboloidScene());
    QDialog* dialog = openSectionsDialog(w);
    ASSERT_NE(dialog, nullptr);
    typeNumber(child<QSpinBox>(dialog, "sectionCount"), "4");
    QTest::mouseClick(child<QPushButton>(dialog, "sectionAddParallel"), Qt::LeftButton);
    w.wait();
    // Normal to X, spread evenly over [-1, 1]: at -0.6, -0.2, 0.2, 0.6.
    ASSERT_EQ(sections.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(planeAxis(sections[size_t(k)].plane), 0);
        EXPECT_NEAR(sections[size_t(k)].plane.offset, -0.6 + 0.4 * k, 1e-6);
    }
    // Each shows as a vertical line at its x.
    const QImage image = w.grab();
    for (int k = 0; k < 4; ++k) {
        const QPoint at = w.unturnedPixel(-0.6 + 0.4 * k, 0.3);
        bool coloured = false;
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb c = image.pixel(at.x() + dx, at.y());
            const float* expected = sectionColour(k);
            coloured = coloured || (std::abs(qRed(c) - int(255 * expected[0])) < 40 &&
                                    std::abs(qGreen(c) - int(255 * expected[1])) < 40 &&
                                    std::abs(qBlue(c) - int(255 * expected[2])) < 40);
        }
        EXPECT_TRUE(coloured) << k;
    }
}

TEST(SectionsTool, CombScaleKeysAndThePlaneAtTheCursor)
{
    WindowFixture w;
    w.openScene(paraboloidScene());
    QDialog* dialog = openSectionsDialog(w);
    ASSERT_NE(dialog, nullptr);

    // S over the view's middle: a plane through the surface point there,
    // across the screen (normal along the screen's x axis, unturned: x).
    // The pointer is the display's: a test running beside this one on the
    // same display may move it between the move and the key, and a busy
    // server may still be giving the window its size. A plane put elsewhere
    // is taken away, and the point found and the key pressed again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        resetSections();
        w.settle();
        const QPoint middle = w.unturnedPixel(0.25, 0);
        QTest::mouseMove(w.view(), middle);
        QCursor::setPos(w.view()->mapToGlobal(middle));
        w.wait();
        pressInView(w, Qt::Key_S);
        if (sections.size() == 1 && std::fabs(sections[0].plane.offset - 0.25) < 0.01)
            break;
    }
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_NEAR(sections[0].plane.normal.x, 1, 1e-9);
    EXPECT_NEAR(sections[0].plane.offset, 0.25, 0.01);

    // Seen from the side (from +x, the screen's x along -z), the comb stands
    // off the parabola, away from its centre of curvature.
    turnView(-90, 0, 1, 0);
    auto* combs = child<QCheckBox>(dialog, "sectionCombs");
    QTest::mouseClick(combs, Qt::LeftButton);
    w.wait();
    ASSERT_TRUE(sectionCombsShown);
    const int plain = [&] {
        sectionCombsShown = false;
        const int h = redWidth(w.grab());
        sectionCombsShown = true;
        return h;
    }();
    const int withComb = redWidth(w.grab());
    EXPECT_GT(withComb, plain + 10);
    pressInView(w, Qt::Key_Period);
    EXPECT_DOUBLE_EQ(sectionCombFactor, 1.5);
    const int larger = redWidth(w.grab());
    EXPECT_GT(larger, withComb + 5);
    pressInView(w, Qt::Key_Comma);
    pressInView(w, Qt::Key_Comma);
    EXPECT_DOUBLE_EQ(sectionCombFactor, 1 / 1.5);
    EXPECT_LT(redWidth(w.grab()), withComb - 5);
    // The automatic scale: the largest tooth a tenth of the model size.
    const double tooth = sectionCombScale() / sectionCombFactor * sections[0].result.maxCurvature;
    EXPECT_NEAR(tooth, 0.1 * sectionsModelSize(), 1e-12);
}

TEST(SectionsTool, HoveringTheGraphMarksThePointInTheView)
{
    WindowFixture w;
    w.openScene(paraboloidScene());
    QDialog* dialog = openSectionsDialog(w);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(child<QPushButton>(dialog, "sectionAdd"), Qt::LeftButton);  // X = 0
    w.wait();
    auto* dock = w.window()->findChild<QDockWidget*>(QStringLiteral("curvatureGraphDock"));
    ASSERT_TRUE(dock && dock->isVisible());
    QWidget* graph = dock->findChild<QWidget*>(QStringLiteral("curvatureGraph"));
    ASSERT_NE(graph, nullptr);
    // The middle of the graph: the middle of the curve, x = 0, y = 0 on the surface.
    QMouseEvent move(QEvent::MouseMove, QPointF(50 + (graph->width() - 60) / 2, graph->height() / 2),
                     graph->mapToGlobal(QPoint(50 + (graph->width() - 60) / 2, graph->height() / 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(graph, &move);
    w.wait();
    ASSERT_TRUE(sectionMark.shown);
    EXPECT_NEAR(sectionMark.point.y, 0, 0.1);
    const QPoint at = w.unturnedPixel(sectionMark.point.x, sectionMark.point.y);
    w.grab();
    const auto c = w.pixel(at.x(), at.y());
    EXPECT_TRUE(nearColour(c, 255, 255, 0, 40)) << c.r << " " << c.g << " " << c.b;
}
