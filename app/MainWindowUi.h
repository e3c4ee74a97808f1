/*
 * Builds the main window's actions, menus, central OpenGL view, docked side panel and status bar
 * labels, and gives them their texts. setupUi is the entry point: it creates the basic actions and
 * the bars, lets setupInterrogationUi and setupNavigationUi append their own entries to the same
 * View menu, and ends with retranslateUi. Menu entries appear in the order they are added, so the
 * order of these calls is the layout the user sees. No signal is connected here; the members are
 * public so that the code holding this object can connect them and update their state.
 */
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "app/OXGLWidget.h"
#include "app/SidePanel.h"

// The widgets and actions of the main window. The pointers do not own: the
// window's parent-child ownership frees everything.
class MainWindowUi {
public:
    // None of these pointers has an initialiser, so they hold no usable value until setupUi has
    // run.
    QAction* actionOpen;
    QAction* actionExit;
    QAction* actionSave;
    QAction* actionHighlight;
    QAction* actionCurva;
    QAction* actionCurvaNeedle;
    QAction* actionRefline;
    QAction* actionPatch;
    QAction* actionMesh;
    QAction* actionPolyPatch;
    QAction* actionPolyMesh;
    QAction* actionChange_Color;
    QAction* actionSaveImage;
    // After the specified entries: the interrogation a designer expects.
    QMenu* menuCurvatureKind;
    // The index links three lists: this array, kindNames in setupInterrogationUi and kinds in
    // retranslateUi. Reordering one without the others puts a text on the wrong action.
    QAction* actionKind[5];  // Gaussian, Mean, Maximum Principal, Minimum Principal, Weighted
    QMenu* menuCurvatureScale;
    // The index is not the position in the menu: Manual... is entry 3 here but is shown last,
    // after Histogram, which is entry 4.
    QAction* actionScale[5];  // by ScaleMode: Automatic, Symmetric, Robust, Manual..., Histogram
    QAction* actionFinerStripes;
    QAction* actionCoarserStripes;
    QAction* actionContinuity;
    QAction* actionContinuityThresholds;
    // The surface analyses, after them.
    QAction* actionDraftAngle;
    QAction* actionIsophotes;
    QAction* actionCurvatureBands;
    QMenu* menuBandCount;
    QAction* actionBandCount[3];  // Legend Stops, 8 Bands, 16 Bands
    QAction* actionMinimumRadius;
    QMenu* menuDetail;
    QAction* actionFinerDetail;
    QAction* actionCoarserDetail;
    QAction* actionFlipNormals;
    // Navigation: framing and the standard views.
    QAction* actionFitAll;
    QMenu* menuStandardViews;
    QAction* actionView[7];  // Front, Back, Top, Bottom, Left, Right, Isometric (StandardView)
    // The working surface around the view.
    QAction* actionResetLegend;
    QMenu* menuBackground;
    QAction* actionBackground[3];  // White, Black, Gradient (BackgroundStyle)
    QAction* actionPanel;          // the side panel shown
    SidePanel* panel;
    QLabel* statusReading;   // the short point reading, kept while menus are open
    QLabel* statusMessages;  // how many messages the last load and the analyses gave
    OXGLWidget* centralWidget;
    QMenuBar* menuBar;
    QMenu* menuMesh;
    QMenu* menuTest;
    QStatusBar* statusBar;
    QLabel* viewStateLabel;  // permanent at the status bar's right: stripe spacing, level of detail

