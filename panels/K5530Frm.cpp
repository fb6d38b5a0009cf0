#include "panels/K5530Frm.h"

#include "comm/APPDataModule.h"
#include "comm/ComDataPacket.h"
#include "comm/ComPort.h"
#include "modbus/DeviceData.h"
#include "util/StrUtils.h"
#include "widgets/ActionUpdater.h"
#include "widgets/ConversionError.h"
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

QPointer<TK5530Frm> K5530Frm;

namespace {

void OnSendPacket(const TComQueueItemPtr& item)
{
    if (K5530Frm)
        K5530Frm->LogSentPacket(item);
}

void OnReceivePacket(const TComQueueItemPtr& item)
{
    if (K5530Frm)
        K5530Frm->ReceivePacket(item);
}

} // namespace

const TK5530Frm::TParameter TK5530Frm::Parameters[9] = {
    {"u16_OperationMode", &TK5530Frm::EOperationMode, "EOperationMode", "Operation Mode:", "", "(default: 1)",
     8},
    {"u16_MotorSpeed_Low", &TK5530Frm::ESpeedLow, "ESpeedLow", "Speed (Low):", "", "(default: 400)", 0},
    {"u16_MotorSpeed_Medium", &TK5530Frm::ESpeedMedium, "ESpeedMedium", "Speed (Medium):", "",
     "(default: 800)", 1},
    {"u16_MotorSpeed_High", &TK5530Frm::ESpeedHigh, "ESpeedHigh", "Speed (High):", "", "(default: 1200)", 2},
    {"u16_MotorAcc", &TK5530Frm::EAcceleration, "EAcceleration", "Acceleration:", "", "(default: 32)", 3},
    {"u16_VacuumFailTime", &TK5530Frm::EVacFailTime, "EVacFailTime", "Vacuum-Fail Time:", " sec.",
     "(default: 1800)", 4},
    {"u16_Hysteresis", &TK5530Frm::EHysteresis, "EHysteresis", "Hysteresis:", " mbar", "(default: 20)", 5},
    {"u16_VacuumLevel", &TK5530Frm::EVacLevel, "EVacLevel", "Vacuum Level:", " mbar", "(default: 800)", 6},
    {"u16_SelectedSpeed", &TK5530Frm::ESelectedSpeed, "ESelectedSpeed", "Selected Speed:", "", "(default: 1)",
     7},
};

TK5530Frm::TK5530Frm(QWidget* parent)
    : TDevicePanel(std::make_unique<TMBK5530>(), parent),
      acReadParams(new QAction(QStringLiteral("Read"), this)),
      acWriteParams(new QAction(QStringLiteral("Write"), this)), ComPort1(new TComPort({}, this)),
      ComDataPacket1(new TComDataPacket(this)), VacuumTimer(new QTimer(this))
{
    K5530Frm = this;
    setObjectName(QStringLiteral("K5530Frm"));
    setWindowTitle(QStringLiteral("Active Instrument: ORVAN K 5530 Vacuum Degasser System"));
    StatusPanel->SetCaption(QStringLiteral("<B>  ORVAN K 5530</B> Vacuum Degasser System"));
    SetStatusModel(QStringLiteral("K5530 Status:"));
    FUsesStatusTimer = false;
    FStoresIdentity = false;
    acReadParams->setObjectName(QStringLiteral("acReadParams"));
    acWriteParams->setObjectName(QStringLiteral("acWriteParams"));

    CreateMenusAndToolbar();
    // The degasser has no options register.
    QWidget* info = CreateIdentityPage({{}, 0});
    for (QLabel* label : cbOption[0]->parentWidget()->findChildren<QLabel*>()) {
        if (label->buddy() == cbOption[0])
            label->hide(); // "Option(s):"
    }
    EDeviceID->setEnabled(false);
    EManufacturerID->setEnabled(false);
    for (TTriStateCheckBox* box : cbDC)
        box->setEnabled(false);
    CreateParameterGroup(info);
    CreateVacuumPage();
    CreateLogPage();

    connect(acReadParams, &QAction::triggered, this, &TK5530Frm::acReadParamsExecute);
    connect(acWriteParams, &QAction::triggered, this, &TK5530Frm::acWriteParamsExecute);
    EnableWhenOpen({acReadInfo, acWriteInfo, acDisconnect, acReadParams, acWriteParams});
    EnableWhenClosed({acConnect, acSetupComPort});

    VacuumTimer->setInterval(2000);
    connect(VacuumTimer, &QTimer::timeout, this, &TK5530Frm::VacuumTimerTimer);
    connect(ComPort1, &TComPort::RxBytes, ComDataPacket1, &TComDataPacket::Feed);
    connect(ComPort1, &TComPort::Error, this, &TK5530Frm::PlotPortError);
    connect(ComDataPacket1, &TComDataPacket::Packet, this, &TK5530Frm::ComDataPacket1Packet);
    UpdatePlotButtons();

    FormCreate(OnSendPacket, OnReceivePacket);
    ActionUpdater::RequestUpdate();
}

TK5530Frm::~TK5530Frm()
{
    VacuumTimer->stop();
    ComPort1->Close();
}

