/*
 * Drives the real MainWindow inside a test: enters a fresh directory, opens the window on a
 * command line, then sends it mouse events and reads its pixels back. openScene leads to
 * openWithArgs, which has to build the window before the view can be grabbed or given events. An
 * event filter on the view counts paints, and waitUntilPainted and settle poll that count to learn
 * whether drawing has begun or stopped. Meanwhile a 30 ms timer deals with modal widgets from
 * whatever event loop is running, so that a dialog does not hold up the test.
 */
#include "tests/support/WindowFixture.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QSettings>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTest>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "scene/SideFiles.h"
#include "scene/ViewState.h"
#include "tests/support/TestSupport.h"

// ---- ModalCloser

ModalCloser::ModalCloser()
{
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    timer.start(30);
}

ModalCloser::~ModalCloser() { timer.stop(); }

void ModalCloser::setHandler(Handler h) { handler = std::move(h); }

void ModalCloser::tick()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // A load's progress bar closes by itself: not recorded, not closed (that
    // would cancel the load); a handler still sees it.
    const bool progressBar = qobject_cast<QProgressDialog*>(modal) != nullptr;
    // A widget that stays the active modal over several ticks is recorded once. lastSeen is a
    // QPointer and turns null when its widget is destroyed, so a later box at the same address
    // still counts as new.
    if (modal != lastSeen && !progressBar) {
        lastSeen = modal;
        ModalRecord record;
        record.className = modal->metaObject()->className();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            record.text = box->text().toStdString();
            record.informative = box->informativeText().toStdString();
            record.icon = box->icon();
        }
        seen.push_back(record);
    }
    if (handler) {
        handler(modal);
        return;
    }
    if (progressBar)
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // A box without an OK button, for example one with Yes and No, is ended with result 0
        // instead of having one of its buttons chosen for it.
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok)
            ok->click();
        else
            box->done(0);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

// ---- WindowFixture

class WindowFixture::PaintCounter : public QObject {
public:
    explicit PaintCounter(int& count) : count(count) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on to the view; true would swallow the paint and leave nothing
        // drawn.
        return false;
    }
    int& count;
};

WindowFixture::WindowFixture()
{
    char cwd[PATH_MAX];
    // If getcwd fails, previousDir stays empty and the destructor does not change directory.
    if (getcwd(cwd, sizeof cwd))
        previousDir = cwd;
    dir = makeTempDir();
    if (chdir(dir.c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << dir;
    // The window's settings (the panel shown or not) of this test alone, apart
    // from the files the test writes and counts.
    settingsDir = makeTempDir();
    // Has to come before openWithArgs builds the window: setPath does not affect QSettings objects
    // that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settingsDir));
}

WindowFixture::~WindowFixture()
{
    // The window goes while the working directory is still dir, so a relative path used during its
    // destruction resolves there, and before the counter that filters its view's events.
    mainWindow.reset();
    counter.reset();
    if (!previousDir.empty() && chdir(previousDir.c_str()) != 0)
        std::fprintf(stderr, "cannot return to %s\n", previousDir.c_str());
}

void WindowFixture::openScene(const std::string& sceneText, const std::string& name)
{
    writeFile(dir, name, sceneText);
    openWithArgs({name});
}

void WindowFixture::openWithArgs(const std::vector<std::string>& args)
{
    std::vector<std::string> words{"ondrix"};
    words.insert(words.end(), args.begin(), args.end());
    // argv only points into words, so the words are complete before the first pointer is taken:
    // growing the vector later could move the strings. For openScene's default name the array is
    // "ondrix", "scene.ox", nullptr, with a count of 2.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    parseCommandLine(int(words.size()), argv.data());
    readCurvatureBounds();
    readClippingPlanes("IN.Clipping");
    QApplication::setApplicationName("Varnholt Ondrix");
    QApplication::setApplicationDisplayName("Varnholt Ondrix");

    mainWindow = std::make_unique<MainWindow>();
    counter = std::make_unique<PaintCounter>(paintCount);
    // Installed before the show so that the first paint is counted; waitUntilPainted would
    // otherwise miss it.
    view()->installEventFilter(counter.get());
    if (beforeShow)
        beforeShow();
    mainWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get(), 5000)) << "window not exposed";
    // Keyboard shortcuts need the window to be the active one, as for a user.
    mainWindow->activateWindow();
    // If the window system does not activate the window within 2 s, as can happen with no window
    // manager running, Qt is told directly which window is active.
    if (!QTest::qWaitForWindowActive(mainWindow.get(), 2000))
        QApplication::setActiveWindow(mainWindow.get());
    waitUntilPainted();
}

void WindowFixture::waitUntilPainted()
{
    // Gives the first paint about 2 s (200 waits of 10 ms) and stops as soon as it is counted.
    for (int i = 0; i < 200 && paintCount == 0; ++i)
        QTest::qWait(10);
    EXPECT_GT(paintCount, 0) << "the view was never painted";
    wait(20);
}

