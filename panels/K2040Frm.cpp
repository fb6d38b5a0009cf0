#include "panels/K2040Frm.h"

#include "comm/APPDataModule.h"
#include "panels/InstrumentSearchDlg.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"
#include "util/Units.h"
#include "widgets/ActionUpdater.h"
#include "widgets/ConversionError.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"
#include "widgets/LineChart.h"
#include "widgets/MessageBoxes.h"
#include "widgets/NumberValidator.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TK2040Frm> K2040Frm;

namespace {

void OnSendPacket(const TComQueueItemPtr& item)
{
    if (K2040Frm)
        K2040Frm->LogSentPacket(item);
}

void OnReceivePacket(const TComQueueItemPtr& item)
{
    if (K2040Frm)
        K2040Frm->ReceivePumpPacket(item);
}

const QString VacuumField = QStringLiteral("Vacuum_Level");
const QString GradientFieldPrefix = QStringLiteral("GRAD-");

const QStringList GradientHeaders = {QStringLiteral("#"),   QStringLiteral("Flow"), QStringLiteral("Time"),
                                     QStringLiteral("A-%"), QStringLiteral("B-%"),  QStringLiteral("C-%"),
                                     QStringLiteral("D-%")};

enum class TGridEditor
{
    None,
    Float,
    Text
};

// Flow, time and the shares A to C take the floating-point editor; D the plain text editor.
TGridEditor GradientGridGetEditorType(int column)
{
    if (column >= TK2040Frm::gcFlow && column <= TK2040Frm::gcC)
        return TGridEditor::Float;
    if (column == TK2040Frm::gcD)
        return TGridEditor::Text;
    return TGridEditor::None;
}

class TGradientGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && GradientGridGetEditorType(index.column()) == TGridEditor::Float) {
            auto* validator = new TNumberValidator(TNumberValidator::TMode::Float, line);
            validator->setLocale(QLocale());
            line->setValidator(validator);
        }
        return editor;
    }
};

// The scale of a grid column's register: register = value × scale.
double GradientScale(int column)
{
    return column == TK2040Frm::gcFlow ? Units::FlowPerMlMin : Units::TenthsPerUnit;
}

