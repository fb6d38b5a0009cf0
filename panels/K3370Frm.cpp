/*
 * Builds the gas-sensor panel of a device window: an identity page, a settings page with three
 * gas-sensor parameters and a calibration plot, and a log page. The calibration is a loop driven
 * by CalibTimer. Every second CalibTimerTimer queues a read of the current-resistance field, and
 * DecodeAnswer hands each answer to AddCalibrationReading. That method plots the value against the
 * time since the run's first reading and puts the number at the top of the memo. StartTime is the
 * shared state: Start resets it to 0, and the first reading of the run sets it. The timer stops on
 * logoff, on a closed or lost line, or on Stop.
 */
#include "panels/K3370Frm.h"

#include "comm/APPDataModule.h"
#include "util/StrUtils.h"
#include "util/Units.h"
#include "widgets/ActionUpdater.h"
#include "widgets/LabeledEdit.h"
#include "widgets/LineChart.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Global handle to the latest instance, set in the constructor; being a QPointer, it turns null
// once that window is destroyed.
QPointer<TK3370Frm> K3370Frm;


namespace {

// Field name of the live resistance reading: the timer queues reads of it, and DecodeAnswer and
// ReadFailed recognise its answers by it.
const QString CurrentResistanceField = QStringLiteral("u32_GasSensorCurrentResistance");

// Milliseconds since the first call of this function, plus one.
qint64 SystemTickCount()
{
    // Function-local static, started once on the first call, so every panel measures from the same
    // origin.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed() + 1; // never 0, which means "no reading yet"
}

} // namespace

// CreateSettingsPage fills the widget members that start null here, so nothing may use them before
// it runs; TickCount defaults to SystemTickCount but is a std::function that can be replaced
// before a run.
TK3370Frm::TK3370Frm(QWidget* parent)
    : TDevicePanel(std::make_unique<TMBK3370>(), parent), cbSensorEnabled(nullptr), ESensorThreshold(nullptr),
      ECalibRes(nullptr), acReadParams(new QAction(QStringLiteral("Read"), this)),
      acWriteParams(new QAction(QStringLiteral("Write"), this)), CalibGraph(nullptr), btnStartCalib(nullptr),
      btnStopCalib(nullptr), btnClearCalib(nullptr), Memo1(nullptr), CalibTimer(new QTimer(this)),
      TickCount(SystemTickCount)
{
    K3370Frm = this;
    setObjectName(QStringLiteral("K3370Frm"));
    setWindowTitle(QStringLiteral("K3370Frm"));
    StatusPanel->SetCaption(QStringLiteral("<B>  ORVAN K 3360/3355</B> Column Oven"));
    SetStatusModel(QStringLiteral("K3370 Status:"));
    acReadParams->setObjectName(QStringLiteral("acReadParams"));
    acWriteParams->setObjectName(QStringLiteral("acWriteParams"));

    CreateMenusAndToolbar();
    CreateIdentityPage({{QStringLiteral("Heating"), QStringLiteral("Heating/Cooling"),
                         QStringLiteral("Time Program"), QStringLiteral("Switching Valve")},
                        4});
    // The boxes in cbDC stay read-only at every user level; UpdateControls only touches cbOption.
    for (TTriStateCheckBox* box : cbDC)
        box->setEnabled(false);
    CreateSettingsPage();
    CreateLogPage();
    // Runs after CreateSettingsPage, which has already created the edits of these rows.
    BindParameters(GasSensorRows);

    // Parameter Read and Write join the identity actions in the group enabled only while the port
    // is open.
    EnableWhenOpen({acReadInfo, acWriteInfo, acDisconnect, acReadParams, acWriteParams});
    EnableWhenClosed({acConnect, acSetupComPort});
    connect(acReadParams, &QAction::triggered, this, &TK3370Frm::acReadParamsExecute);
    connect(acWriteParams, &QAction::triggered, this, &TK3370Frm::acWriteParamsExecute);
    // One read per second; the interval is set once here, and Start only restarts the timer.
    CalibTimer->setInterval(1000);
    connect(CalibTimer, &QTimer::timeout, this, &TK3370Frm::CalibTimerTimer);
    // Without a data module the panel never follows log-on changes, and UpdateControls runs only
    // once below.
    if (APPDataModule)
        connect(APPDataModule, &TAPPDataModule::StateChanged, this, &TK3370Frm::UpdateControls);

    FormCreate<K3370Frm>();
    UpdateControls();
    ActionUpdater::RequestUpdate();
}