OXGLWidget* WindowFixture::view() const
{
    if (!mainWindow)
        return nullptr;
    return mainWindow->findChild<OXGLWidget*>(QStringLiteral("centralWidget"));
}

QAction* WindowFixture::action(const char* objectName) const
{
    QAction* a = mainWindow ? mainWindow->findChild<QAction*>(QString::fromLatin1(objectName)) : nullptr;
    // This does not end the test: the caller still gets nullptr for a missing action.
    EXPECT_NE(a, nullptr) << "no action " << objectName;
    return a;
}

QImage WindowFixture::grab()
{
    view()->updateGL();
    return grabShown();
}

QImage WindowFixture::grabShown()
{
    // pixel() and centrePixel() read this copy, so a repaint does not change their answers until
    // the next grab.
    lastGrab = view()->grabFrameBuffer();
    return lastGrab;
}

WindowFixture::Rgb WindowFixture::pixel(int x, int y) const
{
    QRgb c = lastGrab.pixel(x, y);
    return {qRed(c), qGreen(c), qBlue(c)};
}

QPoint WindowFixture::unturnedPixel(double x, double y) const
{
    // The view's height spans 2 * viewSize scene units. With a 700 x 700 window and viewSize 3.5
    // that is 100 pixels per unit, so a point 1 right of and 1 above sceneCentre lands on (450,
    // 250). The y term is subtracted because pixel rows count downwards.
    const double perUnit = windowHeight / (2.0 * viewSize);
    return QPoint(int(windowWidth / 2 + (x - sceneCentre[0]) * perUnit),
                  int(windowHeight / 2 - (y - sceneCentre[1]) * perUnit));
}

void WindowFixture::load(const std::string& path)
{
    // Calling the slot by name works whatever its access level, and the direct connection runs it
    // to its end before wait() starts.
    QMetaObject::invokeMethod(mainWindow.get(), "tryLoadFile", Qt::DirectConnection,
                              Q_ARG(QString, QString::fromStdString(path)));
    wait();
}

void WindowFixture::wait(int ms) { QTest::qWait(ms); }

void WindowFixture::settle()
{
    // No paint count equals -1, so at least one round runs. If the count goes from 3 to 4 during
    // the first wait, a second round starts with before = 4 and ends the loop if no further paint
    // comes.
    for (int before = -1; before != paintCount;) {
        before = paintCount;
        // A round trip: every event the server has made for the window so far is here.
        QGuiApplication::sync();
        wait(100);
    }
}

std::string WindowFixture::serverTitle() const
{
    // xprop asks the server as a client of its own, so a title just set here must have reached the
    // server first.
    QGuiApplication::sync();
    // Under a locale without UTF-8, xprop writes the title's bytes as octal escapes.
    std::string command =
        "LC_ALL=C.UTF-8 xprop -id " + std::to_string(mainWindow->winId()) + " _NET_WM_NAME 2>/dev/null";
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    // Takes what lies between the first and the last quote: = "scene.ox" gives scene.ox, and
    // quotes within the title stay in. Output with no quote, or just one, gives an empty string.
    size_t first = out.find('"');
    size_t last = out.rfind('"');
    if (first == std::string::npos || last == first)
        return "";
    return out.substr(first + 1, last - first - 1);
}

// ---- Mouse

namespace {
void sendMouse(WindowFixture& w, QTest::MouseAction action, Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p)
{
    // The event goes to the top-level window's handle, so the view position is converted to that
    // window's coordinates.
    QTest::mouseEvent(action, w.window()->windowHandle(), b, m, w.view()->mapTo(w.window(), p));
    // A press and a release ask for their repaint through the event loop.
    QCoreApplication::processEvents();
}
}  // namespace

void Mouse::press(QPoint p, Qt::KeyboardModifiers m, Qt::MouseButton b) { sendMouse(w, QTest::MousePress, b, m, p); }

void Mouse::move(QPoint p, Qt::KeyboardModifiers m) { sendMouse(w, QTest::MouseMove, Qt::NoButton, m, p); }

void Mouse::release(QPoint p, Qt::KeyboardModifiers m, Qt::MouseButton b)
{
    sendMouse(w, QTest::MouseRelease, b, m, p);
}

bool nearColour(const WindowFixture::Rgb& c, int r, int g, int b, int tolerance)
{
    // The limit is inclusive: with tolerance 3, a channel of 252 matches 255 and 251 does not.
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

void typeIntoFileDialog(QFileDialog* dialog, const std::string& path)
{
    // The field is found by the object name it has in Qt's own dialog; a native platform dialog
    // has no such child, and the assertion fails.
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(field, nullptr);
    field->setText(QString::fromStdString(path));
}
