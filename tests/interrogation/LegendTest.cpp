#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "interrogation/ColourScale.h"
#include "interrogation/Legend.h"
#include "interrogation/LegendLayout.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

TEST(LegendLabel, FourSignificantDigitsAndZeroAsZero)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {2, "2"},
        {-1, "-1"},
        {0, "0"},
        {-0.0, "0"},
        {0.00004, "4e-5"},
        {-123456.78901, "-1.235e5"},
        {1e12, "1e12"},
        {-1.7976931348623157e308, "-1.798e308"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
    };
    for (const Case& c : cases) {
        char text[LegendLabelSize];
        formatLegendNumber(c.value, text);
        EXPECT_STREQ(text, c.text);
    }
}

// A millimetre part's bound: every label shown, all distinct, none of them zeros.
TEST(LegendLabel, SmallBoundsReadDistinctLabels)
{
    const LegendLabels labels = layoutLegendLabels(1000, 700, 1.2e-7, 3.4e-4);
    ASSERT_EQ(labels.count, 5);
    for (int j = 0; j < labels.count; ++j) {
        EXPECT_EQ(std::string(labels.labels[j].text).find("0.0000"), std::string::npos) << labels.labels[j].text;
        for (int k = 0; k < j; ++k)
            EXPECT_STRNE(labels.labels[j].text, labels.labels[k].text);
        EXPECT_NEAR(std::strtod(labels.labels[j].text, nullptr), labels.labels[j].value, 1e-3 * 3.4e-4);
    }
    EXPECT_STREQ(labels.labels[0].text, "3.4e-4");
}

namespace {

// The bilinear saddle z = xy over [0, 1]^2, K = -1 / (1 + x^2 + y^2)^2.
const char* const SaddleScene = "4 1\n0 0 0\n0 1 0\n1 0 0\n1 1 1\n";

// A saddle (K < 0 everywhere) under the manual bound [-2, 2], with the curvature
// map on. The background is white, so the legend's text colour is black.
struct LegendWindow {
    WindowFixture w;
    int W = 0, H = 0;
    explicit LegendWindow(const char* bounds = "min: -2 max: 2\n", const char* scene = SaddleScene)
    {
        userMinGiven = userMaxGiven = 0;
        for (int k = 0; k < RampStopCount; ++k)
            rampStops[k] = 0.25 * k;
        writeFile(w.dir, "IN.crvBounds", bounds);
        testing::internal::CaptureStdout();
        w.openScene(scene);
        w.action("actionCurva")->trigger();
        std::fflush(stdout);
        startOutput = testing::internal::GetCapturedStdout();
        grab();
    }
    ~LegendWindow()
    {
        userMinGiven = userMaxGiven = 0;
        for (int k = 0; k < RampStopCount; ++k)
            rampStops[k] = 0.25 * k;
    }
    void grab()
    {
        w.grab();
        W = w.lastImage().width();
        H = w.lastImage().height();
    }
    // Pixel under the device point (x, y) of [-1, 1]^2.
    int px(double x) const { return int(std::floor((x + 1) / 2 * W)); }
    int py(double y) const { return int(std::floor((1 - y) / 2 * H)); }
    WindowFixture::Rgb at(double x, double y) const { return w.pixel(px(x), py(y)); }
    // Dark pixels (the black text) in the pixel box [x0, x1) x [y0, y1).
    int darkIn(int x0, int x1, int y0, int y1, int* rows = nullptr) const
    {
        int count = 0, rowCount = 0;
        for (int y = y0; y < y1; ++y) {
            int inRow = 0;
            for (int x = x0; x < x1; ++x) {
                WindowFixture::Rgb c = w.pixel(x, y);
                inRow += c.r + c.g + c.b < 200;
            }
            count += inRow;
            rowCount += inRow > 0;
        }
        if (rows)
            *rows = rowCount;
        return count;
    }
    std::string startOutput;
};

// Device height of the scale position s.
double barHeight(double s) { return -(1 - s) * legendBottom - s * legendTop; }

// The ramp of the default stops at position s, on the 0..255 scale.
WindowFixture::Rgb rampAt(double s)
{
    int k = std::min(3, int(s / 0.25));
    double f = (s - 0.25 * k) / 0.25;
    auto mix = [&](int c) { return int(std::lround(255 * ((1 - f) * rampColours[k][c] + f * rampColours[k + 1][c]))); };
    return {mix(0), mix(1), mix(2)};
}

// Scale position at the centre of pixel row y.
double rowPosition(const LegendWindow& l, int y)
{
    double device = 1 - 2 * (y + 0.5) / l.H;
    return (device + legendBottom) / (legendBottom - legendTop);
}

}  // namespace

