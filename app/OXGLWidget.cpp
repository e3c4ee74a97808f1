#include "app/OXGLWidget.h"

OXGLWidget::OXGLWidget(QWidget* parent) : QGLWidget(QGLFormat(QGL::SampleBuffers), parent) {}