    // The window must not be null, and the QApplication must already exist because widgets are
    // created. Call it once per window: a second call would build another set of actions and menus
    // and overwrite these pointers.
    void setupUi(QMainWindow* window)
    {
        // A name the caller has already given the window is kept.
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("MainWindow"));
        window->resize(400, 300);
        actionOpen = makeAction(window, "actionOpen");
        actionOpen->setCheckable(false);
        actionExit = makeAction(window, "actionExit");
        actionSave = makeAction(window, "actionSave");
        actionSave->setCheckable(false);
        // The action stays in the File menu's list but is not shown there, and the separator after
        // it still divides Open... from Close.
        actionSave->setVisible(false);
        // The entries that switch a display bit carry a check mark showing it.
        actionHighlight = makeAction(window, "actionHighlight", true);
        // These entries are in no action group, so several can be checked at once, unlike the
        // choices built by makeChoices. A click flips the check mark by itself; code that changes
        // the display in another way has to set the mark too.
        actionCurva = makeAction(window, "actionCurva", true);
        actionCurvaNeedle = makeAction(window, "actionCurvaNeedle", true);
        actionRefline = makeAction(window, "actionRefline", true);
        actionPatch = makeAction(window, "actionPatch", true);
        actionMesh = makeAction(window, "actionMesh", true);
        actionPolyPatch = makeAction(window, "actionPolyPatch", true);
        actionPolyMesh = makeAction(window, "actionPolyMesh", true);
        actionChange_Color = makeAction(window, "actionChange_Color");
        actionSaveImage = makeAction(window, "actionSaveImage");

        // Created before setupNavigationUi runs, because that method sets the view's focus policy
        // and hands the view to the side panel.
        centralWidget = new OXGLWidget(window);
        centralWidget->setObjectName(QStringLiteral("centralWidget"));
        // Without tracking, the view gets mouse move events only while a button is held down.
        centralWidget->setMouseTracking(false);
        window->setCentralWidget(centralWidget);

        menuBar = new QMenuBar(window);
        menuBar->setObjectName(QStringLiteral("menuBar"));
        menuBar->setGeometry(QRect(0, 0, 400, 21));
        // The parent gives ownership only. The menu appears in the bar once its menuAction is
        // added further down.
        menuMesh = new QMenu(menuBar);
        menuMesh->setObjectName(QStringLiteral("menuMesh"));
        menuTest = new QMenu(menuBar);
        menuTest->setObjectName(QStringLiteral("menuTest"));
        window->setMenuBar(menuBar);
        statusBar = new QStatusBar(window);
        statusBar->setObjectName(QStringLiteral("statusBar"));
        window->setStatusBar(statusBar);
        viewStateLabel = new QLabel(statusBar);
        viewStateLabel->setObjectName(QStringLiteral("viewStateLabel"));
        // Its text may be cut in a narrow window rather than widen the window.
        viewStateLabel->setMinimumWidth(1);
        // Permanent widgets are not covered by the temporary messages of the status bar. This one
        // is added first, so it stands to the left of the two labels that setupNavigationUi adds.
        statusBar->addPermanentWidget(viewStateLabel);

        menuBar->addAction(menuMesh->menuAction());
        menuBar->addAction(menuTest->menuAction());
        menuMesh->addAction(actionOpen);
        menuMesh->addAction(actionSave);
        menuMesh->addSeparator();
        menuMesh->addAction(actionExit);
        menuMesh->addSeparator();
        menuMesh->addAction(actionSaveImage);
        menuTest->addAction(actionCurva);
        menuTest->addAction(actionRefline);
        menuTest->addAction(actionHighlight);
        menuTest->addSeparator();
        menuTest->addAction(actionPatch);
        menuTest->addAction(actionMesh);
        menuTest->addAction(actionPolyPatch);
        menuTest->addAction(actionPolyMesh);
        menuTest->addSeparator();
        menuTest->addAction(actionCurvaNeedle);
        menuTest->addSeparator();
        menuTest->addAction(actionChange_Color);
        // Both calls need menuTest, which they extend and use as the parent of submenus; the
        // second also needs centralWidget and statusBar. The navigation entries follow the
        // interrogation entries because they are appended later.
        setupInterrogationUi(window);
        setupNavigationUi(window);

