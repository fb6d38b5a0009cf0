/*
 * Builds the vacuum degasser panel: an identity page with a parameter group, a vacuum plot page
 * and a log page. Parameters and identity go through the base panel's queue, but the plot does
 * not. Start (Button3) takes the port over from the data module through VacuumLine. VacuumTimer
 * then writes a raw register read every VacuumPollInterval ms, and ComDataPacket1Packet plots each
 * valid answer. Stop, a lost line, a logoff, Connect and closing the window each end the plot, and
 * only Stop hands the line back. IsPlotting is whether VacuumLine holds the line, and the button
 * predicates read it.
 */
#include "panels/K5530Frm.h"

#include "comm/APPDataModule.h"
#include "comm/ComDataPacket.h"
#include "comm/ComPort.h"
#include "comm/LineTakeOver.h"
#include "modbus/DeviceData.h"
#include "util/StrUtils.h"
#include "widgets/ActionUpdater.h"
#include "widgets/LabeledEdit.h"
#include "widgets/LineChart.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

// Global handle to the latest instance; QPointer turns it null when that window is destroyed.
QPointer<TK5530Frm> K5530Frm;

// ComPort1 and ComDataPacket1 are taken from VacuumLine, so VacuumLine must be initialised before
// them, which the header's member order gives.
TK5530Frm::TK5530Frm(QWidget* parent)
    : TDevicePanel(std::make_unique<TMBK5530>(), parent),
      acReadParams(new QAction(QStringLiteral("Read"), this)),
      acWriteParams(new QAction(QStringLiteral("Write"), this)),
      VacuumLine(new TLineTakeOver(APPDataModule, this)), ComPort1(VacuumLine->Port),
      ComDataPacket1(VacuumLine->Splitter), VacuumTimer(new QTimer(this))
{
    K5530Frm = this;
    setObjectName(QStringLiteral("K5530Frm"));
    setWindowTitle(QStringLiteral("Active Instrument: ORVAN K 5530 Vacuum Degasser System"));
    StatusPanel->SetCaption(QStringLiteral("<B>  ORVAN K 5530</B> Vacuum Degasser System"));
    SetStatusModel(QStringLiteral("K5530 Status:"));
    // Both base-panel features are switched off for this device.
    FUsesStatusTimer = false;
    FStoresIdentity = false;
    acReadParams->setObjectName(QStringLiteral("acReadParams"));
    acWriteParams->setObjectName(QStringLiteral("acWriteParams"));

    CreateMenusAndToolbar();
    // The degasser has no options register.
    QWidget* info = CreateIdentityPage({{}, 0});
    // Scans the labels beside the first option box and hides only the one whose buddy is that box.
    for (QLabel* label : cbOption[0]->parentWidget()->findChildren<QLabel*>()) {
        if (label->buddy() == cbOption[0])
            label->hide(); // "Option(s):"
    }
    // Device and manufacturer IDs stay read-only at every level; nothing in this panel enables
    // them again.
    EDeviceID->setEnabled(false);
    EManufacturerID->setEnabled(false);
    for (TTriStateCheckBox* box : cbDC)
        box->setEnabled(false);
    // Must follow CreateIdentityPage, which builds the info page the group is inserted into.
    CreateParameterGroup(info);
    CreateVacuumPage();
    CreateLogPage();
    // After both pages, so every edit of Parameters exists.
    BindParameters(Parameters);

    connect(acReadParams, &QAction::triggered, this, &TK5530Frm::acReadParamsExecute);
    connect(acWriteParams, &QAction::triggered, this, &TK5530Frm::acWriteParamsExecute);
    EnableWhenOpen({acReadInfo, acWriteInfo, acDisconnect, acReadParams, acWriteParams});
    EnableWhenClosed({acConnect, acSetupComPort});

    // This 2000 ms is replaced by VacuumPollInterval each time Start runs.
    VacuumTimer->setInterval(2000);
    connect(VacuumTimer, &QTimer::timeout, this, &TK5530Frm::VacuumTimerTimer);
    // The answers start with the slave address: the splitter starts a packet at ":0F".
    ComDataPacket1->SetStartString(QLatin1Char(':') + ModBus->SlaveAddress());
    connect(VacuumLine, &TLineTakeOver::Packet, this, &TK5530Frm::ComDataPacket1Packet);
    connect(VacuumLine, &TLineTakeOver::Lost, this, &TK5530Frm::PlotLineLost);
    // Start and Stop swap with IsPlotting; Unzoom and Autoscale always get a predicate that is
    // true.
    Register(Button3, [this] { return !IsPlotting(); });
    Register(Button4, [this] { return IsPlotting(); });
    Register(Button1, [] { return true; });
    Register(Button2, [] { return true; });
    // Seeded with the current level, so the first StateChanged acts only on a real change.
    FLevelSeen = UserState();
    if (APPDataModule)
        connect(APPDataModule, &TAPPDataModule::StateChanged, this, &TK5530Frm::UserLevelChanged);
    UpdatePlotButtons();

    FormCreate<K5530Frm>();
    ActionUpdater::RequestUpdate();
}

