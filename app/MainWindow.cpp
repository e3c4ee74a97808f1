#include "app/MainWindow.h"

#include <QBuffer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "analysis/ContinuityDrawing.h"
#include "analysis/PointReading.h"
#include "analysis/SurfaceAnalysis.h"
#include "interrogation/ColourBands.h"
#include "app/MainWindowUi.h"
#include "app/SceneOpen.h"
#include "app/SectionsTool.h"
#include "base/AtomicWrite.h"
#include "base/LoadProgress.h"
#include "base/Messages.h"
#include "import/SceneImport.h"
#include "interrogation/ColourScale.h"
#include "render/DisplayCommands.h"
#include "render/Navigation.h"
#include "render/Renderer.h"
#include "scene/DataPaths.h"
#include "scene/RunOptions.h"
#include "scene/SceneStore.h"

static const char* const SceneFileFilter = "Ondrix Files(*.ox);;Text Files(*.txt);;All Files(*.*)";
// Open shows every file it can read first, then each format alone.
static const char* const OpenFileFilter =
    "All supported files (*.ox *.step *.stp *.iges *.igs *.brep *.obj *.stl *.ply);;Ondrix Files(*.ox);;"
    "STEP Files(*.step *.stp);;IGES Files(*.iges *.igs);;BREP Files(*.brep);;OBJ Files(*.obj);;STL Files(*.stl);;"
    "PLY Files(*.ply);;All Files(*.*)";

// The window's own settings, in the user's configuration folder
// ($XDG_CONFIG_HOME/ondrix/window.conf), beside the optional "Ondrix.ini".
static std::unique_ptr<QSettings> windowSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("ondrix"), QStringLiteral("window"));
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new MainWindowUi)
{
    ui->setupUi(this);
    // The view's small minimum no longer holds the window at 700 x 700: start at
    // the preferred size, as far as the screen has room for it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(sizeHint().boundedTo(screen->availableGeometry().size()));
    else
        resize(sizeHint());
    connect(ui->actionOpen, SIGNAL(triggered()), this, SLOT(openFile()));
    connect(ui->actionSave, SIGNAL(triggered()), this, SLOT(saveFile()));
    connect(ui->actionExit, SIGNAL(triggered()), this, SLOT(close()));
    connect(ui->actionSaveImage, SIGNAL(triggered()), this, SLOT(saveImage()));
    // A View entry runs its command on the view first, then the check marks are set
    // from the state the command left (connections are called in the order made).
    OXGLWidget* view = ui->centralWidget;
    auto command = [this, view](QAction* action, const char* slot) {
        connect(action, SIGNAL(triggered()), view, slot);
        connect(action, &QAction::triggered, this, &MainWindow::showDisplayState);
    };
    command(ui->actionCurva, SLOT(toggleCurva()));
    command(ui->actionRefline, SLOT(toggleRefline()));
    command(ui->actionHighlight, SLOT(toggleHighlight()));
    command(ui->actionPatch, SLOT(togglePatch()));
    command(ui->actionMesh, SLOT(toggleMesh()));
    command(ui->actionPolyPatch, SLOT(togglePolyPatch()));
    command(ui->actionPolyMesh, SLOT(togglePolyMesh()));
    // Every change of the check mark, on or off, toggles the needles once.
    connect(ui->actionCurvaNeedle, SIGNAL(toggled(bool)), view, SLOT(toggleCurvaNeedle()));
    connect(ui->actionCurvaNeedle, &QAction::toggled, this, &MainWindow::showDisplayState);
    connect(ui->actionChange_Color, SIGNAL(triggered()), view, SLOT(colorDialog()));
    connect(ui->actionChange_Color, &QAction::triggered, this, &MainWindow::showDisplayState);  // the parts' colours
    connectInterrogation();
    installSectionsTool(this, ui->menuTest, view);
    connectWorkingSurface();

    ui->centralWidget->setFocus();  // for the view's keys: Home, 1 .. 7
    ui->actionOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    ui->actionExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // The name exactly as the command line gave it, even where it does not decode.
    tryLoadPath(QByteArray(sceneFileName));
    keepShownScene = true;
}

MainWindow::~MainWindow()
{
    // The panel, destroyed after this body with the other children, reports
    // its hiding then: to a window that is no longer a MainWindow.
    ui->panel->disconnect(this);
    delete ui;
}

