#pragma once

#include <QImage>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MainWindow;
class OXGLWidget;
class QAction;
class QFileDialog;
class QWidget;

// What a modal widget showed when it was handled.
struct ModalRecord {
    std::string className;    // e.g. "QMessageBox", "QColorDialog"
    std::string text;         // message box main text
    std::string informative;  // message box informative text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Watches for modal widgets (message boxes, dialogs) while alive and hands each
// to a handler; the default handler records it and closes it (OK / reject).
// Message boxes shown inside exec() are reached through the event loop that exec()
// runs, so boxes of the window's constructor are handled too.
class ModalCloser {
public:
    using Handler = std::function<void(QWidget* modal)>;
    ModalCloser();
    ~ModalCloser();
    // Replaces the default closing; the widget is recorded before the handler runs.
    // A handler that leaves the widget open is called again at the next tick.
    void setHandler(Handler handler);
    std::vector<ModalRecord> seen;

private:
    void tick();
    QTimer timer;
    Handler handler;
    QPointer<QWidget> lastSeen;
};

// Opens the real MainWindow the way the program does: the command line goes
// through parseCommandLine (program path without a directory, so "Ondrix.ini"
// and "room.bmp" are looked up in the working directory), then the window is
// constructed (loading the scene), shown, and waited for until exposed and painted.
//
// Usage: WindowFixture w; w.openScene("1 3 1 ...");  or  w.openWithArgs({});
// The working directory is switched to w.dir, a fresh temporary directory (side
// files written there before opening are read as the program would), and the
// settings of the window and of Qt's dialogs (QSettings) are kept in
// w.settingsDir, another fresh directory. The scene
// store and view state are the program's globals: one window per test, and each
// test in its own process, as ctest runs them.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    // Writes `sceneText` to dir/name and opens the window on it.
    void openScene(const std::string& sceneText, const std::string& name = "scene.ox");
    // Opens the window with these command-line arguments after the program path
    // (an empty list: no scene).
    void openWithArgs(const std::vector<std::string>& args);

    MainWindow* window() const { return mainWindow.get(); }
    OXGLWidget* view() const;                 // the central widget "centralWidget"
    QAction* action(const char* objectName) const;  // fails the test when missing

    // Repaints now (updateGL) and reads the colour buffer back.
    QImage grab();
    // Reads the colour buffer as the last repaint left it, without repainting.
    QImage grabShown();
    // Pixel of the last grab, (x, y) in widget pixels from the top left; 0..255 each.
    struct Rgb {
        int r, g, b;
    };
    Rgb pixel(int x, int y) const;
    Rgb centrePixel() const { return pixel(lastGrab.width() / 2, lastGrab.height() / 2); }
    const QImage& lastImage() const { return lastGrab; }
    // Pixel of the scene point (x, y) in the view as a load leaves it (not
    // turned, zoom 1, no pan), seen from +z.
    QPoint unturnedPixel(double x, double y) const;

    // Loads another file through the window's tryLoadFile slot and waits for the repaint.
    void load(const std::string& path);
    // Lets queued events (repaints, timers) run for `ms` milliseconds.
    void wait(int ms = 50);
    // Lets paints still on their way come (a late exposure or activation on a
    // busy machine): returns once 100 ms have passed without one.
    void settle();
    // Title of the top-level window as the X server holds it (_NET_WM_NAME via xprop).
    std::string serverTitle() const;

    // Paint events the view has had since the window was constructed.
    int paints() const { return paintCount; }

    std::string dir;  // the temporary working directory
    std::string settingsDir;  // QSettings' user folder of this test
    ModalCloser modals;
    // Called between the window's construction (the start-up load) and its show.
    std::function<void()> beforeShow;

private:
    void waitUntilPainted();
    std::unique_ptr<MainWindow> mainWindow;
    QImage lastGrab;
    std::string previousDir;
    int paintCount = 0;
    class PaintCounter;
    std::unique_ptr<PaintCounter> counter;
};

// Mouse events through the platform window, as the window system delivers them:
// the toolkit keeps the held buttons between press and release, and moves carry
// the modifiers given here. Positions are view pixels. Each event is handled, and
// the repaints it asks for are drawn, before the call returns.
class Mouse {
public:
    explicit Mouse(WindowFixture& w) : w(w) {}
    void press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton);
    void move(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier);
    void release(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton);

private:
    WindowFixture& w;
};

// Types `path` into a file dialog's name field, as a user does. QFileDialog's
// selectFile leaves the field alone while it has the keyboard focus, which it
// may or may not have by then: the dialog would then take its folder instead.
void typeIntoFileDialog(QFileDialog* dialog, const std::string& path);

// Colour comparison with a tolerance per channel (0..255 scale).
bool nearColour(const WindowFixture::Rgb& c, int r, int g, int b, int tolerance = 3);
