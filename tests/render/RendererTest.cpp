#include <GL/gl.h>

#include <QAction>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "app/OXGLWidget.h"
#include "objects/Polygon/PolygonMesh.h"
#include "objects/QuadBezier.h"
#include "render/Materials.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {
// The unit square in z = 0 as two counter-clockwise triangles (facing the viewer).
const char* const squareBody = "4 2\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n";

std::string squareScene() { return std::string("1 ") + squareBody; }

// Group lines for groups 1 .. last-1 without patches, then `last` holding the square.
std::string squareInGroup(int last)
{
    std::string text;
    for (int g = 1; g < last; ++g)
        text += "group " + std::to_string(g) + " empty" + std::to_string(g) + "\n";
    return text + "group " + std::to_string(last) + " shown\n" + squareScene();
}

// Window pixel of the object point (x, y, 0) under the identity orientation,
// zoom 1 and no pan: the orthographic window is viewSize high around sceneCentre.
QPoint toPixel(const WindowFixture& w, double x, double y)
{
    const double width = w.view()->width(), height = w.view()->height();
    const double aspect = width / height;
    const double ndcX = (x - sceneCentre[0]) / (viewSize * aspect);
    const double ndcY = (y - sceneCentre[1]) / viewSize;
    return QPoint(int(std::floor((ndcX + 1) / 2 * width)), int(std::floor((1 - ndcY) / 2 * height)));
}

WindowFixture::Rgb pixelAt(const WindowFixture& w, double x, double y)
{
    QPoint p = toPixel(w, x, y);
    return w.pixel(p.x(), p.y());
}

int to255(double v) { return int(std::lround(std::fmin(v, 1.0) * 255)); }

// A polygon mesh that counts how often the renderer draws its surface.
class CountingMesh : public PolygonMesh {
public:
    int surfaceDraws = 0;
    void drawSurface(bool smooth) override
    {
        ++surfaceDraws;
        PolygonMesh::drawSurface(smooth);
    }
};

// Replaces patch 1 of the loaded scene by a counting copy of the unit square.
CountingMesh* installCountingSquare()
{
    CountingMesh* mesh = new CountingMesh;
    std::string body = squareBody;
    std::FILE* f = fmemopen(&body[0], body.size(), "r");
    mesh->read(f);
    std::fclose(f);
    patches[1].object->release();
    delete patches[1].object;
    patches[1].object = mesh;
    sceneDirty = 1;
    return mesh;
}
}  // namespace

TEST(RendererFrame, EmptyViewIsWhite)
{
    WindowFixture w;
    w.openWithArgs({});
    QImage image = w.grab();
    ASSERT_FALSE(image.isNull());
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_TRUE(nearColour(w.pixel(x, y), 255, 255, 255, 0)) << x << "," << y;
}

// Facing the viewer, the square gets no diffuse or specular light from light 2
// (straight above); ambient 0.8 of light 2 plus the model's 0.2 give the colour itself.
TEST(RendererFrame, LitMeshInDefaultGroupColour)
{
    WindowFixture w;
    w.openScene(squareScene());
    w.grab();
    EXPECT_TRUE(nearColour(pixelAt(w, 0.3, 0.6), to255(0.65), to255(0.5), to255(0.1), 2));
    EXPECT_TRUE(nearColour(pixelAt(w, 1.3, 0.5), 255, 255, 255, 0));
    EXPECT_TRUE(nearColour(pixelAt(w, 0.5, -0.3), 255, 255, 255, 0));
}

