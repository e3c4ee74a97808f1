/*
 * Draws the curvature of the selected plane section as a graph over arc length, and runs the
 * dialog that adds, selects, moves and removes sections. The dialog and the graph keep no copy of
 * the sections: both read the global `sections` and `selectedSection`, and the graph writes
 * `sectionMark` for the point under the mouse. An edit changes that shared state first and then
 * goes through changed(), which refills the controls and redraws the view and the graph. While
 * refresh() refills the controls, `updating` is set so that their signals are not taken for edits.
 * The install function at the end creates the dialog and its menu actions.
 */
#include "app/SectionsTool.h"

#include <GL/gl.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "analysis/PointReading.h"
#include "analysis/SectionDrawing.h"
#include "app/OXGLWidget.h"
#include "render/Navigation.h"
#include "scene/ViewState.h"
#include "scene/SceneStore.h"

namespace {

// The slider holds whole numbers, so one step is a thousandth of the model's extent along the
// normal; the position field sets finer offsets.
constexpr int SliderSteps = 1000;

// The selected section's points laid out along the graph's axis: each
// polyline's arc length, the polylines one after another with a gap.
struct GraphPoint {
    // Place along the graph's axis, with the lengths and gaps of the pieces before it added in.
    double s;
    // Points into the section's own result, not to a copy: it must not be kept past a change to
    // the sections.
    const SectionPoint* point;
    // True at the first point of a polyline, where the curve must not be joined to the point
    // before.
    bool startsPiece;
};

// Gives an empty list and a total of 0 when no valid section is selected, which callers must test
// before dividing by the total. The list is built anew at each call, so no pointer into a result
// outlives the paint or mouse event that asked for it.
std::vector<GraphPoint> graphPoints(double* total)
{
    std::vector<GraphPoint> out;
    *total = 0;
    if (selectedSection < 0 || size_t(selectedSection) >= sections.size())
        return out;
    // Called before the result is referenced: an update made after the pointers are taken could
    // leave them pointing at replaced points.
    updateSections();
    const SectionResult& r = sections[size_t(selectedSection)].result;
    double length = 0;
    for (const SectionPolyline& l : r.polylines)
        length += l.points.empty() ? 0 : l.points.back().arcLength;
    // The gap is 2 % of the summed length, and none for a single piece. Pieces of length 6 and 4
    // give a gap of 0.2: the second starts at 6.2, and `at` ends at 10.4. Taking the last gap off
    // again gives a total of 10.2, so the total includes the gaps between pieces.
    const double gap = r.polylines.size() > 1 ? 0.02 * length : 0;
    double at = 0;
    for (const SectionPolyline& l : r.polylines) {
        bool first = true;
        for (const SectionPoint& p : l.points) {
            out.push_back(GraphPoint{at + p.arcLength, &p, first});
            first = false;
        }
        at += (l.points.empty() ? 0 : l.points.back().arcLength) + gap;
    }
    *total = std::max(at - gap, 0.0);
    return out;
}

}  // namespace

// The graph takes mouse moves without a button held, which needs mouse tracking; the view is kept
// so that it can be repainted when the mark changes.
CurvatureGraph::CurvatureGraph(QWidget* parent, OXGLWidget* view) : QWidget(parent), view(view)
{
    setObjectName(QStringLiteral("curvatureGraph"));
    setMouseTracking(true);
    setMinimumSize(200, 100);
}

void CurvatureGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    double total;
    const std::vector<GraphPoint> points = graphPoints(&total);
    // Leaves 50 pixels at the left for the numbers, 10 at the right and 25 below for the caption.
    // mouseMoveEvent repeats the 50 and the 60, so a change here must be made there too. The lower
    // limit of 10 keeps the plot from collapsing in a tiny widget.
    const QRectF plot(50, 10, std::max(10, width() - 60), std::max(10, height() - 35));
    painter.setPen(Qt::black);
    painter.drawRect(plot);
    // Written as a negation so that a total that is not a number is refused as well; X() divides
    // by it.
    if (points.empty() || !(total > 0)) {
        painter.drawText(plot, Qt::AlignCenter, selectedSection < 0 ? tr("No section selected") : tr("No curve"));
        return;
    }
    // Starting both at 0 keeps the zero line inside the plot even when all curvatures have one
    // sign.
    double lo = 0, hi = 0;
    for (const GraphPoint& g : points)
        if (std::isfinite(g.point->curvature)) {
            lo = std::min(lo, g.point->curvature);
            hi = std::max(hi, g.point->curvature);
        }
    // With no range, as for a straight section, Y() would divide by zero. The range becomes -1 to
    // 1, and the padding below widens it to -1.16 to 1.16.
    if (hi - lo <= 0) {
        hi += 1;
        lo -= 1;
    }
    const double pad = 0.08 * (hi - lo);
    hi += pad;
    lo -= pad;
    auto X = [&](double s) { return plot.left() + plot.width() * s / total; };
    auto Y = [&](double k) { return plot.bottom() - plot.height() * (k - lo) / (hi - lo); };
    // Zero, the patch boundaries, then the curve (broken at gaps and where it has no value).
    painter.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), Y(0)), QPointF(plot.right(), Y(0)));
    painter.setPen(QPen(QColor(190, 190, 190), 1));
    // A line is drawn where two neighbouring points of one piece lie on different patches; a
    // change of patch across a gap is left out, since the pieces do not join there.
    for (size_t i = 1; i < points.size(); ++i)
        if (!points[i].startsPiece && points[i].point->patch != points[i - 1].point->patch)
            painter.drawLine(QPointF(X(points[i].s), plot.top()), QPointF(X(points[i].s), plot.bottom()));
    const float* c = sectionColour(selectedSection);
    painter.setPen(QPen(QColor::fromRgbF(c[0], c[1], c[2]), 1.5));
    QPainterPath path;
    // True while the path has a point to draw on from. A new piece or a point without a finite
    // curvature clears it, so the next usable point starts a new stroke instead of bridging the
    // break.
    bool open = false;
    for (const GraphPoint& g : points) {
        if (g.startsPiece || !std::isfinite(g.point->curvature))
            open = false;
        if (!std::isfinite(g.point->curvature))
            continue;
        const QPointF at(X(g.s), Y(g.point->curvature));
        if (open)
            path.lineTo(at);
        else
            path.moveTo(at);
        open = true;
    }
    painter.drawPath(path);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, plot.top() - 6, 48, 14), Qt::AlignRight, QString::number(hi, 'g', 3));
    painter.drawText(QRectF(0, plot.bottom() - 8, 48, 14), Qt::AlignRight, QString::number(lo, 'g', 3));
    painter.drawText(QRectF(plot.left(), plot.bottom() + 4, plot.width(), 16), Qt::AlignCenter,
                     tr("arc length %1").arg(total, 0, 'g', 4));
    if (sectionMark.shown) {
        // The mark holds a copy of a point of this list, so exact comparison finds it again. If
        // the section has changed and no point matches, no line is drawn; where several points
        // coincide the first is taken.
        for (const GraphPoint& g : points)
            if (g.point->point.x == sectionMark.point.x && g.point->point.y == sectionMark.point.y &&
                g.point->point.z == sectionMark.point.z) {
                painter.setPen(QPen(Qt::black, 1));
                painter.drawLine(QPointF(X(g.s), plot.top()), QPointF(X(g.s), plot.bottom()));
                break;
            }
    }
}

// Moves the mark to the section point nearest the mouse along the arc length axis, ignoring the
// height. The view is repainted as well, because the mark is shared state.
void CurvatureGraph::mouseMoveEvent(QMouseEvent* event)
{
    double total;
    const std::vector<GraphPoint> points = graphPoints(&total);
    if (points.empty() || !(total > 0))
        return;
    const double left = 50, w = std::max(10, width() - 60);
    // The inverse of X() in paintEvent. In a widget 460 wide the plot is 400 wide, so x = 250
    // gives half the total; positions outside the plot are clamped to its ends.
    const double s = std::clamp((event->x() - left) / w, 0.0, 1.0) * total;
    const GraphPoint* best = &points[0];
    for (const GraphPoint& g : points)
        if (std::fabs(g.s - s) < std::fabs(best->s - s))
            best = &g;
    sectionMark.shown = true;
    sectionMark.point = best->point->point;
    update();
    view->update();
}

void CurvatureGraph::leaveEvent(QEvent*)
{
    if (!sectionMark.shown)
        return;
    sectionMark.shown = false;
    update();
    view->update();
}