TK5530Frm::~TK5530Frm()
{
    // Polling stops before the line is released, so no later tick writes to it.
    VacuumTimer->stop();
    // false: the data module's port is not reopened from here.
    VacuumLine->Release(false);
}

QString TK5530Frm::VacuumRequest() const
{
    // A read of one input register at VacuumAddress from this device's slave address, as a frame
    // string written straight to the line.
    return BuildReadFrame(ModBus->SlaveAddress(), TModbusFunction::ReadInputRegisters, VacuumAddress, 1);
}

bool TK5530Frm::IsPlotting() const
{
    return VacuumLine->IsHeld();
}

void TK5530Frm::CreateParameterGroup(QWidget* infoPage)
{
    auto* group = new QGroupBox(QStringLiteral("Device Parameters"), infoPage);
    group->setObjectName(QStringLiteral("DeviceParameters"));
    auto* grid = new QGridLayout(group);
    // Example with nine rows: i=0 (operation mode) goes to grid row 8, i=1 to row 0, and i=8 to
    // row 7; row 9 below takes the buttons.
    for (std::size_t i = 0; i < std::size(Parameters); ++i) {
        TLabeledEdit* edit = CreateParameterEdit(Parameters[i], group);
        edit->SetText(QStringLiteral("0"));
        edit->SetCaptionWidth(130);
        edit->SetEditWidth(80);
        // The operation mode is read and written first but shown last.
        const int row = i == 0 ? int(std::size(Parameters)) - 1 : int(i) - 1;
        grid->addWidget(edit, row, 0, Qt::AlignLeft); // the hint right behind the value
    }
    // Looked up by object name; findChild gives nullptr for a name no edit carries.
    ESpeedLow = findChild<TLabeledEdit*>(QStringLiteral("ESpeedLow"));
    ESpeedMedium = findChild<TLabeledEdit*>(QStringLiteral("ESpeedMedium"));
    ESpeedHigh = findChild<TLabeledEdit*>(QStringLiteral("ESpeedHigh"));
    EAcceleration = findChild<TLabeledEdit*>(QStringLiteral("EAcceleration"));
    EVacFailTime = findChild<TLabeledEdit*>(QStringLiteral("EVacFailTime"));
    EHysteresis = findChild<TLabeledEdit*>(QStringLiteral("EHysteresis"));
    EVacLevel = findChild<TLabeledEdit*>(QStringLiteral("EVacLevel"));
    ESelectedSpeed = findChild<TLabeledEdit*>(QStringLiteral("ESelectedSpeed"));
    EOperationMode = findChild<TLabeledEdit*>(QStringLiteral("EOperationMode"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ActionButton(acReadParams, group));
    buttons->addWidget(ActionButton(acWriteParams, group));
    buttons->addStretch();
    grid->addLayout(buttons, 9, 0);

    // Below the identity group, above the page's closing stretch.
    if (auto* layout = qobject_cast<QBoxLayout*>(infoPage->layout()))
        layout->insertWidget(1, group);
}

QWidget* TK5530Frm::CreateVacuumPage()
{
    auto* page = new QWidget(Pager);
    page->setObjectName(QStringLiteral("VacuumPage"));
    auto* group = new QGroupBox(QStringLiteral("Vacuum Level"), page);
    VacuumGraph = new TLineChart(group);
    VacuumGraph->setObjectName(QStringLiteral("VacuumGraph"));
    VacuumGraph->setAccessibleName(QStringLiteral("Vacuum Level"));
    VacuumGraph->AddSeries(QStringLiteral("Vacuum"));
    VacuumGraph->SetLegendVisible(false);
    VacuumGraph->SetXCaption(QStringLiteral("Time"));
    VacuumGraph->SetYCaption(QStringLiteral("Vacuum [mBar]"));
    VacuumGraph->SetXFollowsData(true);
    VacuumGraph->setMinimumSize(420, 260);

    // Caption and object name only; the handlers are connected below.
    auto addButton = [group](const char* caption, const char* name) {
        auto* button = new QPushButton(QLatin1String(caption), group);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    Button3 = addButton("Start", "Button3");
    Button4 = addButton("Stop", "Button4");
    Button1 = addButton("Unzoom", "Button1");
    Button2 = addButton("Autoscale", "Button2");
    connect(Button1, &QPushButton::clicked, this, &TK5530Frm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TK5530Frm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TK5530Frm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TK5530Frm::Button4Click);
    // Start, Stop, then the two view buttons, top to bottom.
    auto* side = new QVBoxLayout;
    for (QPushButton* button : {Button3, Button4, Button1, Button2})
        side->addWidget(button);
    side->addStretch();

    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(VacuumGraph, 1);
    groupLayout->addLayout(side);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    Pager->addTab(page, QStringLiteral("Vacuum"));
    return page;
}

void TK5530Frm::acConnectExecute()
{
    if (UserState() == usNone)
        return;
    // The line cannot be opened twice: a running plot gives it back first.
    if (IsPlotting())
        EndPlot(false);
    TDevicePanel::acConnectExecute();
    // The pages show only when the base connect left the port open; a failed connect leaves them
    // as they were.
    if (PortOpen())
        Pager->show();
}

void TK5530Frm::acDisconnectExecute()
{
    if (UserState() == usNone)
        return;
    TDevicePanel::acDisconnectExecute();
    // Every disconnect by a logged-in user hides the pages.
    Pager->hide();
}

void TK5530Frm::acReadInfoExecute()
{
    // Seven reads are queued in this order; nothing is written.
    for (const char* field : {"ManufacturerDeviceID", "ManufacturerID", "OEMDeviceID", "OEMID", "Serial",
                              "DeviceClass", "Version"})
        SendRxCOMItem(QLatin1String(field));
}

// Only usOrvan may write, and only when IdentityWritable accepts the three fields; the && chain
// stops at the first send that returns false, so later fields are not sent.
void TK5530Frm::acWriteInfoExecute()
{
    if (UserState() != usOrvan ||
        !IdentityWritable({QStringLiteral("OEMDeviceID"), QStringLiteral("OEMID"), QStringLiteral("Serial")}))
        return;
    // The degasser takes its identity without an unlock code and keeps it without a save command.
    SendTxCOMItem(QStringLiteral("OEMDeviceID"), EOEMID->Text()) &&
        SendTxCOMItem(QStringLiteral("OEMID"), EOEMManufacturerID->Text()) &&
        SendTxCOMItem(QStringLiteral("Serial"), ESerial->Text());
}

void TK5530Frm::acReadParamsExecute()
{
    ReadParameters(Parameters);
}

void TK5530Frm::acWriteParamsExecute()
{
    WriteParameters(Parameters);
}

bool TK5530Frm::IsLoggedWhenReceived(const TComQueueItemPtr& item) const
{
    // Example: a refused write is logged on receipt, while an accepted write, a read or a null
    // item is not.
    return item && item->Access == mbaWrite && item->IsRefused();
}

void TK5530Frm::DecodeAnswer(const TComQueueItem& item, const TModBusTokens& tokens)
{
    // Only parameter rows are decoded here; any other field gets nothing from this method.
    DecodeParameter(Parameters, item.Field, tokens);
}

void TK5530Frm::Button1Click()
{
    if (UserState() == usNone)
        return;
    // Guarded by login only, so it also works while plotting.
    VacuumGraph->ResetZoom();
}

void TK5530Frm::Button2Click()
{
    if (UserState() == usNone)
        return;
    VacuumGraph->Autoscale();
}

void TK5530Frm::Button3Click()
{
    // A second Start while the plot runs is ignored.
    if (IsPlotting() || UserState() == usNone)
        return;
    // Take can fail; polling then does not start, and the reason is shown.
    if (!VacuumLine->Take()) {
        MessageBoxes::Error(this, VacuumLine->LastError());
        return;
    }
    // Each run starts with an empty chart.
    VacuumGraph->Clear();
    VacuumTimer->setInterval(VacuumPollInterval);
    VacuumTimer->start();
    UpdatePlotButtons();
}

void TK5530Frm::Button4Click()
{
    // Stop is the only path that hands the line back to the data module.
    if (IsPlotting() && UserState() != usNone)
        EndPlot(true);
}

void TK5530Frm::VacuumTimerTimer()
{
    // No queue and no time-out: an answer that does not come adds no point.
    if (!VacuumLine->Write(VacuumRequest() + QLatin1String("\r\n"))) {
        // Copied before EndPlot, which releases the line.
        const QString error = VacuumLine->LastError();
        EndPlot(false);
        TellPlotFailed(error);
    }
}

void TK5530Frm::ComDataPacket1Packet(const QString& packet)
{
    // The splitter took the slave address as part of the start. Only a well-formed answer to the vacuum
    // read is a reading; an exception answer or a cut packet would plot a value the instrument never
    // measured.
    const QString request = DelChars(VacuumRequest(), QLatin1Char(':'));
    const QString answer = ModBus->SlaveAddress() + packet;
    // Example: with start ":0F" and packet "04…", answer is "0F04…", which is compared with the
    // request without its colon.
    if (!AnswerMatchesRequest(request, answer) || IsExceptionAnswer(answer))
        return;
    // The token data is hex, and Hex2Dec gives the plotted value.
    VacuumGraph->AppendY(0, Hex2Dec(ReadTokenize(answer, ttRx, false).Data));
}

void TK5530Frm::EndPlot(bool giveLineBack)
{
    // Polling stops first, so no tick writes while the line is being released.
    VacuumTimer->stop();
    // Nobody logged in: the data module's port stays closed.
    VacuumLine->Release(giveLineBack && UserState() != usNone);
    UpdatePlotButtons();
}

void TK5530Frm::PlotLineLost(const QString& message)
{
    // The line is gone: the data module would fail to open it as well, so it stays closed.
    VacuumTimer->stop();
    // No Release here: the line is already gone, and only the timer and buttons need updating.
    UpdatePlotButtons();
    TellPlotFailed(message);
}

void TK5530Frm::TellPlotFailed(const QString& why)
{
    // Told once, without stopping the program: the plot keeps the points it has.
    MessageBoxes::Notice(this, QStringLiteral("The vacuum plot stopped: %1").arg(why));
}

void TK5530Frm::UpdatePlotButtons()
{
    // Asks ActionUpdater for an update now, so Start and Stop follow IsPlotting at once.
    ActionUpdater::UpdateNow();
}

void TK5530Frm::UserLevelChanged()
{
    const TUserState level = UserState();
    // StateChanged may fire without a level change, and such calls do nothing.
    if (level == FLevelSeen)
        return;
    FLevelSeen = level;
    // Only a logoff acts; changes between logged-in levels keep the plot running.
    if (level == usNone && IsPlotting())
        EndPlot(false);
}

void TK5530Frm::closeEvent(QCloseEvent* event)
{
    // Ends the plot before the base close, without handing the line back.
    if (IsPlotting())
        EndPlot(false);
    TDevicePanel::closeEvent(event);
}
