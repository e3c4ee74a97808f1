#pragma once

#include <QGLWidget>

// The one OpenGL view: forwards the GL callbacks to the renderer and the mouse
// to navigation, and runs the View menu's display commands. No state of its own.
class OXGLWidget : public QGLWidget {
    Q_OBJECT
public:
    explicit OXGLWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The view's pixels as the screen shows them: the frame is drawn again into the
    // back buffer and read before any swap.
    QImage viewImage();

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
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runAndRepaint(int code);
};