// Builds the controls and the docked graph first, and connects them afterwards, so the starting
// values set here trigger none of the handlers.
SectionsDialog::SectionsDialog(QMainWindow* window, OXGLWidget* view) : QDialog(window), view(view)
{
    setObjectName(QStringLiteral("sectionsDialog"));
    setWindowTitle(tr("Sections"));
    // Opening it leaves the view's window active, so that its keys (S, the
    // comb scale) work at once; a click in the dialog activates it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);

    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("sectionList"));
    layout->addWidget(list);

    auto* addRow = new QHBoxLayout;
    axis = new QComboBox(this);
    axis->setObjectName(QStringLiteral("sectionAxis"));
    axis->addItems({tr("X"), tr("Y"), tr("Z")});
    value = new QDoubleSpinBox(this);
    value->setObjectName(QStringLiteral("sectionValue"));
    value->setRange(-1e9, 1e9);
    value->setDecimals(6);
    auto* add = new QPushButton(tr("Add"), this);
    add->setObjectName(QStringLiteral("sectionAdd"));
    addRow->addWidget(new QLabel(tr("Normal to"), this));
    addRow->addWidget(axis);
    addRow->addWidget(new QLabel(tr("at"), this));
    addRow->addWidget(value, 1);
    addRow->addWidget(add);
    layout->addLayout(addRow);

    auto* parallelRow = new QHBoxLayout;
    count = new QSpinBox(this);
    count->setObjectName(QStringLiteral("sectionCount"));
    count->setRange(1, 200);
    count->setValue(10);
    spacing = new QDoubleSpinBox(this);
    spacing->setObjectName(QStringLiteral("sectionSpacing"));
    spacing->setRange(0, 1e9);
    spacing->setDecimals(6);
    // Shown in place of the minimum, 0, which addParallel() takes as a request to spread the
    // planes evenly.
    spacing->setSpecialValueText(tr("across the model"));
    auto* addSet = new QPushButton(tr("Add Parallel"), this);
    addSet->setObjectName(QStringLiteral("sectionAddParallel"));
    parallelRow->addWidget(count);
    parallelRow->addWidget(new QLabel(tr("planes, spacing"), this));
    parallelRow->addWidget(spacing, 1);
    parallelRow->addWidget(addSet);
    layout->addLayout(parallelRow);

    auto* cursorNote = new QLabel(tr("S in the view: a plane through the point under the cursor, across the screen. "
                                     "Middle button drag in the view: move the selected plane."),
                                  this);
    cursorNote->setWordWrap(true);
    layout->addWidget(cursorNote);

    auto* moveRow = new QHBoxLayout;
    position = new QDoubleSpinBox(this);
    position->setObjectName(QStringLiteral("sectionPosition"));
    position->setRange(-1e9, 1e9);
    position->setDecimals(6);
    slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("sectionSlider"));
    slider->setRange(0, SliderSteps);
    remove = new QPushButton(tr("Remove"), this);
    remove->setObjectName(QStringLiteral("sectionRemove"));
    moveRow->addWidget(new QLabel(tr("Position"), this));
    moveRow->addWidget(position);
    moveRow->addWidget(slider, 1);
    moveRow->addWidget(remove);
    layout->addLayout(moveRow);

    auto* combRow = new QHBoxLayout;
    combs = new QCheckBox(tr("Combs"), this);
    combs->setObjectName(QStringLiteral("sectionCombs"));
    auto* larger = new QPushButton(tr("Larger (.)"), this);
    larger->setObjectName(QStringLiteral("sectionLarger"));
    auto* smaller = new QPushButton(tr("Smaller (,)"), this);
    smaller->setObjectName(QStringLiteral("sectionSmaller"));
    density = new QSpinBox(this);
    density->setObjectName(QStringLiteral("sectionDensity"));
    density->setRange(1, MaxSectionDensity);
    density->setValue(sectionDensity);
    combRow->addWidget(combs);
    combRow->addWidget(larger);
    combRow->addWidget(smaller);
    combRow->addWidget(new QLabel(tr("Density"), this));
    combRow->addWidget(density);
    layout->addLayout(combRow);

    // Return in a number field takes the number; it adds nothing.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    graphDock = new QDockWidget(tr("Curvature Graph"), window);
    graphDock->setObjectName(QStringLiteral("curvatureGraphDock"));
    // Must exist before the event filter is installed and before refresh() runs, since both use
    // the graph and its dock.
    graph = new CurvatureGraph(graphDock, view);
    graphDock->setWidget(graph);
    window->addDockWidget(Qt::BottomDockWidgetArea, graphDock);
    graphDock->hide();

    connect(add, &QPushButton::clicked, this, [this] {
        selectedSection = addSection(axisPlane(axis->currentIndex(), value->value()));
        changed();
    });
    connect(addSet, &QPushButton::clicked, this, [this] { addParallel(); });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The list's current row and `selectedSection` agree here, because refresh() sets the row
        // from the selection and selectRow() the selection from the row.
        removeSection(list->currentRow());
        changed();
    });
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) { selectRow(row); });
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Filling the list sets check states and colours, which also send this signal; without the
        // test the refill would start another refill from within itself.
        if (updating)
            return;
        setSectionShown(list->row(item), item->checkState() == Qt::Checked);
        changed();
    });
    connect(position, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double offset) { positionChanged(offset); });
    connect(slider, &QSlider::valueChanged, this, [this](int step) { sliderMoved(step); });
    connect(combs, &QCheckBox::toggled, this, [this](bool on) {
        if (updating)
            return;
        sectionCombsShown = on;
        changed();
    });
    connect(larger, &QPushButton::clicked, this, [this] {
        enlargeCombs();
        changed();
    });
    connect(smaller, &QPushButton::clicked, this, [this] {
        shrinkCombs();
        changed();
    });
    connect(density, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int d) {
        if (updating)
            return;
        setSectionDensity(d);
        changed();
    });
    // The dialog now sees the view's events before the view does, which lets it take over a middle
    // button drag.
    view->installEventFilter(this);
    refresh();
}

