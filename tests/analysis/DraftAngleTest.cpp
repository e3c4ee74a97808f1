#include <BRepAdaptor_Surface.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepOffsetAPI_DraftAngle.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/DraftAngle.h"
#include "analysis/PointReading.h"
#include "analysis/SurfaceAnalysis.h"
#include "app/SceneOpen.h"
#include "examples/generators/CadModels.h"
#include "objects/QuadBezier.h"
#include "render/DisplayCommands.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

TEST(DraftAngle, AnglesBandsAndPullDirections)
{
    const double z[3] = {0, 0, 1};
    const struct {
        double normal[3];
        double angle;
    } angles[] = {
        {{0, 0, 1}, 90},
        {{0, 0, -1}, -90},
        {{1, 0, 0}, 0},
        {{std::cos(2 * Pi / 180), 0, std::sin(2 * Pi / 180)}, 2},
        {{0, -std::cos(1e-7), -std::sin(1e-7)}, -1e-7 * 180 / Pi},
    };
    for (const auto& a : angles)
        EXPECT_NEAR(draftAngleDegrees(a.normal, z), a.angle, 1e-12) << a.angle;
    EXPECT_EQ(draftBandOf(2, 1), DraftPositive);
    EXPECT_EQ(draftBandOf(1, 1), DraftPositive);  // at least the threshold
    EXPECT_EQ(draftBandOf(0.999, 1), DraftVertical);
    EXPECT_EQ(draftBandOf(-1, 1), DraftVertical);
    EXPECT_EQ(draftBandOf(-1.001, 1), DraftUndercut);
    EXPECT_EQ(draftBandOf(NAN, 1), DraftVertical);

    double pull[3];
    ASSERT_TRUE(parsePullDirection("Y", pull));
    EXPECT_EQ(pull[1], 1.0);
    ASSERT_TRUE(parsePullDirection("-x", pull));
    EXPECT_EQ(pull[0], -1.0);
    ASSERT_TRUE(parsePullDirection("0, 3,4", pull));
    EXPECT_DOUBLE_EQ(pull[1], 0.6);
    EXPECT_DOUBLE_EQ(pull[2], 0.8);
    for (const char* bad : {"", "w", "1,2", "0,0,0", "1,2,3,4", "1,x,2", "nan,0,1"})
        EXPECT_FALSE(parsePullDirection(bad, pull)) << bad;
    DraftSettings reversed;
    reversed.pull[0] = 0, reversed.pull[1] = 3, reversed.pull[2] = 4;
    reversed.reversed = true;
    draftPull(reversed, pull);
    EXPECT_DOUBLE_EQ(pull[1], -0.6);
    EXPECT_DOUBLE_EQ(pull[2], -0.8);
}

// A 20 x 14 x 10 box whose four walls Open CASCADE drafts about the bottom
// plane for the pull +z: three by +2 degrees (leaning inwards, so they
// release) and the wall at y = 0 by -2 degrees (an undercut). The walls' angle
// is checked on Open CASCADE's own normals before it is used.
const double WallDraft[4] = {2, 2, 2, -2};

TopoDS_Shape draftedBox()
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(20, 14, 10).Shape();
    BRepOffsetAPI_DraftAngle draft(box);
    const gp_Pln bottom(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
    int wall = 0;
    for (TopExp_Explorer e(box, TopAbs_FACE); e.More(); e.Next()) {
        const TopoDS_Face face = TopoDS::Face(e.Current());
        BRepAdaptor_Surface s(face);
        const gp_Dir n = s.Plane().Axis().Direction();
        if (std::fabs(n.Z()) > 0.5)
            continue;
        // The wall at y = 0 (normal -y) is the undercut one.
        const bool undercut = std::fabs(n.Y()) > 0.5 && s.Plane().Location().Y() < 1;
        draft.Add(face, gp_Dir(0, 0, 1), (undercut ? -2.0 : 2.0) * Pi / 180, bottom);
        ++wall;
    }
    EXPECT_EQ(wall, 4);
    draft.Build();
    EXPECT_TRUE(draft.IsDone());
    return draft.Shape();
}

