#pragma once

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "app/OXGLWidget.h"

// The widgets and actions of the main window. The pointers do not own: the
// window's parent-child ownership frees everything.
class MainWindowUi {
public:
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
    OXGLWidget* centralWidget;
    QMenuBar* menuBar;
    QMenu* menuMesh;
    QMenu* menuTest;
    QStatusBar* statusBar;

    void setupUi(QMainWindow* window)
    {
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("MainWindow"));
        window->resize(400, 300);
        actionOpen = makeAction(window, "actionOpen");
        actionOpen->setCheckable(false);
        actionExit = makeAction(window, "actionExit");
        actionSave = makeAction(window, "actionSave");
        actionSave->setCheckable(false);
        actionSave->setVisible(false);
        actionHighlight = makeAction(window, "actionHighlight");
        actionCurva = makeAction(window, "actionCurva");
        actionCurvaNeedle = makeAction(window, "actionCurvaNeedle");
        actionCurvaNeedle->setCheckable(true);
        actionRefline = makeAction(window, "actionRefline");
        actionPatch = makeAction(window, "actionPatch");
        actionMesh = makeAction(window, "actionMesh");
        actionPolyPatch = makeAction(window, "actionPolyPatch");
        actionPolyMesh = makeAction(window, "actionPolyMesh");
        actionChange_Color = makeAction(window, "actionChange_Color");
        actionSaveImage = makeAction(window, "actionSaveImage");

        centralWidget = new OXGLWidget(window);
        centralWidget->setObjectName(QStringLiteral("centralWidget"));
        centralWidget->setMouseTracking(false);
        window->setCentralWidget(centralWidget);

        menuBar = new QMenuBar(window);
        menuBar->setObjectName(QStringLiteral("menuBar"));
        menuBar->setGeometry(QRect(0, 0, 400, 21));
        menuMesh = new QMenu(menuBar);
        menuMesh->setObjectName(QStringLiteral("menuMesh"));
        menuTest = new QMenu(menuBar);
        menuTest->setObjectName(QStringLiteral("menuTest"));
        window->setMenuBar(menuBar);
        statusBar = new QStatusBar(window);
        statusBar->setObjectName(QStringLiteral("statusBar"));
        window->setStatusBar(statusBar);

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

        retranslateUi();
    }

    // Texts, shortcuts and the tooltip. The window title is left alone: the
    // toolkit builds it from the window file path and the application name.
    void retranslateUi()
    {
        actionOpen->setText(tr("Open..."));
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
    }

private:
    static QString tr(const char* text) { return QApplication::translate("MainWindow", text, nullptr); }
    static QAction* makeAction(QMainWindow* window, const char* name)
    {
        QAction* action = new QAction(window);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    }
};
