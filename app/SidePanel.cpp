/*
 * Fills the panel's four tabs from the scene store and the analysis results, and turns the user's
 * edits into calls on the group commands. A click or a changed check box in the parts list runs a
 * command; sceneChanged then repaints the view, reads the rows back from the group tables and
 * tells the window through the changed hook. Messages and continuity carry version numbers, so
 * they are refilled only when theirs has moved on. Filling a list emits the same signals as a
 * user's edit, so the filling flag is set around it and partChanged and boundaryChosen return
 * early while it holds.
 */
#include "app/SidePanel.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "analysis/ContinuityDrawing.h"
#include "analysis/PointReading.h"
#include "app/OXGLWidget.h"
#include "base/Messages.h"
#include "render/DisplayCommands.h"
#include "scene/SceneStore.h"

namespace {

// Looks the text up in the MainWindow translation context; a text with no translation comes back
// unchanged.
QString uiText(const char* text) { return QApplication::translate("MainWindow", text, nullptr); }

// A table cell that sorts by its number, not by its text.
class NumberItem : public QTableWidgetItem {
public:
    // The sort key takes Qt::UserRole, so anything else stored on such a cell needs another role,
    // as the boundary index does with Qt::UserRole + 1.
    NumberItem(const QString& text, double value) : QTableWidgetItem(text) { setData(Qt::UserRole, value); }
    bool operator<(const QTableWidgetItem& other) const override
    {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

// A measure as the printed continuity lines write it.
QString measureText(double value)
{
    // Six significant digits with sign and exponent, such as -1.23457e-308, take 13 characters,
    // well inside the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return QString::fromLatin1(text);
}

// Reads three floats, red, green and blue, each from 0 to 1.
QIcon colourSwatch(const float* rgb)
{
    QPixmap swatch(16, 16);
    swatch.fill(QColor::fromRgbF(double(rgb[0]), double(rgb[1]), double(rgb[2])));
    return QIcon(swatch);
}

}  // namespace

SidePanel::SidePanel(QWidget* parent, OXGLWidget* view) : QDockWidget(uiText("Panel"), parent), view(view)
{
    setObjectName(QStringLiteral("dockPanel"));
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("panelTabs"));

    parts = new QTreeWidget(tabs);
    parts->setObjectName(QStringLiteral("partsList"));
    parts->setColumnCount(PartColumnCount);
    parts->setHeaderLabels({uiText("Part"), uiText("Colour"), uiText("Isolate"), uiText("Flip Normals")});
    parts->setRootIsDecorated(false);
    parts->header()->setStretchLastSection(false);
    parts->header()->setSectionResizeMode(PartName, QHeaderView::Stretch);
    // The name column takes the spare width and the columns after it fit their contents, which
    // relies on PartName being first in the enum.
    for (int c = PartColour; c < PartColumnCount; ++c)
        parts->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Clicks serve the Colour and Isolate cells, item changes serve the check boxes. Clicking a
    // check box can raise both signals, but partClicked ignores those columns, so the command runs
    // once.
    connect(parts, &QTreeWidget::itemClicked, this, &SidePanel::partClicked);
    connect(parts, &QTreeWidget::itemChanged, this, &SidePanel::partChanged);
    tabs->addTab(parts, uiText("Parts"));

    messageList = new QListWidget(tabs);
    messageList->setObjectName(QStringLiteral("messageList"));
    messageList->setWordWrap(true);
    tabs->addTab(messageList, uiText("Messages"));

