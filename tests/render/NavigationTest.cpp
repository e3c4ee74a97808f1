#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interrogation/ColourScale.h"
#include "render/Navigation.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"

namespace {

constexpr int Right = 2, Middle = 4;
constexpr int Shift = ShiftModifier, Control = ControlModifier, Alt = AltModifier;

// Navigation and view state as after start-up, in a 700 x 700 view with one group.
class Navigation : public testing::Test {
protected:
    void SetUp() override
    {
        lastPoint[0] = lastPoint[1] = lastPoint[2] = 0;
        lastMouseX = lastMouseY = 0;
        zoomStarted = panStarted = false;
        middlePanning = false;
        draggedStop = -1;
        zoomFactor = 1.0f;
        panX = panY = 0;
        viewSize = 2.0f;
        windowWidth = windowHeight = 700;
        rotating = false;
        rotationAngle = 0;
        rotationAxis[0] = rotationAxis[1] = rotationAxis[2] = 0;
        groupCount = 0;
        groupFlags[0] = DefaultGroupFlags;
        const double stops[RampStopCount] = {0.0, 0.25, 0.5, 0.75, 1.0};
        for (int k = 0; k < RampStopCount; ++k)
            rampStops[k] = stops[k];
    }
};

TEST_F(Navigation, TrackballPoints)
{
    struct Case {
        int w, h, x, y;
        double X, Y, Z;
    } cases[] = {
        {700, 700, 350, 350, 0, 0, 1},
        {700, 700, 385, 350, 0.1, 0, std::sqrt(1 - 0.01)},
        {700, 700, 0, 0, -1, 1, 0},      // corner: outside the circle, not scaled back
        {700, 700, 700, 700, 1, -1, 0},
        {700, 700, 350, 0, 0, 1, 0},     // on the circle
        {800, 600, 400, 300, 0, 0, 1},   // each axis by its own half size
        {800, 600, 600, 150, 0.5, 0.5, std::sqrt(0.5)},
    };
    for (const Case& c : cases) {
        windowWidth = c.w;
        windowHeight = c.h;
        double p[3];
        trackballPoint(c.x, c.y, p);
        EXPECT_NEAR(p[0], c.X, 1e-12) << c.x << ", " << c.y;
        EXPECT_NEAR(p[1], c.Y, 1e-12) << c.x << ", " << c.y;
        EXPECT_NEAR(p[2], c.Z, 1e-12) << c.x << ", " << c.y;
    }
}

TEST_F(Navigation, DragStepTurnsAboutTheVerticalAxis)
{
    rotationAngle = 0;
    mousePressed(LeftButton, LeftButton, 350, 350, 0);
    EXPECT_TRUE(rotating);
    EXPECT_EQ(rotationAngle, 0.0);
    mouseMoved(385, 350, 0);
    EXPECT_NEAR(rotationAxis[0], 0, 1e-12);
    EXPECT_NEAR(rotationAxis[1], 0.1, 1e-12);
    EXPECT_NEAR(rotationAxis[2], 0, 1e-12);
    EXPECT_NEAR(rotationAngle, 9.0113, 1e-4);
    // The same point again keeps the step, so the next frame turns by it once more.
    mouseMoved(385, 350, 0);
    EXPECT_NEAR(rotationAngle, 9.0113, 1e-4);
    EXPECT_NEAR(rotationAxis[1], 0.1, 1e-12);
    mouseReleased(LeftButton, 385, 350, 0);
    EXPECT_FALSE(rotating);
    EXPECT_EQ(rotationAngle, 0.0);
}

TEST_F(Navigation, CornerDragTurnsAboutTheViewingDirection)
{
    mousePressed(LeftButton, LeftButton, 0, 0, 0);
    mouseMoved(700, 0, 0);  // (-1, 1, 0) to (1, 1, 0)
    EXPECT_NEAR(rotationAxis[0], 0, 1e-12);
    EXPECT_NEAR(rotationAxis[1], 0, 1e-12);
    EXPECT_NEAR(rotationAxis[2], -2, 1e-12);
    EXPECT_NEAR(rotationAngle, 180, 1e-12);
}

TEST_F(Navigation, PressAndReleaseWithoutMoveLeavesNoStep)
{
    mousePressed(LeftButton, LeftButton, 100, 200, 0);
    EXPECT_TRUE(rotating);
    EXPECT_EQ(rotationAngle, 0.0);
    EXPECT_EQ(rotationAxis[0], 0.0);
    EXPECT_EQ(rotationAxis[1], 0.0);
    EXPECT_EQ(rotationAxis[2], 0.0);
    mouseReleased(LeftButton, 100, 200, 0);
    EXPECT_FALSE(rotating);
    EXPECT_EQ(rotationAngle, 0.0);
}

// Which press starts what: only a left press with the left button alone acts,
// and only exactly one of Shift, Control, Alt counts as a modifier.
TEST_F(Navigation, PressRouting)
{
    struct Case {
        int button, buttons, modifiers;
        bool rotates, recordsPosition;
    } cases[] = {
        {LeftButton, LeftButton, 0, true, true},
        {LeftButton, LeftButton, Control, true, true},
        {LeftButton, LeftButton, Shift, false, true},
        {LeftButton, LeftButton, Alt, false, true},
        {LeftButton, LeftButton, Shift | Control, true, true},  // two modifiers: plain
        {LeftButton, LeftButton, Shift | Alt, true, true},
        {LeftButton, LeftButton | Right, 0, false, false},     // another button held
        {LeftButton, LeftButton | Middle, Shift, false, false},
        {Right, Right, 0, false, false},
        {Middle, Middle, Alt, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        mousePressed(c.button, c.buttons, 123, 456, c.modifiers);
        EXPECT_EQ(rotating, c.rotates) << c.button << " " << c.buttons << " " << std::hex << c.modifiers;
        EXPECT_EQ(lastMouseX == 123 && lastMouseY == 456, c.recordsPosition)
            << c.button << " " << c.buttons << " " << std::hex << c.modifiers;
        EXPECT_EQ(draggedStop, -1);
    }
}

TEST_F(Navigation, ZoomSteps)
{
    struct Case {
        int dy;  // pixels downwards in one move
        double factor;
    } cases[] = {
        {-10, 1.05}, {10, 0.95}, {0, 1.0}, {-100, 1.5}, {100, 0.5}, {190, 0.05},
    };
    for (const Case& c : cases) {
        SetUp();
        mousePressed(LeftButton, LeftButton, 300, 300, Shift);
        mouseMoved(310, 300, Shift);  // the first move only records
        EXPECT_FLOAT_EQ(zoomFactor, 1.0f);
        EXPECT_TRUE(zoomStarted);
        mouseMoved(320, 300 + c.dy, Shift);
        EXPECT_FLOAT_EQ(zoomFactor, float(c.factor)) << c.dy;
        EXPECT_EQ(lastMouseX, 320);
        EXPECT_EQ(lastMouseY, 300 + c.dy);
        EXPECT_FALSE(rotating);
    }
}

// One long move downwards would give a factor of 1 + 0.005 dy <= 0.
TEST_F(Navigation, ZoomFactorStaysPositive)
{
    for (int dy : {199, 200, 201, 400, 5000, 100000}) {
        SetUp();
        mousePressed(LeftButton, LeftButton, 0, 0, Shift);
        mouseMoved(0, 0, Shift);
        mouseMoved(0, dy, Shift);
        EXPECT_GT(zoomFactor, 0.0f) << dy;
        EXPECT_LE(zoomFactor, 0.05f) << dy;
        // Zooming back in still works.
        const float shrunk = zoomFactor;
        mouseMoved(0, dy - 100, Shift);
        EXPECT_FLOAT_EQ(zoomFactor, float(shrunk * 1.5)) << dy;
    }
    // Thousands of shrinking moves would underflow the float to 0; growing ones overflow.
    SetUp();
    mousePressed(LeftButton, LeftButton, 0, 0, Shift);
    mouseMoved(0, 0, Shift);
    for (int i = 1; i <= 5000; ++i)
        mouseMoved(0, 150 * (i % 2), Shift);  // alternately 150 down (x 0.25) and up (x 1.75)
    EXPECT_GT(zoomFactor, 0.0f);
    for (int i = 0; i < 5000; ++i)
        mouseMoved(0, 150 * (i % 2), Shift);
    EXPECT_GT(zoomFactor, 0.0f);
    mouseMoved(0, 0, Shift);
    const float small = zoomFactor;
    mouseMoved(0, 200, Shift);
    EXPECT_GT(zoomFactor, 0.0f);
    EXPECT_LE(zoomFactor, small);
    zoomFactor = 3e38f;
    mouseMoved(0, 0, Shift);  // x 2 would overflow
    EXPECT_TRUE(std::isfinite(zoomFactor));
    EXPECT_GT(zoomFactor, 0.0f);
}

TEST_F(Navigation, PanStepsFollowTheMouse)
{
    mousePressed(LeftButton, LeftButton, 300, 300, Alt);
    mouseMoved(310, 320, Alt);  // records only
    EXPECT_EQ(panX, 0.0f);
    EXPECT_EQ(panY, 0.0f);
    EXPECT_TRUE(panStarted);
    // 0.5 % of viewSize 2 per pixel: right 10 moves the window left by 0.1,
    // down 20 moves it up by 0.2, so the scene follows the mouse.
    mouseMoved(320, 340, Alt);
    EXPECT_NEAR(panX, -0.1, 1e-6);
    EXPECT_NEAR(panY, 0.2, 1e-6);
    windowWidth = 300;  // independent of the window size and the zoom
    zoomFactor = 4;
    mouseMoved(310, 340, Alt);
    EXPECT_NEAR(panX, 0.0, 1e-6);
    EXPECT_FALSE(rotating);
}

TEST_F(Navigation, ReleaseEndsTheDragOnlyForTheLeftButton)
{
    // A right-button Shift drag zooms, since moves do not look at the buttons,
    // and its release is ignored: the next drag continues from the last position.
    mousePressed(Right, Right, 0, 100, Shift);
    mouseMoved(0, 100, Shift);
    mouseMoved(0, 90, Shift);
    EXPECT_FLOAT_EQ(zoomFactor, 1.05f);
    mouseReleased(Right, 0, 90, Shift);
    EXPECT_TRUE(zoomStarted);
    mouseMoved(0, 80, Shift);
    EXPECT_FLOAT_EQ(zoomFactor, float(1.05f * 1.05));
    // A left press while the right button is held does nothing, but its release ends everything.
    mousePressed(LeftButton, LeftButton | Right, 0, 80, 0);
    EXPECT_FALSE(rotating);
    mouseReleased(LeftButton, 0, 80, 0);
    EXPECT_FALSE(zoomStarted);
    EXPECT_FALSE(panStarted);
}

TEST_F(Navigation, ModifierDuringRotationSwitchesToZoomAndKeepsTheStep)
{
    mousePressed(LeftButton, LeftButton, 350, 350, 0);
    mouseMoved(385, 350, 0);
    mouseMoved(385, 350, Shift);
    mouseMoved(385, 340, Shift);
    EXPECT_FLOAT_EQ(zoomFactor, 1.05f);
    EXPECT_TRUE(rotating);
    EXPECT_NEAR(rotationAngle, 9.0113, 1e-4);
    mouseMoved(385, 340, Alt);
    mouseMoved(375, 340, Alt);
    EXPECT_NEAR(panX, 0.1, 1e-6);
    EXPECT_NEAR(rotationAngle, 9.0113, 1e-4);
}

// 700 x 700 view, default stops: the zone spans columns 588 .. 609, stop 2 lies
// at row 595 (device 0.7 below the centre), stop 3 at row 560.
TEST_F(Navigation, LegendPressesWhileCurvatureIsShown)
{
    struct Case {
        int flags, x, y, modifiers;
        bool rotates;
        int stop;
    } cases[] = {
        {DefaultGroupFlags | ShowCurva, 595, 595, 0, false, 2},
        {DefaultGroupFlags | ShowCurvaNeedle, 595, 595, 0, false, 2},  // the legend comes with the needles
        {DefaultGroupFlags | ShowCurva, 595, 580, 0, false, -2},       // on the bar between stops
        {DefaultGroupFlags | ShowCurva, 300, 595, 0, true, -1},        // away from the legend
        {DefaultGroupFlags | ShowCurva, 595, 595, Control, true, -1},  // Control turns over the legend
        {DefaultGroupFlags, 595, 595, 0, true, -1},                    // no map, no needles
    };
    for (const Case& c : cases) {
        SetUp();
        groupFlags[0] = c.flags;
        mousePressed(LeftButton, LeftButton, c.x, c.y, c.modifiers);
        EXPECT_EQ(rotating, c.rotates) << c.x << ", " << c.y;
        EXPECT_EQ(draggedStop, c.stop) << c.x << ", " << c.y;
    }
}

TEST_F(Navigation, PressOnTheBarBetweenStopsDoesNothing)
{
    groupFlags[0] = DefaultGroupFlags | ShowCurva;
    mousePressed(LeftButton, LeftButton, 595, 580, 0);
    mouseMoved(100, 100, 0);
    mouseMoved(595, 500, 0);
    EXPECT_FALSE(rotating);
    EXPECT_EQ(rotationAngle, 0.0);
    EXPECT_DOUBLE_EQ(rampStops[2], 0.5);
    mouseReleased(LeftButton, 595, 500, 0);
    EXPECT_FALSE(rotating);
}

TEST_F(Navigation, LegendDragMovesTheStopAndAppliesTheBoundOnRelease)
{
    // One named group besides group 0: the flag test covers both.
    groupCount = 1;
    groupFlags[0] = groupFlags[1] = DefaultGroupFlags | ShowCurva;
    windowWidth = 800;
    windowHeight = 600;
    mousePressed(LeftButton, LeftButton, 680, 510, 0);
    ASSERT_EQ(draggedStop, 2);
    testing::internal::CaptureStdout();
    sceneDirty = 0;
    mouseMoved(680, 495, 0);
    EXPECT_DOUBLE_EQ(rampStops[2], 0.625);
    EXPECT_FALSE(rotating);
    EXPECT_EQ(sceneDirty, 1);  // the move's frame shows the new ramp
    sceneDirty = 0;
    mouseMoved(680, 495, 0);
    EXPECT_EQ(sceneDirty, 0);  // a move that changes no stop rebuilds nothing
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    mouseReleased(LeftButton, 680, 495, 0);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Curvature bound", 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_EQ(sceneDirty, 1);
    EXPECT_EQ(draggedStop, -1);
    EXPECT_DOUBLE_EQ(rampStops[2], 0.625);
}

}  // namespace

// The wheel keeps the eye point under the mouse where it is: its offset from
// the window's centre grows by the zoom's ratio and the pan takes it up. At
// the limits of the float zoom nothing changes.
TEST_F(Navigation, WheelZoomKeepsThePointUnderTheMouse)
{
    struct Case {
        int x, y;
        double notches;
    } cases[] = {{350, 350, 120}, {100, 600, 120}, {700, 0, -240}, {20, 20, 360}};
    for (const Case& c : cases) {
        SetUp();
        panX = 0.3f;
        panY = -0.2f;
        zoomFactor = 2;
        // The eye point at the pixel's centre, over the zoom: the scene point there.
        auto scenePoint = [&](double* sx, double* sy) {
            *sx = (panX + (2 * (c.x + 0.5) / windowWidth - 1) * viewSize) / zoomFactor;
            *sy = (panY + (1 - 2 * (c.y + 0.5) / windowHeight) * viewSize) / zoomFactor;
        };
        double before[2], after[2];
        scenePoint(&before[0], &before[1]);
        wheelZoom(c.x, c.y, c.notches);
        EXPECT_NEAR(zoomFactor, 2 * std::pow(1.2, c.notches / 120), 1e-5) << c.x << " " << c.y;
        scenePoint(&after[0], &after[1]);
        EXPECT_NEAR(after[0], before[0], 1e-6) << c.x << " " << c.y;
        EXPECT_NEAR(after[1], before[1], 1e-6) << c.x << " " << c.y;
    }
    SetUp();
    zoomFactor = 3e38f;
    wheelZoom(100, 100, 1200);
    EXPECT_EQ(zoomFactor, 3e38f);
    EXPECT_EQ(panX, 0.0f);
    zoomFactor = 1e-44f;
    wheelZoom(100, 100, -12000);
    EXPECT_GT(zoomFactor, 0.0f);
}

// The middle button pans from its first move, the scene point under the
// mouse staying under it; its release ends that pan only.
TEST_F(Navigation, MiddleButtonDragFollowsTheMouse)
{
    mousePressed(Middle, Middle, 300, 300, 0);
    EXPECT_TRUE(middlePanning);
    EXPECT_FALSE(rotating);
    mouseMoved(335, 265, 0);
    // 700 pixels are 2 viewSize = 4 units: 35 pixels are 0.2.
    EXPECT_NEAR(panX, -0.2, 1e-6);
    EXPECT_NEAR(panY, -0.2, 1e-6);
    mouseReleased(Middle, 335, 265, 0);
    EXPECT_FALSE(middlePanning);
    EXPECT_FALSE(panStarted);
    mouseMoved(400, 400, 0);
    EXPECT_NEAR(panX, -0.2, 1e-6);
}