TEST(LegendPicture, BarMarksAndNumbers)
{
    LegendWindow l;
    EXPECT_NE(l.startOutput.find("Curvature bound: [-2.0000000000 .. 2.0000000000] \n"), std::string::npos)
        << l.startOutput;
    const int barX = l.px(legendX + 0.5 * legendWidth);
    for (int k = 0; k < RampStopCount; ++k) {
        SCOPED_TRACE(k);
        const int stopRow = l.py(barHeight(0.25 * k));
        // The mark: a black line 4 pixels wide, beyond both edges of the bar and
        // across it.
        for (double x : {legendX - 0.4 * legendWidth, legendX + 0.5 * legendWidth, legendX + 1.4 * legendWidth}) {
            bool black = false;
            for (int dy = -2; dy <= 2; ++dy)
                black = black || nearColour(l.w.pixel(l.px(x), stopRow + dy), 0, 0, 0, 10);
            EXPECT_TRUE(black) << x;
        }
        // The bar just off the mark, inside the bar: the ramp's colour there.
        for (int dy : {-5, 5}) {
            const int row = stopRow + dy;
            const double s = rowPosition(l, row);
            if (s < 0 || s > 1)
                continue;
            const WindowFixture::Rgb expected = rampAt(s);
            EXPECT_TRUE(nearColour(l.w.pixel(barX, row), expected.r, expected.g, expected.b, 6))
                << "row " << row << " s " << s << ": " << l.w.pixel(barX, row).r << " " << l.w.pixel(barX, row).g
                << " " << l.w.pixel(barX, row).b;
        }
    }
    // Outside the bar and the marks: background.
    EXPECT_TRUE(nearColour(l.at(legendX - 0.05, barHeight(0.4)), 255, 255, 255));
    EXPECT_TRUE(nearColour(l.at(legendX + 0.5 * legendWidth, barHeight(1.1)), 255, 255, 255));

    // Five numbers starting at device x 0.74, 2 at the top to -2 at the bottom:
    // 1 or 2 characters 0.02 apart, 8 x 13 pixels each, on the baseline y.
    const int left = l.px(legendX + 2 * legendWidth);
    const int cell = l.px(0.02) - l.px(0);
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        const int baseline = l.py(-(1 - 0.25 * j) * legendTop - 0.25 * j * legendBottom);
        EXPECT_GT(l.darkIn(left, left + 2 * cell, baseline - 13, baseline + 3), 10);
        // The first character: a minus sign (one or two rows) only for -1 and -2.
        int rows = 0;
        l.darkIn(left, left + cell, baseline - 13, baseline + 3, &rows);
        if (j < 3)
            EXPECT_GE(rows, 7);
        else
            EXPECT_LE(rows, 2);
        // Nothing between this number and the next one down.
        EXPECT_EQ(l.darkIn(left, left + 7 * cell, baseline + 5, baseline + 10), 0);
        // The numbers do not go past their 2 characters.
        EXPECT_EQ(l.darkIn(left + 3 * cell, left + 12 * cell, baseline - 13, baseline + 3), 0);
    }
}

