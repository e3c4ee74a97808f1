#include <GL/gl.h>

#include <QAction>
#include <QApplication>
#include <QGLWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "base/NumberText.h"

#include "interrogation/Stripes.h"
#include "objects/Polygon/PolygonMesh.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/GridMesh.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

constexpr double Tolerance = 1e-12;

// Distance between the lines {P + s A} and {Q + t D}, by minimising over s and t
// (the normal equations of the closest approach), independent of any cross product.
double closestApproach(const Vec4& P, const Vec4& A, const Vec4& Q, const Vec4& D)
{
    const double w[3] = {P.x - Q.x, P.y - Q.y, P.z - Q.z};
    const double a[3] = {A.x, A.y, A.z}, d[3] = {D.x, D.y, D.z};
    auto dp = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const double aa = dp(a, a), ad = dp(a, d), dd = dp(d, d), aw = dp(a, w), dw = dp(d, w);
    const double det = aa * dd - ad * ad;
    const double s = (ad * dw - dd * aw) / det, t = (aa * dw - ad * aw) / det;
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = w[i] + s * a[i] - t * d[i];
    return std::sqrt(dp(r, r));
}

Vec4 unit(double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l, 0};
}

}  // namespace

TEST(StripeParameters, WorkedValues)
{
    const Vec4 V{0, 0, 0, 1}, N{0, 0, 1, 0}, Q{1, 0, 5, 1}, D{0, 1, 0, 0};
    stripeDegenerate = 1;
    EXPECT_NEAR(highlightParameter(&V, &N, &Q, &D), 1.0, Tolerance);
    EXPECT_EQ(stripeDegenerate, 0);
    stripeDegenerate = 1;
    EXPECT_NEAR(reflectionParameter(&V, &N, &Q, &D), 10.0 / std::sqrt(26.0), Tolerance);
    EXPECT_EQ(stripeDegenerate, 0);
}