    auto* continuityPage = new QWidget(tabs);
    auto* continuityLayout = new QVBoxLayout(continuityPage);
    continuityLayout->setContentsMargins(0, 0, 0, 0);
    continuityNote = new QLabel(uiText("Turn on View > Boundary Continuity to measure the boundaries."), continuityPage);
    continuityNote->setWordWrap(true);
    boundaries = new QTableWidget(continuityPage);
    boundaries->setObjectName(QStringLiteral("continuityTable"));
    boundaries->setColumnCount(BoundaryColumnCount);
    boundaries->setHorizontalHeaderLabels({uiText("Patches"), uiText("Class"), uiText("Worst Gap"),
                                           uiText("Angle (deg)"), uiText("Curvature Jump"),
                                           uiText("Undefined Samples")});
    boundaries->setSelectionBehavior(QAbstractItemView::SelectRows);
    boundaries->setSelectionMode(QAbstractItemView::SingleSelection);
    boundaries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    boundaries->verticalHeader()->setVisible(false);
    // The user can reorder the rows, so a row number says nothing about the boundary's place in
    // the report; code that needs the place reads it from the first cell.
    boundaries->setSortingEnabled(true);
    connect(boundaries, &QTableWidget::itemSelectionChanged, this, &SidePanel::boundaryChosen);
    exportButton = new QPushButton(uiText("Export CSV..."), continuityPage);
    exportButton->setObjectName(QStringLiteral("exportContinuity"));
    connect(exportButton, &QPushButton::clicked, this, &SidePanel::exportContinuity);
    continuityLayout->addWidget(continuityNote);
    continuityLayout->addWidget(boundaries);
    continuityLayout->addWidget(exportButton);
    tabs->addTab(continuityPage, uiText("Continuity"));

    reading = new QPlainTextEdit(tabs);
    reading->setObjectName(QStringLiteral("readingText"));
    reading->setReadOnly(true);
    reading->setLineWrapMode(QPlainTextEdit::NoWrap);
    reading->setPlaceholderText(
        uiText("Right-click a surface to read it; Shift+right-click a second point to measure between them."));
    tabs->addTab(reading, uiText("Reading"));

