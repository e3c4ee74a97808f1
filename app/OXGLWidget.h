#pragma once

#include <QGLFramebufferObject>
#include <QGLWidget>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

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
    // With `second` (Shift and the right button) the point is the second of a
    // measure from the first reading: the distance and the angle between the
    // normals; without a first reading it is the first.
    void readPointAt(int x, int y, bool second = false);
    // Given the short reading after every reading ("" when cleared); set by the window.
    std::function<void(const QString&)> statusMessage;
    // Highlights the shared boundary `index` of the continuity pass and moves
    // the view so that its midpoint is at the centre (zoom and turn kept).
    void centreOnBoundary(int index);

    // View > Fit All: the drawn scene framed to fill 90 % of the view, in the
    // orientation it has.
    void fitAll();
    // View > Standard Views: that orientation (StandardView), then framed.
    void showStandardView(int view);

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
    void wheelEvent(QWheelEvent* event) override;

public:
    // While a load fills the store the view shows the picture it had before
    // (or its background when it had none, or when told to hold none): the
    // store holds no scene to draw.
    void holdPicture(bool hold, bool withPicture = true);

private:
    void runAndRepaint(int code);
    void drawHeldPicture();
    bool holding = false;
    std::unique_ptr<QGLFramebufferObject> heldFrame;  // the picture, drawn into it
    bool pictureHeld = false;
};