TLabeledEdit* NewEdit(const QString& caption, const char* name, TLabeledEdit::TEditMode mode, QWidget* parent)
{
    auto* edit = new TLabeledEdit(caption, mode, parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetCaptionWidth(150);
    edit->SetEditWidth(90);
    return edit;
}

QComboBox* NewCombo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    return combo;
}

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TK2040Frm::TK2040Frm(QWidget* parent)
    : TDevicePanel(std::make_unique<TMBK2040>(), parent), Modbus(ModBus), ModBus2047(new TMBK2047),
      acReadLimits(new QAction(QStringLiteral("Read"), this)),
      acWriteLimits(new QAction(QStringLiteral("Write"), this)),
      acResetParams(new QAction(QStringLiteral("Reset Parameters"), this)),
      acDegaserRead(new QAction(QStringLiteral("Read"), this)),
      acDegaserWrite(new QAction(QStringLiteral("Write"), this)),
      acReadProgram(new QAction(QStringLiteral("Read"), this)),
      acWriteProgram(new QAction(QStringLiteral("Write"), this)),
      acStartPump(new QAction(QStringLiteral("Start"), this)),
      acStopPump(new QAction(QStringLiteral("Stop"), this)), PumpStatusTimer(new QTimer(this)),
      VacuumTimer(new QTimer(this)), ResetPauseTimer(new QTimer(this)), FMap2047(ModBus2047)
{
    K2040Frm = this;
    setObjectName(QStringLiteral("K2040Frm"));
    setWindowTitle(QStringLiteral("Active Instrument: ORVAN K 2040/2045 HPLC Pump System"));
    StatusPanel->SetCaption(QStringLiteral("<B>  ORVAN K 2040/2045</B> HPLC Pump System"));
    SetStatusModel(QStringLiteral("K2040 Status:"));
    for (auto [action, name] : {std::pair{acReadLimits, "acReadLimits"},
                                {acWriteLimits, "acWriteLimits"},
                                {acResetParams, "acResetParams"},
                                {acDegaserRead, "acDegaserRead"},
                                {acDegaserWrite, "acDegaserWrite"},
                                {acReadProgram, "acReadProgram"},
                                {acWriteProgram, "acWriteProgram"},
                                {acStartPump, "acStartPump"},
                                {acStopPump, "acStopPump"}})
        action->setObjectName(QLatin1String(name));

    CreateMenusAndToolbar();
    CreateIdentityPage(
        {{QStringLiteral("Low-Pressure Quaternary Gradient"), QStringLiteral("High Pressure Binary Gradient"),
          QStringLiteral("Vacuum Degasser"), QStringLiteral("Active Gradient Mixer")},
         3});
    for (TTriStateCheckBox* box : cbDC)
        box->setEnabled(false);
    CreateSettingsPage();
    CreateOperationPage();
    CreateVacuumPage();
    CreateLogPage();

    for (QAction* action : {acReadInfo, acWriteInfo, acReadLimits, acWriteLimits, acDisconnect, acReadProgram,
                            acWriteProgram, acResetParams, acDegaserRead, acDegaserWrite})
        Register(action, [this] { return UpdateWhenCOMOpen(); });
    for (QAction* action : {acSearchDevice, acConnect, acSetupComPort})
        Register(action, [this] { return UpdateWhenCOMClosed(); });
    Register(acStartPump, [this] { return UpdateWhenStopped(); });
    Register(acStopPump, [this] { return UpdateWhenStarted(); });

    connect(acSearchDevice, &QAction::triggered, this, &TK2040Frm::acSearchDeviceExecute);
    connect(acReadLimits, &QAction::triggered, this, &TK2040Frm::acReadLimitsExecute);
    connect(acWriteLimits, &QAction::triggered, this, &TK2040Frm::acWriteLimitsExecute);
    connect(acResetParams, &QAction::triggered, this, &TK2040Frm::acResetParamsExecute);
    connect(acDegaserRead, &QAction::triggered, this, &TK2040Frm::acDegaserReadExecute);
    connect(acDegaserWrite, &QAction::triggered, this, &TK2040Frm::acDegaserWriteExecute);
    connect(acReadProgram, &QAction::triggered, this, &TK2040Frm::acReadProgramExecute);
    connect(acWriteProgram, &QAction::triggered, this, &TK2040Frm::acWriteProgramExecute);
    connect(acStartPump, &QAction::triggered, this, &TK2040Frm::acStartPumpExecute);
    connect(acStopPump, &QAction::triggered, this, &TK2040Frm::acStopPumpExecute);
    // After the skeleton's connect: a pump left running when the line was closed is watched again.
    connect(acConnect, &QAction::triggered, this, [this] {
        if (PortOpen() && FPumpState != psStopped)
            PumpStatusTimer->start();
    });

    PumpStatusTimer->setInterval(1000);
    connect(PumpStatusTimer, &QTimer::timeout, this, &TK2040Frm::PumpStatusTimerTimer);
    VacuumTimer->setInterval(5000);
    connect(VacuumTimer, &QTimer::timeout, this, &TK2040Frm::VacuumTimerTimer);
    ResetPauseTimer->setInterval(1000);
    ResetPauseTimer->setSingleShot(true);
    connect(ResetPauseTimer, &QTimer::timeout, this, &TK2040Frm::ResetPauseElapsed);
    if (APPDataModule)
        connect(APPDataModule, &TAPPDataModule::StateChanged, this, &TK2040Frm::PortStateChanged);

    FormCreate(OnSendPacket, OnReceivePacket);
    SelectMap(false);
    FPumpState = psStopped;
    PortStateChanged();
    ActionUpdater::RequestUpdate();
}

TK2040Frm::~TK2040Frm()
{
    // The K2047 map goes before the skeleton does; leave it pointing at the map it owns.
    ModBus = Modbus;
}