// One NaN, infinite or enormous number, or a weight of 0, once made the scene box
// and the view size NaN or infinite, and the whole view blank. Such points stay
// out of the box; each patch says so once; a Bezier patch with one is not shown,
// a mesh loses the faces that use one. The unit square is seen as alone.
TEST(RendererFrame, PointsTheViewCannotHoldStayOutOfIt)
{
    const std::string scene = std::string("5 1 1\n0 0 0\n0 1 nan\n1 0 0\n1 1 0\n") +  // 1: NaN coordinate
                              "1 " + squareBody +                                       // 2: the square
                              "1 4 2\n0 0 0\n1 0 0\n1 1 1e308\n0.5 0.5 0\n3 0 1 3\n3 1 2 3\n" +  // 3
                              "8 1 1\n0 0 0 1\n0 1 0 1\n1 0 0 0\n1 1 0 1\n" +         // 4: weight 0
                              "3 1\n0 0 0\ninf 0 0\n0 1 0\n";                          // 5
    testing::internal::CaptureStdout();
    WindowFixture w;
    w.openScene(scene);
    std::string out = testing::internal::GetCapturedStdout();
    for (const char* warning : {
             "Warning: patch 1: 1 control points are not finite or beyond 1e+30; the patch is left out of the view \n",
             "Warning: patch 3: 1 vertices are not finite or beyond 1e+30; they and their faces are left out of the "
             "view \n",
             "Warning: patch 4: 1 control points are not finite or beyond 1e+30; the patch is left out of the view \n",
             "Warning: patch 5: 1 control points are not finite or beyond 1e+30; the patch is left out of the view \n",
         }) {
        size_t at = out.find(warning);
        EXPECT_NE(at, std::string::npos) << warning << out;
        EXPECT_EQ(out.find(warning, at + 1), std::string::npos) << "said twice: " << warning;
    }
    // The box is that of the finite points: the square and mesh 3's other corners.
    EXPECT_EQ(sceneBox.xMin, 0);
    EXPECT_EQ(sceneBox.xMax, 1);
    EXPECT_EQ(sceneBox.zMax, 0);
    EXPECT_EQ(viewSize, 1);
    EXPECT_EQ(sceneCentre[0], 0.5f);
    auto* mesh = static_cast<PolygonMesh*>(patches[3].object);
    EXPECT_EQ(mesh->faces[0].cornerCount, 3);  // its face of finite corners stays
    EXPECT_EQ(mesh->faces[1].cornerCount, 0);
    EXPECT_TRUE(patches[1].object->hidden);
    EXPECT_FALSE(patches[2].object->hidden);
    w.grab();
    EXPECT_TRUE(nearColour(pixelAt(w, 0.7, 0.2), to255(0.65), to255(0.5), to255(0.1), 2));
    EXPECT_TRUE(nearColour(pixelAt(w, 1.3, 0.5), 255, 255, 255, 0));
}

// A face turned towards the light: ambient + diffuse (n.L) + specular (n.h)^51.2,
// worked out for n = (0, sin a, cos a), L = (0, 1, 0), h = (0, 1, 1)/sqrt 2.
TEST(RendererFrame, FaceTurnedToTheLightIsShadedByTheLightingModel)
{
    const double a = 20 * M_PI / 180;
    // Square rotated about the x axis by a, towards +y.
    char body[256];
    std::snprintf(body, sizeof body, "1 4 2\n0 0 0\n1 0 0\n1 %.17g %.17g\n0 %.17g %.17g\n3 0 1 2\n3 0 2 3\n",
                  std::cos(a), -std::sin(a), std::cos(a), -std::sin(a));
    WindowFixture w;
    w.openScene(body);
    w.grab();
    const double nl = std::sin(a);
    const double nh = (std::sin(a) + std::cos(a)) / std::sqrt(2.0);
    const double highlight = std::pow(nh, double(0.4f * 128));
    const double colour[3] = {0.65, 0.5, 0.1};
    const double goldSpecular[3] = {0.628281, 0.555802, 0.366065};
    int expected[3];
    for (int c = 0; c < 3; ++c)
        expected[c] = to255(colour[c] * 1.0 + colour[c] * nl + goldSpecular[c] * highlight);
    auto got = pixelAt(w, 0.5, 0.5 * std::cos(a));
    EXPECT_TRUE(nearColour(got, expected[0], expected[1], expected[2], 3))
        << got.r << " " << got.g << " " << got.b << " vs " << expected[0] << " " << expected[1] << " "
        << expected[2];
}

