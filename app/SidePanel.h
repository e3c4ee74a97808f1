#pragma once

#include <QDockWidget>
#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class OXGLWidget;

// The dock on the right of the view: the scene's parts, the messages of the
// last load and of the analyses, the continuity table and the whole point
// reading. It shows the scene store and the analyses' results; what it changes
// goes through the display commands, and the view repaints.
class SidePanel : public QDockWidget {
    Q_OBJECT
public:
    SidePanel(QWidget* parent, OXGLWidget* view);

    // The groups of the loaded scene, one row each.
    void showParts();
    // The rows' check marks and colours from the group tables, in place.
    void updatePartRows();
    // The list of messages, when it has changed.
    void showMessages();
    // The boundaries of the last continuity pass, while Boundary Continuity is on.
    void showContinuity();
    // The point reading (and the second point's measure).
    void showReading();
    // All four.
    void showAll();

    // Called after the panel changed the scene, so that the window can follow.
    std::function<void()> changed;

    // Columns of the Parts list.
    enum PartColumn { PartName, PartColour, PartIsolate, PartFlip, PartColumnCount };
    // Columns of the continuity table.
    enum ContinuityColumn {
        BoundaryPatches,
        BoundaryClass,
        BoundaryGap,
        BoundaryAngle,
        BoundaryJump,
        BoundaryUndefined,
        BoundaryColumnCount
    };
    // Writes the continuity table as CSV (a header line, then one line per
    // boundary in the table's order); false when the file cannot be written.
    bool writeContinuityCsv(const QString& path) const;

private:
    void partClicked(QTreeWidgetItem* item, int column);
    void partChanged(QTreeWidgetItem* item, int column);
    void boundaryChosen();
    void exportContinuity();
    void sceneChanged();

    OXGLWidget* view;
    QTabWidget* tabs;
    QTreeWidget* parts;
    QListWidget* messageList;
    QTableWidget* boundaries;
    QPushButton* exportButton;
    QLabel* continuityNote;
    QPlainTextEdit* reading;
    unsigned long messagesShown = ~0ul;
    unsigned long continuityShownVersion = ~0ul;
    bool filling = false;  // the lists are being filled: their change signals are not the user's
};