TK3370Frm::~TK3370Frm() = default;

QWidget* TK3370Frm::CreateSettingsPage()
{
    auto* page = new QWidget(Pager);
    page->setObjectName(QStringLiteral("SettingsPage"));

    auto* sensor = new QGroupBox(QStringLiteral("Gas-Sensor Data"), page);
    // GasSensorRows order is 0 threshold, 1 calibration resistance, 2 enable flag;
    // acReadParamsExecute relies on these positions.
    ESensorThreshold = CreateParameterEdit(GasSensorRows[0], sensor);
    ECalibRes = CreateParameterEdit(GasSensorRows[1], sensor);
    // The flag is a plain checkbox, not an edit, so it takes its caption and object name from the
    // row by hand.
    cbSensorEnabled = new QCheckBox(GasSensorRows[2].CaptionText(), sensor);
    cbSensorEnabled->setObjectName(GasSensorRows[2].ControlName());
    // Both edits start at "0" and take at most 20 characters.
    for (TLabeledEdit* edit : {ESensorThreshold, ECalibRes}) {
        edit->SetMaxLength(20);
        edit->SetText(QStringLiteral("0"));
        edit->SetCaptionWidth(140);
        edit->SetEditWidth(100);
    }
    auto* sensorLayout = new QVBoxLayout(sensor);
    sensorLayout->addWidget(cbSensorEnabled);
    sensorLayout->addWidget(ESensorThreshold);
    sensorLayout->addWidget(ECalibRes);
    auto* sensorButtons = new QHBoxLayout;
    sensorButtons->addWidget(ActionButton(acReadParams, sensor));
    sensorButtons->addWidget(ActionButton(acWriteParams, sensor));
    sensorButtons->addStretch();
    sensorLayout->addLayout(sensorButtons);

    auto* calibration = new QGroupBox(QStringLiteral("Gas-Sensor Calibration"), page);
    CalibGraph = new TLineChart(calibration);
    CalibGraph->setObjectName(QStringLiteral("CalibGraph"));
    CalibGraph->AddSeries(QStringLiteral("Sensor Resistance"));
    CalibGraph->SetXCaption(QStringLiteral("Time"));
    CalibGraph->SetYCaption(QStringLiteral("Resistance [Ohm]"));
    CalibGraph->setMinimumSize(420, 260);
    btnStartCalib = new QPushButton(QStringLiteral("Start Calibration"), calibration);
    btnStopCalib = new QPushButton(QStringLiteral("Stop Calibration"), calibration);
    btnClearCalib = new QPushButton(QStringLiteral("Clear"), calibration);
    btnStartCalib->setObjectName(QStringLiteral("btnStartCalib"));
    btnStopCalib->setObjectName(QStringLiteral("btnStopCalib"));
    btnClearCalib->setObjectName(QStringLiteral("btnClearCalib"));
    connect(btnStartCalib, &QPushButton::clicked, this, &TK3370Frm::btnStartCalibClick);
    connect(btnStopCalib, &QPushButton::clicked, this, &TK3370Frm::btnStopCalibClick);
    connect(btnClearCalib, &QPushButton::clicked, this, &TK3370Frm::btnClearCalibClick);
    // Start is tied to an open port, while Stop and Clear get a predicate that is always true, so
    // a run can still be ended or wiped after the line closed.
    Register(btnStartCalib, [this] { return PortOpen(); });
    for (QPushButton* button : {btnStopCalib, btnClearCalib})
        Register(button, [] { return true; });
    // The readings log, newest line first (see AddMemoLine); it is read-only, so only the
    // calibration writes to it.
    Memo1 = new QPlainTextEdit(calibration);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Sensor readings"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumWidth(160);
    auto* side = new QVBoxLayout;
    side->addWidget(btnStartCalib);
    side->addWidget(btnStopCalib);
    side->addWidget(btnClearCalib);
    side->addWidget(Memo1, 1);
    auto* calibrationLayout = new QHBoxLayout(calibration);
    calibrationLayout->addWidget(CalibGraph, 1);
    calibrationLayout->addLayout(side);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(sensor);
    layout->addWidget(calibration, 1);
    Pager->addTab(page, QStringLiteral("Instrument Settings"));
    return page;
}

