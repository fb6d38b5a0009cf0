#include "app/MainForm.h"

#include "app/DemoInstruments.h"
#include "app/LoginDlg.h"
#include "comm/APPDataModule.h"
#include "panels/DevicePanel.h"
#include "util/AppPaths.h"
#include "widgets/ActionUpdater.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QToolBar>

QPointer<TMainForm> MainForm;

namespace {

TUserState CurrentUser()
{
    return APPDataModule ? APPDataModule->UserState() : usNone;
}

QString GeometryFile()
{
    return AppPaths::ConfigFile(QStringLiteral("OrvanToolbox.ini"));
}

} // namespace

TMainForm::TMainForm(QList<TPanelRow> panels, QWidget* parent)
    : QMainWindow(parent), acLogin(new QAction(QStringLiteral("Login..."), this)),
      acLogoff(new QAction(QStringLiteral("Logoff"), this)),
      acSelectDevice(new QAction(QStringLiteral("Select Device"), this)),
      MainToolbar(new QToolBar(QStringLiteral("MainToolbar"), this)),
      lblSelectDevice(new QLabel(QStringLiteral("Select Device: "), MainToolbar)),
      cbDeviceSelection(new QComboBox(MainToolbar)), MdiArea(new QMdiArea(this)), FPanels(std::move(panels))
{
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    resize(941, 645);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(MdiArea);

    acLogin->setObjectName(QStringLiteral("acLogin"));
    acLogoff->setObjectName(QStringLiteral("acLogoff"));
    acSelectDevice->setObjectName(QStringLiteral("acSelectDevice"));
    connect(acLogin, &QAction::triggered, this, &TMainForm::acLoginExecute);
    connect(acLogoff, &QAction::triggered, this, &TMainForm::acLogoffExecute);
    connect(acSelectDevice, &QAction::triggered, this, &TMainForm::acSelectDeviceExecute);
    ActionUpdater::Register(acLogin, [] { return CurrentUser() == usNone; }, this);
    ActionUpdater::Register(acLogoff, [] { return CurrentUser() != usNone; }, this);
    ActionUpdater::Register(acSelectDevice, [] { return true; }, this);

    MainToolbar->setObjectName(QStringLiteral("MainToolbar"));
    MainToolbar->setMovable(false);
    MainToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lblSelectDevice->setMinimumWidth(81); // at least; wider where the font needs it
    lblSelectDevice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSelectDevice->setBuddy(cbDeviceSelection);
    cbDeviceSelection->setObjectName(QStringLiteral("cbDeviceSelection"));
    cbDeviceSelection->setFixedWidth(168);
    cbDeviceSelection->setAccessibleName(QStringLiteral("Select Device: "));
    for (const TPanelRow& row : FPanels)
        cbDeviceSelection->addItem(row.EntryText);
    cbDeviceSelection->setCurrentIndex(0);
    MainToolbar->addWidget(lblSelectDevice);
    MainToolbar->addWidget(cbDeviceSelection);
    MainToolbar->addSeparator();
    MainToolbar->addAction(acSelectDevice);
    MainToolbar->addSeparator();
    addToolBar(Qt::TopToolBarArea, MainToolbar);
    MainToolbar->hide();

    SetMenu(TMenu::LoginMenu);
    RestoreGeometry();
    ActionUpdater::RequestUpdate();
}

TMainForm::~TMainForm() = default;

void TMainForm::SetMenu(TMenu menu)
{
    FMenu = menu;
    QMenuBar* bar = menuBar();
    bar->clear();
    bar->setObjectName(menu == TMenu::LoginMenu ? QStringLiteral("LoginMenu") : QStringLiteral("MainMenu1"));
    bar->addAction(menu == TMenu::LoginMenu ? acLogin : acLogoff);
}

void TMainForm::acLoginExecute()
{
    if (LoginDlg)
        return; // already asking
    auto* dialog = new TLoginDlg(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        static const TUserState levels[] = {usCustomer, usService, usOrvan};
        if (APPDataModule && dialog->FUserIndex >= 0 && dialog->FUserIndex < 3)
            APPDataModule->SetUserState(levels[dialog->FUserIndex]);
        MainToolbar->show();
        SetMenu(TMenu::MainMenu1);
        ActionUpdater::RequestUpdate();
    });
    dialog->open();
}

void TMainForm::acLogoffExecute()
{
    if (APPDataModule) {
        APPDataModule->SetUserState(usNone);
        APPDataModule->ComPort1->Close();
    }
    MainToolbar->hide();
    SetMenu(TMenu::LoginMenu);
    ActionUpdater::RequestUpdate();
}

void TMainForm::acSelectDeviceExecute()
{
    const int index = cbDeviceSelection->currentIndex();
    if (index < 0 || index >= FPanels.size() || !FPanels[index].Create)
        return;
    const TPanelRow& row = FPanels[index];
    if (FDemo && APPDataModule && !row.DemoInstrument.isEmpty()) {
        const QString port = FDemo->PortOf(row.DemoInstrument);
        if (!port.isEmpty())
            APPDataModule->ComPort1->SetPort(port);
    }
    TDevicePanel* panel = row.Create(this);
    if (!panel)
        return;
    connect(panel, &TDevicePanel::PanelClosed, this, &TMainForm::UnselectDevice);
    FActiveForm = panel;
    MainToolbar->hide();
    if (row.Kind == TPanelWindowKind::MdiChild) {
        QMdiSubWindow* sub = MdiArea->addSubWindow(panel, Qt::FramelessWindowHint);
        connect(panel, &QObject::destroyed, sub, &QMdiSubWindow::close);
        sub->showMaximized();
    } else {
        panel->setWindowFlag(Qt::Window, true);
        panel->showMaximized();
    }
    ActionUpdater::RequestUpdate();
}

void TMainForm::UnselectDevice()
{
    FActiveForm = nullptr;
    MainToolbar->show();
    if (APPDataModule)
        APPDataModule->ComPort1->Close();
    ActionUpdater::RequestUpdate();
}

void TMainForm::RestoreGeometry()
{
    QSettings settings(GeometryFile(), QSettings::IniFormat);
    const QByteArray geometry = settings.value(QStringLiteral("MainForm/Geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    else if (screen())
        setGeometry(screen()->availableGeometry()); // maximised even where no window manager does it
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    QSettings settings(GeometryFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("MainForm/Geometry"), saveGeometry());
    QMainWindow::closeEvent(event);
}