        // Must come last: it dereferences the actions, the submenus and the panel, and the panel
        // is created at the end of setupNavigationUi.
        retranslateUi();
    }

    // Texts, shortcuts and the tooltip. The window title is left alone: the
    // toolkit builds it from the window file path and the application name.
    void retranslateUi()
    {
        actionOpen->setText(tr("Open..."));
        // The key text goes through tr as well, so a translation may choose another shortcut, but
        // it must remain a text that QKeySequence can parse.
        actionOpen->setShortcut(QKeySequence(tr("Ctrl+O")));
        actionExit->setText(tr("Close"));
        actionExit->setToolTip(tr("Close"));
        actionExit->setShortcut(QKeySequence(tr("Esc")));
        actionSave->setText(tr("Save"));
        actionHighlight->setText(tr("Highlight"));
        actionCurva->setText(tr("Curvature"));
        actionCurvaNeedle->setText(tr("Curvature Needles"));
        actionRefline->setText(tr("Reflection"));
        actionPatch->setText(tr("Patch"));
        actionMesh->setText(tr("Mesh"));
        actionPolyPatch->setText(tr("PolyPatch"));
        actionPolyMesh->setText(tr("PolyMesh"));
        actionChange_Color->setText(tr("Set Object Color"));
        actionSaveImage->setText(tr("Save Image..."));
        actionSaveImage->setShortcut(QKeySequence(tr("Ctrl+Shift+S")));
        menuMesh->setTitle(tr("File"));
        menuTest->setTitle(tr("View"));
        menuCurvatureKind->setTitle(tr("Curvature Kind"));
        // Parallel to kindNames: kinds[2], Maximum Principal, labels the action named
        // actionKindMax.
        const char* kinds[5] = {"Gaussian", "Mean", "Maximum Principal", "Minimum Principal", "Weighted"};
        for (int k = 0; k < 5; ++k)
            actionKind[k]->setText(tr(kinds[k]));
        menuCurvatureScale->setTitle(tr("Curvature Scale"));
        // Ordered by array index, not by menu position. Since setup moved entry 3, the menu reads
        // Automatic, Symmetric, Robust, Histogram, Manual...
        const char* scales[5] = {"Automatic", "Symmetric", "Robust", "Manual...", "Histogram"};
        for (int m = 0; m < 5; ++m)
            actionScale[m]->setText(tr(scales[m]));
        actionFinerStripes->setText(tr("Finer Stripes"));
        // Given as a key constant, so unlike Ctrl+O it does not change with the translation.
        actionFinerStripes->setShortcut(QKeySequence(Qt::Key_BracketRight));
        actionCoarserStripes->setText(tr("Coarser Stripes"));
        actionCoarserStripes->setShortcut(QKeySequence(Qt::Key_BracketLeft));
        actionContinuity->setText(tr("Boundary Continuity"));
        actionContinuityThresholds->setText(tr("Continuity Thresholds..."));
        actionDraftAngle->setText(tr("Draft Angle..."));
        actionIsophotes->setText(tr("Isophotes"));
        actionCurvatureBands->setText(tr("Curvature Bands"));
        menuBandCount->setTitle(tr("Band Count"));
        const char* counts[3] = {"Legend Stops", "8 Bands", "16 Bands"};
        for (int b = 0; b < 3; ++b)
            actionBandCount[b]->setText(tr(counts[b]));
        actionMinimumRadius->setText(tr("Minimum Radius..."));
        menuDetail->setTitle(tr("Detail"));
        actionFinerDetail->setText(tr("Finer"));
        actionFinerDetail->setShortcut(QKeySequence(Qt::Key_Plus));
        actionCoarserDetail->setText(tr("Coarser"));
        actionCoarserDetail->setShortcut(QKeySequence(Qt::Key_Minus));
        actionFlipNormals->setText(tr("Flip Normals"));
        // A menu shows the text after the tab in its shortcut column, but no shortcut is
        // registered by it. NativeText spells the key's name the way the platform does.
        actionFitAll->setText(tr("Fit All") + "\t" + QKeySequence(Qt::Key_Home).toString(QKeySequence::NativeText));
        menuStandardViews->setTitle(tr("Standard Views"));
        const char* views[7] = {"Front", "Back", "Top", "Bottom", "Left", "Right", "Isometric"};
        for (int v = 0; v < 7; ++v) {
            // The digit is the index plus one: v = 0 gives Front with 1, v = 6 gives Isometric
            // with 7. It is display only, so it has to agree with the keys the view handles.
            actionView[v]->setText(tr(views[v]) + "\t" + QString::number(v + 1));
        }
        actionResetLegend->setText(tr("Reset Legend"));
        menuBackground->setTitle(tr("Background"));
        const char* backgrounds[3] = {"White", "Black", "Gradient"};
        for (int b = 0; b < 3; ++b)
            actionBackground[b]->setText(tr(backgrounds[b]));
        actionPanel->setText(tr("Panel"));
        // The title bar of the dock shows this text, which is the same as that of the View entry.
        panel->setWindowTitle(tr("Panel"));
    }

