// The window's way to a picture, for timing against ondrix-snapshot: opens the
// viewer's window on a scene as the program does, saves the view as File > Save
// Image does, and quits. Run under an X server (xvfb-run):
//   window_picture SCENE OUT.png [-subst LEVEL]
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "scene/NumberFormat.h"
#include "scene/SideFiles.h"

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication application(argc, argv);
    useCNumberFormat();
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s SCENE OUT.png [-subst LEVEL]\n", argv[0]);
        return 2;
    }
    // The viewer's own command line: the scene, then "-subst LEVEL" when given.
    char* words[] = {argv[0], argv[1], argc == 5 ? argv[3] : nullptr, argc == 5 ? argv[4] : nullptr, nullptr};
    parseCommandLine(argc == 5 ? 4 : 2, words);
    readCurvatureBounds();
    readClippingPlanes("IN.Clipping");
    QApplication::setApplicationName("Varnholt Ondrix");
    MainWindow window;
    window.show();
    int status = 1;
    QTimer::singleShot(0, [&] {
        OXGLWidget* view = window.findChild<OXGLWidget*>("centralWidget");
        view->updateGL();
        status = view->viewImage().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
        application.quit();
    });
    application.exec();
    return status;
}