TEST(LegendPicture, ZeroBoundGivesAGreenBarAndZeros)
{
    // No manual bound and a flat patch: the tracked range, and so the bound, is (0, 0).
    LegendWindow l("", "4 1\n0 0 0\n0 1 0\n1 0 0\n1 1 0\n");
    EXPECT_EQ(boundLow, 0.0);
    EXPECT_EQ(boundHigh, 0.0);
    for (double s : {0.1, 0.4, 0.6, 0.9}) {
        WindowFixture::Rgb c = l.at(legendX + 0.5 * legendWidth, barHeight(s));
        EXPECT_TRUE(nearColour(c, 0, 191, 0, 3)) << s << ": " << c.r << " " << c.g << " " << c.b;
    }
    // "0" five times: a digit, not a minus sign, in each.
    const int left = l.px(legendX + 2 * legendWidth);
    const int cell = l.px(0.02) - l.px(0);
    for (int j = 0; j < 5; ++j) {
        const int baseline = l.py(-(1 - 0.25 * j) * legendTop - 0.25 * j * legendBottom);
        int rows = 0;
        l.darkIn(left, left + cell, baseline - 13, baseline + 3, &rows);
        EXPECT_GE(rows, 7) << j;
    }
}

// The bar, the map and the marks show the new ramp at every move of the drag, and
// after the release without waiting for another click.
TEST(LegendDrag, StopTwoShowsItsNewPlaceDuringTheDragAndAfterTheRelease)
{
    LegendWindow l;
    OXGLWidget* view = l.w.view();
    const int W = view->width(), H = view->height();
    ASSERT_EQ(W, l.W);
    const int hw = W / 2, hh = H / 2;
    const QPoint onStop2(int(hw + 0.71 * hw), int(std::lround(hh + 0.7 * hh)));
    const QPoint target(onStop2.x(), int(std::lround(hh + 0.65 * hh)));  // position 0.625

    // Pixels of the bar between the old and new place of stop 2, and of the surface.
    const int barX = l.px(legendX + 0.5 * legendWidth);
    const int probeRow = l.py(barHeight(0.5625));
    const int newMarkRow = l.py(barHeight(0.625));
    const WindowFixture::Rgb barBefore = l.w.pixel(barX, probeRow);
    const QImage before = l.w.lastImage();
    // 0.5625 then lies between stop 1 (cyan) and stop 2 (green) at 5/6 of the way.
    const double f = (0.5625 - 0.25) / (0.625 - 0.25);
    const WindowFixture::Rgb expected{0, int(std::lround(255 * ((1 - f) * 0.9 + f * 0.75))),
                                      int(std::lround(255 * (1 - f) * 0.9))};
    auto showsNewRamp = [&](const char* when) {
        SCOPED_TRACE(when);
        const WindowFixture::Rgb bar = l.w.pixel(barX, probeRow);
        EXPECT_TRUE(nearColour(bar, expected.r, expected.g, expected.b, 6)) << bar.r << " " << bar.g << " " << bar.b;
        EXPECT_FALSE(nearColour(bar, barBefore.r, barBefore.g, barBefore.b, 10));
        bool mark = false;
        for (int dy = -2; dy <= 2; ++dy)
            mark = mark || nearColour(l.w.pixel(barX, newMarkRow + dy), 0, 0, 0, 10);
        EXPECT_TRUE(mark) << "no mark at the new place";
        // The curvature map changes too: the saddle's values lie between 0.25 and 0.47
        // of the scale, which stop 2 no longer closes at 0.5.
        int changed = 0;
        for (int y = 0; y < H; y += 4)
            for (int x = 0; x < W * 6 / 10; x += 4)
                changed += before.pixel(x, y) != l.w.lastImage().pixel(x, y);
        EXPECT_GT(changed, 100);
    };

    testing::internal::CaptureStdout();
    Mouse mouse(l.w);
    mouse.press(onStop2);
    mouse.move(target);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(rampStops[2], 0.625, 0.01);
    l.w.grabShown();
    showsNewRamp("during the drag");

    testing::internal::CaptureStdout();
    mouse.release(target);
    l.w.wait();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Curvature bound: [-2.0000000000 .. 2.0000000000] \n");
    EXPECT_EQ(sceneDirty, 0) << "not repainted after the release";
    l.w.grabShown();
    showsNewRamp("after the release");
}

