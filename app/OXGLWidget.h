#pragma once

#include <QGLWidget>

class OXGLWidget : public QGLWidget {
    Q_OBJECT
public:
    explicit OXGLWidget(QWidget* parent = nullptr);
};
