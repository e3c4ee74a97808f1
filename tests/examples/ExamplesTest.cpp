#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/OXGLWidget.h"
#include "interrogation/Stripes.h"
#include "objects/QuadBezier.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

// Every scene kept in examples/, in any format the program opens.
std::vector<std::string> bundledExamples()
{
    const std::vector<std::string> formats = {".ox", ".step", ".stp", ".igs", ".iges", ".brep", ".obj", ".stl", ".ply"};
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ONDRIX_EXAMPLES_DIR))
        if (std::find(formats.begin(), formats.end(), entry.path().extension().string()) != formats.end())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Depth of the nearest opaque surface at points around the centre of the view,
// as the renderer draws the frame, optionally with back faces culled. 1 where
// nothing is drawn.
std::vector<float> depthsAroundTheCentre(WindowFixture& w, bool cullBackFaces)
{
    OXGLWidget* view = w.view();
    view->makeCurrent();
    if (cullBackFaces) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    drawFrame();
    glFinish();
    std::vector<float> depths;
    const int cx = view->width() / 2, cy = view->height() / 2, step = view->height() / 20;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            float d = 1;
            glReadPixels(cx + dx * step, cy + dy * step, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
            depths.push_back(d);
        }
    glDisable(GL_CULL_FACE);
    return depths;
}

}  // namespace

// Every bundled example opens with the front of its surfaces towards the viewer:
// around the centre of the view the nearest surface is the same with back faces
// culled, so what is seen there is lit on its front side. Scenes of separate
// pieces or with holes leave some of the points on the background.
TEST(Examples, OpenWithTheirFrontFacesTowardsTheViewer)
{
    const std::vector<std::string> examples = bundledExamples();
    ASSERT_GE(examples.size(), 8u);
    WindowFixture w;
    w.openWithArgs({});
    for (const std::string& name : examples) {
        SCOPED_TRACE(name);
        w.load(std::string(ONDRIX_EXAMPLES_DIR) + "/" + name);
        ASSERT_TRUE(w.modals.seen.empty());
        w.grab();  // builds the display list, which the two frames below replay
        const std::vector<float> all = depthsAroundTheCentre(w, false);
        const std::vector<float> front = depthsAroundTheCentre(w, true);
        size_t covered = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(i);
            covered += all[i] < 1.0f;
            EXPECT_FLOAT_EQ(front[i], all[i]) << "a back face is seen";
        }
        // A third at least: the view frames the surface itself, and a torus
        // seen from above shows its hole round the centre.
        EXPECT_GE(3 * covered, all.size()) << "too little surface around the centre";
    }
}

namespace {

// The panel of "quad_panel_dent.ox" before its turn: z = f(x, y).
struct Panel {
    static double f(double x, double y) { return -0.045 * x * x - 0.07 * y * y + 0.006 * x * x * x - 0.005 * x * y * y; }
    static double fx(double x, double y) { return -0.09 * x + 0.018 * x * x - 0.005 * y * y; }
    static double fy(double x, double y) { return -0.14 * y - 0.01 * x * y; }
    static double gauss(double x, double y)
    {
        const double fxx = -0.09 + 0.036 * x, fyy = -0.14 - 0.01 * x, fxy = -0.01 * y;
        const double q = 1 + fx(x, y) * fx(x, y) + fy(x, y) * fy(x, y);
        return (fxx * fyy - fxy * fxy) / (q * q);
    }
};

// Right-handed turns by `degrees` about x and y; the panel is written turned by
// -35 degrees about x, then 20 about y.
Vec4 turnAboutX(const Vec4& p, double degrees)
{
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    return Vec4{p.x, c * p.y - s * p.z, s * p.y + c * p.z, p.w};
}
Vec4 turnAboutY(const Vec4& p, double degrees)
{
    const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
    return Vec4{c * p.x + s * p.z, p.y, -s * p.x + c * p.z, p.w};
}
Vec4 turnPanel(const Vec4& p) { return turnAboutY(turnAboutX(p, -35), 20); }
Vec4 unturnPanel(const Vec4& p) { return turnAboutX(turnAboutY(p, -20), 35); }

}  // namespace

// The example that ./run.sh opens: a domed panel with one dent. Everywhere but on
// the dented patch the samples are the exact surface; there its curvature departs
// from the surface's by more than the whole panel varies, and its highlight lines
// (the renderer's light line, unturned view) move by more than half a stripe.
// The panel is seen at an angle, not along an axis.
TEST(Examples, PanelDentShowsInTheCurvatureMapAndTheHighlightLines)
{
    loadExample("quad_panel_dent.ox", 5);
    ASSERT_EQ(patchCount, 12);
    const int dented = 2 * 3 + 1;  // cell (2, 1) of the 4 x 3 cells, in record order
    const Vec4 lightPoint{sceneCentre[0], sceneCentre[1], sceneCentre[2] + 40, 1};
    const Vec4 lightDirection{0, 1, 0, 0};
    double exactLow = 1e9, exactHigh = -1e9, dentDeviation = 0, lineShift = 0;
    Vec4 normalSum{0, 0, 0, 0};
    for (int i = 1; i <= patchCount; ++i) {
        SCOPED_TRACE(i);
        auto* patch = static_cast<QuadBezier*>(patches[i].object);
        ASSERT_EQ(patch->degreeU, 3);
        for (size_t k = 0; k < patch->sampleCount(); ++k) {
            const Vec4 p = asPoint(patch->samplePoints[k]);
            const Vec4 n = asDirection(patch->sampleNormals[k]);
            const Vec4 q = unturnPanel(p);
            const double gauss = Panel::gauss(q.x, q.y);
            const double l = std::sqrt(1 + Panel::fx(q.x, q.y) * Panel::fx(q.x, q.y) + Panel::fy(q.x, q.y) * Panel::fy(q.x, q.y));
            const Vec4 exactNormal = turnPanel(Vec4{-Panel::fx(q.x, q.y) / l, -Panel::fy(q.x, q.y) / l, 1 / l, 0});
            exactLow = std::min(exactLow, gauss);
            exactHigh = std::max(exactHigh, gauss);
            normalSum = Vec4{normalSum.x + n.x, normalSum.y + n.y, normalSum.z + n.z, 0};
            if (i - 1 == dented) {
                dentDeviation = std::max(dentDeviation, std::fabs(patch->sampleCurvatures[k].gauss - gauss));
                lineShift = std::max(lineShift, std::fabs(highlightParameter(&p, &n, &lightPoint, &lightDirection) -
                                                          highlightParameter(&p, &exactNormal, &lightPoint, &lightDirection)));
                continue;
            }
            EXPECT_NEAR(q.z, Panel::f(q.x, q.y), 1e-12);
            EXPECT_NEAR(patch->sampleCurvatures[k].gauss, gauss, 1e-9);
            EXPECT_NEAR(n.x, exactNormal.x, 1e-9);
            EXPECT_NEAR(n.y, exactNormal.y, 1e-9);
            EXPECT_NEAR(n.z, exactNormal.z, 1e-9);
        }
    }
    EXPECT_GT(dentDeviation, exactHigh - exactLow);
    EXPECT_GT(lineShift, 0.5);
    const double length = std::sqrt(normalSum.x * normalSum.x + normalSum.y * normalSum.y + normalSum.z * normalSum.z);
    const double angle = std::acos(normalSum.z / length) * 180 / M_PI;
    EXPECT_GT(angle, 25);
    EXPECT_LT(angle, 60);
    EXPECT_GT(std::fabs(normalSum.x / length), 0.1);
    EXPECT_GT(std::fabs(normalSum.y / length), 0.1);
}