    setWidget(tabs);
    setMinimumWidth(240);
    // Needs all the widgets above to exist, so it comes last.
    showAll();
}

void SidePanel::showAll()
{
    showParts();
    showMessages();
    showContinuity();
    showReading();
}

// Rebuilds the list from nothing, so the current row and scroll position are lost; updatePartRows
// is the one to use when the set of groups is the same.
void SidePanel::showParts()
{
    filling = true;
    parts->clear();
    // Only the groups that hold a patch of this scene: groups accumulate over a run's loads.
    std::vector<int> used(size_t(groupCount) + 1, 0);
    // Patches are numbered from 1, groups from 0 to groupCount inclusive, hence the extra slot in
    // used. A patch whose group is outside that range is not counted.
    for (int i = 1; i <= patchCount; ++i)
        if (patches[i].group >= 0 && patches[i].group <= groupCount)
            ++used[size_t(patches[i].group)];
    for (int g = 0; g <= groupCount; ++g) {
        if (!used[size_t(g)])
            continue;
        auto* item = new QTreeWidgetItem(parts);
        // A group with an empty name is listed by its number, for example "group 3".
        const QString name = groupNames[g][0] ? QString::fromUtf8(groupNames[g]) : uiText("group %1").arg(g);
        item->setText(PartName, name);
        item->setToolTip(PartName, uiText("%1: %2 patches").arg(name).arg(used[size_t(g)]));
        // Groups without patches are skipped, so row and group number differ: with patches in
        // groups 0 and 2 only, row 1 is group 2. The handlers read the number from here.
        item->setData(PartName, Qt::UserRole, g);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The box means "shown", the reverse of groupHidden.
        item->setCheckState(PartName, groupHidden[g] ? Qt::Unchecked : Qt::Checked);
        item->setIcon(PartColour, colourSwatch(groupColour[g]));
        item->setText(PartColour, uiText("Colour..."));
        item->setText(PartIsolate, uiText("Isolate"));
        item->setCheckState(PartFlip, groupFlipped[g] ? Qt::Checked : Qt::Unchecked);
    }
    filling = false;
}

void SidePanel::updatePartRows()
{
    // In place, so that the list keeps its scroll position and current row.
    filling = true;
    for (int r = 0; r < parts->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = parts->topLevelItem(r);
        const int g = item->data(PartName, Qt::UserRole).toInt();
        // The number indexes the group tables below, so a row outside their range is left as it
        // is.
        if (g < 0 || g > groupCount)
            continue;
        item->setCheckState(PartName, groupHidden[g] ? Qt::Unchecked : Qt::Checked);
        item->setIcon(PartColour, colourSwatch(groupColour[g]));
        item->setCheckState(PartFlip, groupFlipped[g] ? Qt::Checked : Qt::Unchecked);
    }
    filling = false;
}

// Common end of each edit in the parts list. The hook runs last, when the view and the panel have
// already been updated, and may be unset.
void SidePanel::sceneChanged()
{
    view->updateGL();
    updatePartRows();
    showReading();
    if (changed)
        changed();
}

void SidePanel::partClicked(QTreeWidgetItem* item, int column)
{
    if (!item)
        return;
    const int g = item->data(PartName, Qt::UserRole).toInt();
    if (column == PartIsolate) {
        isolateGroup(g);
        sceneChanged();
    } else if (column == PartColour) {
        const float* c = groupColour[g];
        const QColor colour = QColorDialog::getColor(
            QColor::fromRgbF(double(c[0]), double(c[1]), double(c[2])), this, uiText("Colour of %1").arg(item->text(0)));
        // A cancelled dialog returns an invalid colour; nothing has changed, so nothing is
        // repainted.
        if (!colour.isValid())
            return;
        // Channels go from 0..255 to 0..1, so 51 becomes 0.2.
        setOneGroupColour(g, colour.red() / 255.0f, colour.green() / 255.0f, colour.blue() / 255.0f);
        sceneChanged();
    }
}

// Compares the box with the group table before acting, because itemChanged reports other changes
// to a cell than its check mark.
void SidePanel::partChanged(QTreeWidgetItem* item, int column)
{
    if (filling || !item)
        return;
    const int g = item->data(PartName, Qt::UserRole).toInt();
    if (column == PartName) {
        const bool hidden = item->checkState(PartName) != Qt::Checked;
        if (bool(groupHidden[g]) == hidden)
            return;
        setGroupHiddenState(g, hidden);
    } else if (column == PartFlip) {
        const bool flipped = item->checkState(PartFlip) == Qt::Checked;
        if (bool(groupFlipped[g]) == flipped)
            return;
        // The command is given no target state, so it must run only when the box and the table
        // disagree.
        flipGroupNormals(g);
    } else {
        return;
    }
    // Not at once: the list is still inside its own signal.
    QMetaObject::invokeMethod(this, [this] { sceneChanged(); }, Qt::QueuedConnection);
}

void SidePanel::showMessages()
{
    // messagesShown starts at the largest unsigned long, so the first call fills the list unless
    // the version has that very value.
    if (messagesShown == messagesVersion())
        return;
    messagesShown = messagesVersion();
    messageList->clear();
    for (const std::string& line : messages())
        messageList->addItem(QString::fromLocal8Bit(line.c_str()));
    if (droppedMessages() > 0)
        messageList->addItem(uiText("... and %1 more").arg(qulonglong(droppedMessages())));
}

void SidePanel::showContinuity()
{
    // Refilled only when the pass changed: a command keeps the row chosen.
    if (continuityShownVersion == continuityVersion)
        return;
    continuityShownVersion = continuityVersion;
    filling = true;
    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // remaining cells for r would land in another boundary's row.
    boundaries->setSortingEnabled(false);
    boundaries->clearContents();
    const auto& shared = continuityReport.shared;
    const int rows = continuityShown ? int(shared.size()) : 0;
    boundaries->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const SharedBoundary& b = shared[size_t(r)];
        const int c = classifyBoundary(b, continuityThresholds, continuityReport.sceneSize);
        // The key orders by the first patch, then the second: "2 10" gives 8589934602 and "10 1"
        // gives 42949672961, so 2 comes before 10, which text order would reverse. A double holds
        // the key exactly while the first patch number is below 2097152.
        auto* patchesItem = new NumberItem(QStringLiteral("%1 %2").arg(b.a.patch).arg(b.b.patch),
                                           double(b.a.patch) * 4294967296.0 + b.b.patch);
        // The boundary's place in the report, whatever the sorting.
        patchesItem->setData(Qt::UserRole + 1, r);
        boundaries->setItem(r, BoundaryPatches, patchesItem);
        // Sorts by the class number, not by the class name shown.
        boundaries->setItem(r, BoundaryClass, new NumberItem(QString::fromLatin1(continuityClassName(c)), c));
        boundaries->setItem(r, BoundaryGap, new NumberItem(measureText(b.maxGap), b.maxGap));
        boundaries->setItem(r, BoundaryAngle, new NumberItem(measureText(b.maxAngle), b.maxAngle));
        boundaries->setItem(r, BoundaryJump, new NumberItem(measureText(b.maxCurvatureJump), b.maxCurvatureJump));
        boundaries->setItem(r, BoundaryUndefined,
                            new NumberItem(QString::number(b.undefinedSamples), b.undefinedSamples));
    }
    // Turning sorting back on sorts the filled table by the current sort column at once, so row r
    // no longer need be boundary r.
    boundaries->setSortingEnabled(true);
    boundaries->resizeColumnsToContents();
    // The hint depends on the display being on, the button on there being rows: a pass that found
    // no shared boundaries shows neither a hint nor an active button.
    continuityNote->setVisible(!continuityShown);
    exportButton->setEnabled(rows > 0);
    filling = false;
}