// The needles take their colours and lengths from the ramp: the legend comes with
// them, and its stops can be dragged.
TEST(LegendPicture, ShownWithTheNeedlesAlone)
{
    LegendWindow l;
    l.w.action("actionCurva")->trigger();
    EXPECT_FALSE(testGroupFlag(0, ShowCurva));
    l.grab();
    const WindowFixture::Rgb bottomBefore = l.at(legendX + 0.5 * legendWidth, barHeight(0.02));
    EXPECT_TRUE(nearColour(bottomBefore, 255, 255, 255, 0)) << "a legend without map or needles";
    l.w.action("actionCurvaNeedle")->trigger();
    l.grab();
    for (double s : {0.1, 0.4, 0.9}) {
        const WindowFixture::Rgb expected = rampAt(s);
        const WindowFixture::Rgb c = l.at(legendX + 0.5 * legendWidth, barHeight(s));
        EXPECT_TRUE(nearColour(c, expected.r, expected.g, expected.b, 8)) << s << ": " << c.r << " " << c.g << " " << c.b;
    }
}

namespace {

// A line of the legend's black text: its rows, and the runs of columns in them
// that hold text (one run per character while the glyphs stand apart).
struct TextLine {
    int top, bottom, runs, left, right;
};

// The text lines of the view, top to bottom: rows of text with at most two
// empty rows inside a line (the dot of an i). The bar and its marks are left out.
std::vector<TextLine> textLines(const LegendWindow& l)
{
    const int barLeft = l.px(legendX - 0.5 * legendWidth) - 1, barRight = l.px(legendX + 1.5 * legendWidth) + 1;
    const int barTop = l.py(barHeight(1)) - 3, barBottom = l.py(barHeight(0)) + 3;
    auto dark = [&](int x, int y) {
        const bool bar = x >= barLeft && x <= barRight && y >= barTop && y <= barBottom;
        const WindowFixture::Rgb c = l.w.pixel(x, y);
        return !bar && c.r + c.g + c.b < 100;
    };
    auto rowDark = [&](int y) {
        for (int x = 0; x < l.W; ++x)
            if (dark(x, y))
                return true;
        return false;
    };
    std::vector<TextLine> lines;
    for (int y = 0; y < l.H; ++y) {
        if (!rowDark(y))
            continue;
        TextLine t{y, y, 0, l.W, -1};
        for (int next = y + 1; next < l.H && next <= t.bottom + 3; ++next)
            if (rowDark(next))
                t.bottom = next;
        y = t.bottom;
        bool inRun = false;
        for (int x = 0; x < l.W; ++x) {
            bool column = false;
            for (int r = t.top; r <= t.bottom; ++r)
                column = column || dark(x, r);
            if (column) {
                t.runs += !inRun;
                t.left = std::min(t.left, x);
                t.right = std::max(t.right, x);
            }
            inRun = column;
        }
        lines.push_back(t);
    }
    return lines;
}

}  // namespace

// The kind's name and the numbers of the bound [-2, 2] in views from wide to the
// smallest: every character apart from its neighbours, every line apart from the
// next, all inside the view. Lower views show fewer numbers rather than
// overlapping ones.
TEST(LegendPicture, NumbersStayLegibleAtAnySize)
{
    LegendWindow l;
    const QSize start = l.w.window()->size();
    const int menuAndStatus = l.w.window()->height() - l.w.view()->height();
    const std::vector<std::string> five = {"Gaussian, Automatic", "2", "1", "0", "-1", "-2"};
    const std::vector<std::string> three = {"Gaussian, Automatic", "2", "0", "-2"};
    const std::vector<std::string> two = {"Gaussian, Automatic", "2", "-2"};
    const struct {
        int width, height;
        const std::vector<std::string>& numbers;
    } cases[] = {
        {1000, 700, five}, {700, 700, five}, {480, 400, five}, {320, 240, three}, {200, 120, two},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        l.w.window()->resize(c.width, c.height + menuAndStatus);
        l.w.wait();
        l.grab();
        ASSERT_EQ(l.W, c.width);
        ASSERT_EQ(l.H, c.height);
        const std::vector<TextLine> lines = textLines(l);
        ASSERT_EQ(lines.size(), c.numbers.size());
        for (size_t k = 0; k < lines.size(); ++k) {
            SCOPED_TRACE(c.numbers[k]);
            // One run of ink a character; a blank has none, and the name's comma
            // may touch the letter before it.
            const int characters =
                int(std::count_if(c.numbers[k].begin(), c.numbers[k].end(), [](char ch) { return ch != ' '; }));
            EXPECT_LE(std::abs(lines[k].runs - characters), k == 0 ? 1 : 0);
            EXPECT_LE(lines[k].bottom - lines[k].top + 1, 13);
            EXPECT_GT(lines[k].left, 0);
            EXPECT_LT(lines[k].right, l.W - 1);
        }
    }
    // The window is shared with the tests that follow.
    l.w.window()->resize(start);
    l.w.wait();
}