private:
    // The interrogation entries, after the View menu's others.
    void setupInterrogationUi(QMainWindow* window)
    {
        const char* kindNames[5] = {"actionKindGauss", "actionKindMean", "actionKindMax", "actionKindMin",
                                    "actionKindWeighted"};
        const char* scaleNames[5] = {"actionScaleAutomatic", "actionScaleSymmetric", "actionScaleRobust",
                                     "actionScaleManual", "actionScaleHistogram"};
        // Fills actionKind as well as returning the menu. The submenu is not yet part of View; its
        // menuAction is added below.
        menuCurvatureKind = makeChoices(window, "menuCurvatureKind", kindNames, 5, actionKind);
        menuCurvatureScale = makeChoices(window, "menuCurvatureScale", scaleNames, 5, actionScale);
        // The dialog's entry last.
        menuCurvatureScale->removeAction(actionScale[3]);
        // removeAction takes the entry out of the menu without deleting it, so it keeps its index
        // 3 and its place in the exclusive group. Adding it again appends it after Histogram.
        menuCurvatureScale->addAction(actionScale[3]);
        actionFinerStripes = makeAction(window, "actionFinerStripes");
        actionCoarserStripes = makeAction(window, "actionCoarserStripes");
        actionContinuity = makeAction(window, "actionContinuity");
        actionContinuity->setCheckable(true);
        actionContinuityThresholds = makeAction(window, "actionContinuityThresholds");
        menuDetail = new QMenu(menuTest);
        menuDetail->setObjectName(QStringLiteral("menuDetail"));
        actionFinerDetail = makeAction(window, "actionFinerDetail");
        actionCoarserDetail = makeAction(window, "actionCoarserDetail");
        menuDetail->addAction(actionFinerDetail);
        menuDetail->addAction(actionCoarserDetail);
        actionFlipNormals = makeAction(window, "actionFlipNormals", true);

        menuTest->addSeparator();
        menuTest->addAction(menuCurvatureKind->menuAction());
        menuTest->addAction(menuCurvatureScale->menuAction());
        menuTest->addAction(actionFinerStripes);
        menuTest->addAction(actionCoarserStripes);
        menuTest->addAction(actionContinuity);
        menuTest->addAction(actionContinuityThresholds);

        const char* bandNames[3] = {"actionBandsAtStops", "actionEightBands", "actionSixteenBands"};
        // The three analyses and the minimum radius are independent check marks: no group here
        // unchecks one when another is checked.
        actionDraftAngle = makeAction(window, "actionDraftAngle", true);
        actionIsophotes = makeAction(window, "actionIsophotes", true);
        actionCurvatureBands = makeAction(window, "actionCurvatureBands", true);
        // The band count is a choice of its own, with Legend Stops checked at first, whether or
        // not Curvature Bands is checked.
        menuBandCount = makeChoices(window, "menuBandCount", bandNames, 3, actionBandCount);
        actionMinimumRadius = makeAction(window, "actionMinimumRadius", true);
        menuTest->addSeparator();
        menuTest->addAction(actionDraftAngle);
        menuTest->addAction(actionIsophotes);
        menuTest->addAction(actionCurvatureBands);
        menuTest->addAction(menuBandCount->menuAction());
        menuTest->addAction(actionMinimumRadius);
        menuTest->addSeparator();
        menuTest->addAction(menuDetail->menuAction());
        menuTest->addAction(actionFlipNormals);
    }

    // Framing and the standard views, after the interrogation entries.
    void setupNavigationUi(QMainWindow* window)
    {
        actionFitAll = makeAction(window, "actionFitAll");
        menuStandardViews = new QMenu(menuTest);
        menuStandardViews->setObjectName(QStringLiteral("menuStandardViews"));
        const char* names[7] = {"actionViewFront", "actionViewBack", "actionViewTop", "actionViewBottom",
                                "actionViewLeft", "actionViewRight", "actionViewIsometric"};
        for (int v = 0; v < 7; ++v) {
            // The views are plain commands without a check mark, so they are built here and not by
            // makeChoices.
            actionView[v] = makeAction(window, names[v]);
            menuStandardViews->addAction(actionView[v]);
        }
        menuTest->addSeparator();
        menuTest->addAction(actionFitAll);
        menuTest->addAction(menuStandardViews->menuAction());
        // Home and the digits are the view's own keys (OXGLWidget::keyPressEvent),
        // not window shortcuts: in a list, a slider or a dialog's field they keep
        // their meaning. The menu shows them after a tab.
        centralWidget->setFocusPolicy(Qt::StrongFocus);

        actionResetLegend = makeAction(window, "actionResetLegend");
        const char* backgroundNames[3] = {"actionBackgroundWhite", "actionBackgroundBlack",
                                          "actionBackgroundGradient"};
        menuBackground = makeChoices(window, "menuBackground", backgroundNames, 3, actionBackground);
        // Starts unchecked, which matches the panel being hidden below. It is a separate action
        // from the dock's own toggleViewAction, so its mark does not follow the dock by itself.
        actionPanel = makeAction(window, "actionPanel", true);
        menuTest->addAction(actionResetLegend);
        menuTest->addAction(menuBackground->menuAction());
        menuTest->addAction(actionPanel);

        // Hidden until View > Panel (or the settings) show it: the view keeps its size.
        panel = new SidePanel(window, centralWidget);
        // Docked before it is hidden, so that it already has its place on the right when it is
        // first shown.
        window->addDockWidget(Qt::RightDockWidgetArea, panel);
        panel->hide();
        statusReading = new QLabel(window);
        statusReading->setObjectName(QStringLiteral("statusReading"));
        statusMessages = new QLabel(window);
        statusMessages->setObjectName(QStringLiteral("statusMessages"));
        // Stretch 1 gives this label the spare width, while the other two labels have stretch 0.
        // Adding a label also makes the status bar its parent in place of the window.
        statusBar->addPermanentWidget(statusReading, 1);
        statusBar->addPermanentWidget(statusMessages);
    }

    // A submenu of checkable actions, one checked at a time, the first at the start.
    QMenu* makeChoices(QMainWindow* window, const char* menuName, const char* const* names, int count,
                       QAction** actions)
    {
        // Needs menuTest to exist as the parent. The caller must still add the returned menu's
        // menuAction to View.
        QMenu* menu = new QMenu(menuTest);
        menu->setObjectName(QString::fromLatin1(menuName));
        // A QActionGroup is exclusive by default, so checking one action unchecks the one checked
        // before. The window owns the group.
        auto* group = new QActionGroup(window);
        for (int i = 0; i < count; ++i) {
            // Writes into the caller's array, which must have room for count actions; names must
            // hold as many entries.
            actions[i] = makeAction(window, names[i]);
            actions[i]->setCheckable(true);
            group->addAction(actions[i]);
            menu->addAction(actions[i]);
        }
        // Needs count to be at least 1. setChecked does not emit triggered, so a handler on that
        // signal does not run for this first choice.
        actions[0]->setChecked(true);
        return menu;
    }

    // The class is not a QObject, so it supplies its own tr with the context MainWindow, under
    // which translations are looked up. Without a matching translation the given text is returned
    // unchanged.
    static QString tr(const char* text) { return QApplication::translate("MainWindow", text, nullptr); }
    // The new action belongs to the window but is in no menu yet; the caller adds it. Its text
    // stays empty until retranslateUi.
    static QAction* makeAction(QMainWindow* window, const char* name, bool checkable = false)
    {
        QAction* action = new QAction(window);
        action->setObjectName(QString::fromLatin1(name));
        if (checkable)
            action->setCheckable(true);
        return action;
    }
};
