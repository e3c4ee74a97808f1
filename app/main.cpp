#include <QApplication>
#include <cstdio>

#include "app/CommandLine.h"
#include "scene/Loader.h"
#include "scene/RunOptions.h"
#include "scene/SideFiles.h"

int main(int argc, char** argv)
{
    // Progress lines reach a pipe as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication application(argc, argv);
    parseCommandLine(argc, argv);
    readCurvatureBounds();
    readClippingPlanes("IN.Clipping");
    QApplication::setApplicationName("Varnholt Ondrix");
    if (sceneFileName[0]) {
        std::FILE* f = std::fopen(sceneFileName, "r");
        if (f) {
            loadScene(f);
            std::fclose(f);
        }
    }
    return 0;
}