void SidePanel::boundaryChosen()
{
    if (filling)
        return;
    const QList<QTableWidgetItem*> chosen = boundaries->selectedItems();
    // Clearing the selection raises the signal too, with nothing to centre on.
    if (chosen.isEmpty())
        return;
    // A whole row is selected, so any chosen cell gives the row, but only its first cell holds the
    // index into the report.
    const QTableWidgetItem* first = boundaries->item(chosen.first()->row(), BoundaryPatches);
    if (!first)
        return;
    view->centreOnBoundary(first->data(Qt::UserRole + 1).toInt());
}

// Walks the table for the order and takes the measures from the report through each row's stored
// index, so the file follows the user's current sorting.
bool SidePanel::writeContinuityCsv(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "patch a,patch b,class,worst gap,angle (deg),curvature jump,undefined samples\n";
    for (int r = 0; r < boundaries->rowCount(); ++r) {
        const QTableWidgetItem* first = boundaries->item(r, BoundaryPatches);
        if (!first)
            continue;
        const int k = first->data(Qt::UserRole + 1).toInt();
        // The index was stored when the table was filled; one that no longer fits the report is
        // skipped.
        if (k < 0 || size_t(k) >= continuityReport.shared.size())
            continue;
        const SharedBoundary& b = continuityReport.shared[size_t(k)];
        out << b.a.patch << ',' << b.b.patch << ',' << boundaries->item(r, BoundaryClass)->text() << ','
            << measureText(b.maxGap) << ',' << measureText(b.maxAngle) << ',' << measureText(b.maxCurvatureJump)
            << ',' << b.undefinedSamples << '\n';
    }
    // The stream buffers its output, so a failed write, such as on a full disk, may show only
    // after the flush. Both the stream and the file are asked.
    out.flush();
    return out.status() == QTextStream::Ok && file.error() == QFile::NoError;
}

void SidePanel::exportContinuity()
{
    const QString name = QFileDialog::getSaveFileName(this, uiText("Export Continuity"), QString(),
                                                      uiText("CSV Files (*.csv)"));
    // An empty name means the user cancelled, which is not an error and brings up no message.
    if (name.isEmpty())
        return;
    if (writeContinuityCsv(name))
        return;
    QMessageBox box(this);
    box.setText(uiText("Writing the continuity table \"%1\"").arg(name));
    box.setInformativeText(uiText("The file could not be written."));
    box.setStandardButtons(QMessageBox::Ok);
    box.setIcon(QMessageBox::Critical);
    box.exec();
}

// Replaces the whole text each time, without a version check; if there are no lines, the
// placeholder hint shows instead.
void SidePanel::showReading()
{
    QString text;
    for (const std::string& line : pointReadingLines(pointReading, secondReading))
        text += QString::fromLocal8Bit(line.c_str()) + "\n";
    reading->setPlainText(text);
}