TEST(RendererFrame, PolyMeshEdgesBlackInFrontOfTheirFaces)
{
    WindowFixture w;
    w.openScene(squareScene());
    toggleGroupFlag(0, ShowPolyMesh);
    w.grab();
    // The shared diagonal and the border are edges; between them the face shows.
    EXPECT_TRUE(nearColour(pixelAt(w, 0.5, 0.5), 0, 0, 0, 10));
    EXPECT_TRUE(nearColour(pixelAt(w, 0.25, 0.25), 0, 0, 0, 10));
    QPoint corner = toPixel(w, 0.0, 0.5);
    EXPECT_TRUE(nearColour(w.pixel(corner.x() + 1, corner.y()), 0, 0, 0, 10));
    EXPECT_TRUE(nearColour(pixelAt(w, 0.25, 0.6), to255(0.65), to255(0.5), to255(0.1), 2));
    EXPECT_TRUE(nearColour(pixelAt(w, 0.75, 0.3), to255(0.65), to255(0.5), to255(0.1), 2));
}

// Group 11 draws with "gold" blended over what is behind it, here the white
// background: 0.5 * gold ambient + 0.5 * white.
TEST(RendererFrame, TransparentGroupIsBlended)
{
    WindowFixture w;
    w.openScene(squareInGroup(TransparentMaterial));
    ASSERT_EQ(patches[1].group, 11);
    w.grab();
    const float* gold = materialTable[0].ambient;
    EXPECT_TRUE(nearColour(pixelAt(w, 0.3, 0.6), to255(0.5 * gold[0] + 0.5), to255(0.5 * gold[1] + 0.5),
                           to255(0.5 * gold[2] + 0.5), 2));
}

namespace {
// An opaque unit square (group 1) and a transparent one (group 11) beside it at
// x = 2 .. 3, the transparent one first or last in the patch table.
std::string opaqueAndTransparent(bool transparentFirst)
{
    std::string groups;
    for (int g = 1; g <= TransparentMaterial; ++g)
        groups += "group 0 g" + std::to_string(g) + "\n";
    const std::string opaque = "group 0 g1\n" + squareScene();
    const std::string transparent = "group 0 g11\n1 4 2\n2 0 0\n3 0 0\n3 1 0\n2 1 0\n3 0 1 2\n3 0 2 3\n";
    return groups + (transparentFirst ? transparent + opaque : opaque + transparent);
}
}  // namespace

// Only the transparent surface itself is blended and hides nothing: the other
// patch's net stays in front of its surface, in the frame that builds the list
// and in those that replay it, and highlight stripes are opaque, whichever patch
// comes first.
TEST(RendererFrame, TransparencyStaysWithTheTransparentSurface)
{
    WindowFixture w;
    w.openWithArgs({});
    const float* gold = materialTable[0].ambient;
    for (bool transparentFirst : {true, false}) {
        SCOPED_TRACE(transparentFirst ? "transparent first" : "transparent last");
        w.load(writeFile(w.dir, "pair.ox", opaqueAndTransparent(transparentFirst)));
        ASSERT_EQ(groupCount, 11);
        w.action("actionPolyMesh")->trigger();
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            w.grab();
            EXPECT_TRUE(nearColour(pixelAt(w, 0.5, 0.5), 0, 0, 0, 10)) << "net of the opaque square";
            EXPECT_TRUE(nearColour(pixelAt(w, 0.3, 0.6), to255(0.65), to255(0.5), to255(0.1), 2));
            EXPECT_TRUE(nearColour(pixelAt(w, 2.3, 0.6), to255(0.5 * gold[0] + 0.5), to255(0.5 * gold[1] + 0.5),
                                   to255(0.5 * gold[2] + 0.5), 2));
        }
        // Highlight lines on both squares: the stripe parameter is 1.5 - x (the light
        // line over the scene centre), so x = 0.3 and 2.3 lie on the base texels,
        // the plain lit colour.
        w.action("actionHighlight")->trigger();
        for (int frame = 0; frame < 2; ++frame) {
            w.grab();
            for (double x : {0.3, 2.3}) {
                const auto c = pixelAt(w, x, 0.6);
                EXPECT_TRUE(nearColour(c, 166, 128, 26, 2)) << x << ": " << c.r << " " << c.g << " " << c.b;
            }
        }
        w.view()->makeCurrent();
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    }
}