// |parameter| is the distance between the light line and the normal line (or the
// line of the view direction reflected at the corner), for corners in general position.
TEST(StripeParameters, MagnitudeIsTheDistanceOfTheLines)
{
    struct Case {
        Vec4 V, N, Q, D;
    } cases[] = {
        {{0.3, -0.2, 0.7, 1}, unit(0.2, 0.1, 1), {0, 0, 40, 1}, {0, 1, 0, 0}},
        {{-2, 1.5, 0.25, 1}, unit(-1, 0.5, 0.3), {1, 2, 8, 1}, unit(0.3, 1, 0.2)},
        {{5, -3, 1, 1}, unit(0, -0.4, 1), {-1, 0.5, 12, 1}, unit(1, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(std::fabs(highlightParameter(&c.V, &c.N, &c.Q, &c.D)), closestApproach(c.V, c.N, c.Q, c.D),
                    1e-10);
        // The eye at Q looks at V; that ray, mirrored at the normal, leaves V along R.
        const Vec4 toEye = unit(c.Q.x - c.V.x, c.Q.y - c.V.y, c.Q.z - c.V.z);
        const double cosine = toEye.x * c.N.x + toEye.y * c.N.y + toEye.z * c.N.z;
        const Vec4 R{2 * cosine * c.N.x - toEye.x, 2 * cosine * c.N.y - toEye.y, 2 * cosine * c.N.z - toEye.z, 0};
        EXPECT_NEAR(std::fabs(reflectionParameter(&c.V, &c.N, &c.Q, &c.D)), closestApproach(c.V, R, c.Q, c.D),
                    1e-10);
        EXPECT_EQ(stripeDegenerate, 0);
    }
}

TEST(StripeParameters, ParallelLinesAreDegenerate)
{
    const Vec4 D{0, 1, 0, 0}, Q{0, 0, 40, 1};
    const Vec4 V{1, 2, 3, 1};
    const Vec4 alongD{0, 1, 0, 0}, nearlyAlongD = unit(1e-9, 1, 0);
    for (const Vec4* N : {&alongD, &nearlyAlongD}) {
        stripeDegenerate = 0;
        EXPECT_EQ(highlightParameter(&V, N, &Q, &D), 0.0);
        EXPECT_EQ(stripeDegenerate, 1);
    }
    // A corner at the eye has no view direction to reflect.
    const Vec4 N{0, 0, 1, 0};
    stripeDegenerate = 0;
    EXPECT_EQ(reflectionParameter(&Q, &N, &Q, &D), 0.0);
    EXPECT_EQ(stripeDegenerate, 1);
    // The flag only tells about the last corner.
    highlightParameter(&V, &N, &Q, &D);
    EXPECT_EQ(stripeDegenerate, 0);
}

TEST(StripeParameters, ToObjectSpaceInvertsTheModelview)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Vec4 v{0.5, -2, 7, 1};
    toObjectSpace(identity, &v);
    EXPECT_NEAR(v.x, 0.5, Tolerance);
    EXPECT_NEAR(v.y, -2, Tolerance);
    EXPECT_NEAR(v.z, 7, Tolerance);
    EXPECT_NEAR(v.w, 1, Tolerance);

    // Column-major, as glGetDoublev gives it: the translation is the last column.
    const double a = 1.5, b = -2, c = 3;
    const double translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, a, b, c, 1};
    Vec4 point{0, 0, 40, 1}, direction{0, 1, 0, 0};
    toObjectSpace(translate, &point);
    toObjectSpace(translate, &direction);
    EXPECT_NEAR(point.x, -a, Tolerance);
    EXPECT_NEAR(point.y, -b, Tolerance);
    EXPECT_NEAR(point.z, 40 - c, Tolerance);
    EXPECT_NEAR(point.w, 1, Tolerance);
    EXPECT_NEAR(direction.x, 0, Tolerance);
    EXPECT_NEAR(direction.y, 1, Tolerance);
    EXPECT_NEAR(direction.z, 0, Tolerance);
    EXPECT_NEAR(direction.w, 0, Tolerance);

    // A turn of 30 degrees about z, a zoom of 2 and a shift: M * result gives v back.
    const double co = 2 * std::cos(M_PI / 6), si = 2 * std::sin(M_PI / 6);
    const double general[16] = {co, si, 0, 0, -si, co, 0, 0, 0, 0, 2, 0, 0.25, -4, 9, 1};
    const Vec4 given{0, 0, 40, 1};
    Vec4 x = given;
    toObjectSpace(general, &x);
    const double xs[4] = {x.x, x.y, x.z, x.w};
    const double expected[4] = {given.x, given.y, given.z, given.w};
    for (int r = 0; r < 4; ++r) {
        double sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += general[4 * k + r] * xs[k];
        EXPECT_NEAR(sum, expected[r], 1e-12) << "row " << r;
    }
}

namespace {

// A real OpenGL context over [0, 4] x [0, 1] with Width x Height pixels. Lighting
// gives exactly the material's ambient white, so a texel shows as itself.
class StripeCanvas {
public:
    static constexpr int Width = 256, Height = 64;
    StripeCanvas()
    {
        widget.resize(Width, Height);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget, 5000));
        widget.makeCurrent();
        glViewport(0, 0, Width, Height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 4, 0, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
        const unsigned char stripe[3] = {0, 128, 0}, base[3] = {255, 255, 255};
        makeStripeTexture(stripe, base);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void finish()
    {
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    // The pixel under the point (x, y) of [0, 4] x [0, 1].
    const unsigned char* at(double x, double y) const
    {
        int px = std::min(Width - 1, int(x / 4 * Width)), py = std::min(Height - 1, int(y * Height));
        return pixels.data() + 3 * (py * Width + px);
    }
    bool drawn(double x, double y) const
    {
        const unsigned char* p = at(x, y);
        return p[0] + p[1] + p[2] > 0;
    }
    bool green(double x, double y) const
    {
        const unsigned char* p = at(x, y);
        return p[0] <= 2 && std::abs(p[1] - 128) <= 2 && p[2] <= 2;
    }
    bool white(double x, double y) const
    {
        const unsigned char* p = at(x, y);
        return p[0] >= 253 && p[1] >= 253 && p[2] >= 253;
    }

private:
    QGLWidget widget;
    std::vector<unsigned char> pixels = std::vector<unsigned char>(Width * Height * 3);
};

// The light line x = 0, z = 5 along y: a corner (x, y, 0) with normal +z has the
// highlight parameter -x, so the texture coordinate runs linearly across the view.
const Vec4 LightPoint{0, 0, 5, 1}, LightDirection{0, 1, 0, 0};

// Fractional part in [0, 1).
double fraction(double t) { return t - std::floor(t); }

}  // namespace

TEST(StripeTexture, ThirtyTwoTexelsWithTheStripeInTheMiddleThird)
{
    StripeCanvas canvas;
    unsigned char texels[StripeTexels][4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 32);
    for (int k = 0; k < StripeTexels; ++k) {
        const bool stripe = k >= 11 && k <= 21;
        EXPECT_EQ(texels[k][0], stripe ? 0 : 255) << k;
        EXPECT_EQ(texels[k][1], stripe ? 128 : 255) << k;
        EXPECT_EQ(texels[k][2], stripe ? 0 : 255) << k;
        EXPECT_EQ(texels[k][3], 255) << k;
    }
    GLint wrap = 0, mag = 0, min = 0, env = 0;
    glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, &wrap);
    glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(wrap, GL_REPEAT);
    EXPECT_EQ(mag, GL_LINEAR);
    EXPECT_EQ(min, GL_LINEAR);
    EXPECT_EQ(env, GL_MODULATE);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_1D, &bound);
    EXPECT_EQ(bound, 0);  // the default texture, no texture object
}