// Returning true keeps an event from the view. That happens from the press that starts a plane
// drag up to and including the middle button's release, so the view does not pan at the same time.
bool SectionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view)
        return QDialog::eventFilter(watched, event);
    // The graph follows the view's repaints, so changes made outside the dialog reach it. Painting
    // the graph does not repaint the view, so the two cannot set each other off.
    if (event->type() == QEvent::Paint && graphDock->isVisible())
        graph->update();
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Only while the dialog is open: a middle drag pans the view otherwise.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::MiddleButton && isVisible() &&
        selectedSection >= 0 && size_t(selectedSection) < sections.size()) {
        // The normal's image on screen: the orientation's rotation of it,
        // scaled as the orthographic view scales (zoom, half height viewSize).
        view->makeCurrent();
        double m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        const Vec4& n = sections[size_t(selectedSection)].plane.normal;
        // OpenGL stores matrices by columns, so elements 0, 4, 8 and 1, 5, 9 are the first two
        // rows: the normal's components to the right and upwards on screen.
        const double ex = m[0] * n.x + m[4] * n.y + m[8] * n.z, ey = m[1] * n.x + m[5] * n.y + m[9] * n.z;
        // Pixels per unit of length. A view 700 pixels high with viewSize 3.5 and zoom 1 gives
        // 100. Without a view size it is 0, which makes the drag move nothing.
        const double k = viewSize > 0 ? zoomFactor * view->height() / (2.0 * viewSize) : 0;
        dragScreen[0] = ex * k;
        // Negated because widget y grows downwards while eye y grows upwards.
        dragScreen[1] = -ey * k;
        dragX = mouse->x();
        dragY = mouse->y();
        // The offset and the mouse position at the press stay fixed during the drag. Each move is
        // worked out from them, not from the previous move, so rounding does not build up.
        dragOffset = sections[size_t(selectedSection)].plane.offset;
        dragging = true;
        return true;
    }
    if (!dragging)
        return QDialog::eventFilter(watched, event);
    // Only the flag is cleared here; the code below still applies the position of the release.
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::MiddleButton)
        dragging = false;
    const double length2 = dragScreen[0] * dragScreen[0] + dragScreen[1] * dragScreen[1];
    // A normal along the line of sight shows no way to move the plane on screen.
    if (length2 > 1e-6 && selectedSection >= 0) {
        // The mouse's path projected onto the normal's image, in units of the offset. If one unit
        // shows as (20, 0) pixels, 30 pixels to the right give 30 * 20 / 400 = 1.5; movement
        // across the normal's image counts for nothing.
        const double along = ((mouse->x() - dragX) * dragScreen[0] + (mouse->y() - dragY) * dragScreen[1]) / length2;
        moveSection(selectedSection, dragOffset + along);
        changed();
    }
    return true;
}

