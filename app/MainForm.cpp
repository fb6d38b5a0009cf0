#include "app/MainForm.h"

#include "app/DemoInstruments.h"
#include "app/LoginDlg.h"
#include "app/ServiceJournalDlg.h"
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
#include <QTimer>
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
      acServiceJournal(new QAction(QStringLiteral("Service Journal..."), this)),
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
    acServiceJournal->setObjectName(QStringLiteral("acServiceJournal"));
    connect(acLogin, &QAction::triggered, this, &TMainForm::acLoginExecute);
    connect(acLogoff, &QAction::triggered, this, &TMainForm::acLogoffExecute);
    connect(acSelectDevice, &QAction::triggered, this, &TMainForm::acSelectDeviceExecute);
    connect(acServiceJournal, &QAction::triggered, this, &TMainForm::acServiceJournalExecute);
    ActionUpdater::Register(
        acLogin, [] { return CurrentUser() == usNone; }, this);
    ActionUpdater::Register(
        acLogoff, [] { return CurrentUser() != usNone; }, this);
    ActionUpdater::Register(
        acServiceJournal, [] { return CurrentUser() != usNone; }, this);
    // Not only hidden with the list: the action itself refuses without a user or beside an open panel.
    ActionUpdater::Register(
        acSelectDevice, [this] { return MaySelect(); }, this);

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
    MainToolbar->toggleViewAction()->setVisible(false);
    MainToolbar->hide();
    connect(MdiArea, &QMdiArea::subWindowActivated, this,
            [this] { MergeChildMenus(MdiArea->currentSubWindow()); });

    SetMenu(TMenu::LoginMenu);
    RestoreGeometry();
    ActionUpdater::RequestUpdate();
}

TMainForm::~TMainForm()
{
    // The child windows go with the base class, after this class is gone: none may call back into it.
    disconnect(MdiArea, nullptr, this, nullptr);
}

QMenu* TMainForm::createPopupMenu()
{
    return nullptr;
}

bool TMainForm::MaySelect() const
{
    return CurrentUser() != usNone && !FActiveForm && !FQuitting;
}

void TMainForm::UpdateSelection()
{
    MainToolbar->setVisible(MaySelect());
    ActionUpdater::RequestUpdate();
}

void TMainForm::SetMenu(TMenu menu)
{
    FMenu = menu;
    RebuildMenuBar();
}

void TMainForm::RebuildMenuBar()
{
    QMenuBar* bar = menuBar();
    bar->clear();
    bar->setObjectName(FMenu == TMenu::LoginMenu ? QStringLiteral("LoginMenu") : QStringLiteral("MainMenu1"));
    bar->addAction(FMenu == TMenu::LoginMenu ? acLogin : acLogoff);
    if (FMenu == TMenu::MainMenu1)
        bar->addAction(acServiceJournal);
    for (const QPointer<QAction>& action : std::as_const(FMergedActions)) {
        if (action)
            bar->addAction(action);
    }
}

void TMainForm::MergeChildMenus(QMdiSubWindow* sub)
{
    QWidget* child = sub ? sub->widget() : nullptr;
    if (child && child->isHidden())
        child = nullptr; // closed, and about to go
    if (child == FMergedFrom && (child || FMergedActions.isEmpty()))
        return;
    FMergedFrom = child;
    FMergedActions.clear();
    auto* window = qobject_cast<QMainWindow*>(child);
    if (auto* own = window ? qobject_cast<QMenuBar*>(window->menuWidget()) : nullptr) {
        // The child's own bar stays hidden: its items live in ours while it is the active child.
        own->hide();
        for (QAction* action : own->actions())
            FMergedActions.append(action);
    }
    RebuildMenuBar();
}

void TMainForm::acLoginExecute()
{
    if (LoginDlg || CurrentUser() != usNone)
        return; // already asking, or the level changes only through a logoff
    auto* dialog = new TLoginDlg(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        static const TUserState levels[] = {usCustomer, usService, usOrvan};
        if (!APPDataModule || dialog->FUserIndex < 0 || dialog->FUserIndex >= 3)
            return;
        APPDataModule->SetUserState(levels[dialog->FUserIndex]);
        SetMenu(TMenu::MainMenu1);
        UpdateSelection();
    });
    // Blocks every window of the program, the column oven's own window included, without a nested loop.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void TMainForm::acLogoffExecute()
{
    // What was changed is not shown to nobody.
    if (ServiceJournalDlg)
        ServiceJournalDlg->close();
    if (APPDataModule) {
        APPDataModule->SetUserState(usNone);
        APPDataModule->ComPort1->Close();
    }
    SetMenu(TMenu::LoginMenu);
    UpdateSelection();
}

void TMainForm::acSelectDeviceExecute()
{
    if (!MaySelect())
        return;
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
    UpdateSelection();
    if (row.Kind == TPanelWindowKind::MdiChild) {
        QMdiSubWindow* sub = MdiArea->addSubWindow(panel, Qt::FramelessWindowHint);
        connect(panel, &QObject::destroyed, sub, &QMdiSubWindow::close);
        sub->showMaximized();
        MdiArea->setActiveSubWindow(sub);
        MergeChildMenus(sub);
    } else {
        panel->setWindowFlag(Qt::Window, true);
        panel->showMaximized();
    }
}

void TMainForm::acServiceJournalExecute()
{
    if (CurrentUser() != usNone)
        TServiceJournalDlg::Open(this);
}

void TMainForm::UnselectDevice()
{
    FActiveForm = nullptr;
    // On quitting the port closes once what the panel left queued has gone out.
    if (APPDataModule && !FQuitting)
        APPDataModule->ComPort1->Close();
    // The closing panel's menus leave the bar now, not when its window is gone.
    if (sender() && sender() == FMergedFrom) {
        FMergedFrom = nullptr;
        FMergedActions.clear();
        RebuildMenuBar();
    }
    UpdateSelection();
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

void TMainForm::ClosePanels()
{
    for (TDevicePanel* panel : findChildren<TDevicePanel*>()) {
        if (!panel->isHidden()) // a closed one is only waiting to be freed
            panel->close();
    }
}

bool TMainForm::LineBusy() const
{
    return APPDataModule && APPDataModule->ComPort1->Connected() &&
           (APPDataModule->ComQueueCount() > 0 || APPDataModule->ComState() != csIdle);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!FQuitting) {
        FQuitting = true;
        // The panels close first, while the program still runs: each ends what it runs (the detector's
        // stop frame, a script) and takes its procedures out of the data module.
        ClosePanels();
        if (LineBusy()) {
            // Waited for through the event loop, never inside it: the next state change or the limit
            // closes the window again.
            connect(
                APPDataModule, &TAPPDataModule::StateChanged, this,
                [this] {
                    if (!LineBusy())
                        close();
                },
                Qt::QueuedConnection);
            FQuitTimer = new QTimer(this);
            FQuitTimer->setSingleShot(true);
            connect(FQuitTimer, &QTimer::timeout, this, [this] {
                FQuitWaitOver = true;
                close();
            });
            FQuitTimer->start(QuitWaitLimit);
        }
    }
    if (LineBusy() && !FQuitWaitOver) {
        event->ignore();
        return;
    }
    if (FQuitTimer)
        FQuitTimer->stop();
    if (APPDataModule)
        APPDataModule->ComPort1->Close();
    QSettings settings(GeometryFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("MainForm/Geometry"), saveGeometry());
    QMainWindow::closeEvent(event);
    Q_EMIT Closed();
}
