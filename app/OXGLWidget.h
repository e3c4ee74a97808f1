#pragma once

#include <QGLWidget>
#include <QString>
#include <functional>

// The one OpenGL view: forwards the GL callbacks to the renderer and the mouse
// to navigation, and runs the View menu's display commands.
class OXGLWidget : public QGLWidget {
    Q_OBJECT
public:
    // The smallest view the user can shrink the window to; it starts at 700 x 700.
    static constexpr int MinimumViewWidth = 160;
    static constexpr int MinimumViewHeight = 120;

    explicit OXGLWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The view's pixels as the screen shows them: the frame is drawn again into the
    // back buffer and read before any swap.
    QImage viewImage();

    // The interrogation entries (curvature kind, scale, stripes, continuity):
    // a display command, then an immediate repaint. Not slots, so that the
    // slot table keeps its order; the window connects them directly.
    void runCommand(int code);
    // Manual... of the curvature scale: minimum and maximum, then that bound.
    void manualScaleDialog();
    // The thresholds of the continuity classes.
    void continuityThresholdDialog();
    // Draft Angle... and Minimum Radius...: off when shown, else the dialog and,
    // on OK, the analysis with its settings.
    void draftAngleDialog();
    void minimumRadiusDialog();
    // Reads the surface under widget pixel (x, y) (the right button's click):
    // shows the values beside a marker and through statusMessage, or clears
    // both on the background.
    void readPointAt(int x, int y);
    std::function<void(const QString&)> statusMessage;  // set by the window; "" clears

public slots:
    void toggleHighlight();
    void toggleSmooth();
    void toggleMesh();
    void togglePatch();
    void togglePolyMesh();
    void togglePolyPatch();
    void toggleCurva();
    void toggleCurvaNeedle();
    void toggleRefline();
    void colorDialog();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runAndRepaint(int code);
};
