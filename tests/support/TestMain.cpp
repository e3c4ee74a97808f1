#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "interrogation/ColourScale.h"
#include "scene/NumberFormat.h"
#include "scene/SceneStore.h"

namespace {
// After every test the scene store gives back its objects, so that a test never
// leaves a scene behind for the leak check or for the next test; the scale
// goes back to the loads' defaults.
class SceneStoreRelease : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        resetSceneStore();
        // A scale chosen in one test is not the next test's load default.
        scaleModeChosen = false;
        scaleMode = AutomaticScale;
    }
};
}  // namespace

// One main for every test program: window tests need the application object,
// which exists whenever a display is there (test.sh starts Xvfb).
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SceneStoreRelease);
    if (std::getenv("DISPLAY") || std::getenv("QT_QPA_PLATFORM")) {
        QApplication application(argc, argv);
        useCNumberFormat();  // as the program does
        return RUN_ALL_TESTS();
    }
    return RUN_ALL_TESTS();
}