QWidget* TK2040Frm::CreateSettingsPage()
{
    auto* page = new QWidget(Pager);
    page->setObjectName(QStringLiteral("SettingsPage"));
    using Mode = TLabeledEdit::TEditMode;

    auto* pump = new QGroupBox(QStringLiteral("Pump Settings"), page);
    pump->setObjectName(QStringLiteral("PumpSettingsGroup"));
    auto* headLabel = new QLabel(QStringLiteral("Pump Head Type:"), pump);
    ECBPumphead =
        NewCombo("ECBPumphead",
                 {QStringLiteral("Micro - Stainless Steel"), QStringLiteral("Micro - PEEK"),
                  QStringLiteral("Analytical - Stainless Steel"), QStringLiteral("Analytical - PEEK"),
                  QStringLiteral("Semi-Preparative - Stainless Steel")},
                 pump);
    headLabel->setBuddy(ECBPumphead);
    headLabel->setFixedWidth(150);
    EHeadConstant = NewEdit(QStringLiteral("Head Constant (Flow):"), "EHeadConstant", Mode::Float, pump);
    EPressureComp = NewEdit(QStringLiteral("Pressure Compensation:"), "EPressureComp", Mode::Float, pump);
    ECompressibility = NewEdit(QStringLiteral("Compressibility:"), "ECompressibility", Mode::Float, pump);
    EMixCycleFactor = NewEdit(QStringLiteral("Mixing-Cycle Factor:"), "EMixCycleFactor", Mode::Float, pump);
    EPressureZero = NewEdit(QStringLiteral("Pressure Zero:"), "EPressureZero", Mode::Integer, pump);
    EHeadConstant->SetText(FormatFixed(1.0, 6, 3));
    EPressureComp->SetText(FormatFixed(1.0, 6, 3));
    ECompressibility->SetText(FormatFixed(1.0, 6, 3));
    EMixCycleFactor->SetText(FormatFixed(2.1, 6, 3));
    EPressureZero->SetText(QStringLiteral("1"));
    auto* pumpLayout = new QVBoxLayout(pump);
    auto* headRow = new QHBoxLayout;
    headRow->addWidget(headLabel);
    headRow->addWidget(ECBPumphead, 1);
    pumpLayout->addLayout(headRow);
    for (TLabeledEdit* edit :
         {EHeadConstant, EPressureComp, ECompressibility, EMixCycleFactor, EPressureZero})
        pumpLayout->addWidget(edit, 0, Qt::AlignLeft);
    auto* pumpButtons = new QHBoxLayout;
    pumpButtons->addWidget(ActionButton(acReadLimits, pump));
    pumpButtons->addWidget(ActionButton(acWriteLimits, pump));
    pumpButtons->addStretch();
    pumpLayout->addLayout(pumpButtons);

    auto* reset = new QGroupBox(QStringLiteral("Pump Reset"), page);
    reset->setObjectName(QStringLiteral("PumpResetGroup"));
    auto* resetLayout = new QHBoxLayout(reset);
    QToolButton* resetButton = ActionButton(acResetParams, reset);
    resetButton->setMinimumWidth(120);
    resetLayout->addWidget(resetButton);
    resetLayout->addStretch();

    auto* degasser = new QGroupBox(QStringLiteral("Degasser Settings"), page);
    degasser->setObjectName(QStringLiteral("DegasserSettingsGroup"));
    cbDegasserEnabled = new QCheckBox(QStringLiteral("Degasser Enabled"), degasser);
    cbDegasserEnabled->setObjectName(QStringLiteral("cbDegasserEnabled"));
    auto* modeLabel = new QLabel(QStringLiteral("Operation Mode:"), degasser);
    cbDegasserMode = NewCombo(
        "cbDegasserMode", {QStringLiteral("Continuous Mode"), QStringLiteral("Hysteresis Mode")}, degasser);
    // Shows "Hysteresis Mode" although no item is selected yet.
    cbDegasserMode->setPlaceholderText(QStringLiteral("Hysteresis Mode"));
    modeLabel->setBuddy(cbDegasserMode);
    EVacFailTime = NewEdit(QStringLiteral("Vacuum-Fail Time:"), "EVacFailTime", Mode::Integer, degasser);
    EVacFailTime->SetSuffix(QStringLiteral(" sec."));
    EVacFailTime->SetHint(QStringLiteral("(default: 180)"));
    EHysteresis = NewEdit(QStringLiteral("Hysteresis:"), "EHysteresis", Mode::Integer, degasser);
    EHysteresis->SetSuffix(QStringLiteral(" mbar"));
    EHysteresis->SetHint(QStringLiteral("(default: 20)"));
    EVacLevel = NewEdit(QStringLiteral("Vacuum Level:"), "EVacLevel", Mode::Integer, degasser);
    EVacLevel->SetSuffix(QStringLiteral(" mbar"));
    EVacLevel->SetHint(QStringLiteral("(default: 800)"));
    auto* speedLabel = new QLabel(QStringLiteral("Pump Speed:"), degasser);
    cbPumpSpeed =
        NewCombo("cbPumpSpeed", {QStringLiteral("Low Speed"), QStringLiteral("High Speed")}, degasser);
    speedLabel->setBuddy(cbPumpSpeed);
    for (QLabel* label : {modeLabel, speedLabel})
        label->setFixedWidth(150);
    auto* degasserLayout = new QVBoxLayout(degasser);
    degasserLayout->addWidget(cbDegasserEnabled);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(cbDegasserMode, 1);
    degasserLayout->addLayout(modeRow);
    for (TLabeledEdit* edit : {EVacFailTime, EHysteresis, EVacLevel})
        degasserLayout->addWidget(edit, 0, Qt::AlignLeft);
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(speedLabel);
    speedRow->addWidget(cbPumpSpeed, 1);
    degasserLayout->addLayout(speedRow);
    auto* degasserButtons = new QHBoxLayout;
    degasserButtons->addWidget(ActionButton(acDegaserRead, degasser));
    degasserButtons->addWidget(ActionButton(acDegaserWrite, degasser));
    degasserButtons->addStretch();
    degasserLayout->addLayout(degasserButtons);

    auto* left = new QVBoxLayout;
    left->addWidget(pump);
    left->addWidget(reset);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(degasser);
    right->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addLayout(right);
    layout->addStretch();
    Pager->addTab(page, QStringLiteral("Instrument Settings"));
    return page;
}