void MainWindow::connectInterrogation()
{
    OXGLWidget* view = ui->centralWidget;
    auto run = [this, view](int code) {
        view->runCommand(code);
        showDisplayState();
    };
    for (int k = 0; k < CurvatureKindCount; ++k)
        connect(ui->actionKind[k], &QAction::triggered, this, [run, k] { run(CurvatureKindCommand + k); });
    for (int m = 0; m < ScaleModeCount; ++m)
        if (m != ManualScale)
            connect(ui->actionScale[m], &QAction::triggered, this, [run, m] {
                scaleModeChosen = true;
                run(ScaleModeCommand + m);
            });
    connect(ui->actionScale[ManualScale], &QAction::triggered, this, [this, view] {
        view->manualScaleDialog();
        showDisplayState();  // a cancelled dialog keeps the mode it had
    });
    connect(ui->actionFinerStripes, &QAction::triggered, this, [run] { run(FinerStripesCommand); });
    connect(ui->actionCoarserStripes, &QAction::triggered, this, [run] { run(CoarserStripesCommand); });
    connect(ui->actionContinuity, &QAction::triggered, this, [run] { run(ContinuityCommand); });
    connect(ui->actionFinerDetail, &QAction::triggered, this, [run] { run(FinerDetailCommand); });
    connect(ui->actionCoarserDetail, &QAction::triggered, this, [run] { run(CoarserDetailCommand); });
    connect(ui->actionFlipNormals, &QAction::triggered, this, [run] { run(FlipNormalsCommand); });
    connect(ui->actionContinuityThresholds, &QAction::triggered, this, [this, view] {
        view->continuityThresholdDialog();
        showDisplayState();  // the table's classes follow the thresholds
    });
    connect(ui->actionDraftAngle, &QAction::triggered, this, [this, view] {
        view->draftAngleDialog();
        showDisplayState();  // a cancelled dialog keeps what was shown
    });
    connect(ui->actionIsophotes, &QAction::triggered, this, [run] { run(IsophotesCommand); });
    connect(ui->actionCurvatureBands, &QAction::triggered, this, [run] { run(BandsCommand); });
    for (int b = 0; b < BandChoiceCount; ++b)
        connect(ui->actionBandCount[b], &QAction::triggered, this, [run, b] { run(BandChoiceCommand + b); });
    connect(ui->actionMinimumRadius, &QAction::triggered, this, [this, view] {
        view->minimumRadiusDialog();
        showDisplayState();
    });
    connect(ui->actionFitAll, &QAction::triggered, view, [view] { view->fitAll(); });
    for (int v = 0; v < StandardViewCount; ++v)
        connect(ui->actionView[v], &QAction::triggered, view, [view, v] { view->showStandardView(v); });
    // The short reading goes to the status bar's permanent field, which menus
    // and tooltips do not clear; the panel shows the whole reading.
    view->statusMessage = [this](const QString& text) {
        ui->statusReading->setText(text);
        // The whole reading in one line as the field's tooltip.
        ui->statusReading->setToolTip(QString::fromLocal8Bit(
            (describePointReading(pointReading) + describeAnalysisAt(pointReading)).c_str()));
        ui->panel->showReading();
    };
}

void MainWindow::connectWorkingSurface()
{
    OXGLWidget* view = ui->centralWidget;
    connect(ui->actionResetLegend, &QAction::triggered, this, [this, view] {
        resetLegendStops();
        view->updateGL();
        showDisplayState();
    });
    for (int b = 0; b < BackgroundStyleCount; ++b)
        connect(ui->actionBackground[b], &QAction::triggered, this, [this, view, b] {
            setBackground(b);
            view->updateGL();
            showDisplayState();
        });
    SidePanel* panel = ui->panel;
    connect(ui->actionPanel, &QAction::triggered, this, [panel](bool shown) {
        panel->setVisible(shown);
        windowSettings()->setValue(PanelShownKey, shown);
    });
    // Closed by its own button: the entry and the settings follow.
    connect(panel, &QDockWidget::visibilityChanged, this, [this, panel](bool) {
        if (panel->isHidden() == !ui->actionPanel->isChecked())
            return;
        ui->actionPanel->setChecked(!panel->isHidden());
        if (isVisible())
            windowSettings()->setValue(PanelShownKey, !panel->isHidden());
    });
    panel->changed = [this] { showDisplayState(); };
    const bool shown = windowSettings()->value(PanelShownKey, false).toBool();
    ui->actionPanel->setChecked(shown);
    panel->setVisible(shown);
}

void MainWindow::showPanelState()
{
    ui->panel->updatePartRows();
    ui->panel->showMessages();
    ui->panel->showContinuity();
    const size_t count = messages().size() + droppedMessages();
    ui->statusMessages->setText(count == 0   ? QString()
                                : count == 1 ? tr("1 message")
                                             : tr("%1 messages").arg(qulonglong(count)));
    ui->statusMessages->setToolTip(count == 0 ? QString() : tr("View > Panel, Messages: the warnings and notices"));
}

