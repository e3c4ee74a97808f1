#include <QApplication>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "scene/DataPaths.h"
#include "scene/NumberFormat.h"
#include "scene/RunOptions.h"
#include "scene/SideFiles.h"

int main(int argc, char** argv)
{
    // Progress lines reach a pipe as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (printInformation(argc, argv))
        return 0;
    QApplication application(argc, argv);
    useCNumberFormat();
    parseCommandLine(argc, argv);
    // The start-up side files may also lie beside the scene named on the command line.
    setScenePath(sceneFileName);
    readCurvatureBounds();
    readClippingPlanes(sceneSideFile("IN.Clipping").c_str());
    QApplication::setApplicationName("Varnholt Ondrix");
    // Qt 5 adds the application to the title bar only through the display name.
    QApplication::setApplicationDisplayName("Varnholt Ondrix");
    // The constructor loads the scene named on the command line, error boxes
    // included, before the window is first shown.
    MainWindow window;
    window.show();
    return application.exec();
}