namespace {

// Runs in a child process: exits 0 when the legend's numbers, drawn after DISPLAY
// has become unusable, are the same pixels as before and nothing was printed.
void drawLegendWithoutFontDisplay()
{
    WindowFixture w;
    userMinGiven = userMaxGiven = 0;
    writeFile(w.dir, "IN.crvBounds", "min: -2 max: 2\n");
    w.openScene(SaddleScene);
    w.action("actionCurva")->trigger();
    const QImage before = w.grab();
    setenv("DISPLAY", ":4711", 1);
    testing::internal::CaptureStdout();
    w.action("actionCurva")->trigger();
    w.action("actionCurva")->trigger();
    w.grab();
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    const int W = w.lastImage().width(), H = w.lastImage().height();
    auto px = [&](double x) { return int(std::floor((x + 1) / 2 * W)); };
    auto py = [&](double y) { return int(std::floor((1 - y) / 2 * H)); };
    int dark = 0, changed = 0;
    for (int y = py(-0.45); y < py(-0.95); ++y)
        for (int x = px(0.74); x < px(0.95); ++x) {
            WindowFixture::Rgb c = w.pixel(x, y);
            dark += c.r + c.g + c.b < 200;
            changed += w.lastImage().pixel(x, y) != before.pixel(x, y);
        }
    const bool quiet = out.find("legend") == std::string::npos;
    std::fprintf(stderr, "dark %d changed %d quiet %d\n", dark > 60 ? 1 : 0, changed, int(quiet));
    std::exit(dark > 60 && changed == 0 && quiet ? 0 : 1);
}

}  // namespace

// The legend's font needs no X display: with DISPLAY unusable once the window is
// open, a rebuilt legend shows the same numbers.
TEST(LegendFont, NumbersNeedNoDisplay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawLegendWithoutFontDisplay(), testing::ExitedWithCode(0), "dark 1 changed 0 quiet 1");
}

// After a drag each stop's number stands beside its mark and reads the value
// whose colour is that stop's; View > Reset Legend puts the stops back.
// Stops dragged close together: every number keeps a line of its own, in the
// stops' order, and a number whose stop is clear of the others stays at it.
TEST(LegendLayout, NumbersOfStopsDraggedTogetherKeepALineEach)
{
    const struct {
        double stops[RampStopCount];
        int height;
    } cases[] = {
        {{0, 0.25, 0.5, 0.51, 1}, 600},      // two stops a pixel apart
        {{0, 0.49, 0.5, 0.51, 1}, 600},      // three in a row
        {{0, 0.01, 0.02, 0.03, 1}, 600},     // four at the bottom end
        {{0, 0.97, 0.98, 0.99, 1}, 600},     // four at the top end
        {{0, 0.01, 0.02, 0.03, 0.04}, 400},  // all five at the bottom of a low view
    };
    const double saved[RampStopCount] = {rampStops[0], rampStops[1], rampStops[2], rampStops[3], rampStops[4]};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stops[1]);
        std::copy(std::begin(c.stops), std::end(c.stops), rampStops);
        const LegendLabels labels = layoutLegendLabels(800, c.height, -2, 2);
        ASSERT_EQ(labels.count, RampStopCount);
        const double line = LegendLinePixels * 2.0 / c.height;
        for (int j = 0; j < labels.count; ++j) {
            const int stop = RampStopCount - 1 - j;
            EXPECT_NEAR(labels.labels[j].value, -2 + 4 * rampStops[stop], 1e-12);
            EXPECT_GE(labels.labels[j].y, -1.0);
            if (j > 0)
                EXPECT_GE(labels.labels[j - 1].y - labels.labels[j].y, line - 1e-12) << j;
            const double mark = -rampStops[stop] * legendTop - (1 - rampStops[stop]) * legendBottom;
            const bool clear = (stop == 0 || rampStops[stop] - rampStops[stop - 1] > 0.2) &&
                               (stop == RampStopCount - 1 || rampStops[stop + 1] - rampStops[stop] > 0.2);
            if (clear)
                EXPECT_NEAR(labels.labels[j].y, mark, 1e-12) << j;
        }
        EXPECT_GT(labels.nameY, labels.labels[0].y);
    }
    std::copy(std::begin(saved), std::end(saved), rampStops);
}

