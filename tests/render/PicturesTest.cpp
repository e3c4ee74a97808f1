// The pictures of every display mode in the real window, against pictures the
// program made before its drawing was rebuilt on vertex arrays (kept in
// tests/render/pictures). ONDRIX_WRITE_PICTURES=1 writes them anew instead.
#include <unistd.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/DisplayCommands.h"
#include "scene/SceneStore.h"
#include "tests/support/GridMesh.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

const std::string pictures = std::string(ONDRIX_SOURCE_DIR) + "/tests/render/pictures/";

struct Difference {
    double changed;  // share of pixels with a channel more than 24 levels off
    double mean;     // mean of the largest channel difference per pixel
};

Difference compare(const QImage& a, const QImage& b)
{
    Difference d{1, 255};
    if (a.size() != b.size())
        return d;
    size_t changed = 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            int m = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
            changed += m > 24;
            sum += m;
        }
    const double pixels = double(a.width()) * a.height();
    return Difference{changed / pixels, sum / pixels};
}

struct Mode {
    const char* picture;
    const char* scene;  // an example
    std::vector<int> commands;
    std::function<void()> setUp;  // state no command reaches
    bool flipped = false;         // "FlipNormal" in Ondrix.ini
};

void transparentGroups()
{
    for (int g = 0; g <= groupCount; ++g)
        groupMaterial[g] = 11;
    sceneDirty = 1;
}

void flatShading()
{
    toggleGroupFlag(0, SmoothShading);
}

TEST(Pictures, EveryDisplayModeAsBefore)
{
    const std::vector<Mode> modes = {
        {"quad_surface", "quad_hull_flaw.ox", {}, nullptr},
        {"quad_net", "quad_hull_flaw.ox", {202}, nullptr},
        {"quad_curvature", "quad_hull_flaw.ox", {207}, nullptr},
        {"quad_needles", "quad_hull_flaw.ox", {208}, nullptr},
        {"quad_highlight", "quad_panel_dent.ox", {209}, nullptr},
        {"quad_reflection", "quad_panel_dent.ox", {210}, nullptr},
        {"quad_flat", "quad_panel_dent.ox", {}, flatShading},
        {"quad_flipped", "quad_panel_dent.ox", {207}, nullptr, true},
        {"quad_flipped_surface", "quad_sphere_band.ox", {202}, nullptr, true},
        {"rational_curvature", "quad_sphere_band.ox", {207}, nullptr},
        {"normal_patch", "quad_normal_patch.ox", {210}, nullptr},
        {"tri_surface", "tri_network.ox", {202}, nullptr},
        {"tri_curvature", "tri_network.ox", {207}, nullptr},
        {"tri_needles", "tri_network.ox", {208, 202}, nullptr},
        {"tri_highlight", "tri_network.ox", {209}, nullptr},
        {"tri_flat_flipped", "tri_normal_patch.ox", {}, flatShading, true},
        {"mesh_surface", "mesh_groups.ox", {}, nullptr},
        {"mesh_edges", "mesh_groups.ox", {204}, nullptr},
        {"mesh_reflection", "mesh_groups.ox", {210}, nullptr},
        {"mesh_flat_flipped", "mesh_groups.ox", {}, flatShading, true},
        {"transparent", "quad_panel_dent.ox", {202}, transparentGroups},
        {"continuity", "continuity_pairs.ox", {ContinuityCommand}, nullptr},
    };
    const bool write = std::getenv("ONDRIX_WRITE_PICTURES") != nullptr;
    WindowFixture w;
    w.openWithArgs({});
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.picture);
        if (mode.flipped)
            writeFile(w.dir, "Ondrix.ini", "FlipNormal\n");
        w.load(std::string(ONDRIX_EXAMPLES_DIR) + "/" + mode.scene);
        unlink((w.dir + "/Ondrix.ini").c_str());
        for (int code : mode.commands)
            runDisplayCommand(code);
        if (mode.setUp)
            mode.setUp();
        const QImage shown = w.grab().convertToFormat(QImage::Format_RGB32);
        const std::string path = pictures + mode.picture + ".png";
        if (write) {
            EXPECT_TRUE(shown.save(QString::fromStdString(path)));
            continue;
        }
        QImage before(QString::fromStdString(path));
        ASSERT_FALSE(before.isNull()) << "no picture " << path;
        const Difference d = compare(shown, before.convertToFormat(QImage::Format_RGB32));
        if (std::getenv("ONDRIX_PICTURE_DIFFERENCES"))
            std::printf("%s: %.5f changed, mean %.4f\n", mode.picture, d.changed, d.mean);
        // The same triangles as before: at most a rounding here and there.
        EXPECT_LT(d.changed, 0.0005) << mode.picture;
        EXPECT_LT(d.mean, 0.05) << mode.picture;
    }
}

// A wavy mesh of 520 x 520 vertices: large enough that its passes run over
// several ranges of vertices and faces at once.
std::string wavyMesh()
{
    return gridMeshScene(520, 6, [](double x, double y) { return 0.4 * std::sin(2 * x) * std::cos(1.5 * y); });
}

// Surface, highlight and reflection lines and edges of a large mesh, drawn
// with its passes on one thread and on eight: the same picture, pixel for pixel.
TEST(Pictures, LargeMeshAsOnOneThread)
{
    const struct {
        const char* mode;
        std::vector<int> commands;
    } table[] = {{"surface", {}}, {"highlight", {209}}, {"reflection", {210}}, {"edges", {204}}};
    WindowFixture w;
    w.openScene(wavyMesh());
    for (const auto& row : table) {
        SCOPED_TRACE(row.mode);
        for (int code : row.commands)
            runDisplayCommand(code);
        setenv("ONDRIX_THREADS", "1", 1);
        sceneDirty = 1;
        const QImage one = w.grab().convertToFormat(QImage::Format_RGB32);
        setenv("ONDRIX_THREADS", "8", 1);
        sceneDirty = 1;
        const QImage eight = w.grab().convertToFormat(QImage::Format_RGB32);
        unsetenv("ONDRIX_THREADS");
        const Difference d = compare(one, eight);
        EXPECT_EQ(d.mean, 0.0);
        for (int code : row.commands)
            runDisplayCommand(code);
    }
}

}  // namespace