void TK5530Frm::CreateParameterGroup(QWidget* infoPage)
{
    auto* group = new QGroupBox(QStringLiteral("Device Parameters"), infoPage);
    group->setObjectName(QStringLiteral("DeviceParameters"));
    auto* grid = new QGridLayout(group);
    for (const TParameter& parameter : Parameters) {
        auto* edit =
            new TLabeledEdit(QLatin1String(parameter.Caption), TLabeledEdit::TEditMode::Integer, group);
        edit->setObjectName(QLatin1String(parameter.Name));
        edit->SetSuffix(QLatin1String(parameter.Suffix));
        edit->SetHint(QLatin1String(parameter.Hint));
        edit->SetText(QStringLiteral("0"));
        edit->SetCaptionWidth(130);
        edit->SetEditWidth(80);
        grid->addWidget(edit, parameter.Row, 0, Qt::AlignLeft); // the hint right behind the value
        this->*parameter.Edit = edit;
    }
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
    // The line cannot be opened twice: a running plot gives it back first.
    if (FPlotting)
        EndPlot(false);
    TDevicePanel::acConnectExecute();
    if (PortOpen())
        Pager->show();
}

void TK5530Frm::acDisconnectExecute()
{
    TDevicePanel::acDisconnectExecute();
    Pager->hide();
}

void TK5530Frm::acReadInfoExecute()
{
    for (const char* field : {"ManufacturerDeviceID", "ManufacturerID", "OEMDeviceID", "OEMID", "Serial",
                              "DeviceClass", "Version"})
        SendRxCOMItem(QLatin1String(field));
}

void TK5530Frm::acWriteInfoExecute()
{
    if (UserState() != usOrvan)
        return;
    // The degasser takes its identity without an unlock code and keeps it without a save command.
    SendTxCOMItem(QStringLiteral("OEMDeviceID"), EOEMID->Text()) &&
        SendTxCOMItem(QStringLiteral("OEMID"), EOEMManufacturerID->Text()) &&
        SendTxCOMItem(QStringLiteral("Serial"), ESerial->Text());
}

void TK5530Frm::acReadParamsExecute()
{
    for (const TParameter& parameter : Parameters)
        SendRxCOMItem(QLatin1String(parameter.Field));
}

void TK5530Frm::acWriteParamsExecute()
{
    for (const TParameter& parameter : Parameters) {
        const auto value = IntegerOrError(this, (this->*parameter.Edit)->Text());
        if (!value || !SendTxValue(QLatin1String(parameter.Field), *value))
            return;
    }
}

void TK5530Frm::DecodeAnswer(const QString& field, const TModBusTokens& tokens)
{
    for (const TParameter& parameter : Parameters) {
        if (field == QLatin1String(parameter.Field)) {
            (this->*parameter.Edit)->SetText(QString::number(Hex2Dec(tokens.Data)));
            return;
        }
    }
}

void TK5530Frm::Button1Click()
{
    VacuumGraph->ResetZoom();
}

void TK5530Frm::Button2Click()
{
    VacuumGraph->Autoscale();
}

void TK5530Frm::Button3Click()
{
    if (FPlotting || !APPDataModule)
        return;
    // One line, one user: Qt's lock file refuses a second open of the device while the first is open.
    TComPort* line = APPDataModule->ComPort1;
    ComPort1->SetSettings(line->Settings());
    FLineWasOpen = line->Connected();
    line->Close();
    ComDataPacket1->SetStartString(QStringLiteral(":0F"));
    if (!ComPort1->Open()) {
        const QString error = ComPort1->LastError();
        if (FLineWasOpen)
            line->Open();
        FLineWasOpen = false;
        MessageBoxes::Error(this, error);
        return;
    }
    FPlotting = true;
    VacuumGraph->Clear();
    VacuumTimer->setInterval(VacuumPollInterval);
    VacuumTimer->start();
    UpdatePlotButtons();
    ActionUpdater::RequestUpdate();
}

void TK5530Frm::Button4Click()
{
    if (FPlotting)
        EndPlot(true);
}

void TK5530Frm::VacuumTimerTimer()
{
    // No queue and no time-out: an answer that does not come adds no point.
    if (!ComPort1->WriteStr(QLatin1String(VacuumRequest) + QLatin1String("\r\n")))
        PlotPortError(ComPort1->LastError());
}

void TK5530Frm::ComDataPacket1Packet(const QString& packet)
{
    // Only an answer with one register ("04", byte count "02", four digits) is a reading; an exception
    // answer or a cut packet would plot a value the instrument never measured.
    const QString value = packet.mid(4, 4);
    if (!FPlotting || !packet.startsWith(QLatin1String("0402")) || value.size() != 4 || !IsHexText(value))
        return;
    VacuumGraph->AppendY(0, Hex2Dec(value));
}

void TK5530Frm::EndPlot(bool giveLineBack)
{
    VacuumTimer->stop();
    ComPort1->Close();
    ComDataPacket1->Reset();
    FPlotting = false;
    const bool reopen = giveLineBack && FLineWasOpen;
    FLineWasOpen = false;
    UpdatePlotButtons();
    // A failure to reopen is reported by the data module like any other port error.
    if (reopen && APPDataModule)
        APPDataModule->ComPort1->Open();
    ActionUpdater::RequestUpdate();
}

void TK5530Frm::PlotPortError(const QString& message)
{
    if (!FPlotting)
        return; // a failed open is reported by Start itself
    // The line is gone: the data module would fail to open it as well, so it stays closed.
    EndPlot(false);
    MessageBoxes::Error(this, message);
}

void TK5530Frm::UpdatePlotButtons()
{
    Button3->setEnabled(!FPlotting);
    Button4->setEnabled(FPlotting);
}

void TK5530Frm::closeEvent(QCloseEvent* event)
{
    if (FPlotting)
        EndPlot(false);
    TDevicePanel::closeEvent(event);
}