// The draft angle of every face as Open CASCADE has it, at the middle of its parameters.
std::vector<double> openCascadeAngles(const TopoDS_Shape& shape)
{
    std::vector<double> out;
    const double z[3] = {0, 0, 1};
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
        const TopoDS_Face face = TopoDS::Face(e.Current());
        BRepAdaptor_Surface s(face);
        BRepLProp_SLProps props(s, (s.FirstUParameter() + s.LastUParameter()) / 2,
                                (s.FirstVParameter() + s.LastVParameter()) / 2, 1, 1e-9);
        gp_Dir n = props.Normal();
        if (face.Orientation() == TopAbs_REVERSED)
            n.Reverse();
        const double normal[3] = {n.X(), n.Y(), n.Z()};
        out.push_back(draftAngleDegrees(normal, z));
    }
    return out;
}

std::string writeDraftedBox()
{
    const TopoDS_Shape shape = draftedBox();
    std::vector<double> angles = openCascadeAngles(shape);
    std::sort(angles.begin(), angles.end());
    const double expected[6] = {-90, -2, 2, 2, 2, 90};
    EXPECT_EQ(angles.size(), 6u);
    for (size_t k = 0; k < angles.size() && k < 6; ++k)
        EXPECT_NEAR(angles[k], expected[k], 1e-9);
    const std::string path = makeTempDir() + "/drafted.step";
    EXPECT_TRUE(writeStepFile({{"", shape}}, path));
    return path;
}

// Of the picture's pixels that are not the background, those nearest to each band colour.
struct BandPixels {
    long red = 0, yellow = 0, green = 0;
};
BandPixels bandPixels(const QImage& image)
{
    BandPixels p;
    const QRgb background = image.pixel(0, image.height() / 2);
    for (int y = image.height() / 6; y < image.height(); ++y)  // below the key
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == background)
                continue;
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            if (r > 150 && g < 60 && b < 60)
                ++p.red;
            else if (r > 150 && g > 150 && b < 60)
                ++p.yellow;
            else if (r < 60 && g > 120 && b < 60)
                ++p.green;
        }
    return p;
}

}  // namespace