void MainWindow::openFile()
{
    QFileDialog dialog(this, tr("Open Ondrix File"), QString(), tr(OpenFileFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The shipped examples one click away, below the places the dialog lists.
    const std::string examples = examplesFolder();
    if (!examples.empty()) {
        QList<QUrl> places = dialog.sidebarUrls();
        places.append(QUrl::fromLocalFile(QFile::decodeName(examples.c_str())));
        dialog.setSidebarUrls(places);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString name = dialog.selectedFiles().first();
    if (!name.isEmpty())
        tryLoadFile(name);
}

void MainWindow::saveFile()
{
    QString name = QFileDialog::getSaveFileName(this, tr("Save Ondrix File"), QString(), tr(SceneFileFilter));
    if (!name.isEmpty())
        qDebug().nospace() << "Saving is not implemented yet " << name;
}

void MainWindow::setTitle(QString) {}

void MainWindow::saveImage()
{
    const QString png = tr("PNG Image (*.png)"), jpeg = tr("JPEG Image (*.jpg *.jpeg)");
    QString filter = png;
    QString name = QFileDialog::getSaveFileName(this, tr("Save Image"), QString(), png + ";;" + jpeg, &filter);
    if (name.isEmpty())
        return;
    // A name without a suffix takes the chosen type's.
    if (QFileInfo(name).suffix().isEmpty())
        name += filter == jpeg ? ".jpg" : ".png";
    const QImage image = ui->centralWidget->viewImage();
    // Encoded in memory, then written whole or not at all: a full disk or a
    // crash keeps the file that was there.
    QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
    if (format == "jpeg")
        format = "jpg";
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    std::string reason;
    if (writer.write(image) &&
        writeBytesAtomically(QFile::encodeName(name).toStdString(), encoded.constData(), size_t(encoded.size()),
                             reason))
        return;
    if (reason.empty())
        reason = writer.errorString().toStdString();
    QMessageBox box(this);
    box.setText(tr("Saving the image \"%1\"").arg(name));
    box.setInformativeText(QString::fromStdString(reason));
    box.setStandardButtons(QMessageBox::Ok);
    box.setIcon(QMessageBox::Critical);
    box.exec();
}

void MainWindow::tryLoadFile(QString name) { tryLoadPath(QFile::encodeName(name)); }

void MainWindow::tryLoadPath(const QByteArray& path)
{
    if (path.isEmpty()) {
        setWindowFilePath(QStringLiteral("(Unloaded)"));
        showDisplayState();
        return;
    }
    const QString name = QFile::decodeName(path);
    struct stat info;
    if (stat(path.constData(), &info) == 0) {  // a directory counts too
        // The title names the scene shown: it changes only when this one is.
        if (loadSceneFile(path.constData())) {
            sceneLoaded = true;
            setWindowFilePath(name);
        }
        // A paint, not a frame now: at start-up the window is not shown yet, and
        // its first frame is drawn when it is.
        ui->centralWidget->update();
        return;
    }
    QMessageBox box;
    box.setText(name);
    box.setInformativeText(tr("File Not Found"));
    box.setIcon(QMessageBox::Critical);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // The scene shown before, if any, stays, and so does its name.
    if (!sceneLoaded)
        setWindowFilePath(QStringLiteral("(Unloaded)"));
}

bool MainWindow::loadSceneFile(const char* path, bool* endedOut)
{
    // A CAD or mesh file is read in a child process, a scene file here; the
    // evaluation follows. Meanwhile the window repaints (the view shows the
    // picture it had), and a load that takes over half a second shows a
    // progress bar with Cancel, which puts the scene shown before back.
    QProgressDialog progress(tr("Opening \"%1\"...").arg(QFileInfo(QFile::decodeName(path)).fileName()),
                             tr("Cancel"), 0, 0, this);
    progress.setWindowTitle(tr("Opening"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.hide();
    QElapsedTimer clock;
    clock.start();
    auto watch = [&progress, &clock] {
        if (clock.elapsed() >= 500 && !progress.isVisible())
            progress.show();
        // Until the bar is shown nothing may reach the window (another open,
        // a menu); once it is, it holds the window's input as a modal dialog.
        QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                              : QEventLoop::ExcludeUserInputEvents);
        return !progress.wasCanceled();
    };
    importWait = [&watch](double) { return watch(); };
    // A scene file's load is left alone for its first half second: most end
    // before, and events handled in the middle of one cost memory (Qt's and
    // the GL library's) that does not all come back.
    loadWatch = [&watch, &clock] { return clock.elapsed() < 500 || watch(); };
    // The view draws the store until the load starts to change it, then the
    // picture it had. An import that took less than 0.45 s to read is
    // not drawn again for that (the frame drawn for the picture costs time
    // and a little memory in the GL library at every load): in the rare
    // case that its evaluation runs past half a second, the view shows its
    // background until it is done.
    beforeSceneReplaced = [this, &clock, path] {
        const bool import = importFormatOf(path) != ImportFormat::None;
        ui->centralWidget->holdPicture(true, !import || clock.elapsed() >= 450);
    };
    std::string reason;
    bool ended = false;
    // The messages are those of this load; a load that fails keeps the earlier
    // scene, and with it its messages.
    std::vector<std::string> earlier = takeMessages();
    const bool read = readSceneFile(path, &reason, keepShownScene ? BadScene::KeepShown : BadScene::EndProgram, &ended);
    importWait = nullptr;
    loadWatch = nullptr;
    beforeSceneReplaced = nullptr;
    ui->centralWidget->holdPicture(false);
    const bool cancelled = !read && (importCancelled || progress.wasCanceled());
    progress.hide();
    if (endedOut)
        *endedOut = ended;
    if (cancelled) {
        restoreMessages(std::move(earlier));
        ui->statusBar->showMessage(tr("Opening \"%1\" was cancelled")
                                       .arg(QFile::decodeName(path)));
        sceneDirty = 1;
        ui->centralWidget->update();
        return false;
    }
    if (!read) {
        restoreMessages(std::move(earlier));
        std::string text = std::string("Loading the ") + fileFormatName(path) + " file \"" + path + "\"";
        std::string detail = ended ? "The file cannot be shown." : "File might be nonexistent or unreadable.";
        if (!reason.empty())
            detail += "\n" + reason;
        showLoadError(text.c_str(), detail.c_str());
        // The scene shown before is back: its picture is drawn anew.
        sceneDirty = 1;
        ui->centralWidget->update();
        return false;
    }
    // The start-up load runs before the view is shown; the view's context exists
    // from its construction on, so it is made current here for every load.
    ui->centralWidget->makeCurrent();
    resetViewAfterLoad();
    ui->panel->showParts();
    showDisplayState();
    ui->statusBar->clearMessage();
    ui->statusReading->clear();  // the last reading was of the scene before
    ui->statusReading->setToolTip(QString());
    ui->panel->showReading();
    return true;
}

void MainWindow::showDisplayState()
{
    // One line per checkable entry: the state it shows. The needles' entry acts on
    // every change of its mark, so its mark is set with its signals off.
    const int s = selectedGroup;
    const std::pair<QAction*, bool> entries[] = {
        {ui->actionCurva, testGroupFlag(s, ShowCurva)},
        {ui->actionRefline, testGroupFlag(s, ShowRefline)},
        {ui->actionHighlight, testGroupFlag(s, ShowHighlight)},
        {ui->actionPatch, testGroupFlag(s, ShowPatch)},
        {ui->actionMesh, testGroupFlag(s, ShowMesh)},
        {ui->actionPolyPatch, testGroupFlag(s, ShowPolyPatch)},
        {ui->actionPolyMesh, testGroupFlag(s, ShowPolyMesh)},
        {ui->actionCurvaNeedle, testGroupFlag(s, ShowCurvaNeedle)},
        {ui->actionContinuity, continuityShown},
        {ui->actionDraftAngle, surfaceAnalysis == DraftAnalysis},
        {ui->actionIsophotes, surfaceAnalysis == IsophoteAnalysis},
        {ui->actionCurvatureBands, surfaceAnalysis == BandAnalysis},
        {ui->actionMinimumRadius, surfaceAnalysis == MinimumRadiusAnalysis},
        {ui->actionFlipNormals, normalsFlipped != 0},
    };
    for (const auto& entry : entries) {
        const QSignalBlocker quiet(entry.first == ui->actionCurvaNeedle ? entry.first : nullptr);
        entry.first->setChecked(entry.second);
    }
    // The exclusive choices: one mark each.
    for (int k = 0; k < CurvatureKindCount; ++k)
        ui->actionKind[k]->setChecked(curvatureKind == k);
    for (int m = 0; m < ScaleModeCount; ++m)
        ui->actionScale[m]->setChecked(scaleMode == m);
    for (int b = 0; b < BandChoiceCount; ++b)
        ui->actionBandCount[b]->setChecked(bandChoice == b);
    ui->viewStateLabel->setText(QString::fromStdString(viewStateText()));
    for (int b = 0; b < BackgroundStyleCount; ++b)
        ui->actionBackground[b]->setChecked(backgroundStyle == b);
    showPanelState();
}

void MainWindow::showLoadError(const char* text, const char* detail)
{
    // The texts hold file names in the system's file-name encoding.
    QMessageBox box;
    box.setText(QFile::decodeName(text));
    box.setInformativeText(QFile::decodeName(detail));
    box.setStandardButtons(QMessageBox::Ok);
    box.setIcon(QMessageBox::Critical);
    box.exec();
}