// To be called after an edit of the shared state, not before: it reads that state back into the
// controls and redraws the view at once.
void SectionsDialog::changed()
{
    refresh();
    view->updateGL();
    graph->update();
}

// Rebuilds the list and sets the controls from the shared state. `updating` must stay set until
// the last control is filled. Otherwise clearing the list would change the selection, and rounding
// the slider to its nearest step would move the plane to that step.
void SectionsDialog::refresh()
{
    updating = true;
    list->clear();
    for (size_t i = 0; i < sections.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(describePlane(sections[i].plane)), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(sections[i].shown ? Qt::Checked : Qt::Unchecked);
        const float* c = sectionColour(int(i));
        item->setForeground(QColor::fromRgbF(c[0], c[1], c[2]));
    }
    // A selection past the end, as can remain after sections are removed, becomes none before it
    // is used as an index.
    if (selectedSection >= int(sections.size()))
        selectedSection = -1;
    list->setCurrentRow(selectedSection);
    const bool any = selectedSection >= 0;
    position->setEnabled(any);
    slider->setEnabled(any);
    remove->setEnabled(any);
    if (any) {
        const double offset = sections[size_t(selectedSection)].plane.offset;
        position->setValue(offset);
        double lo, hi;
        // With an extent from -2 to 6, an offset of 0 gives 0.25 and step 250. A plane outside the
        // model puts the slider at an end without being moved itself. If there is no extent, the
        // slider stays where it was.
        if (extent(&lo, &hi))
            slider->setValue(int(std::lround(std::clamp((offset - lo) / (hi - lo), 0.0, 1.0) * SliderSteps)));
    }
    combs->setChecked(sectionCombsShown);
    density->setValue(sectionDensity);
    updating = false;
    // Brings the graph up with a selected section while the dialog is open; a dock the user closed
    // therefore returns at the next refresh. With the dialog closed nothing pops up.
    if (any && !graphDock->isVisible() && isVisible())
        graphDock->show();
    graph->update();
}

// The range of offsets at which a plane with the selected section's normal meets the scene's box.
// False without a valid selection or a scene, or when the box has no thickness along the normal,
// so callers may divide by hi - lo after true.
bool SectionsDialog::extent(double* lo, double* hi) const
{
    if (selectedSection < 0 || size_t(selectedSection) >= sections.size() || patchCount == 0)
        return false;
    const Vec4& n = sections[size_t(selectedSection)].plane.normal;
    *lo = HUGE_VAL;
    *hi = -HUGE_VAL;
    // The three bits of `c` choose the maximum or minimum of x, y and z, which visits all eight
    // corners: 5, for instance, is xMax, yMin, zMax.
    for (int c = 0; c < 8; ++c) {
        const double d = n.x * (c & 1 ? sceneBox.xMax : sceneBox.xMin) + n.y * (c & 2 ? sceneBox.yMax : sceneBox.yMin) +
                         n.z * (c & 4 ? sceneBox.zMax : sceneBox.zMin);
        *lo = std::min(*lo, d);
        *hi = std::max(*hi, d);
    }
    return *hi > *lo;
}

void SectionsDialog::selectRow(int row)
{
    if (updating)
        return;
    selectedSection = row;
    // The mark belongs to the curve of the section selected before.
    sectionMark.shown = false;
    changed();
}

void SectionsDialog::positionChanged(double offset)
{
    if (updating || selectedSection < 0)
        return;
    moveSection(selectedSection, offset);
    changed();
}

void SectionsDialog::sliderMoved(int step)
{
    double lo, hi;
    if (updating || selectedSection < 0 || !extent(&lo, &hi))
        return;
    // Evaluated from left to right in floating point, so the division by the step count is not a
    // whole-number one. Step 250 between -2 and 6 gives 0.
    moveSection(selectedSection, lo + (hi - lo) * step / SliderSteps);
    changed();
}

