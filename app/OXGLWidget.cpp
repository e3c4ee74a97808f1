#include "app/OXGLWidget.h"

#include <QColorDialog>
#include <QGLFramebufferObject>
#include <QMouseEvent>

#include "render/DisplayCommands.h"
#include "render/Navigation.h"
#include "render/Renderer.h"
#include "render/ViewState.h"

OXGLWidget::OXGLWidget(QWidget* parent) : QGLWidget(QGLFormat(QGL::SampleBuffers), parent) {}

QSize OXGLWidget::sizeHint() const { return QSize(windowWidth, windowHeight); }

QSize OXGLWidget::minimumSizeHint() const { return sizeHint(); }

QImage OXGLWidget::viewImage()
{
    // A pending trackball step is already in the frame shown; it is not applied twice.
    const bool wasRotating = rotating;
    rotating = false;
    makeCurrent();
    paintGL();
    rotating = wasRotating;
    // A multisampled back buffer is read as the swap shows it: resolved by a blit
    // into a plain framebuffer (reading it directly may give one sample a pixel).
    if (!format().sampleBuffers() || !QGLFramebufferObject::hasOpenGLFramebufferBlit())
        return grabFrameBuffer();
    const QRect all(0, 0, width(), height());
    QGLFramebufferObject resolved(all.size());
    QGLFramebufferObject::blitFramebuffer(&resolved, all, nullptr, all);
    return resolved.toImage().convertToFormat(QImage::Format_RGB32);
}

void OXGLWidget::runAndRepaint(int code)
{
    runDisplayCommand(code);
    updateGL();
}

void OXGLWidget::toggleHighlight() { runAndRepaint(209); }
// 512 names no display command; nothing in the menus calls this slot.
void OXGLWidget::toggleSmooth() { runAndRepaint(512); }
void OXGLWidget::toggleMesh() { runAndRepaint(202); }
void OXGLWidget::togglePatch() { runAndRepaint(201); }
void OXGLWidget::togglePolyMesh() { runAndRepaint(204); }
void OXGLWidget::togglePolyPatch() { runAndRepaint(203); }
void OXGLWidget::toggleCurva() { runAndRepaint(207); }
void OXGLWidget::toggleCurvaNeedle() { runAndRepaint(208); }
void OXGLWidget::toggleRefline() { runAndRepaint(210); }

void OXGLWidget::colorDialog()
{
    QColor colour = QColorDialog::getColor(QColor(0, 255, 0), this);
    if (!colour.isValid())
        return;
    setGroupColour(colour.red() / 255.0f, colour.green() / 255.0f, colour.blue() / 255.0f);
    updateGL();
}

void OXGLWidget::initializeGL() { initRendering(); }

void OXGLWidget::resizeGL(int width, int height) { setViewport(width, height); }

void OXGLWidget::paintGL() { drawFrame(); }

void OXGLWidget::mousePressEvent(QMouseEvent* event)
{
    mousePressed(int(event->button()), int(event->buttons()), event->x(), event->y(), int(event->modifiers()));
    update();
}

void OXGLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    mouseReleased(int(event->button()), event->x(), event->y(), int(event->modifiers()));
}

void OXGLWidget::mouseMoveEvent(QMouseEvent* event)
{
    mouseMoved(event->x(), event->y(), int(event->modifiers()));
    updateGL();
}

// Keys are neither handled nor passed on; the window's shortcuts still work.
void OXGLWidget::keyPressEvent(QKeyEvent*) {}