TEST(DraftAngle, DraftedBoxWallsAreGreenAtOneDegreeYellowAtThreeAndTheUndercutRed)
{
    const std::string path = writeDraftedBox();
    WindowFixture w;
    w.openWithArgs({path});
    ASSERT_EQ(patchCount >= 6, true);
    for (double threshold : {1.0, 3.0}) {
        SCOPED_TRACE(threshold);
        DraftSettings settings;
        settings.threshold = threshold;
        const std::vector<DraftCounts> counts = draftBandCounts(settings);
        // Every face is one plane: one angle over all its kept samples, that of the construction.
        int walls[5] = {0, 0, 0, 0, 0};  // -90, -2, 2, 90, other
        for (int i = 1; i <= patchCount; ++i) {
            const DraftCounts& c = counts[size_t(i)];
            const long total = c.samples[0] + c.samples[1] + c.samples[2];
            if (total == 0)
                continue;
            EXPECT_NEAR(c.lowest, c.highest, 1e-9) << i;
            const double a = c.lowest;
            const int kind = std::fabs(a + 90) < 1e-9 ? 0 : std::fabs(a + 2) < 1e-9 ? 1 : std::fabs(a - 2) < 1e-9 ? 2
                             : std::fabs(a - 90) < 1e-9 ? 3 : 4;
            ++walls[kind];
            const int band = kind == 0 ? DraftUndercut
                             : kind == 3 ? DraftPositive
                             : threshold > 2 ? DraftVertical
                             : kind == 1 ? DraftUndercut : DraftPositive;
            EXPECT_EQ(c.samples[band], total) << "patch " << i << " at " << a << " degrees";
        }
        EXPECT_GE(walls[0], 1);
        EXPECT_GE(walls[1], 1);
        EXPECT_GE(walls[2], 3);
        EXPECT_GE(walls[3], 1);
        EXPECT_EQ(walls[4], 0);
    }

    // What the user sees, turned to look at the top, the undercut wall (y = 0)
    // and the wall at x = 0: at 1 degree that wall green and the undercut red,
    // at 3 degrees both yellow.
    runDisplayCommand(DraftCommand);
    ASSERT_EQ(surfaceAnalysis, DraftAnalysis);
    turnView(-60, 1, 0, 0);
    turnView(25, 0, 1, 0);
    const BandPixels one = bandPixels(w.grab());
    draftSettings.threshold = 3;
    sceneDirty = 1;
    const BandPixels three = bandPixels(w.grab());
    draftSettings.threshold = 1;
    EXPECT_GT(one.green, 1000);
    EXPECT_GT(one.red, 1000);
    EXPECT_GT(three.yellow, one.yellow + 1000);
    // The top stays green; the bottom is out of sight.
    EXPECT_LT(three.green, one.green - 1000);
    EXPECT_LT(three.red, 100);

    // The reading on each wall's middle, from outside along its normal: the
    // angle of the exact normal, to 1e-9 of the construction.
    const struct {
        Vec4 from, to;
        double angle;
    } rays[] = {
        {{10, -30, 5, 1}, {10, 30, 5, 1}, -2},
        {{10, 44, 5, 1}, {10, -30, 5, 1}, 2},
        {{-30, 7, 5, 1}, {30, 7, 5, 1}, 2},
        {{50, 7, 5, 1}, {-30, 7, 5, 1}, 2},
        {{10, 7, 40, 1}, {10, 7, -40, 1}, 90},
    };
    for (const auto& ray : rays) {
        PointReading r;
        ASSERT_TRUE(readPointOnSegment(ray.from, ray.to, &r));
        ASSERT_TRUE(r.normalKnown);
        const double n[3] = {r.normal.x, r.normal.y, r.normal.z}, z[3] = {0, 0, 1};
        EXPECT_NEAR(draftAngleDegrees(n, z), ray.angle, 1e-9);
        EXPECT_NE(describeAnalysisAt(r).find(", draft "), std::string::npos);
    }
}

// View > Draft Angle...: the dialog's choices become the settings; the entry
// shows its mark, and chosen again it turns the draft off without a dialog.
TEST(DraftAngle, TheDialogSetsThePullTheThresholdAndReversed)
{
    WindowFixture w;
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/cad_filleted_block.step"});
    const DraftSettings before = draftSettings;
    const struct {
        int choice;
        const char* threshold;
        bool reversed;
        double pull[3];
    } cases[] = {{1, "3", true, {0, 1, 0}}, {3, "0.5", false, {0, 0, 1}}};  // Y; the view direction, unturned
    for (const auto& c : cases) {
        w.modals.setHandler([&](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (!dialog)
                return;
            dialog->findChild<QComboBox*>("pullDirection")->setCurrentIndex(c.choice);
            dialog->findChild<QLineEdit*>("draftThreshold")->setText(c.threshold);
            dialog->findChild<QCheckBox*>("pullReversed")->setChecked(c.reversed);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        w.action("actionDraftAngle")->trigger();
        EXPECT_EQ(surfaceAnalysis, DraftAnalysis);
        EXPECT_TRUE(w.action("actionDraftAngle")->isChecked());
        EXPECT_EQ(draftSettings.threshold, std::atof(c.threshold));
        EXPECT_EQ(draftSettings.reversed, c.reversed);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(draftSettings.pull[k], c.pull[k], 1e-12);
        const size_t seen = w.modals.seen.size();
        w.action("actionDraftAngle")->trigger();
        EXPECT_EQ(surfaceAnalysis, NoSurfaceAnalysis);
        EXPECT_FALSE(w.action("actionDraftAngle")->isChecked());
        EXPECT_EQ(w.modals.seen.size(), seen);  // no dialog to turn it off
    }
    draftSettings = before;
}
