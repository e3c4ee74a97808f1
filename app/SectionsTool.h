#pragma once

#include <QDialog>
#include <QWidget>

class OXGLWidget;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QDoubleSpinBox;
class QListWidget;
class QMainWindow;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;

// The curvature of the selected section against its arc length, patch
// boundaries as grey lines, its pieces side by side with a gap between them.
// Hovering marks the point in the view (sectionMark).
class CurvatureGraph : public QWidget {
    Q_OBJECT
public:
    CurvatureGraph(QWidget* parent, OXGLWidget* view);
    QSize sizeHint() const override { return QSize(380, 170); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    OXGLWidget* view;
};

// View > Sections...: the planes (add one normal to X, Y or Z, one through the
// point under the cursor across the screen, or N parallel ones; move, show or
// remove each), the combs (shown, larger, smaller, density) and the graph's dock.
class SectionsDialog : public QDialog {
    Q_OBJECT
public:
    SectionsDialog(QMainWindow* window, OXGLWidget* view);
    // The list, the selected plane's position and the graph from `sections`.
    void refresh();
    // The plane through the surface point under the mouse, holding the
    // viewing direction and the screen's vertical (none when the mouse is
    // off the view).
    void addAtCursor();
    QDockWidget* graphDock;

protected:
    // Every paint of the view paints the graph too: a load or a recomputed
    // section shows in both. A drag with the middle button in the view moves
    // the selected plane along its normal, following the mouse.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addParallel();
    void selectRow(int row);
    void positionChanged(double offset);
    void sliderMoved(int step);
    void changed();  // repaint the view and the graph
    // The model's extent along the selected plane's normal, for the slider.
    bool extent(double* lo, double* hi) const;

    OXGLWidget* view;
    QListWidget* list;
    QComboBox* axis;
    QDoubleSpinBox* value;
    QSpinBox* count;
    QDoubleSpinBox* spacing;
    QDoubleSpinBox* position;
    QSlider* slider;
    QPushButton* remove;
    QCheckBox* combs;
    QSpinBox* density;
    CurvatureGraph* graph;
    bool updating = false;
    bool dragging = false;
    int dragX = 0, dragY = 0;   // where the drag started, view pixels
    double dragOffset = 0;      // the plane's offset then
    double dragScreen[2] = {};  // the plane's unit normal on screen, pixels (y down)
};

// The entries of View (Sections..., Section at Cursor, Larger Combs, Smaller
// Combs), their shortcuts and the dialog behind them.
void installSectionsTool(QMainWindow* window, QMenu* viewMenu, OXGLWidget* view);
