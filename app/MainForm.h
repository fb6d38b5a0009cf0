// The main window: login and logoff, the instrument list, and the frame the instrument panels open in.
#pragma once

#include "app/PanelTable.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class TDemoInstruments;
class TDevicePanel;

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // On quitting, what the closed panels left queued may go out for at most this long (ms); a dead line
    // does not keep the program from ending.
    static constexpr int QuitWaitLimit = 2000;

    enum class TMenu
    {
        LoginMenu,
        MainMenu1
    };

    explicit TMainForm(QList<TPanelRow> panels = ProductPanelTable(), QWidget* parent = nullptr);
    ~TMainForm() override;

    // Back to instrument selection: called when a panel closes.
    void UnselectDevice();

    void acLoginExecute();
    void acLogoffExecute();
    void acSelectDeviceExecute();
    void acServiceJournalExecute();

    // In demo mode, selecting an instrument presets the port of its simulated twin.
    void SetDemoInstruments(TDemoInstruments* demo) { FDemo = demo; }

    TMenu CurrentMenu() const { return FMenu; }
    QWidget* ActiveForm() const { return FActiveForm; }
    // The panel whose menus sit in the menu bar, or none.
    QWidget* MergedMenuOwner() const { return FMergedFrom; }

    QAction* acLogin;
    QAction* acLogoff;
    QAction* acSelectDevice;
    QAction* acServiceJournal;
    QToolBar* MainToolbar;
    QLabel* lblSelectDevice;
    QComboBox* cbDeviceSelection;
    QMdiArea* MdiArea;

    // No context menu: the window's default one could show the instrument list before a login.
    QMenu* createPopupMenu() override;

    // Closing has begun: the panels are closed, the window waits for the line.
    bool IsQuitting() const { return FQuitting; }

Q_SIGNALS:
    // The window has closed for good; the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetMenu(TMenu menu);
    void RebuildMenuBar();
    // The instrument list shows only while a user is logged in and no panel is open.
    void UpdateSelection();
    bool MaySelect() const;
    // The menus of the active child panel join the menu bar; those of the previous one leave it.
    void MergeChildMenus(QMdiSubWindow* sub);
    void RestoreGeometry();
    // Every panel, child window or owned window, closes and ends what it runs.
    void ClosePanels();
    // The data module still has requests to send or an answer to wait for.
    bool LineBusy() const;

    QList<TPanelRow> FPanels;
    QPointer<QWidget> FActiveForm;
    TMenu FMenu = TMenu::LoginMenu;
    QPointer<QWidget> FMergedFrom;
    QList<QPointer<QAction>> FMergedActions;
    TDemoInstruments* FDemo = nullptr;
    bool FQuitting = false;
    bool FQuitWaitOver = false;
    QTimer* FQuitTimer = nullptr;
};

extern QPointer<TMainForm> MainForm;
