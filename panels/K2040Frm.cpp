/*
 * Builds the pump window on the device panel skeleton: a settings page, a gradient program grid
 * with a control readout, and a vacuum plot, with each control bound to its register through the
 * parameter tables. Actions queue reads and writes through the skeleton; answers come back through
 * ReceivePacket and DecodeAnswer, which fill the controls, the grid and the plot. Three timers
 * drive the work: the status poll, the vacuum poll, and a single-shot pause before the reset
 * commands. A closed line stops all three. Two register maps are held, and an Options answer picks
 * which one ModBus points to.
 */
#include "panels/K2040Frm.h"

#include "comm/APPDataModule.h"
#include "comm/PortCatalogue.h"
#include "modbus/DeviceData.h"
#include "panels/InstrumentSearchDlg.h"
#include "reports/PrintPreviewFrm.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"
#include "util/Units.h"
#include "widgets/ActionUpdater.h"
#include "widgets/FieldStates.h"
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

#include <algorithm>

// FormCreate<K2040Frm> reaches the window through this QPointer, so the log procedures call only a
// window that is still open.
QPointer<TK2040Frm> K2040Frm;

namespace {

const TParameterRow& VacuumReadout = K2040Parameters::VacuumReadout;
// Computed once. It names the vacuum poll items, and the logging filters use it to leave those
// items out of the communication log.
const QString VacuumField = VacuumReadout.FieldName();

enum class TGridEditor
{
    None,
    Float,
    Text
};

// Flow, time and the shares A to C take the floating-point editor; D the plain text editor.
TGridEditor GradientGridGetEditorType(int column)
{
    // The range test relies on the columns from gcFlow to gcC being consecutive. The step column
    // and anything past gcD get no special editor.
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
        // Only a line-edit editor in a float column gets the number validator. It uses the current
        // locale, so the decimal separator follows the system settings. Column D and other editor
        // kinds keep the default editor.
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

QComboBox* NewCombo(const TParameterRow& row, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(row.ControlName());
    combo->addItems(row.ItemTexts());
    // No item is selected, so the combo shows no value until a read decodes one.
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

// Modbus keeps the K2040 map that the skeleton owns, so SelectMap can switch ModBus back to it
// after pointing it at the K2047 map.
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
    // Only the first three option captions are shown (the 3 is VisibleOptions).
    CreateIdentityPage(
        {{QStringLiteral("Low-Pressure Quaternary Gradient"), QStringLiteral("High Pressure Binary Gradient"),
          QStringLiteral("Vacuum Degasser"), QStringLiteral("Active Gradient Mixer")},
         3});
    // The device class boxes only display what is read; the user cannot change them here.
    for (TTriStateCheckBox* box : cbDC)
        box->setEnabled(false);
    CreateSettingsPage();
    CreateOperationPage();
    CreateVacuumPage();
    CreateLogPage();
    BindReadValues();

    // These actions need an open line and no reset pause in progress. UpdateWhenCOMOpen returns
    // PumpActionsAllowed.
    for (QAction* action : {acReadInfo, acWriteInfo, acPrint, acReadLimits, acWriteLimits, acDisconnect,
                            acReadProgram, acWriteProgram, acResetParams, acDegaserRead, acDegaserWrite})
        Register(action, [this] { return UpdateWhenCOMOpen(); });
    for (QAction* action : {acSearchDevice, acConnect, acSetupComPort})
        Register(action, [this] { return UpdateWhenCOMClosed(); });
    // Start and Stop also depend on FPumpState and on whether a poll is running, through
    // UpdateWhenStopped and UpdateWhenStarted.
    Register(acStartPump, [this] { return UpdateWhenStopped(); });
    Register(acStopPump, [this] { return UpdateWhenStarted(); });

    connect(acSearchDevice, &QAction::triggered, this, &TK2040Frm::acSearchDeviceExecute);
    connect(acPrint, &QAction::triggered, this, &TK2040Frm::acPrintExecute);
    connect(acReadLimits, &QAction::triggered, this, &TK2040Frm::acReadLimitsExecute);
    connect(acWriteLimits, &QAction::triggered, this, &TK2040Frm::acWriteLimitsExecute);
    connect(acResetParams, &QAction::triggered, this, &TK2040Frm::acResetParamsExecute);
    connect(acDegaserRead, &QAction::triggered, this, &TK2040Frm::acDegaserReadExecute);
    connect(acDegaserWrite, &QAction::triggered, this, &TK2040Frm::acDegaserWriteExecute);
    connect(acReadProgram, &QAction::triggered, this, &TK2040Frm::acReadProgramExecute);
    connect(acWriteProgram, &QAction::triggered, this, &TK2040Frm::acWriteProgramExecute);
    connect(acStartPump, &QAction::triggered, this, &TK2040Frm::acStartPumpExecute);
    connect(acStopPump, &QAction::triggered, this, &TK2040Frm::acStopPumpExecute);
    PumpStatusTimer->setInterval(1000);
    connect(PumpStatusTimer, &QTimer::timeout, this, &TK2040Frm::PumpStatusTimerTimer);
    VacuumTimer->setInterval(5000);
    connect(VacuumTimer, &QTimer::timeout, this, &TK2040Frm::VacuumTimerTimer);
    ResetPauseTimer->setInterval(1000);
    ResetPauseTimer->setSingleShot(true);
    connect(ResetPauseTimer, &QTimer::timeout, this, &TK2040Frm::ResetPauseElapsed);
    // Without a data module, only the constructor's own call below applies the port state.
    if (APPDataModule)
        connect(APPDataModule, &TAPPDataModule::StateChanged, this, &TK2040Frm::PortStateChanged);

    // Binds the line's log to this window only after every page exists, so a logged frame never
    // meets a half-built panel.
    FormCreate<K2040Frm>();
    // The K2040 map is used until an Options answer says the instrument needs the other one.
    SelectMap(false);
    FPumpState = psStopped;
    // Applies the current port state once, since no StateChanged signal came before the connection
    // was made.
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

    auto* pump = new QGroupBox(QStringLiteral("Pump Settings"), page);
    pump->setObjectName(QStringLiteral("PumpSettingsGroup"));
    auto* headLabel = new QLabel(PumpSettings[0].CaptionText(), pump);
    ECBPumphead = NewCombo(PumpSettings[0], pump);
    headLabel->setBuddy(ECBPumphead);
    headLabel->setFixedWidth(150);
    // Every settings edit gets a 150-pixel caption and a 90-pixel field, so the edits line up with
    // the 150-pixel combo labels. The initial texts show until a read replaces them.
    auto edit = [this](const TParameterRow& row, QWidget* parent, const QString& initial) {
        TLabeledEdit* created = CreateParameterEdit(row, parent);
        created->SetCaptionWidth(150);
        created->SetEditWidth(90);
        created->SetText(initial);
        return created;
    };
    EHeadConstant = edit(PumpSettings[1], pump, FormatFixed(1.0, 6, 3));
    EPressureComp = edit(PumpSettings[2], pump, FormatFixed(1.0, 6, 3));
    ECompressibility = edit(PumpSettings[3], pump, FormatFixed(1.0, 6, 3));
    EPressureZero = edit(PumpSettings[4], pump, QStringLiteral("1"));
    EMixCycleFactor = edit(PumpSettings[5], pump, FormatFixed(2.1, 6, 3));
    auto* pumpLayout = new QVBoxLayout(pump);
    auto* headRow = new QHBoxLayout;
    headRow->addWidget(headLabel);
    headRow->addWidget(ECBPumphead, 1);
    pumpLayout->addLayout(headRow);
    // On screen the mix cycle factor comes before pressure zero, which is the reverse of their
    // order in PumpSettings.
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
    cbDegasserEnabled = new QCheckBox(DegasserSettings[0].CaptionText(), degasser);
    cbDegasserEnabled->setObjectName(DegasserSettings[0].ControlName());
    auto* modeLabel = new QLabel(DegasserSettings[1].CaptionText(), degasser);
    cbDegasserMode = NewCombo(DegasserSettings[1], degasser);
    // Shows "Hysteresis Mode" although no item is selected yet; it says so to screen readers.
    cbDegasserMode->setPlaceholderText(QStringLiteral("Hysteresis Mode"));
    cbDegasserMode->setAccessibleDescription(QStringLiteral("No mode chosen yet"));
    // Keeps the accessible description in step with the selection: index -1 (no choice) says so,
    // and any real choice clears the description.
    connect(cbDegasserMode, &QComboBox::currentIndexChanged, cbDegasserMode,
            [combo = cbDegasserMode](int index) {
                combo->setAccessibleDescription(index < 0 ? QStringLiteral("No mode chosen yet") : QString());
            });
    modeLabel->setBuddy(cbDegasserMode);
    // The degasser edits are laid out in table order 4, 5, 3, not in the order of the table.
    EVacFailTime = edit(DegasserSettings[4], degasser, QString());
    EHysteresis = edit(DegasserSettings[5], degasser, QString());
    EVacLevel = edit(DegasserSettings[3], degasser, QString());
    auto* speedLabel = new QLabel(DegasserSettings[2].CaptionText(), degasser);
    cbPumpSpeed = NewCombo(DegasserSettings[2], degasser);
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
    GradientGrid->setHorizontalHeaderLabels(K2040Gradient::Headers());
    GradientGrid->verticalHeader()->hide();
    GradientGrid->verticalHeader()->setDefaultSectionSize(22);
    GradientGrid->setItemDelegate(new TGradientGridDelegate(GradientGrid));
    GradientGrid->setColumnWidth(gcStep, 36);
    // Every column from gcFlow on is 70 pixels wide; the step column is narrower.
    for (int column = gcFlow; column < GradientColumns; ++column)
        GradientGrid->setColumnWidth(column, 70);
    const QBrush fixed = GradientGrid->palette().button();
    for (int step = 0; step < GradientSteps; ++step) {
        auto* header = new QTableWidgetItem(QString::number(step));
        // The step numbers are enabled but neither editable nor selectable, and they are painted
        // with the button brush so they look like headers.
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
    // The readouts are display-only text edits, right-aligned, with a 70-pixel caption.
    auto display = [this, control](const TParameterRow& row) {
        TLabeledEdit* edit = CreateParameterEdit(row, control);
        edit->SetMode(TLabeledEdit::TEditMode::Text);
        edit->SetCaptionWidth(70);
        edit->SetEditWidth(90);
        edit->SetReadOnly(true);
        edit->SetAlignment(Qt::AlignRight);
        return edit;
    };
    ESFlow = display(StatusReadout[0]);
    ESPressure = display(StatusReadout[1]);
    ESA = display(StatusReadout[2]);
    ESB = display(StatusReadout[3]);
    ESC = display(StatusReadout[4]);
    ESD = display(StatusReadout[5]);
    ESVacuum = display(VacuumReadout);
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
    // Only the vacuum plot's Start depends on the line and on the reset pause; Stop, Unzoom,
    // Autoscale and Clear are always enabled.
    Register(btnVacuumStart, [this] { return PumpActionsAllowed(); });
    for (QPushButton* button : {btnVacuumStop, btnUnzoom, btnAutoscale, btnVacuumClear})
        Register(button, [] { return true; });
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

void TK2040Frm::BindReadValues()
{
    // Every control a read fills is marked when that read fails, before it was ever read too.
    BindParameters(PumpSettings);
    BindParameters(DegasserSettings);
    BindParameters(StatusReadout);
    // The vacuum register marks both the readout edit and the plot label when its read fails.
    FieldStates->Bind(VacuumField, ESVacuum, VacuumReadout.FieldCaption());
    FieldStates->Bind(VacuumField, lblVacuumPlot, VacuumReadout.FieldCaption());
    for (int step = 0; step < GradientSteps; ++step) {
        for (int column = gcFlow; column < GradientColumns; ++column) {
            if (step == 0 && column == gcTime)
                continue; // not a register: step 0 starts at time 0
            // All cells of a step are bound to the one step field, so a failed read of that step
            // marks its whole row.
            FieldStates->BindCell(GradientField(step), GradientGrid, step, column,
                                  QStringLiteral("Step %1").arg(step));
        }
    }
}

QString TK2040Frm::GradientField(int step)
{
    return K2040Gradient::StepField(step);
}

void TK2040Frm::SelectMap(bool k2047)
{
    // From here on, every lookup, frame build and parse through ModBus uses the chosen map.
    FIsK2047 = k2047;
    ModBus = FIsK2047 ? ModBus2047 : Modbus;
}

bool TK2040Frm::PumpActionsAllowed() const
{
    // The one-second reset pause counts as busy: nothing of the pump may be sent during it.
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
    // A running pump whose readout ended with the line is watched again by "Start".
    return PumpActionsAllowed() &&
           (FPumpState == psStopped || FPumpState == psHold || (FPumpState == psRun && !IsWatching()));
}

bool TK2040Frm::IsWatching() const
{
    return PumpStatusTimer->isActive() || VacuumTimer->isActive();
}

bool TK2040Frm::UpdateWhenStarted() const
{
    return PumpActionsAllowed() && (FPumpState == psHold || FPumpState == psRun);
}

void TK2040Frm::PortStateChanged()
{
    // Opening the line starts nothing; only the user restarts the polls.
    if (PortOpen())
        return;
    // Nothing can be sent: the polls and the plot stop, and only the user starts them again.
    PumpStatusTimer->stop();
    VacuumTimer->stop();
    // Cleared so the first poll on a reopened line is not held back by the last poll of the closed
    // one.
    FPollTail.reset();
    // A pending reset is dropped, and the user is told, because ResetPauseElapsed will not run.
    if (ResetPauseTimer->isActive()) {
        ResetPauseTimer->stop();
        Tell(QStringLiteral("\"Reset Parameters\" was not sent: the line closed during its pause."));
    }
    ActionUpdater::RequestUpdate();
}

void TK2040Frm::acSearchDeviceExecute()
{
    if (UserState() == usNone)
        return;
    // Opened with open() rather than exec(), so the panel keeps running; the dialog deletes itself
    // when closed.
    auto* dialog = new TInstrumentSearchDlg(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->DeviceClass = dcK2040;
    connect(dialog, &QDialog::finished, this, [this] {
        StatusBar->show();
        UpdateStatusBar();
    });
    dialog->open();
}

void TK2040Frm::acPrintExecute()
{
    // A print already collecting answers is not started again; FReportItems holds the items of the
    // print in progress.
    if (!FReportItems.empty() || !PortOpen() || UserState() == usNone)
        return;
    FReportFailed.clear();
    for (const QString& field : IdentityFields()) {
        SendRxCOMItem(field);
        // TxItem is the item that SendRxCOMItem just queued. It is kept so that ReceivePacket can
        // recognise its report and the last one can open the protocol.
        FReportItems.push_back(TxItem);
    }
}

void TK2040Frm::acReadLimitsExecute()
{
    ReadParameters(PumpSettings);
}

void TK2040Frm::acWriteLimitsExecute()
{
    WriteParameters(PumpSettings);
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
    ActionUpdater::UpdateNow();
}

void TK2040Frm::ResetPauseElapsed()
{
    if (PortOpen()) {
        // The && chain stops at the first refused text. If CMD_Load_Default is refused, neither
        // the runtime reset nor the save is queued. The overall result is not needed.
        SendTxCOMItem(QStringLiteral("CMD_Load_Default"), QStringLiteral("0001")) &&
            SendTxCOMItem(QStringLiteral("CMD_Reset_Runtime"), QStringLiteral("0001")) &&
            SendTxCOMItem(QStringLiteral("CMD_Params_Save"), QStringLiteral("0001"));
        // The polls resume only on a line that is still open; on a closed line PortStateChanged
        // has already stopped them.
        if (FResumeStatusPoll)
            PumpStatusTimer->start();
        if (FResumeVacuumPlot)
            VacuumTimer->start();
    }
    ActionUpdater::UpdateNow();
}

void TK2040Frm::acDegaserReadExecute()
{
    ReadParameters(DegasserSettings);
}

void TK2040Frm::acDegaserWriteExecute()
{
    WriteParameters(DegasserSettings);
}

int TK2040Frm::GradientStepAddress(int step)
{
    return K2040Gradient::StepAddress(step);
}

int TK2040Frm::GradientStepRegisters(int step)
{
    return K2040Gradient::StepRegisters(step);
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
        // One read per step, built by address rather than through a parameter row: the step's
        // start address and register count come from K2040Gradient.
        SendAddressedItem(GradientField(step),
                          BuildReadFrame(ModBus->SlaveAddress(), TModbusFunction::ReadHoldingRegisters,
                                         GradientStepAddress(step), GradientStepRegisters(step)),
                          mbaRead);
    }
}

void TK2040Frm::WriteGradientprogram()
{
    if (UserState() == usNone)
        return;
    QStringList steps;
    for (int step = 0; step < GradientSteps; ++step)
        steps << GradientField(step);
    // All steps are checked for staleness before any is sent, so a stale step sends nothing.
    if (!MayWrite(steps))
        return;
    for (int step = 0; step < GradientSteps; ++step) {
        const std::optional<QString> values = GradientStepValues(step);
        // The first step that cannot be built stops the loop. Earlier steps are already queued,
        // and the message built with StepsSent says which ones.
        if (!values)
            return;
        SendAddressedItem(GradientField(step),
                          BuildWriteMultipleFrame(ModBus->SlaveAddress(), GradientStepAddress(step),
                                                  GradientStepRegisters(step), *values),
                          mbaWrite);
    }
}

std::optional<QString> TK2040Frm::GradientStepValues(int step)
{
    // A step nobody changed since it was read goes back as the digits read.
    std::optional<QString> read = FieldStates->UntouchedDigits(GradientField(step));
    // The read digits are reused only when they hold exactly four hex digits per register. For
    // example, 5 registers need 20 digits; any other length rebuilds the step from its cells.
    if (read && read->size() == qsizetype(4) * GradientStepRegisters(step))
        return read;
    QString values;
    for (int column = gcFlow; column < GradientColumns; ++column) {
        if (step == 0 && column == gcTime)
            continue; // step 0 starts at time 0 and has no time register
        const TParameterRow& cell = K2040Parameters::GradientCells[column - gcFlow];
        const QString text = GradientCell(step, column);
        const TTypedRegister typed = TypedRegisterValue(cell, text, false);
        QString problem = typed.Refusal;
        // An empty cell and an unparsable one get different messages; a value that does not fit
        // keeps the refusal from TypedRegisterValue.
        if (typed.NotANumber)
            problem = text.trimmed().isEmpty()
                          ? QStringLiteral("\"%1\" is empty.").arg(cell.FieldCaption())
                          : QStringLiteral("\"%1\": %2").arg(cell.FieldCaption(), NotAFloatMessage(text));
        if (!problem.isEmpty()) {
            MessageBoxes::Error(this,
                                QStringLiteral("Step %1, %2 %3").arg(step).arg(problem, StepsSent(step)));
            return std::nullopt;
        }
        // Each cell becomes four hex digits, which is one register, in column order.
        values += Dec2Hex(static_cast<std::int32_t>(typed.Value), 4);
    }
    return values;
}

QString TK2040Frm::StepsSent(int failed)
{
    // Example: failed 3 gives "Steps 0 to 2 were sent; step 3 and the ones after it were not.";
    // failed 1 names step 0 alone.
    if (failed == 0)
        return QStringLiteral("Nothing of the program was sent.");
    const QString sent = failed == 1   ? QStringLiteral("Step 0 was sent")
                         : failed == 2 ? QStringLiteral("Steps 0 and 1 were sent")
                                       : QStringLiteral("Steps 0 to %1 were sent").arg(failed - 1);
    return QStringLiteral("%1; step %2 and the ones after it were not.").arg(sent).arg(failed);
}

void TK2040Frm::DecodeGradientStep(int step, const QString& data)
{
    // Ignores an out-of-range step. Columns that StepTexts gives no text for are emptied, because
    // value() returns an empty string past the end.
    if (step < 0 || step >= GradientSteps)
        return;
    const QStringList texts = K2040Gradient::StepTexts(step, data);
    for (int column = gcFlow; column < GradientColumns; ++column)
        SetGradientCell(step, column, texts.value(column - gcFlow));
}

void TK2040Frm::acStartPumpExecute()
{
    if (!UpdateWhenStopped() || UserState() == usNone)
        return;
    // The readout runs while the pump does; one that ended with the line starts again here.
    switch (FPumpState) {
    case psStopped:
        SendTxCOMItem(QStringLiteral("CMD_Pump_Start"), QStringLiteral("0001"));
        PumpStatusTimer->start();
        FPumpState = psHold;
        break;
    case psHold:
        SendTxCOMItem(QStringLiteral("CMD_Pump_Start"), QStringLiteral("0001"));
        if (!IsWatching())
            PumpStatusTimer->start();
        FPumpState = psRun;
        break;
    case psRun:
        PumpStatusTimer->start(); // told to run already: nothing is sent
        break;
    }
    ActionUpdater::RequestUpdate();
}

void TK2040Frm::acStopPumpExecute()
{
    if (!UpdateWhenStarted() || UserState() == usNone)
        return;
    // The state changes before the send, so Start is offered again even if the stop command is
    // refused.
    FPumpState = psStopped;
    SendTxCOMItem(QStringLiteral("CMD_Pump_Stop"), QStringLiteral("0001"));
    PumpStatusTimer->stop();
    ActionUpdater::RequestUpdate();
}

void TK2040Frm::QueuePoll(std::initializer_list<QString> fields)
{
    // A slow or silent instrument must not make the queue grow without end: a poll waits for the last
    // read of the one before.
    if (FPollTail)
        return;
    // Example: the status tick queues seven reads with the vacuum last. Ticks are skipped until
    // that seventh item reports, whether answered or failed.
    for (const QString& field : fields)
        SendRxCOMItem(field);
    FPollTail = TxItem;
}

void TK2040Frm::ReceivePacket(const TComQueueItemPtr& item)
{
    // The poll tail is released before decoding, so a decoder that queues a poll is not blocked by
    // it.
    if (item == FPollTail)
        FPollTail.reset();
    TDevicePanel::ReceivePacket(item);
    // Checked after the skeleton has decoded the item, so the identity is in the record before its
    // bits are added. The last item of the print closes the collection.
    const auto collected = std::find(FReportItems.begin(), FReportItems.end(), item);
    if (collected != FReportItems.end())
        CollectForReport(item, collected + 1 == FReportItems.end());
}

void TK2040Frm::CollectForReport(const TComQueueItemPtr& item, bool last)
{
    TModBusTokens tokens;
    // Only an answered, unrefused item is parsed; otherwise the tokens stay empty and HasValue is
    // false.
    if (item->IsAnswered() && !item->IsRefused())
        tokens = ModBus->ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit);
    if (!HasValue(*item, tokens)) {
        // The record keeps what it held; the report asks before printing it.
        FReportFailed << item->Field;
    } else if (item->Field == QLatin1String("DeviceClass")) {
        // The texts and the version went into the record with the identity; the protocol also prints the
        // bits ("Pump" is checked on the pump's own protocol).
        Common_Data_DeviceData.DeviceClass = DeviceClassBits(tokens.Data);
    } else if (item->Field == QLatin1String("Options")) {
        Common_Data_DeviceData.Options = OptionBits(tokens.Data);
    }
    if (!last)
        return;
    FReportItems.clear();
    if (!item->HasReply()) {
        // The line closed before the identity was read: no protocol of old data. Said with the line's own
        // notice of the same event, in the same box.
        Tell(QStringLiteral(
            "The protocol was not opened: the line closed before the pump's identity was read."));
        return;
    }
    const QString port = APPDataModule ? APPDataModule->ComPort1->Port() : QString();
    bool simulated = false;
    // The report counts as simulated when the port in use matches a catalogue entry marked as
    // simulated.
    for (const TPortEntry& entry : PortCatalogue::AvailablePorts())
        simulated = simulated || (entry.Simulated && entry.Name == port);
    // Not from inside the engine's report: the window opens once the answer has been dealt with.
    QTimer::singleShot(0, this, [this, simulated, failed = FReportFailed] {
        TPrintPreviewFrm::Open(aiK2040, this, simulated, failed);
    });
}

void TK2040Frm::PumpStatusTimerTimer()
{
    // The timer stops itself when it finds the line closed, in case PortStateChanged has not run
    // yet.
    if (!PortOpen()) {
        PumpStatusTimer->stop();
        return;
    }
    QueuePoll({StatusReadout[0].FieldName(), StatusReadout[1].FieldName(), StatusReadout[2].FieldName(),
               StatusReadout[3].FieldName(), StatusReadout[4].FieldName(), StatusReadout[5].FieldName(),
               VacuumField});
}

void TK2040Frm::Button3Click()
{
    if (UserState() == usNone)
        return;
    if (!PumpActionsAllowed())
        return;
    // The vacuum plot takes over from the status poll: the vacuum interval drops from the
    // constructor's 5 s to 1 s, and the first reading is queued at once.
    PumpStatusTimer->stop();
    VacuumTimer->setInterval(1000);
    VacuumTimer->start();
    QueuePoll({VacuumField});
}

void TK2040Frm::Button4Click()
{
    if (UserState() == usNone)
        return;
    VacuumTimer->stop();
    // The vacuum plot had taken over the status poll; a running pump is watched again.
    if (FPumpState != psStopped && PumpActionsAllowed())
        PumpStatusTimer->start();
}

void TK2040Frm::VacuumTimerTimer()
{
    if (!PortOpen()) {
        VacuumTimer->stop();
        return;
    }
    QueuePoll({VacuumField});
    // The clock advances on every tick, including ones whose poll was skipped, so readings sit at
    // the time of their arrival rather than one step apart.
    FVacuumPlotTime += VacuumTimer->interval() / Units::MsPerMinute;
}

void TK2040Frm::Button1Click()
{
    if (UserState() == usNone)
        return;
    // Unzoom also makes the x axis follow new data again.
    VacuumGraph->SetXFollowsData(true);
    VacuumGraph->ResetZoom();
}

void TK2040Frm::Button2Click()
{
    if (UserState() == usNone)
        return;
    VacuumGraph->Autoscale();
}

void TK2040Frm::Button5Click()
{
    if (UserState() == usNone)
        return;
    VacuumGraph->Clear();
    // Clearing also restarts the plot clock, so the next reading sits at time 0.
    FVacuumPlotTime = 0;
}

void TK2040Frm::AddVacuumReading(int value)
{
    const TChartUpdate update(*VacuumGraph);
    // The one reading updates the operation readout, the plot and the vacuum page label.
    ESVacuum->SetText(QString::number(value));
    VacuumGraph->Append(0, FVacuumPlotTime, value);
    lblVacuumPlot->setText(QStringLiteral("Current Vacuum Level: %1 mBar").arg(value));
}

bool TK2040Frm::IsLoggedWhenSent(const TComQueueItemPtr& item) const
{
    // Vacuum reads are never logged when sent; other items also follow the skeleton's rule.
    return item->Field != VacuumField && TDevicePanel::IsLoggedWhenSent(item);
}

bool TK2040Frm::IsLoggedWhenReceived(const TComQueueItemPtr& item) const
{
    // A null item (a frame that answered no request) is logged; vacuum answers are not.
    return !item || item->Field != VacuumField;
}

void TK2040Frm::DecodeAnswer(const TComQueueItem& item, const TModBusTokens& tokens)
{
    const QString& field = item.Field;
    // The tables are tried in order, and the first one with a row for the field decodes it.
    if (DecodeParameter(PumpSettings, field, tokens) || DecodeParameter(DegasserSettings, field, tokens) ||
        DecodeParameter(StatusReadout, field, tokens))
        return;
    if (const std::optional<int> step = K2040Gradient::StepOf(field)) {
        DecodeGradientStep(*step, tokens.Data);
    } else if (field == QLatin1String("Options")) {
        // The high-pressure binary gradient pump has its degasser and vacuum at other addresses. Only an
        // answer chooses the map (decoders see no failures): silence never sends the settings to the other
        // map's registers.
        SelectMap(CheckBit(static_cast<std::uint16_t>(Hex2Dec(tokens.Data)), 1));
    } else if (field == VacuumField) {
        // The hex data becomes a whole number of mBar for the readout, the plot and the label.
        AddVacuumReading(Hex2Dec(tokens.Data));
    }
}
