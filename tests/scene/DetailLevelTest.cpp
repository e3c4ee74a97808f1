// View > Detail in the real window: every group one level finer or coarser,
// evaluated again, the view kept.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <string>

#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "interrogation/ColourScale.h"
#include "objects/Object.h"
#include "render/Renderer.h"
#include "scene/MemoryEstimate.h"
#include "scene/SceneStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

size_t sampleCount()
{
    size_t n = 0;
    for (int p = 1; p <= patchCount; ++p)
        if (auto* b = dynamic_cast<const Bezier*>(patches[p].object))
            n += (size_t(b->resolution) + 1) * (size_t(b->resolution) + 1);
    return n;
}

std::string statusOf(WindowFixture& w)
{
    return w.window()->findChild<QLabel*>("viewStateLabel")->text().toStdString();
}

}  // namespace

// The 12 bicubic patches of the dented panel open at level 5: Finer evaluates
// them at 6 (four times the samples, the map's bound of the new samples),
// Coarser brings back level 5 and the same picture, turned as before; Finer
// stops where the memory estimate says the samples would not fit.
TEST(DetailLevel, FinerThenCoarserReturnsTheSamePicture)
{
    WindowFixture w;
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/quad_panel_dent.ox"});
    ASSERT_EQ(patchCount, 12);
    EXPECT_EQ(statusOf(w).rfind("Level 5  Stripes ", 0), 0u) << statusOf(w);
    const std::string count = "  12 patches";
    EXPECT_EQ(statusOf(w).substr(statusOf(w).size() - count.size()), count) << statusOf(w);
    w.action("actionCurva")->trigger();
    w.view()->makeCurrent();
    turnView(-35, 1, 0, 0);
    const QImage before = w.grab();
    const size_t samples = sampleCount();
    EXPECT_EQ(samples, 12u * 33 * 33);

    testing::internal::CaptureStdout();
    w.action("actionFinerDetail")->trigger();
    std::string out = capturedStdout();
    EXPECT_NE(out.find("Detail: level 6 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("Curvature bound: ["), std::string::npos) << out;
    EXPECT_EQ(sampleCount(), 12u * 65 * 65);
    EXPECT_EQ(statusOf(w).rfind("Level 6  ", 0), 0u) << statusOf(w);
    EXPECT_NE(w.grab(), before);  // finer shading of the same view

    w.action("actionCoarserDetail")->trigger();
    EXPECT_EQ(sampleCount(), samples);
    EXPECT_EQ(w.grab(), before);

    // No room for level 6: Finer says so and keeps level 5.
    memoryLimit = 12 * 40 * 40 * 100;
    testing::internal::CaptureStdout();
    w.action("actionFinerDetail")->trigger();
    out = capturedStdout();
    memoryLimit = 0;
    EXPECT_EQ(out, "Detail: level 5 is the finest that fits in memory \n");
    EXPECT_EQ(sampleCount(), samples);
    EXPECT_EQ(w.grab(), before);
}