// One stripe per `spacing` units: the parameter t and t + spacing land on the same
// texel, and the stripe is the middle third of each period.
TEST(StripePolygon, StripesRepeatAtTheSpacing)
{
    for (double spacing : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(spacing);
        StripeCanvas canvas;
        const Vec4 points[4] = {{0, 0, 0, 1}, {4, 0, 0, 1}, {4, 1, 0, 1}, {0, 1, 0, 1}};
        const Vec4 n{0, 0, 1, 0};
        const Vec4 normals[4] = {n, n, n, n};
        drawStripePolygon(4, points, normals, &LightPoint, &LightDirection, spacing, 0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        canvas.finish();
        int greenColumns = 0, whiteColumns = 0;
        for (int px = 0; px < StripeCanvas::Width; ++px) {
            const double x = (px + 0.5) * 4 / StripeCanvas::Width;
            const double s = fraction(-x / spacing) * StripeTexels;  // texel position
            // Away from the blurred edges the texel colour shows unmixed.
            if (s > 12 && s < 21) {
                EXPECT_TRUE(canvas.green(x, 0.5)) << "x " << x;
                ++greenColumns;
            } else if (s > 23 || s < 10) {
                EXPECT_TRUE(canvas.white(x, 0.5)) << "x " << x;
                ++whiteColumns;
            }
        }
        EXPECT_GT(greenColumns, 20);
        EXPECT_GT(whiteColumns, 60);
    }
}

TEST(StripePolygon, TrianglesQuadsAndFortyGonsAreDrawnWhole)
{
    for (int count : {3, 4, 40}) {
        SCOPED_TRACE(count);
        StripeCanvas canvas;
        // A regular polygon around (2, 0.5), radius 0.45, stretched to the view's pixels.
        std::vector<Vec4> points(count), normals(count, Vec4{0, 0, 1, 0});
        const double rx = 0.45 * 4 * StripeCanvas::Height / StripeCanvas::Width;
        for (int i = 0; i < count; ++i) {
            const double a = 2 * M_PI * i / count;
            points[i] = {2 + rx * std::cos(a), 0.5 + 0.45 * std::sin(a), 0, 1};
        }
        drawStripePolygon(count, points.data(), normals.data(), &LightPoint, &LightDirection, 1.0, 0);
        canvas.finish();
        // Every pixel well inside the polygon (inside its inscribed circle) is drawn.
        const double inner = 0.45 * std::cos(M_PI / count) - 0.04;
        int checked = 0;
        for (int py = 0; py < StripeCanvas::Height; ++py)
            for (int px = 0; px < StripeCanvas::Width; ++px) {
                const double x = (px + 0.5) * 4 / StripeCanvas::Width, y = (py + 0.5) / StripeCanvas::Height;
                const double ex = (x - 2) / rx * 0.45, ey = y - 0.5;
                if (std::sqrt(ex * ex + ey * ey) < inner) {
                    EXPECT_TRUE(canvas.drawn(x, y)) << x << ", " << y;
                    ++checked;
                }
                if (std::sqrt(ex * ex + ey * ey) > 0.47)
                    EXPECT_FALSE(canvas.drawn(x, y)) << x << ", " << y;
            }
        EXPECT_GT(checked, 100);
    }
}

TEST(StripePolygon, DegenerateCornerOrTooManyCornersDrawNothing)
{
    const Vec4 points[4] = {{0, 0, 0, 1}, {4, 0, 0, 1}, {4, 1, 0, 1}, {0, 1, 0, 1}};
    const Vec4 n{0, 0, 1, 0}, alongLight{0, 1, 0, 0};
    // At corner 1, (4, 0, 0), the normal halfway between the eye direction and the
    // light line mirrors the view direction onto the light line.
    const Vec4 toEye = unit(-4, 0, 5);
    const Vec4 mirrorsOntoLight = unit(toEye.x, toEye.y + 1, toEye.z);
    struct Case {
        const char* name;
        Vec4 normals[4];
        int mode;
    } cases[] = {
        {"normal along the light line", {n, n, alongLight, n}, 0},
        {"reflection along the light line", {n, mirrorsOntoLight, n, n}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripeCanvas canvas;
        drawStripePolygon(4, points, c.normals, &LightPoint, &LightDirection, 1.0, c.mode);
        canvas.finish();
        for (double x : {0.5, 2.0, 3.5})
            EXPECT_FALSE(canvas.drawn(x, 0.5)) << x;
    }
    // More corners than the parameter array holds: nothing is read past it.
    StripeCanvas canvas;
    std::vector<Vec4> many(41), manyNormals(41, n);
    for (int i = 0; i < 41; ++i)
        many[i] = {2 + std::cos(2 * M_PI * i / 41), 0.5 + 0.45 * std::sin(2 * M_PI * i / 41), 0, 1};
    drawStripePolygon(41, many.data(), manyNormals.data(), &LightPoint, &LightDirection, 1.0, 0);
    canvas.finish();
    EXPECT_FALSE(canvas.drawn(2.0, 0.5));
}

// Mesh faces of 41 to 50 corners are cut into a fan of pieces of at most 40
// corners: the stripes still cover the whole face, with the same pattern.
TEST(StripePolygon, MeshFacesOfUpToFiftyCornersAreCoveredWhole)
{
    for (int count : {12, 40, 41, 50}) {
        SCOPED_TRACE(count);
        StripeCanvas canvas;
        const double rx = 0.45 * 4 * StripeCanvas::Height / StripeCanvas::Width;
        std::ostringstream body;
        body << count << " 1\n";
        for (int i = 0; i < count; ++i) {
            const double a = 2 * M_PI * i / count;
            body << 2 + rx * std::cos(a) << " " << 0.5 + 0.45 * std::sin(a) << " 0\n";
        }
        body << count;
        for (int i = 0; i < count; ++i)
            body << " " << i;
        body << "\n";
        std::string path = writeFile(makeTempDir(), "face.txt", body.str());
        std::FILE* f = std::fopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);
        PolygonMesh mesh;
        testing::internal::CaptureStdout();
        mesh.read(f);
        testing::internal::GetCapturedStdout();
        std::fclose(f);
        ASSERT_EQ(mesh.faceCount, 1);
        ASSERT_EQ(mesh.faces[0].cornerCount, count);
        mesh.drawLines(&LightPoint, &LightDirection, 1.0, 0);
        canvas.finish();
        const double inner = 0.45 * std::cos(M_PI / count) - 0.04;
        int checked = 0, greenPixels = 0;
        for (int py = 0; py < StripeCanvas::Height; ++py)
            for (int px = 0; px < StripeCanvas::Width; ++px) {
                const double x = (px + 0.5) * 4 / StripeCanvas::Width, y = (py + 0.5) / StripeCanvas::Height;
                const double ex = (x - 2) / rx * 0.45, ey = y - 0.5;
                if (std::sqrt(ex * ex + ey * ey) >= inner)
                    continue;
                EXPECT_TRUE(canvas.drawn(x, y)) << x << ", " << y;
                ++checked;
                // The face lies in z = 0 with normal +z (counter-clockwise corners).
                const double s = fraction(-x) * StripeTexels;
                if (s > 12 && s < 21) {
                    EXPECT_TRUE(canvas.green(x, y)) << x << ", " << y;
                    ++greenPixels;
                }
            }
        EXPECT_GT(checked, 500);
        EXPECT_GT(greenPixels, 50);
        mesh.release();
    }
}

namespace {

// Half of the cylinder y^2 + z^2 = 1 around the x axis, x in [-2, 2], facing +z:
// two rational patches (kind 8) of degree 1 along x and 2 around, quarter circles
// with the middle weight 1/sqrt 2. Normals point outwards.
std::string halfCylinderScene()
{
    const double h = std::sqrt(0.5);
    auto patch = [&](const double arc[3][3]) {
        std::ostringstream s;
        s.precision(17);
        s << "8 1 2\n";
        for (double x : {-2.0, 2.0})
            for (int j = 0; j < 3; ++j) {
                const double w = arc[j][2];
                s << x * w << " " << arc[j][0] * w << " " << arc[j][1] * w << " " << w << "\n";
            }
        return s.str();
    };
    const double upper[3][3] = {{0, 1, 1}, {1, 1, h}, {1, 0, 1}};     // (y, z, w): from the top to +y
    const double lower[3][3] = {{-1, 0, 1}, {-1, 1, h}, {0, 1, 1}};  // from -y to the top
    return patch(upper) + patch(lower);
}

// The stripes of the view: green where the stripe texels modulate the surface's
// gold colour (no red is left), gold where the base texels do.
enum class Shade { Stripe, Base, Other };
Shade shadeOf(const WindowFixture::Rgb& c)
{
    if (c.r < 12 && c.g > 25)
        return Shade::Stripe;
    if (c.r > 50)
        return Shade::Base;
    return Shade::Other;
}

// Shade of every pixel of the grab on the cylinder's face (|x| < 1.8, |y| < 0.9):
// after a repaint, or of the frame last shown.
std::vector<Shade> cylinderShades(WindowFixture& w, bool repaint = true)
{
    if (repaint)
        w.grab();
    else
        w.grabShown();
    const QImage& image = w.lastImage();
    const double perUnit = image.height() / (2.0 * viewSize);
    std::vector<Shade> shades;
    for (int py = int(image.height() / 2 - 0.9 * perUnit); py < image.height() / 2 + 0.9 * perUnit; py += 2)
        for (int px = int(image.width() / 2 - 1.8 * perUnit); px < image.width() / 2 + 1.8 * perUnit; px += 2)
            shades.push_back(shadeOf(w.pixel(px, py)));
    return shades;
}

int differences(const std::vector<Shade>& a, const std::vector<Shade>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += (a[i] == Shade::Stripe) != (b[i] == Shade::Stripe);
    return n;
}

// A small turn of the trackball: a horizontal drag of 30 pixels from the centre.
void turnView(WindowFixture& w)
{
    QWidget* view = w.view();
    const QPoint from(view->width() / 2, view->height() / 2), to(from.x() + 30, from.y());
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace

namespace {

// The light line is vertical on the screen, 40 units towards the viewer: on the
// cylinder's upper half (normal with z > 0) the highlight parameter is -x, so
// the stripes stand across the axis, one per `spacing` units of x.
void expectHighlightStripes(WindowFixture& w, double spacing)
{
    w.grab();
    const QImage& image = w.lastImage();
    const double perUnit = image.height() / (2.0 * viewSize);
    const int row = int(image.height() / 2 - 0.5 * perUnit);  // y = 0.5 on the upper patch
    int stripes = 0, bases = 0;
    for (int px = int(image.width() / 2 - 1.9 * perUnit); px < image.width() / 2 + 1.9 * perUnit; ++px) {
        const double x = (px + 0.5 - image.width() / 2.0) / perUnit;
        const double s = fraction(-x / spacing) * StripeTexels;
        const Shade shade = shadeOf(w.pixel(px, row));
        if (s > 13 && s < 20) {
            EXPECT_EQ(int(shade), int(Shade::Stripe)) << "x " << x;
            ++stripes;
        } else if (s > 24 || s < 9) {
            EXPECT_EQ(int(shade), int(Shade::Base)) << "x " << x;
            ++bases;
        }
    }
    EXPECT_GT(stripes, 50);
    EXPECT_GT(bases, 100);
}

}  // namespace

TEST(StripeWindow, HighlightLinesCrossTheCylinderAxisOncePerUnit)
{
    WindowFixture w;
    w.openScene(halfCylinderScene());
    ASSERT_EQ(viewSize, 4.0f);
    lineSpacing = 1;  // the scene's own is 4, its size
    w.action("actionHighlight")->trigger();
    expectHighlightStripes(w, 1.0);
}

// Finer and Coarser Stripes halve and double the spacing, from the menu and
// with the keys ] and [, and print it; a load brings back the scene's own, 4
// for the cylinder of length 4.
TEST(StripeWindow, FinerAndCoarserStripesHalveAndDoubleThePeriod)
{
    WindowFixture w;
    w.openScene(halfCylinderScene());
    EXPECT_EQ(lineSpacing, 4.0);
    lineSpacing = 1;
    w.action("actionHighlight")->trigger();
    struct Step {
        const char* action;  // or a key
        Qt::Key key;
        double spacing;
    } steps[] = {
        {"actionFinerStripes", Qt::Key_unknown, 0.5}, {nullptr, Qt::Key_BracketRight, 0.25},
        {nullptr, Qt::Key_BracketLeft, 0.5},          {"actionCoarserStripes", Qt::Key_unknown, 1},
        {"actionCoarserStripes", Qt::Key_unknown, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.spacing);
        testing::internal::CaptureStdout();
        if (step.action) {
            w.action(step.action)->trigger();
        } else {
            // Shortcuts need the active window; other tests' windows may share the display.
            QApplication::setActiveWindow(w.window());
            QTest::keyClick(w.view(), step.key);
        }
        w.wait(20);
        std::fflush(stdout);
        char line[64];
        std::snprintf(line, sizeof line, "Line spacing: %g \n", step.spacing);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
        EXPECT_EQ(lineSpacing, step.spacing);
        expectHighlightStripes(w, step.spacing);
    }
    w.load(w.dir + "/scene.ox");
    EXPECT_EQ(lineSpacing, 4.0);
}

namespace {

// Changes between stripe and base along the middle row of the view.
int stripeChanges(WindowFixture& w)
{
    w.grab();
    const QImage& image = w.lastImage();
    int changes = 0;
    Shade last = Shade::Other;
    for (int px = 0; px < image.width(); ++px) {
        const Shade shade = shadeOf(w.pixel(px, image.height() / 2));
        if (shade == Shade::Other)
            continue;
        changes += last != Shade::Other && shade != last;
        last = shade;
    }
    return changes;
}

// A shallow dome z = 0.4 (x^2 + y^2) over a square of side `size`, scaled with it.
std::string domeOfSize(double size)
{
    return gridMeshScene(81, size, [size](double x, double y) {
        const double u = x / size - 0.5, v = y / size - 0.5;
        return size * 0.4 * (u * u + v * v);
    });
}

}  // namespace

// The stripes' default spacing and light follow the scene's size: a part of
// 800 mm shows the lines of the same part of size 1, 20 to 40 of them across,
// at every load; ] stops at stripes 2 pixels apart and says so.
TEST(StripeWindow, DefaultSpacingFollowsTheScenesSize)
{
    WindowFixture w;
    int lines[2] = {0, 0};
    const double sizes[2] = {1, 800};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(sizes[k]);
        w.openScene(domeOfSize(sizes[k]));
        EXPECT_EQ(lineSpacing, sizes[k] == 1 ? 1.0 : 1024.0);
        EXPECT_EQ(w.window()->findChild<QLabel*>("viewStateLabel")->text().toStdString(),
                  sizes[k] == 1 ? "Stripes 1  1 patch" : "Stripes 1024  1 patch");
        w.action("actionHighlight")->trigger();
        lines[k] = stripeChanges(w) / 2;
        EXPECT_GE(lines[k], 20);
        EXPECT_LE(lines[k], 40);
    }
    EXPECT_NEAR(lines[0], lines[1], 2);

    testing::internal::CaptureStdout();
    for (int k = 0; k < 40; ++k)
        w.action("actionFinerStripes")->trigger();
    const std::string out = testing::internal::GetCapturedStdout();
    const double pixel = 2.0 * viewSize / (zoomFactor * w.view()->height());
    EXPECT_GE(lineSpacing, 2 * pixel);
    EXPECT_LT(lineSpacing, 4 * pixel);
    EXPECT_NE(out.find(" (the finest at this zoom) \n"), std::string::npos) << out;
    char spacing[32];
    formatSignificant(lineSpacing, ShownDigits, spacing, sizeof spacing);
    EXPECT_EQ(w.window()->findChild<QLabel*>("viewStateLabel")->text().toStdString(),
              std::string("Stripes ") + spacing + "  1 patch");
}

// Reflection lines depend on the eye: the frame that a turning or zooming move
// shows, the button still held, has the lines that a rebuild at that view makes.
// Highlight lines stay as the last rebuild made them.
TEST(StripeWindow, ReflectionLinesFollowTheViewHighlightLinesWaitForARebuild)
{
    WindowFixture w;
    w.openScene(halfCylinderScene());
    Mouse mouse(w);
    const QPoint centre(w.view()->width() / 2, w.view()->height() / 2);
    w.action("actionHighlight")->trigger();
    const std::vector<Shade> highlight = cylinderShades(w);
    w.action("actionRefline")->trigger();
    std::vector<Shade> shown = cylinderShades(w);
    EXPECT_GT(std::count(shown.begin(), shown.end(), Shade::Stripe), 200);
    EXPECT_GT(differences(highlight, shown), 200);

    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        QPoint first, second;  // Shift: the first move only records
    } drags[] = {
        {"turn", Qt::NoModifier, QPoint(15, 0), QPoint(30, 0)},
        {"zoom", Qt::ShiftModifier, QPoint(1, 0), QPoint(1, -40)},
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.name);
        mouse.press(centre, drag.modifiers);
        mouse.move(centre + drag.first, drag.modifiers);
        mouse.move(centre + drag.second, drag.modifiers);
        const std::vector<Shade> during = cylinderShades(w, false);
        mouse.release(centre + drag.second, drag.modifiers);
        EXPECT_GT(differences(shown, during), 50);
        sceneDirty = 1;
        EXPECT_EQ(differences(during, cylinderShades(w)), 0);
        shown = during;
    }

    // Turned with highlight lines, the replayed list keeps them where they were on
    // the surface; a rebuild maps the light line anew and they move over it.
    w.action("actionHighlight")->trigger();
    mouse.press(centre);
    mouse.move(centre + QPoint(30, 0));
    mouse.release(centre + QPoint(30, 0));
    const std::vector<Shade> turned = cylinderShades(w);
    sceneDirty = 1;
    EXPECT_GT(differences(turned, cylinderShades(w)), 50);
}

// With "NoDisplayList" every frame recomputes the lines: a turn moves them at once.
TEST(StripeWindow, WithoutDisplayListEveryFrameRecomputes)
{
    WindowFixture w;
    writeFile(w.dir, "Ondrix.ini", "NoDisplayList\n");
    w.openScene(halfCylinderScene());
    ASSERT_EQ(useDisplayList, 0);
    w.action("actionRefline")->trigger();
    const std::vector<Shade> before = cylinderShades(w);
    turnView(w);
    const std::vector<Shade> turned = cylinderShades(w);
    w.action("actionRefline")->trigger();
    w.action("actionRefline")->trigger();
    const std::vector<Shade> rebuilt = cylinderShades(w);
    EXPECT_GT(differences(before, turned), 50);
    EXPECT_LT(differences(turned, rebuilt), 5);
    useDisplayList = 1;
}
