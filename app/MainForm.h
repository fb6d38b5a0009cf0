// The main window: login and logoff, the instrument list, and the frame the instrument panels open in.
#pragma once

#include "app/PanelTable.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QToolBar;
class TDemoInstruments;
class TDevicePanel;

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    enum class TMenu { LoginMenu, MainMenu1 };

    explicit TMainForm(QList<TPanelRow> panels = ProductPanelTable(), QWidget* parent = nullptr);
    ~TMainForm() override;

    // Back to instrument selection: called when a panel closes.
    void UnselectDevice();

    void acLoginExecute();
    void acLogoffExecute();
    void acSelectDeviceExecute();

    // In demo mode, selecting an instrument presets the port of its simulated twin.
    void SetDemoInstruments(TDemoInstruments* demo) { FDemo = demo; }

    TMenu CurrentMenu() const { return FMenu; }
    QWidget* ActiveForm() const { return FActiveForm; }

    QAction* acLogin;
    QAction* acLogoff;
    QAction* acSelectDevice;
    QToolBar* MainToolbar;
    QLabel* lblSelectDevice;
    QComboBox* cbDeviceSelection;
    QMdiArea* MdiArea;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetMenu(TMenu menu);
    void RestoreGeometry();

    QList<TPanelRow> FPanels;
    QPointer<QWidget> FActiveForm;
    TMenu FMenu = TMenu::LoginMenu;
    TDemoInstruments* FDemo = nullptr;
};

extern QPointer<TMainForm> MainForm;