QWidget* TK2040Frm::CreateOperationPage()
{
    auto* page = new QWidget(Pager);
    page->setObjectName(QStringLiteral("OperationPage"));

    auto* program = new QGroupBox(QStringLiteral("Gradient Program"), page);
    program->setObjectName(QStringLiteral("GradientGroup"));
    GradientGrid = new QTableWidget(GradientSteps, GradientColumns, program);
    GradientGrid->setObjectName(QStringLiteral("GradientGrid"));
    GradientGrid->setAccessibleName(QStringLiteral("Gradient Program"));
    GradientGrid->setHorizontalHeaderLabels(GradientHeaders);
    GradientGrid->verticalHeader()->hide();
    GradientGrid->verticalHeader()->setDefaultSectionSize(22);
    GradientGrid->setItemDelegate(new TGradientGridDelegate(GradientGrid));
    GradientGrid->setColumnWidth(gcStep, 36);
    for (int column = gcFlow; column < GradientColumns; ++column)
        GradientGrid->setColumnWidth(column, 70);
    const QBrush fixed = GradientGrid->palette().button();
    for (int step = 0; step < GradientSteps; ++step) {
        auto* header = new QTableWidgetItem(QString::number(step));
        header->setFlags(Qt::ItemIsEnabled);
        header->setBackground(fixed);
        header->setTextAlignment(Qt::AlignCenter);
        GradientGrid->setItem(step, gcStep, header);
        for (int column = gcFlow; column < GradientColumns; ++column) {
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GradientGrid->setItem(step, column, cell);
        }
    }
    // The grid takes the size of its 21 rows, so the buttons stay right under the last step.
    GradientGrid->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    GradientGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* programLayout = new QVBoxLayout(program);
    programLayout->addWidget(GradientGrid);
    auto* programButtons = new QHBoxLayout;
    programButtons->addWidget(ActionButton(acReadProgram, program));
    programButtons->addWidget(ActionButton(acWriteProgram, program));
    programButtons->addStretch();
    programLayout->addLayout(programButtons);

    auto* control = new QGroupBox(QStringLiteral("Instrument Control"), page);
    control->setObjectName(QStringLiteral("InstrumentControlGroup"));
    auto display = [control](const QString& caption, const char* name, const QString& suffix) {
        TLabeledEdit* edit = NewEdit(caption, name, TLabeledEdit::TEditMode::Text, control);
        edit->SetCaptionWidth(70);
        edit->SetSuffix(suffix);
        edit->SetReadOnly(true);
        edit->SetAlignment(Qt::AlignRight);
        return edit;
    };
    ESFlow = display(QStringLiteral("Flow:"), "ESFlow", QStringLiteral(" ml/min"));
    ESPressure = display(QStringLiteral("Pressure:"), "ESPressure", QStringLiteral(" bar"));
    ESA = display(QStringLiteral("A"), "ESA", QStringLiteral(" %"));
    ESB = display(QStringLiteral("B"), "ESB", QStringLiteral(" %"));
    ESC = display(QStringLiteral("C"), "ESC", QStringLiteral(" %"));
    ESD = display(QStringLiteral("D"), "ESD", QStringLiteral(" %"));
    ESVacuum = display(QStringLiteral("Vacuum:"), "ESVacuum", QStringLiteral(" mbar"));
    auto* controlLayout = new QVBoxLayout(control);
    auto* controlButtons = new QHBoxLayout;
    controlButtons->addWidget(ActionButton(acStartPump, control));
    controlButtons->addWidget(ActionButton(acStopPump, control));
    controlButtons->addStretch();
    controlLayout->addLayout(controlButtons);
    for (TLabeledEdit* edit : {ESFlow, ESPressure, ESA, ESB, ESC, ESD, ESVacuum})
        controlLayout->addWidget(edit, 0, Qt::AlignLeft);

    auto* groups = new QHBoxLayout;
    groups->addWidget(program, 0, Qt::AlignTop);
    groups->addWidget(control, 0, Qt::AlignTop);
    groups->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(groups);
    layout->addStretch();
    Pager->addTab(page, QStringLiteral("Instrument Operation"));
    return page;
}