TEST(LegendDrag, EachStopReadsTheValueItsColourStandsFor)
{
    LegendWindow l;
    const int W = l.W, H = l.H, hw = W / 2, hh = H / 2;
    Mouse mouse(l.w);
    // Stop 2 from 0.5 to 0.625, then stop 3 from 0.75 to 0.875.
    const struct {
        int stop;
        double from, to;
    } drags[] = {{2, 0.5, 0.625}, {3, 0.75, 0.875}};
    for (const auto& d : drags) {
        const QPoint on(int(hw + 0.71 * hw), int(std::lround(hh - barHeight(d.from) * hh)));
        const QPoint target(on.x(), int(std::lround(hh - barHeight(d.to) * hh)));
        mouse.press(on);
        mouse.move(target);
        mouse.release(target);
        ASSERT_NEAR(rampStops[d.stop], d.to, 0.01);
    }
    l.grab();
    const LegendLabels labels = layoutLegendLabels(W, H, boundLow, boundHigh);
    ASSERT_EQ(labels.count, RampStopCount);
    for (int j = 0; j < labels.count; ++j) {
        const int stop = RampStopCount - 1 - j;  // top to bottom
        SCOPED_TRACE(stop);
        EXPECT_NEAR(labels.labels[j].y, barHeight(rampStops[stop]), 1e-12);
        const float* colour = curvatureColour(labels.labels[j].value);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(colour[c], rampColours[stop][c], 1e-6);
        // The number is drawn beside its mark.
        const int row = l.py(labels.labels[j].y);
        EXPECT_GT(l.darkIn(l.px(labels.labels[j].x), W, row - 13, row + 2), 10);
    }
    // Stop 2 near 0.625 of [-2, 2], stop 3 near 0.875, as the text says in 4 digits.
    for (int j : {1, 2}) {
        const double value = -2 + 4 * rampStops[RampStopCount - 1 - j];
        EXPECT_NEAR(labels.labels[j].value, value, 1e-12);
        EXPECT_NEAR(std::atof(labels.labels[j].text), value, 5e-4 * std::fabs(value));
    }
    EXPECT_NEAR(labels.labels[2].value, 0.5, 0.05);
    EXPECT_NEAR(labels.labels[1].value, 1.5, 0.05);
    // Where the quarter point 0.75 (1) was, no number is left.
    const int oldRow = l.py(barHeight(0.75));
    EXPECT_EQ(l.darkIn(l.px(legendX + 2 * legendWidth), W, oldRow - 11, oldRow - 1), 0);

    testing::internal::CaptureStdout();
    l.w.action("actionResetLegend")->trigger();
    const std::string out = capturedStdout();
    EXPECT_EQ(out, "Curvature bound: [-2.0000000000 .. 2.0000000000] \n");
    for (int k = 0; k < RampStopCount; ++k)
        EXPECT_EQ(rampStops[k], 0.25 * k);
    const LegendLabels reset = layoutLegendLabels(W, H, boundLow, boundHigh);
    EXPECT_STREQ(reset.labels[1].text, "1");
    EXPECT_STREQ(reset.labels[2].text, "0");
}
