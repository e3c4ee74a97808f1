#include "app/OXGLWidget.h"

#include <GL/gl.h>

#include <QApplication>
#include <QColorDialog>
#include <QGLFramebufferObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

#include "analysis/ContinuityDrawing.h"
#include "analysis/PointReading.h"
#include "app/DraftDialog.h"
#include "app/NumberDialog.h"
#include "analysis/DraftAngle.h"
#include "analysis/MinimumRadius.h"
#include "analysis/SurfaceAnalysis.h"
#include "interrogation/Stripes.h"
#include "interrogation/ColourScale.h"
#include "render/DisplayCommands.h"
#include "render/Navigation.h"
#include "render/Renderer.h"
#include "scene/SceneStore.h"
#include "scene/ViewState.h"

// Texts of the window's translation context.
static QString uiText(const char* text) { return QApplication::translate("MainWindow", text, nullptr); }

OXGLWidget::OXGLWidget(QWidget* parent) : QGLWidget(QGLFormat(QGL::SampleBuffers), parent) {}

QSize OXGLWidget::sizeHint() const { return QSize(windowWidth, windowHeight); }

// Small, so that the window fits any screen; the legend's numbers adapt to it.
QSize OXGLWidget::minimumSizeHint() const { return QSize(MinimumViewWidth, MinimumViewHeight); }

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

void OXGLWidget::runCommand(int code) { runAndRepaint(code); }

void OXGLWidget::manualScaleDialog()
{
    std::vector<NumberField> fields = {{uiText("min:"), "scaleMin", boundLow}, {uiText("max:"), "scaleMax", boundHigh}};
    if (!askForNumbers(this, uiText("Curvature Scale"), fields,
                       [](const std::vector<double>& v) { return v[0] < v[1]; }))
        return;
    manualLow = fields[0].value;
    manualHigh = fields[1].value;
    scaleModeChosen = true;
    runAndRepaint(ScaleModeCommand + ManualScale);
}

void OXGLWidget::continuityThresholdDialog()
{
    const ContinuityThresholds& t = continuityThresholds;
    std::vector<NumberField> fields = {{uiText("gap (of the scene size):"), "gap", t.gap},
                                       {uiText("angle (degrees):"), "angle", t.angle},
                                       {uiText("curvature jump:"), "curvatureJump", t.curvatureJump}};
    if (!askForNumbers(this, uiText("Continuity Thresholds"), fields, [](const std::vector<double>& v) {
            return v[0] >= 0 && v[1] >= 0 && v[2] >= 0;
        }))
        return;
    setContinuityThresholds(ContinuityThresholds{fields[0].value, fields[1].value, fields[2].value});
    updateGL();
}

void OXGLWidget::draftAngleDialog()
{
    if (surfaceAnalysis == DraftAnalysis) {
        runAndRepaint(DraftCommand);
        return;
    }
    // The direction towards the viewer, in object coordinates (the modelview
    // holds the orientation; the zoom only scales it).
    makeCurrent();
    double modelview[16];
    glMatrixMode(GL_MODELVIEW);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    Vec4 eye{0, 0, 1, 0};
    toObjectSpace(modelview, &eye);
    const double length = std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z);
    const double view[3] = {eye.x / length, eye.y / length, eye.z / length};
    DraftSettings settings = draftSettings;
    if (!askForDraftSettings(this, view, settings))
        return;
    draftSettings = settings;
    runAndRepaint(DraftCommand);
}

void OXGLWidget::minimumRadiusDialog()
{
    if (surfaceAnalysis == MinimumRadiusAnalysis) {
        runAndRepaint(MinimumRadiusCommand);
        return;
    }
    std::vector<NumberField> fields = {{uiText("radius:"), "minimumRadius", minimumRadius}};
    if (!askForNumbers(this, uiText("Minimum Radius"), fields, [](const std::vector<double>& v) { return v[0] > 0; }))
        return;
    minimumRadius = fields[0].value;
    runAndRepaint(MinimumRadiusCommand);
}

void OXGLWidget::readPointAt(int x, int y, bool second)
{
    makeCurrent();
    double orientation[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, orientation);
    Vec4 from, to;
    pickSegment(x, y, orientation, &from, &to);
    PointReading reading;
    const bool hit = readPointOnSegment(from, to, &reading);
    if (second && pointReading.shown) {
        // A miss leaves the first point and clears the second.
        secondReading = hit ? reading : PointReading{};
    } else {
        pointReading = hit ? reading : PointReading{};
        secondReading = PointReading{};
    }
    if (statusMessage)
        statusMessage(QString::fromLocal8Bit(shortPointReading(pointReading, secondReading).c_str()));
}

