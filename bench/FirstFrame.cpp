// The viewer's start on one file, up to its first frame, then the end: for
// timing the whole process from outside (and its peak memory). The start is
// the program's own (app/main.cpp); the first frame is drawn at once when the
// window is exposed and finished with glFinish.
#include <GL/gl.h>

#include <QApplication>
#include <QWindow>
#include <chrono>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "scene/SideFiles.h"

int main(int argc, char** argv)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    QApplication application(argc, argv);
    parseCommandLine(argc, argv);
    readCurvatureBounds();
    readClippingPlanes("IN.Clipping");
    QApplication::setApplicationName("Varnholt Ondrix");
    QApplication::setApplicationDisplayName("Varnholt Ondrix");
    MainWindow window;
    const Clock::time_point loaded = Clock::now();
    window.show();
    auto* view = window.findChild<OXGLWidget*>("centralWidget");
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    view->updateGL();
    view->makeCurrent();
    glFinish();
    const Clock::time_point drawn = Clock::now();
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("loaded after %.0f ms, first frame after %.0f ms (in main)\n", ms(loaded - start), ms(drawn - start));
    return 0;
}
