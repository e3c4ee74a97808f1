#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "scene/NumberFormat.h"

// One main for every test program: window tests need the application object,
// which exists whenever a display is there (test.sh starts Xvfb).
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") || std::getenv("QT_QPA_PLATFORM")) {
        QApplication application(argc, argv);
        useCNumberFormat();  // as the program does
        return RUN_ALL_TESTS();
    }
    return RUN_ALL_TESTS();
}