QWidget* TK2040Frm::CreateVacuumPage()
{
    auto* page = new QWidget(Pager);
    page->setObjectName(QStringLiteral("VacuumPage"));
    auto* group = new QGroupBox(QStringLiteral("Vacuum Level"), page);
    group->setObjectName(QStringLiteral("VacuumGroup"));
    lblVacuumPlot = new QLabel(QStringLiteral("Current Vacuum Level:  ??? mBar"), group);
    lblVacuumPlot->setObjectName(QStringLiteral("lblVacuumPlot"));
    VacuumGraph = new TLineChart(group);
    VacuumGraph->setObjectName(QStringLiteral("VacuumGraph"));
    VacuumGraph->setAccessibleName(QStringLiteral("Vacuum Level"));
    VacuumGraph->AddSeries(QStringLiteral("Vacuum"));
    VacuumGraph->SetLegendVisible(false);
    VacuumGraph->SetXCaption(QStringLiteral("Time [min.]"));
    VacuumGraph->SetYCaption(QStringLiteral("Vacuum [mBar]"));
    VacuumGraph->SetXFollowsData(true);
    VacuumGraph->setMinimumSize(420, 260);
    btnVacuumStart = NewButton(QStringLiteral("Start"), "Button3", group);
    btnVacuumStop = NewButton(QStringLiteral("Stop"), "Button4", group);
    btnUnzoom = NewButton(QStringLiteral("Unzoom"), "Button1", group);
    btnAutoscale = NewButton(QStringLiteral("Autoscale"), "Button2", group);
    btnVacuumClear = NewButton(QStringLiteral("Clear"), "Button5", group);
    connect(btnVacuumStart, &QPushButton::clicked, this, &TK2040Frm::Button3Click);
    connect(btnVacuumStop, &QPushButton::clicked, this, &TK2040Frm::Button4Click);
    connect(btnUnzoom, &QPushButton::clicked, this, &TK2040Frm::Button1Click);
    connect(btnAutoscale, &QPushButton::clicked, this, &TK2040Frm::Button2Click);
    connect(btnVacuumClear, &QPushButton::clicked, this, &TK2040Frm::Button5Click);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {btnVacuumStart, btnVacuumStop, btnUnzoom, btnAutoscale, btnVacuumClear})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* plot = new QHBoxLayout;
    plot->addWidget(VacuumGraph, 1);
    plot->addLayout(buttons);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(lblVacuumPlot);
    groupLayout->addLayout(plot, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group, 1);
    Pager->addTab(page, QStringLiteral("Vacuum"));
    return page;
}

void TK2040Frm::SelectMap(bool k2047)
{
    FIsK2047 = k2047;
    ModBus = FIsK2047 ? ModBus2047 : Modbus;
}

bool TK2040Frm::PumpActionsAllowed() const
{
    return PortOpen() && !ResetPauseTimer->isActive();
}

bool TK2040Frm::UpdateWhenCOMOpen() const
{
    return PumpActionsAllowed();
}

bool TK2040Frm::UpdateWhenCOMClosed() const
{
    return !PortOpen();
}

bool TK2040Frm::UpdateWhenStopped() const
{
    return PumpActionsAllowed() && (FPumpState == psStopped || FPumpState == psHold);
}

bool TK2040Frm::UpdateWhenStarted() const
{
    return PumpActionsAllowed() && (FPumpState == psHold || FPumpState == psRun);
}

void TK2040Frm::PortStateChanged()
{
    const bool open = PortOpen();
    if (!open) {
        // Nothing can be sent: the polls stop, and start again on "Connect" while the pump runs.
        PumpStatusTimer->stop();
        VacuumTimer->stop();
        FPollTail.reset();
    }
    btnVacuumStart->setEnabled(PumpActionsAllowed());
}

