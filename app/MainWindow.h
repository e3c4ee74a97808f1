#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QString>

class MainWindowUi;

// The program's one top-level window: File and View menus, the OpenGL view as
// central widget, and the load driver around the scene loader.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

public slots:
    void saveFile();
    void openFile();
    void setTitle(QString title);
    void tryLoadFile(QString name);
    // File > Save Image...: the view's pixels as shown, legend included, to PNG or
    // (by the name's suffix) JPEG.
    void saveImage();

private:
    // tryLoadFile on the file's name as the file system holds it (Qt's file-name
    // encoding of the name the user sees, or the bytes of the command line).
    void tryLoadPath(const QByteArray& path);
    // Opens and loads the scene, then resets colours, display state and
    // orientation; false when the scene shown before stays, with `ended` true
    // when the file would have ended the program.
    bool loadSceneFile(const char* path, bool* ended = nullptr);
    // The working surface: View > Panel and its settings, the legend's reset,
    // the background, the status bar's fields.
    void connectWorkingSurface();
    // The panel's pages and the status bar's fields from the current state.
    void showPanelState();
    // The window's settings (QSettings): whether the panel is shown.
    static constexpr const char* PanelShownKey = "panel/shown";
    static void showLoadError(const char* text, const char* detail);
    // The interrogation entries' connections.
    void connectInterrogation();
    // Sets every checkable View entry from the display state; after each load and command.
    void showDisplayState();

    MainWindowUi* ui;
    // After the command line's scene: a scene file that would end the program
    // (an unknown patch kind ...) is refused with a box instead, and the scene
    // shown stays.
    bool keepShownScene = false;
    bool sceneLoaded = false;  // a load has succeeded: the title names the scene shown
};
