/*
 * Saves the view through the real File > Save Image dialog and checks the outcome on disk. One
 * test compares each written file with a capture of the screen, the other provokes failures and
 * reads the message box that follows. In both, the modal handler types a path inside the fixture's
 * folder and accepts, all within trigger(), so files and the modals.seen record can be checked
 * afterwards. That record grows with every dialog, which is why the tests count its entries.
 */
#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/OXGLWidget.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

// The view as the X server shows it on the screen.
QImage shownOnScreen(WindowFixture& w)
{
    // Gives the view time to be painted and to reach the screen before its pixels are read back.
    w.wait(100);
    return QGuiApplication::primaryScreen()->grabWindow(w.view()->winId()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// Mean absolute difference per colour channel, on a scale of 0 to 255. Both images must have the
// same size and at least one pixel, as b is read at a's coordinates. For single pixels (10, 20,
// 30) and (13, 20, 27) the sum is 6 and the result 6 / 3 = 2.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

}  // namespace

// File > Save Image saves the view, legend included, exactly as the screen shows it:
// PNG, or JPEG by the name's suffix; a name without one takes the chosen type's.
TEST(SaveImage, WritesTheShownPixels)
{
    WindowFixture w;
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/quad_hull_flaw.ox"});
    w.action("actionCurva")->trigger();
    // Captured before any dialog opens, so that none can cover part of the view.
    const QImage screen = shownOnScreen(w);
    ASSERT_EQ(screen.size(), QSize(700, 700));

    // The second case sets a JPEG name against the PNG type, so the suffix has to win. In the last
    // one the name gains .jpg, the first pattern of the chosen type.
    struct Case {
        const char* typed;   // the name typed into the dialog
        const char* filter;  // the chosen type
        const char* written; // the file that must appear
        const char* format;  // as the file's content says
    } cases[] = {
        {"view.png", "PNG Image (*.png)", "view.png", "png"},
        {"view.jpeg", "PNG Image (*.png)", "view.jpeg", "jpeg"},
        {"plain", "PNG Image (*.png)", "plain.png", "png"},
        {"photo", "JPEG Image (*.jpg *.jpeg)", "photo.jpg", "jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string typed = w.dir + "/" + c.typed;
        w.modals.setHandler([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Save Image");
            EXPECT_EQ(dialog->nameFilters(), QStringList({"PNG Image (*.png)", "JPEG Image (*.jpg *.jpeg)"}));
            dialog->selectNameFilter(c.filter);
            typeIntoFileDialog(dialog, typed);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        w.action("actionSaveImage")->trigger();
        w.wait();
        const QString written = QString::fromStdString(w.dir + "/" + c.written);
        ASSERT_TRUE(QFile::exists(written));
        QImageReader reader(written);
        EXPECT_EQ(reader.format().toStdString(), c.format);
        // Brought to the same pixel format as the screen capture, because QImage equality also
        // compares formats.
        const QImage saved = reader.read().convertToFormat(QImage::Format_RGB32);
        // Ends the test on a size mismatch, which meanDifference could not handle.
        ASSERT_EQ(saved.size(), screen.size());
        if (std::string(c.format) == "png")
            EXPECT_TRUE(saved == screen);
        else
            EXPECT_LT(meanDifference(saved, screen), 2.0);  // JPEG is lossy
    }
    // One file dialog for each of the four cases, so no save brought up an error box as well.
    EXPECT_EQ(w.modals.seen.size(), 4u);
}

// A name that cannot be written says why in a critical box; nothing is written.
TEST(SaveImage, AFailureSaysWhy)
{
    WindowFixture w;
    w.openWithArgs({std::string(ONDRIX_EXAMPLES_DIR) + "/quad_paraboloid.ox"});
    struct Case {
        const char* typed;
        const char* why;  // part of the informative text
    } cases[] = {
        {"missing-folder/view.png", ""},
        {"view.xyz", "Unsupported image format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string target = w.dir + "/" + c.typed;
        // Starts the record anew for each case, so that entry 0 is the file dialog and entry 1 the
        // message box.
        w.modals.seen.clear();
        w.modals.setHandler([&](QWidget* modal) {
            // One handler answers both dialogs in turn: it accepts the file name first, then
            // clicks Ok in the box, without which trigger() would not return.
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                typeIntoFileDialog(dialog, target);
                static_cast<QDialog*>(dialog)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->button(QMessageBox::Ok)->click();
            }
        });
        w.action("actionSaveImage")->trigger();
        w.wait();
        ASSERT_EQ(w.modals.seen.size(), 2u);
        const ModalRecord& box = w.modals.seen[1];
        EXPECT_EQ(box.className, "QMessageBox");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        // The text must close with the typed name and a quotation mark, for example view.xyz". The
        // folder before it differs between runs, so only the two ends of the text are compared.
        const std::string end = std::string(c.typed) + "\"";
        // rfind with position 0 can match only at the start, which makes this a prefix test. The
        // slash after the quotation mark requires an absolute path.
        EXPECT_EQ(box.text.rfind("Saving the image \"/", 0), 0u) << box.text;
        EXPECT_EQ(box.text.substr(box.text.size() - end.size()), end) << box.text;
        EXPECT_FALSE(box.informative.empty());
        EXPECT_NE(box.informative.find(c.why), std::string::npos) << box.informative;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(target)));
    }
}