void OXGLWidget::centreOnBoundary(int index)
{
    Vec4 midpoint;
    const bool chosen = highlightBoundary(index, &midpoint);
    if (chosen) {
        makeCurrent();
        double m[16];
        glMatrixMode(GL_MODELVIEW);
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        // The eye point of the midpoint: the window's centre moves onto it.
        const double p[3] = {midpoint.x - sceneCentre[0], midpoint.y - sceneCentre[1], midpoint.z - sceneCentre[2]};
        panX = float(zoomFactor * (m[0] * p[0] + m[4] * p[1] + m[8] * p[2]));
        panY = float(zoomFactor * (m[1] * p[0] + m[5] * p[1] + m[9] * p[2]));
        deepenForZoom();
        setProjection();
    }
    updateGL();
}

void OXGLWidget::fitAll()
{
    makeCurrent();
    double orientation[16];
    glMatrixMode(GL_MODELVIEW);
    glGetDoublev(GL_MODELVIEW_MATRIX, orientation);
    fitView(orientation);
    updateGL();
}

void OXGLWidget::showStandardView(int view)
{
    makeCurrent();
    double orientation[16];
    standardOrientation(view, orientation);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(orientation);
    // A trackball step still pending would turn the new view at once.
    rotationAngle = 0;
    fitView(orientation);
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

void OXGLWidget::paintGL()
{
    if (holding)
        drawHeldPicture();
    else
        drawFrame();
}

void OXGLWidget::holdPicture(bool hold, bool withPicture)
{
    if (hold == holding)
        return;
    holding = hold;
    pictureHeld = false;
    if (!hold || !withPicture || !isVisible() || !isValid() || patchCount == 0)
        return;
    // The frame drawn once more into a framebuffer of its own, kept for the
    // loads to come (made anew only for another size): reading the view's
    // multisampled frame back leaves memory behind in the GL library at every
    // load.
    makeCurrent();
    if (!heldFrame || heldFrame->size() != size())
        heldFrame = std::make_unique<QGLFramebufferObject>(size(), QGLFramebufferObject::Depth);
    if (!heldFrame->isValid() || !heldFrame->bind())
        return;
    const bool wasRotating = rotating;
    rotating = false;
    drawFrame();
    rotating = wasRotating;
    heldFrame->release();
    pictureHeld = true;
}

void OXGLWidget::drawHeldPicture()
{
    // Everything a frame leaves set that would change the pixels is saved and
    // turned off, then put back: the frame after the load draws as before.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (const GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_FOG, GL_BLEND,
                             GL_ALPHA_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_CLIP_PLANE0, GL_CLIP_PLANE1,
                             GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5})
        glDisable(cap);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width(), 0, height(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (pictureHeld) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, heldFrame->texture());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2i(0, 0);
        glTexCoord2f(1, 0);
        glVertex2i(heldFrame->width(), 0);
        glTexCoord2f(1, 1);
        glVertex2i(heldFrame->width(), heldFrame->height());
        glTexCoord2f(0, 1);
        glVertex2i(0, heldFrame->height());
        glEnd();
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void OXGLWidget::paintEvent(QPaintEvent* event)
{
    const QWindow* top = window()->windowHandle();
    if (top && !top->isExposed()) {
        update();
        return;
    }
    QGLWidget::paintEvent(event);
}

void OXGLWidget::mousePressEvent(QMouseEvent* event)
{
    // A plain click of the right button reads the surface, with Shift the
    // second point of a measure; the right button does nothing else.
    if (event->button() == Qt::RightButton && event->buttons() == Qt::RightButton &&
        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier))
        readPointAt(event->x(), event->y(), event->modifiers() == Qt::ShiftModifier);
    mousePressed(int(event->button()), int(event->buttons()), event->x(), event->y(), int(event->modifiers()));
    update();
}

void OXGLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    mouseReleased(int(event->button()), event->x(), event->y(), int(event->modifiers()));
    // The release of a legend drag applies the bound: show it without waiting
    // for the next click. A drag may also have drawn coarser than the still
    // picture: its detail returns now.
    if (sceneDirty || stillPictureStale())
        update();
}

void OXGLWidget::mouseMoveEvent(QMouseEvent* event)
{
    mouseMoved(event->x(), event->y(), int(event->modifiers()));
    updateGL();
}

void OXGLWidget::wheelEvent(QWheelEvent* event)
{
    const int notches = event->angleDelta().y();
    if (notches == 0) {
        event->ignore();
        return;
    }
    makeCurrent();
    const QPoint at = event->position().toPoint();
    wheelZoom(at.x(), at.y(), notches);
    event->accept();
    updateGL();
}

// Home frames the scene (View > Fit All) and 1 .. 7 show the standard views;
// other keys are neither handled nor passed on (the window's shortcuts work).
void OXGLWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return;
    if (event->key() == Qt::Key_Home)
        fitAll();
    else if (event->key() >= Qt::Key_1 && event->key() < Qt::Key_1 + StandardViewCount)
        showStandardView(event->key() - Qt::Key_1);
}