void TK2040Frm::acSearchDeviceExecute()
{
    auto* dialog = new TInstrumentSearchDlg(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->DeviceClass = dcK2040;
    connect(dialog, &QDialog::finished, this, [this] {
        StatusBar->show();
        UpdateStatusBar();
    });
    dialog->open();
}

bool TK2040Frm::SendComboIndex(const QString& field, const QComboBox* combo, const QString& caption)
{
    if (combo->currentIndex() < 0) {
        MessageBoxes::Error(this,
                            QStringLiteral("No item is selected in \"%1\"; this value and the ones after it "
                                           "were not sent.")
                                .arg(caption));
        return false;
    }
    return SendTxValue(field, combo->currentIndex());
}

void TK2040Frm::acReadLimitsExecute()
{
    for (const char* field : {"Pump_Head_Installed", "Pump_Head_Constant", "Pump_Pressure_Compensation",
                              "Pump_Compressibility", "Pump_Pressure_Zero", "Pump_MixCycle_Factor"})
        SendRxCOMItem(QLatin1String(field));
}

void TK2040Frm::acWriteLimitsExecute()
{
    if (!SendComboIndex(QStringLiteral("Pump_Head_Installed"), ECBPumphead, QStringLiteral("Pump Head Type")))
        return;
    auto sendThousandths = [this](const char* field, const TLabeledEdit* edit) {
        const auto value = FloatOrError(this, edit->Text());
        return value && SendTxValue(QLatin1String(field), RoundHalfEven(*value * 1000.0));
    };
    if (!sendThousandths("Pump_Head_Constant", EHeadConstant) ||
        !sendThousandths("Pump_Pressure_Compensation", EPressureComp) ||
        !sendThousandths("Pump_Compressibility", ECompressibility))
        return;
    const auto zero = IntegerOrError(this, EPressureZero->Text());
    if (!zero || !SendTxValue(QStringLiteral("Pump_Pressure_Zero"), *zero))
        return;
    sendThousandths("Pump_MixCycle_Factor", EMixCycleFactor);
}

void TK2040Frm::acResetParamsExecute()
{
    if (ResetPauseTimer->isActive() || !PortOpen())
        return;
    // The instrument needs a second before the reset; the window stays usable, but nothing of this panel
    // is sent meanwhile: the pump's actions are disabled and the polls wait.
    const bool statusPoll = PumpStatusTimer->isActive();
    const bool vacuumPlot = VacuumTimer->isActive();
    PumpStatusTimer->stop();
    VacuumTimer->stop();
    FResumeStatusPoll = statusPoll;
    FResumeVacuumPlot = vacuumPlot;
    ResetPauseTimer->start();
    btnVacuumStart->setEnabled(false);
    ActionUpdater::RequestUpdate();
}

void TK2040Frm::ResetPauseElapsed()
{
    if (PortOpen()) {
        SendTxCOMItem(QStringLiteral("CMD_Load_Default"), QStringLiteral("0001")) &&
            SendTxCOMItem(QStringLiteral("CMD_Reset_Runtime"), QStringLiteral("0001")) &&
            SendTxCOMItem(QStringLiteral("CMD_Params_Save"), QStringLiteral("0001"));
        if (FResumeStatusPoll)
            PumpStatusTimer->start();
        if (FResumeVacuumPlot)
            VacuumTimer->start();
    }
    btnVacuumStart->setEnabled(PumpActionsAllowed());
    ActionUpdater::RequestUpdate();
}

void TK2040Frm::acDegaserReadExecute()
{
    for (const char* field :
         {"Pump_Degaser_Enabled", "Pump_Degaser_Mode", "Pump_Degaser_Speed", "Pump_Degaser_VacuumLevel",
          "Pump_Degaser_VacuumTime", "Pump_Degaser_VacuumHysteresis"})
        SendRxCOMItem(QLatin1String(field));
}

void TK2040Frm::acDegaserWriteExecute()
{
    if (!SendTxCOMItem(QStringLiteral("Pump_Degaser_Enabled"),
                       cbDegasserEnabled->isChecked() ? QStringLiteral("0001") : QStringLiteral("0000")) ||
        !SendComboIndex(QStringLiteral("Pump_Degaser_Mode"), cbDegasserMode,
                        QStringLiteral("Operation Mode")) ||
        !SendComboIndex(QStringLiteral("Pump_Degaser_Speed"), cbPumpSpeed, QStringLiteral("Pump Speed")))
        return;
    for (auto [field, edit] : {std::pair{"Pump_Degaser_VacuumLevel", EVacLevel},
                               {"Pump_Degaser_VacuumTime", EVacFailTime},
                               {"Pump_Degaser_VacuumHysteresis", EHysteresis}}) {
        const auto value = IntegerOrError(this, edit->Text());
        if (!value || !SendTxValue(QLatin1String(field), *value))
            return;
    }
}

int TK2040Frm::GradientStepAddress(int step)
{
    return step == 0 ? GradientFirstAddress : GradientFirstAddress - 1 + 6 * step;
}

QString TK2040Frm::GradientCell(int step, int column) const
{
    const QTableWidgetItem* item = GradientGrid->item(step, column);
    return item ? item->text() : QString();
}

void TK2040Frm::SetGradientCell(int step, int column, const QString& text)
{
    if (QTableWidgetItem* item = GradientGrid->item(step, column))
        item->setText(text);
}

void TK2040Frm::QueueHandBuilt(const QString& field, const QString& frame, TModBusAccess access)
{
    if (!APPDataModule)
        return;
    TxItem = std::make_shared<TComQueueItem>(field, QStringLiteral("0000"));
    TxItem->TxBuffer = frame;
    TxItem->Access = access;
    TxItem->Is32Bit = false;
    APPDataModule->COM_SendStr(TxItem);
    StatusTimer->start();
    UpdateStatusBar();
}

void TK2040Frm::acReadProgramExecute()
{
    ReadGradientprogram();
}

void TK2040Frm::acWriteProgramExecute()
{
    WriteGradientprogram();
}

void TK2040Frm::ReadGradientprogram()
{
    for (int step = 0; step < GradientSteps; ++step) {
        const QString count = step == 0 ? QStringLiteral("0005") : QStringLiteral("0006");
        QueueHandBuilt(GradientFieldPrefix + QString::number(step),
                       QLatin1Char(':') + ModBus->SlaveAddress() + QLatin1String("03") +
                           Dec2Hex(GradientStepAddress(step), 4) + count + QLatin1String("??"),
                       mbaRead);
    }
}

void TK2040Frm::WriteGradientprogram()
{
    for (int step = 0; step < GradientSteps; ++step) {
        QString values;
        for (int column = gcFlow; column < GradientColumns; ++column) {
            if (step == 0 && column == gcTime)
                continue; // step 0 starts at time 0 and has no time register
            const QString text = GradientCell(step, column);
            const auto value = FloatOrError(this, text);
            if (!value)
                return;
            const double scale = GradientScale(column);
            const qint64 registerValue = RoundHalfEven(*value * scale);
            if (registerValue < 0 || registerValue > 0xFFFF) {
                MessageBoxes::Error(
                    this, QStringLiteral("Step %1, \"%2\": %3 is out of range (0 to %4); this step and "
                                         "the ones after it were not sent.")
                              .arg(step)
                              .arg(GradientHeaders[column], text.trimmed(),
                                   FormatFixed(0xFFFF / scale, 6, column == gcFlow ? 3 : 1)));
                return;
            }
            values += Dec2Hex(static_cast<std::int32_t>(registerValue), 4);
        }
        const QString header = step == 0 ? QStringLiteral("00050A") : QStringLiteral("00060C");
        QueueHandBuilt(GradientFieldPrefix + QString::number(step),
                       QLatin1Char(':') + ModBus->SlaveAddress() + QLatin1String("10") +
                           Dec2Hex(GradientStepAddress(step), 4) + header + values + QLatin1String("??"),
                       mbaWrite);
    }
}

void TK2040Frm::DecodeGradientStep(int step, const QString& data)
{
    if (step < 0 || step >= GradientSteps)
        return;
    auto word = [&data](int index) { return double(Hex2Dec(data.mid(4 * index, 4))); };
    SetGradientCell(step, gcFlow, FormatFixed(word(0) / Units::FlowPerMlMin, 6, 4));
    int next = 1;
    if (step == 0) {
        SetGradientCell(step, gcTime, FormatFixed(0.0, 6, 1));
    } else {
        SetGradientCell(step, gcTime, FormatFixed(word(1) / Units::TenthsPerUnit, 6, 1));
        next = 2;
    }
    for (int column = gcA; column <= gcD; ++column, ++next)
        SetGradientCell(step, column, FormatFixed(word(next) / Units::TenthsPerUnit, 6, 1));
}

void TK2040Frm::acStartPumpExecute()
{
    switch (FPumpState) {
    case psStopped:
        SendTxCOMItem(QStringLiteral("CMD_Pump_Start"), QStringLiteral("0001"));
        PumpStatusTimer->start();
        FPumpState = psHold;
        break;
    case psHold:
        SendTxCOMItem(QStringLiteral("CMD_Pump_Start"), QStringLiteral("0001"));
        FPumpState = psRun;
        break;
    case psRun:
        break;
    }
    ActionUpdater::RequestUpdate();
}

void TK2040Frm::acStopPumpExecute()
{
    FPumpState = psStopped;
    SendTxCOMItem(QStringLiteral("CMD_Pump_Stop"), QStringLiteral("0001"));
    PumpStatusTimer->stop();
    ActionUpdater::RequestUpdate();
}

void TK2040Frm::QueuePoll(std::initializer_list<const char*> fields)
{
    // A slow or silent instrument must not make the queue grow without end: a poll waits for the last
    // read of the one before.
    if (FPollTail)
        return;
    for (const char* field : fields)
        SendRxCOMItem(QLatin1String(field));
    FPollTail = TxItem;
}

void TK2040Frm::ReceivePumpPacket(const TComQueueItemPtr& item)
{
    if (item == FPollTail)
        FPollTail.reset();
    ReceivePacket(item);
}

void TK2040Frm::PumpStatusTimerTimer()
{
    QueuePoll({"Pump_Status_Flow", "Pump_Status_Pressure", "Pump_Status_A", "Pump_Status_B", "Pump_Status_C",
               "Pump_Status_D", "Vacuum_Level"});
}

void TK2040Frm::Button3Click()
{
    if (!PumpActionsAllowed())
        return;
    PumpStatusTimer->stop();
    VacuumTimer->setInterval(1000);
    VacuumTimer->start();
    QueuePoll({"Vacuum_Level"});
}

void TK2040Frm::Button4Click()
{
    VacuumTimer->stop();
    // The vacuum plot had taken over the status poll; a running pump is watched again.
    if (FPumpState != psStopped && PumpActionsAllowed())
        PumpStatusTimer->start();
}

void TK2040Frm::VacuumTimerTimer()
{
    QueuePoll({"Vacuum_Level"});
    FVacuumPlotTime += VacuumTimer->interval() / Units::MsPerMinute;
}

void TK2040Frm::Button1Click()
{
    VacuumGraph->SetXFollowsData(true);
    VacuumGraph->ResetZoom();
}

void TK2040Frm::Button2Click()
{
    VacuumGraph->Autoscale();
}

void TK2040Frm::Button5Click()
{
    VacuumGraph->Clear();
    FVacuumPlotTime = 0;
}

void TK2040Frm::AddVacuumReading(int value)
{
    const TChartUpdate update(*VacuumGraph);
    ESVacuum->SetText(QString::number(value));
    VacuumGraph->Append(0, FVacuumPlotTime, value);
    lblVacuumPlot->setText(QStringLiteral("Current Vacuum Level: %1 mBar").arg(value));
}

bool TK2040Frm::IsLoggedWhenSent(const QString& field) const
{
    return field != VacuumField && TDevicePanel::IsLoggedWhenSent(field);
}

bool TK2040Frm::IsLoggedWhenReceived(const QString& field) const
{
    return field != VacuumField;
}

void TK2040Frm::DecodeAnswer(const QString& field, const TModBusTokens& tokens)
{
    const int value = Hex2Dec(tokens.Data);
    auto thousandths = [value] { return FormatFixed(value / 1000.0, 6, 3); };
    auto tenths = [value] { return FormatFixed(value / Units::TenthsPerUnit, 6, 1); };

    if (field.startsWith(GradientFieldPrefix)) {
        bool ok = false;
        const int step = field.mid(GradientFieldPrefix.size()).toInt(&ok);
        if (ok)
            DecodeGradientStep(step, tokens.Data);
    } else if (field == QLatin1String("Options")) {
        // The high-pressure binary gradient pump has its degasser and vacuum at other addresses.
        SelectMap(CheckBit(static_cast<std::uint16_t>(value), 1));
    } else if (field == QLatin1String("Pump_Head_Installed")) {
        ECBPumphead->setCurrentIndex(value);
    } else if (field == QLatin1String("Pump_Head_Constant")) {
        EHeadConstant->SetText(thousandths());
    } else if (field == QLatin1String("Pump_Pressure_Compensation")) {
        EPressureComp->SetText(thousandths());
    } else if (field == QLatin1String("Pump_Compressibility")) {
        ECompressibility->SetText(thousandths());
    } else if (field == QLatin1String("Pump_Pressure_Zero")) {
        EPressureZero->SetText(QString::number(value));
    } else if (field == QLatin1String("Pump_MixCycle_Factor")) {
        EMixCycleFactor->SetText(thousandths());
    } else if (field == QLatin1String("Pump_Degaser_Enabled")) {
        cbDegasserEnabled->setChecked(value == 1);
    } else if (field == QLatin1String("Pump_Degaser_Mode")) {
        cbDegasserMode->setCurrentIndex(value == 1 ? 1 : 0);
    } else if (field == QLatin1String("Pump_Degaser_Speed")) {
        cbPumpSpeed->setCurrentIndex(value);
    } else if (field == QLatin1String("Pump_Degaser_VacuumLevel")) {
        EVacLevel->SetText(QString::number(value));
    } else if (field == QLatin1String("Pump_Degaser_VacuumTime")) {
        EVacFailTime->SetText(QString::number(value));
    } else if (field == QLatin1String("Pump_Degaser_VacuumHysteresis")) {
        EHysteresis->SetText(QString::number(value));
    } else if (field == QLatin1String("Pump_Status_Flow")) {
        ESFlow->SetText(FormatFixed(value / Units::FlowPerMlMin, 6, 3));
    } else if (field == QLatin1String("Pump_Status_Pressure")) {
        ESPressure->SetText(tenths());
    } else if (field == QLatin1String("Pump_Status_A")) {
        ESA->SetText(tenths());
    } else if (field == QLatin1String("Pump_Status_B")) {
        ESB->SetText(tenths());
    } else if (field == QLatin1String("Pump_Status_C")) {
        ESC->SetText(tenths());
    } else if (field == QLatin1String("Pump_Status_D")) {
        ESD->SetText(tenths());
    } else if (field == VacuumField) {
        if (tokens.Data.isEmpty())
            ESVacuum->SetText(QStringLiteral("0")); // no answer: shown as 0, but never plotted as a vacuum
        else
            AddVacuumReading(value);
    }
}