void TK3370Frm::UpdateControls()
{
    const TUserState level = UserState();
    // A logoff ends the calibration: nothing reads the line while nobody is logged in, and nothing
    // starts again by itself at the next login.
    if (level == usNone) {
        CalibTimer->stop();
        return;
    }
    // Only usOrvan may edit the identity values and options. On logoff the early return above
    // leaves every enable as it was.
    const bool editable = level == usOrvan;
    for (TLabeledEdit* edit : {EDeviceID, EManufacturerID, EOEMID, EOEMManufacturerID, ESerial})
        edit->setEnabled(editable);
    for (TTriStateCheckBox* box : cbOption)
        box->setEnabled(editable);
}

void TK3370Frm::PortStateChanged()
{
    // The calibration reads the line once a second: a closed or lost line ends it, and nothing starts
    // it again but the user.
    if (!PortOpen())
        CalibTimer->stop();
    UpdateControls();
}

// Each row is queued as its own read in the order of the list: resistance (row 1), threshold (row
// 0), then the flag (row 2).
void TK3370Frm::acReadParamsExecute()
{
    // The resistance is read first, the threshold second; written the other way round.
    for (const TParameterRow* row : {&GasSensorRows[1], &GasSensorRows[0], &GasSensorRows[2]})
        SendRxCOMItem(row->FieldName());
}

void TK3370Frm::acWriteParamsExecute()
{
    // Writes in table order: threshold, resistance, flag.
    WriteParameters(GasSensorRows);
}

void TK3370Frm::btnStartCalibClick()
{
    // Refused without an open line or a logged-in user; if the timer is already running, start
    // restarts it.
    if (!PortOpen() || UserState() == usNone)
        return;
    // With StartTime at 0, the next reading becomes time zero of this run; old points stay on the
    // graph until Clear.
    StartTime = 0;
    CalibTimer->start();
}

void TK3370Frm::btnStopCalibClick()
{
    if (UserState() == usNone)
        return;
    CalibTimer->stop();
}

void TK3370Frm::btnClearCalibClick()
{
    if (UserState() == usNone)
        return;
    // Only clears the display; a running timer keeps adding points, and StartTime is kept, so new
    // points continue the current time axis.
    CalibGraph->Clear();
    Memo1->clear();
}

void TK3370Frm::CalibTimerTimer()
{
    // Only queues the read; the point appears when DecodeAnswer gets the answer.
    SendRxCOMItem(CurrentResistanceField);
}

void TK3370Frm::AddCalibrationReading(int resistance)
{
    // The TChartUpdate lives until the method returns, so it wraps the append.
    const TChartUpdate update(*CalibGraph);
    const qint64 now = TickCount();
    // Example: a first reading at tick 5001 sets StartTime to 5001 and plots at elapsed 0; a
    // reading at tick 65001 plots elapsed 60000 ms, passed through Units::FromRegister with
    // Units::MsPerMinute.
    if (StartTime == 0)
        StartTime = double(now);
    CalibGraph->Append(0, Units::FromRegister(double(now) - StartTime, Units::MsPerMinute), resistance);
    AddMemoLine(QString::number(resistance));
}

void TK3370Frm::AddMemoLine(const QString& line)
{
    // Prepends the line: memo "120" plus line "130" becomes "130\n120"; an empty memo gets the
    // line alone, with no trailing newline.
    Memo1->setPlainText(
        line + (Memo1->document()->isEmpty() ? QString() : QLatin1Char('\n') + Memo1->toPlainText()));
}

void TK3370Frm::DecodeAnswer(const TComQueueItem& item, const TModBusTokens& tokens)
{
    // Parameter rows are tried first; only a field none of them claims can be the resistance
    // reading.
    if (DecodeParameter(GasSensorRows, item.Field, tokens))
        return;
    // Hex2Dec turns the reply's hex data into the plotted integer.
    if (item.Field == CurrentResistanceField)
        AddCalibrationReading(Hex2Dec(tokens.Data));
}

void TK3370Frm::ReadFailed(const TComQueueItem& item)
{
    TDevicePanel::ReadFailed(item);
    // A reading that did not come is no reading: plotting it as 0 Ohm would draw a value never measured.
    if (item.Field == CurrentResistanceField && item.HasReply())
        AddMemoLine(QStringLiteral("no answer"));
}