void SectionsDialog::addParallel()
{
    const int a = axis->currentIndex(), n = count->value();
    // Indexed by the axis chosen, in the order X, Y, Z of the combo box.
    const float lo[3] = {sceneBox.xMin, sceneBox.yMin, sceneBox.zMin}, hi[3] = {sceneBox.xMax, sceneBox.yMax, sceneBox.zMax};
    if (patchCount == 0 || !(hi[a] >= lo[a]))
        return;
    // Centred on the model; without a spacing, spread evenly across it.
    const double middle = 0.5 * (double(lo[a]) + double(hi[a]));
    // Dividing by n + 1 keeps the planes off the box's faces. Three planes across 0 to 8 get a
    // step of 2 and lie at 2, 4 and 6. With a spacing of 1, four planes about the middle 4 lie at
    // 2.5, 3.5, 4.5 and 5.5.
    const double step = spacing->value() > 0 ? spacing->value() : (double(hi[a]) - double(lo[a])) / (n + 1);
    // Each new plane replaces the selection, so the last one added ends up selected; the redraw
    // waits until all are in.
    for (int k = 0; k < n; ++k)
        selectedSection = addSection(axisPlane(a, middle + (k - 0.5 * (n - 1)) * step));
    changed();
}

// Started by a shortcut, which carries no mouse position, so the cursor is asked for and must lie
// within the view.
void SectionsDialog::addAtCursor()
{
    const QPoint at = view->mapFromGlobal(QCursor::pos());
    if (!view->rect().contains(at) || patchCount == 0)
        return;
    // The matrix read next comes from whichever context is current.
    view->makeCurrent();
    double orientation[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, orientation);
    Vec4 from, to;
    pickSegment(at.x(), at.y(), orientation, &from, &to);
    PointReading reading;
    // Used when the line under the cursor misses the surface: the middle of the picked segment.
    // The depth chosen does not matter, since the plane contains the viewing direction.
    Vec4 point{0.5 * (from.x + to.x), 0.5 * (from.y + to.y), 0.5 * (from.z + to.z), 1};
    if (readPointOnSegment(from, to, &reading))
        point = reading.point;
    // The screen's x axis in object coordinates (the orientation's first row):
    // the plane holds the screen's vertical and the viewing direction.
    SectionPlane plane;
    plane.normal = Vec4{orientation[0], orientation[4], orientation[8], 0};
    // The offset is the normal's product with the point, which makes the plane pass through it.
    plane.offset = plane.normal.x * point.x + plane.normal.y * point.y + plane.normal.z * point.z;
    selectedSection = addSection(plane);
    changed();
}

// The window is the parent of the dialog and the actions, so they live as long as it does. The
// dialog exists from the start, hidden, because the shortcuts work through it even when it was
// never opened.
void installSectionsTool(QMainWindow* window, QMenu* viewMenu, OXGLWidget* view)
{
    auto* dialog = new SectionsDialog(window, view);
    auto makeAction = [window](const char* name, const QString& text, const QKeySequence& key) {
        auto* action = new QAction(text, window);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        window->addAction(action);  // the shortcut works with the view focused
        return action;
    };
    QAction* open = makeAction("actionSections", QApplication::translate("MainWindow", "Sections..."), QKeySequence());
    QAction* atCursor =
        makeAction("actionSectionAtCursor", QApplication::translate("MainWindow", "Section at Cursor"), QKeySequence(Qt::Key_S));
    QAction* larger =
        makeAction("actionLargerCombs", QApplication::translate("MainWindow", "Larger Combs"), QKeySequence(Qt::Key_Period));
    QAction* smaller =
        makeAction("actionSmallerCombs", QApplication::translate("MainWindow", "Smaller Combs"), QKeySequence(Qt::Key_Comma));
    viewMenu->addSeparator();
    viewMenu->addAction(open);
    viewMenu->addAction(atCursor);
    viewMenu->addAction(larger);
    viewMenu->addAction(smaller);
    QObject::connect(open, &QAction::triggered, dialog, [dialog] {
        dialog->show();
        dialog->raise();
        // After show(), because refresh() brings up the graph's dock only while the dialog is
        // visible.
        dialog->refresh();
        if (selectedSection >= 0)
            dialog->graphDock->show();
    });
    QObject::connect(atCursor, &QAction::triggered, dialog, [dialog] { dialog->addAtCursor(); });
    QObject::connect(larger, &QAction::triggered, dialog, [dialog, view] {
        // The comb scale is shared state, so this works with the dialog closed; refresh() then
        // only brings the hidden controls up to date.
        enlargeCombs();
        view->updateGL();
        dialog->refresh();
    });
    QObject::connect(smaller, &QAction::triggered, dialog, [dialog, view] {
        shrinkCombs();
        view->updateGL();
        dialog->refresh();
    });
}