// A scene drawn directly (one of more patches than are recorded) shows the
// picture of the same scene recorded, whatever its groups show: the patches of
// two groups interleaved, of both kinds, in two layers one over the other, shaded
// smooth or flat, with a net, curvature colours or transparency in one group;
// and a part's trimmed faces.
TEST(RendererFrame, SceneDrawnDirectlyAsRecorded)
{
    std::string scene;
    for (int layer = 0; layer < 2; ++layer)
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                scene += (i + j + layer) % 2 ? "group 0 one #3\n" : "group 0 two #4\n";
                auto point = [&](double u, double v) {
                    const double x = layer ? v : u, y = layer ? u : v;
                    const double z = layer ? 0.3 * std::sin(2 * x) : 0.2 * std::cos(3 * y) * x;
                    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
                };
                if ((i + 2 * j) % 5 == 0) {  // a triangular patch of degree 2
                    scene += "3 2\n" + point(i, j) + point(i + 0.5, j) + point(i + 1, j) + point(i, j + 0.5) +
                             point(i + 0.5, j + 0.5) + point(i, j + 1);
                } else {
                    scene += "5 2 2\n";
                    for (int a = 0; a <= 2; ++a)
                        for (int b = 0; b <= 2; ++b)
                            scene += point(i + 0.5 * a, j + 0.5 * b);
                }
            }
    WindowFixture w;
    w.openScene(scene);
    ASSERT_EQ(patchCount, 72);
    ASSERT_EQ(groupCount, 2);
    const int limit = recordedPatchesAtMost;
    const struct {
        const char* shows;
        int flag;  // toggled in group 2
        int material;
    } table[] = {
        {"surfaces", 0, -1},
        {"flat shading", SmoothShading, -1},
        {"a net", ShowMesh, -1},
        {"curvature colours", ShowCurva, -1},
        {"transparency", 0, TransparentMaterial},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.shows);
        const int material = groupMaterial[2];
        if (row.flag)
            toggleGroupFlag(2, row.flag);
        if (row.material >= 0)
            groupMaterial[2] = row.material;
        turnView(30, 1, 1, 0);
        recordedPatchesAtMost = limit;
        sceneDirty = 1;
        const QImage recorded = w.grab().convertToFormat(QImage::Format_RGB32);
        recordedPatchesAtMost = 0;
        sceneDirty = 1;
        const QImage direct = w.grab().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(direct == recorded);
        recordedPatchesAtMost = limit;
        if (row.flag)
            toggleGroupFlag(2, row.flag);
        groupMaterial[2] = material;
    }

    // Trimmed faces: their triangles cut along the trims.
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/cad_filleted_block.step"});
    int trimmed = 0;
    for (int i = 1; i <= patchCount; ++i)
        if (auto* q = dynamic_cast<QuadBezier*>(patches[i].object))
            trimmed += q->sampleTrim != nullptr;
    ASSERT_GT(trimmed, 0);
    turnView(30, 1, 1, 0);
    sceneDirty = 1;
    const QImage recorded = w.grab().convertToFormat(QImage::Format_RGB32);
    recordedPatchesAtMost = 0;
    sceneDirty = 1;
    const QImage direct = w.grab().convertToFormat(QImage::Format_RGB32);
    recordedPatchesAtMost = limit;
    EXPECT_TRUE(direct == recorded);
}

// Group 10 takes one of the materials 0 .. 9 at random, anew at every rebuild,
// and keeps it in the frames between, also in a scene drawn directly at every
// frame (one of more patches than are recorded).
TEST(RendererFrame, RandomGroupDrawsANewMaterialPerRebuild)
{
    WindowFixture w;
    w.openScene(squareInGroup(RandomMaterial));
    std::set<std::tuple<int, int, int>> ambients;
    for (int m = 0; m < 10; ++m)
        ambients.insert({to255(materialTable[m].ambient[0]), to255(materialTable[m].ambient[1]),
                         to255(materialTable[m].ambient[2])});
    const int limit = recordedPatchesAtMost;
    for (int recordedAtMost : {limit, 0}) {
        SCOPED_TRACE(recordedAtMost);
        recordedPatchesAtMost = recordedAtMost;
        std::set<std::tuple<int, int, int>> seen;
        for (int frame = 0; frame < 20; ++frame) {
            sceneDirty = 1;
            w.grab();
            auto c = pixelAt(w, 0.3, 0.6);
            bool known = false;
            for (const auto& a : ambients)
                known = known || nearColour(c, std::get<0>(a), std::get<1>(a), std::get<2>(a), 2);
            EXPECT_TRUE(known) << c.r << " " << c.g << " " << c.b;
            seen.insert({c.r, c.g, c.b});
            w.grab();
            auto again = pixelAt(w, 0.3, 0.6);
            EXPECT_EQ(std::make_tuple(again.r, again.g, again.b), std::make_tuple(c.r, c.g, c.b));
        }
        EXPECT_GE(seen.size(), 3u);
    }
    recordedPatchesAtMost = limit;
}

// Zoom, pan and rotation change only matrices: the list is replayed, the mesh is
// not drawn again, yet the picture follows the matrices.
TEST(RendererDisplayList, ReplayedWhileOnlyMatricesChange)
{
    WindowFixture w;
    w.openScene(squareScene());
    CountingMesh* mesh = installCountingSquare();
    w.grab();
    EXPECT_EQ(mesh->surfaceDraws, 1);
    const auto faceColour = pixelAt(w, 0.3, 0.6);
    const QPoint outside = toPixel(w, 1.2, 0.5);  // right of the square at zoom 1
    EXPECT_TRUE(nearColour(w.pixel(outside.x(), outside.y()), 255, 255, 255, 0));

    zoomFactor = 2.0f;
    w.grab();
    auto zoomed = w.pixel(outside.x(), outside.y());
    EXPECT_TRUE(nearColour(zoomed, faceColour.r, faceColour.g, faceColour.b, 2));

    zoomFactor = 1.0f;
    panX = -0.5f;  // the window moves left, the square right
    w.view()->makeCurrent();
    setProjection();
    w.grab();
    EXPECT_FALSE(nearColour(w.pixel(outside.x(), outside.y()), 255, 255, 255, 0));
    panX = 0;
    setProjection();

    rotating = true;
    rotationAngle = 60;  // 90 degrees about z: the square turns about the centre
    rotationAxis[0] = 0, rotationAxis[1] = 0, rotationAxis[2] = 1;
    w.grab();
    rotating = false;
    w.grab();
    EXPECT_TRUE(nearColour(pixelAt(w, 0.5, 0.5), faceColour.r, faceColour.g, faceColour.b, 2));
    EXPECT_EQ(mesh->surfaceDraws, 1);

    sceneDirty = 1;
    w.grab();
    EXPECT_EQ(mesh->surfaceDraws, 2);
    w.grab();
    EXPECT_EQ(mesh->surfaceDraws, 2);
}

TEST(RendererDisplayList, NoDisplayListDrawsEveryFrame)
{
    WindowFixture w;
    writeFile(w.dir, "Ondrix.ini", "NoDisplayList\n");
    w.openScene(squareScene());
    ASSERT_EQ(useDisplayList, 0);
    CountingMesh* mesh = installCountingSquare();
    for (int frame = 1; frame <= 3; ++frame) {
        w.grab();
        EXPECT_EQ(mesh->surfaceDraws, frame);
        EXPECT_TRUE(nearColour(pixelAt(w, 0.3, 0.6), to255(0.65), to255(0.5), to255(0.1), 2));
    }
}
