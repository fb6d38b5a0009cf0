/*
 * Builds the UV/Vis detector panel: an identity page, an operation page with DAC, lamp, filter,
 * integration and signal-analysis controls plus two service tabs, and a log page. Three long
 * activities share the line and exclude one another. The scan sequence (Scan) and the protocol
 * collection (Collection) send their items through SendItem into the panel's queue. The diagnostic
 * stream takes the port over through DiagLine and feeds two splitters that plot into CalibGraph.
 * Scan results reach ScanGraph on Finished, and a complete collection opens the print preview.
 * Click handlers repeat the Register guards, and a logoff, line changes or closing the window end
 * what runs.
 */
#include "panels/K6040Frm.h"

#include "comm/APPDataModule.h"
#include "comm/ComDataPacket.h"
#include "comm/ComPort.h"
#include "comm/LineTakeOver.h"
#include "comm/PortCatalogue.h"
#include "comm/RegisterTransaction.h"
#include "modbus/DeviceData.h"
#include "panels/core/K6040Values.h"
#include "reports/PrintPreviewFrm.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"
#include "widgets/ActionUpdater.h"
#include "widgets/ConversionError.h"
#include "widgets/FieldStates.h"
#include "widgets/LabeledEdit.h"
#include "widgets/LineChart.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TabPageSlots.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Global handle to the latest instance; QPointer turns it null when that window is destroyed.
QPointer<TK6040Frm> K6040Frm;

namespace {

// The Read and Write actions of each row of the settings, by row.
struct TRowActions
{
    const char* Read;
    const char* Write;
};
// Entry i names the Read and Write actions of Settings[i]. The constructor and CreateDacPage index
// both arrays with the same number, so they must keep one order, and Settings may have at most
// seven rows.
constexpr TRowActions SettingActions[7] = {
    {"acDACChannel1_Read_0V", "acDACChannel1_Write_0V"},
    {"acDACChannel1_Read_1V", "acDACChannel1_Write_1V"},
    {"acDACChannel2_Read_0V", "acDACChannel2_Write_0V"},
    {"acDACChannel2_Read_1V", "acDACChannel2_Write_1V"},
    {"acReadCutoffWL", "acWriteCutoffWL"},
    {"acReadInteg", "acWriteInteg"},
    {"acReadIntegVis", "acWriteIntegVis"},
};

// Command field shared by the two DAC test actions and Test OFF; BindFields names its refusals
// after Test OFF.
const QString DACTest = QStringLiteral("CMD_Owner_DACTest");
// Placeholder for an integration time not yet known; ScanEnded compares the label with it.
const QString Unknown = QStringLiteral("??? msec.");
// Start strings of the two packet kinds on the stream line; both splitters end a packet at ';'.
const QString StreamStart = QStringLiteral(":R1\t");
const QString SignalStart = QStringLiteral(":S1\t");

// The stream's own line: 115200 baud, 8 data bits, no parity, one stop bit, RTS/CTS handshake.
TComPortSettings DiagLineSettings()
{
    TComPortSettings settings;
    settings.BaudRate = 115200;
    settings.DataBits = QSerialPort::Data8;
    settings.Parity = QSerialPort::NoParity;
    settings.StopBits = QSerialPort::OneStop;
    settings.FlowControl = QStringLiteral("Hardware");
    return settings;
}

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// A value label with its caption in front; the caption is the value's buddy, the value keeps its own text.
QLabel* AddValueLabel(QGridLayout* grid, int row, const QString& caption, const char* name,
                      const QString& initial, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* value = new QLabel(initial, parent);
    value->setObjectName(QLatin1String(name));
    // Example: "D2-Lamp Runtime:" gives the description "D2-Lamp Runtime", since chopped(1) drops
    // the last character.
    value->setAccessibleDescription(caption.chopped(1));
    label->setBuddy(value);
    grid->addWidget(label, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

// True only for a catalogue entry marked simulated whose name equals port; an unknown name gives
// false.
bool IsSimulatedPort(const QString& port)
{
    for (const TPortEntry& entry : PortCatalogue::AvailablePorts()) {
        if (entry.Simulated && entry.Name == port)
            return true;
    }
    return false;
}

} // namespace

// Scan and Collection route their items through SendItem into the panel's queue. ComPort1 and
// ComDataPacket1 come from DiagLine and rely on it being initialised first. ComDataPacket2 is a
// second splitter owned by the panel.
TK6040Frm::TK6040Frm(QWidget* parent)
    : TDevicePanel(std::make_unique<TMBK6040>(), parent),
      Scan(new TK6040ScanSequence(
          *ModBus, K6040_Scan_Data, [this](const TComQueueItemPtr& item) { SendItem(item); }, this)),
      Collection(new TK6040ProtocolCollection(
          *ModBus, Common_Data_DeviceData, K6040_Params_Data,
          [this](const TComQueueItemPtr& item) { SendItem(item); }, this)),
      DiagLine(new TLineTakeOver(APPDataModule, this)), ComPort1(DiagLine->Port),
      ComDataPacket1(DiagLine->Splitter), ComDataPacket2(new TComDataPacket(this)),
      acDAC_0V(NewAction(QStringLiteral("0 mV"), "acDAC_0V")),
      acDAC_1V(NewAction(QStringLiteral("1000 mV"), "acDAC_1V")),
      acReadD2(NewAction(QStringLiteral("Read"), "acReadD2")),
      acResetD2(NewAction(QStringLiteral("Reset D2"), "acResetD2")),
      acReadSignal1(NewAction(QStringLiteral("read"), "acReadSignal1"))
{
    K6040Frm = this;
    setObjectName(QStringLiteral("K6040Frm"));
    setWindowTitle(QStringLiteral("Active Instrument: ORVAN K 6040 UV/Vis Detector"));
    StatusPanel->SetCaption(QStringLiteral("<B>  ORVAN K 6040</B> UV/Vis Detector"));
    SetStatusModel(QStringLiteral("K6035 Status:"));
    // No periodic status reads for this detector.
    FUsesStatusTimer = false;
    // The ordinary identity read fills the window only; the protocol collection fills the record.
    FStoresIdentity = false;
    // Every new window starts with a default-built scan record, so no earlier scan is shown or
    // printed.
    K6040_Scan_Data = TK6040_Scan();
    // The fourteen setting actions exist only as named children, found by Action(). They must
    // exist before CreateOperationPage puts their buttons into rows.
    for (const TRowActions& actions : SettingActions) {
        NewAction(QStringLiteral("Read"), actions.Read);
        NewAction(QStringLiteral("Write"), actions.Write);
    }

    CreateMenusAndToolbar();
    acSearchDevice->setToolTip(QStringLiteral("Search for K 7290/K 7260"));
    CreateIdentityPage({{QStringLiteral("Online-Scan"), QStringLiteral("Dual-Wavelength")}, 2});
    for (TTriStateCheckBox* box : cbDC)
        box->setEnabled(false);
    CreateOperationPage();
    CreateLogPage();
    Pager->setCurrentIndex(1); // "Instrument Operation"
    // After the pages, so every widget it binds exists.
    BindFields();

    // The lambdas keep a reference into the static Settings table, which outlives the window.
    for (std::size_t i = 0; i < std::size(Settings); ++i) {
        const TParameterRow& row = Settings[i];
        connect(Action(SettingActions[i].Read), &QAction::triggered, this,
                [this, &row] { SendRxCOMItem(row.FieldName()); });
        // Each Write is a group of one: refused while its value is stale, the digits read when untouched.
        connect(Action(SettingActions[i].Write), &QAction::triggered, this,
                [this, &row] { WriteParameters(TParameterTable(&row, 1)); });
        // Each row's Read and Write are enabled only with an open port.
        EnableWhenOpen({Action(SettingActions[i].Read), Action(SettingActions[i].Write)});
    }
    // The two DAC test actions differ only in the value written to the command field.
    connect(acDAC_0V, &QAction::triggered, this, [this] { SendTxCOMItem(DACTest, QStringLiteral("4001")); });
    connect(acDAC_1V, &QAction::triggered, this, [this] { SendTxCOMItem(DACTest, QStringLiteral("8001")); });
    // Three lamp values are queued in this order, and DecodeAnswer formats each.
    connect(acReadD2, &QAction::triggered, this, [this] {
        for (const char* field : {"u32_Runtime_D2", "u32_Ignitions_D2", "u32_Energy_D2"})
            SendRxCOMItem(QLatin1String(field));
    });
    connect(acResetD2, &QAction::triggered, this, &TK6040Frm::acResetD2Execute);
    // Reads the whole signal-analysis table in table order.
    connect(acReadSignal1, &QAction::triggered, this, [this] { ReadParameters(SignalAnalysis); });
    connect(acPrint, &QAction::triggered, this, &TK6040Frm::acPrintExecute);
    EnableWhenOpen({acReadInfo, acWriteInfo, acDAC_0V, acDAC_1V, acReadD2, acResetD2, acReadSignal1});
    // While the stream holds the line the panel is connected through it: Disconnect ends the stream.
    Register(acDisconnect, [this] { return PortOpen() || IsStreaming(); });
    // Connect and port setup are enabled only while neither the port nor the stream holds the
    // line.
    for (QAction* action : {acConnect, acSetupComPort})
        Register(action, [this] { return !PortOpen() && !IsStreaming(); });
    // The protocol is collected over the line; not while a scan or another collection uses it.
    Register(acPrint, [this] { return PortOpen() && !IsScanning() && !IsCollecting(); });

    // Each phase change refreshes the buttons, whose predicates read IsScanning.
    connect(Scan, &TK6040ScanSequence::PhaseChanged, this, [this] { RefreshButtons(); });
    // The chart is drawn before ScanEnded restores the cursor and label.
    connect(Scan, &TK6040ScanSequence::Finished, this, [this] {
        ShowScanGraph();
        ScanEnded();
    });
    connect(Scan, &TK6040ScanSequence::Failed, this, &TK6040Frm::ScanFailed);
    connect(Collection, &TK6040ProtocolCollection::IntegrationTimeRead, this,
            &TK6040Frm::IntegrationTimeCollected);
    connect(Collection, &TK6040ProtocolCollection::Finished, this, &TK6040Frm::CollectionFinished);

    DiagLine->SetFixedSettings(DiagLineSettings());
    // Splitter 1 belongs to the take-over; its packets arrive through DiagLine::Packet and go to
    // the reference series.
    ComDataPacket1->SetStartString(StreamStart);
    ComDataPacket1->SetStopChar(QLatin1Char(';'));
    // Splitter 2 gets its bytes from the handler below and feeds the signal series.
    ComDataPacket2->SetStartString(SignalStart);
    ComDataPacket2->SetStopChar(QLatin1Char(';'));
    connect(DiagLine, &TLineTakeOver::Packet, this, &TK6040Frm::ComDataPacket1Packet);
    // The second splitter reads the same line, only while the stream holds it.
    connect(ComPort1, &TComPort::RxBytes, ComDataPacket2, [this](const QByteArray& bytes) {
        if (IsStreaming())
            ComDataPacket2->Feed(bytes);
    });
    connect(ComDataPacket2, &TComDataPacket::Packet, this, &TK6040Frm::ComDataPacket2Packet);
    connect(DiagLine, &TLineTakeOver::Lost, this, &TK6040Frm::StreamLineLost);
    if (APPDataModule)
        connect(APPDataModule, &TAPPDataModule::StateChanged, this, &TK6040Frm::UserLevelChanged);
    // After the pages, because the buttons it registers are created there.
    RegisterButtons();

    FormCreate<K6040Frm>();
    // UpdateControls first, so the service tabs match the level before the buttons are refreshed.
    UpdateControls();
    RefreshButtons();
}

TK6040Frm::~TK6040Frm()
{
    // Both are cancelled before the line is written to or released.
    Scan->Cancel();
    Collection->Cancel();
    // A window freed without being closed still tells the detector to stop.
    if (IsStreaming())
        DiagLine->Write(DiagFrame(false) + QStringLiteral("\r\n"));
    // The line is never handed back from the destructor.
    DiagLine->Release(false);
}

void TK6040Frm::BindFields()
{
    // Both channels' edits are captioned alike; a message names the channel too. The first binding
    // gives a field its caption.
    FieldStates->Bind(QStringLiteral("u16_DAC_Offset_Zero_1"), EOffset_Ch1_0,
                      QStringLiteral("Offset-0 (Channel-1)"));
    FieldStates->Bind(QStringLiteral("u16_DAC_Offset_Span_1"), EOffset_Ch1_1,
                      QStringLiteral("Offset-Span (Channel-1)"));
    FieldStates->Bind(QStringLiteral("u16_DAC_Offset_Zero_2"), EOffset_Ch2_0,
                      QStringLiteral("Offset-0 (Channel-2)"));
    FieldStates->Bind(QStringLiteral("u16_DAC_Offset_Span_2"), EOffset_Ch2_1,
                      QStringLiteral("Offset-Span (Channel-2)"));
    BindParameters(Settings);
    BindParameters(SignalAnalysis);
    // The labels and the plot that show the same registers.
    FieldStates->Bind(QStringLiteral("u16_Integration_Time"), lblIntegTime,
                      QStringLiteral("Integration Time"));
    FieldStates->Bind(QStringLiteral("u32_Signal_Ref_1"), Label1, QStringLiteral("Reference (CH1)"));
    // The same register is bound to both Label1 and CalibGraph.
    FieldStates->Bind(QStringLiteral("u32_Signal_Ref_1"), CalibGraph, QStringLiteral("Reference (CH1)"));
    FieldStates->Bind(QStringLiteral("u32_Runtime_D2"), lblD2Runtime, QStringLiteral("D2-Lamp Runtime"));
    FieldStates->Bind(QStringLiteral("u32_Ignitions_D2"), lblD2Ignitions,
                      QStringLiteral("D2-Lamp Ignitions"));
    FieldStates->Bind(QStringLiteral("u32_Energy_D2"), lblD2Energy, QStringLiteral("D2-Lamp Energy"));
    // Commands are named by their buttons when the detector refuses them.
    FieldStates->Bind(DACTest, btnTestOff, QStringLiteral("DAC Test"));
    // Finds each tool button whose default action is acResetD2, so this must run after
    // CreateDacPage has built it.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        if (button->defaultAction() == acResetD2)
            FieldStates->Bind(QStringLiteral("CMD_Owner_ResetD2"), button, QStringLiteral("Reset D2"));
    }
}

QAction* TK6040Frm::NewAction(const QString& caption, const char* name)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    return action;
}

QAction* TK6040Frm::Action(const char* name) const
{
    // Direct children only, that is, the actions made with this window as parent; an unknown name
    // gives nullptr.
    return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

QWidget* TK6040Frm::CreateOperationPage()
{
    auto* page = new QWidget(Pager);
    page->setObjectName(QStringLiteral("OperationPage"));
    // The DAC page is built first and becomes tab 0. The scan and signal pages are kept so that
    // OperationPages can show or hide them by level.
    OperationPager = new QTabWidget(page);
    OperationPager->setObjectName(QStringLiteral("OperationPager"));
    CreateDacPage();
    ScanPage = CreateScanPage();
    SignalPage = CreateSignalPage();
    OperationPager->setCurrentIndex(0);
    OperationPages = new TTabPageSlots(OperationPager);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(OperationPager);
    Pager->addTab(page, QStringLiteral("Instrument Operation"));
    return page;
}

QWidget* TK6040Frm::CreateDacPage()
{
    auto* page = new QWidget(OperationPager);
    page->setObjectName(QStringLiteral("DacPage"));
    // Common look of every parameter edit on this page: right-aligned, starting at "0".
    auto edit = [this](const TParameterRow& row, QWidget* parent) {
        TLabeledEdit* created = CreateParameterEdit(row, parent);
        created->SetText(QStringLiteral("0"));
        created->SetAlignment(Qt::AlignRight);
        created->SetCaptionWidth(130);
        created->SetEditWidth(80);
        return created;
    };
    // An edit with its Read and Write in one row.
    auto rowWithButtons = [this, &edit](QGridLayout* grid, int gridRow, std::size_t setting,
                                        QWidget* parent) {
        // setting indexes both Settings and SettingActions.
        TLabeledEdit* created = edit(Settings[setting], parent);
        grid->addWidget(created, gridRow, 0, Qt::AlignLeft);
        grid->addWidget(ActionButton(Action(SettingActions[setting].Read), parent), gridRow, 1);
        grid->addWidget(ActionButton(Action(SettingActions[setting].Write), parent), gridRow, 2);
        return created;
    };

    auto* dac = new QGroupBox(QStringLiteral("DAC Offset"), page);
    dac->setObjectName(QStringLiteral("DacOffsetGroup"));
    btnTestOff = NewButton(QStringLiteral("Test OFF"), "btnTestOff", dac);
    btnTestOn = NewButton(QStringLiteral("Test ON"), "btnTestOn", dac);
    connect(btnTestOff, &QPushButton::clicked, this, &TK6040Frm::btnTestOffClick);
    connect(btnTestOn, &QPushButton::clicked, this, &TK6040Frm::btnTestOnClick);
    auto* tests = new QHBoxLayout;
    tests->addWidget(ActionButton(acDAC_0V, dac));
    tests->addWidget(ActionButton(acDAC_1V, dac));
    tests->addWidget(btnTestOff);
    tests->addWidget(btnTestOn);
    tests->addStretch();
    auto* channel1 = new QGroupBox(QStringLiteral("DAC Channel-1"), dac);
    auto* channel1Grid = new QGridLayout(channel1);
    // Settings 0 to 3 are zero and span of channel 1, then of channel 2; BindFields binds the same
    // four edits by field name.
    EOffset_Ch1_0 = rowWithButtons(channel1Grid, 0, 0, channel1);
    EOffset_Ch1_1 = rowWithButtons(channel1Grid, 1, 1, channel1);
    auto* channel2 = new QGroupBox(QStringLiteral("DAC Channel-2"), dac);
    auto* channel2Grid = new QGridLayout(channel2);
    EOffset_Ch2_0 = rowWithButtons(channel2Grid, 0, 2, channel2);
    EOffset_Ch2_1 = rowWithButtons(channel2Grid, 1, 3, channel2);
    auto* dacLayout = new QVBoxLayout(dac);
    dacLayout->addLayout(tests);
    dacLayout->addWidget(channel1);
    dacLayout->addWidget(channel2);

    auto* lamp = new QGroupBox(QStringLiteral("D2-Lamp Parameters"), page);
    lamp->setObjectName(QStringLiteral("D2LampGroup"));
    auto* lampGrid = new QGridLayout(lamp);
    lblD2Runtime = AddValueLabel(lampGrid, 0, QStringLiteral("D2-Lamp Runtime:"), "lblD2Runtime",
                                 QStringLiteral("??? h"), lamp);
    lblD2Ignitions = AddValueLabel(lampGrid, 1, QStringLiteral("D2-Lamp Ignitions:"), "lblD2Ignitions",
                                   QStringLiteral("??? x"), lamp);
    lblD2Energy = AddValueLabel(lampGrid, 2, QStringLiteral("D2-Lamp Energy:"), "lblD2Energy",
                                QStringLiteral("??? %"), lamp);
    auto* lampButtons = new QHBoxLayout;
    lampButtons->addWidget(ActionButton(acReadD2, lamp));
    lampButtons->addWidget(ActionButton(acResetD2, lamp));
    lampButtons->addStretch();
    // The buttons span both columns under the three values.
    lampGrid->addLayout(lampButtons, 3, 0, 1, 2);
    lampGrid->setColumnStretch(1, 1);

    auto* filter = new QGroupBox(QStringLiteral("Cut-Off Filter"), page);
    filter->setObjectName(QStringLiteral("CutOffFilterGroup"));
    auto* filterGrid = new QGridLayout(filter);
    // Setting 4 here; settings 5 and 6 go in the integration group.
    ECutOffWL = rowWithButtons(filterGrid, 0, 4, filter);

    auto* integration = new QGroupBox(QStringLiteral("Integration Time Settings"), page);
    integration->setObjectName(QStringLiteral("IntegrationTimeGroup"));
    auto* integrationGrid = new QGridLayout(integration);
    EInteg = rowWithButtons(integrationGrid, 0, 5, integration);
    EIntegVis = rowWithButtons(integrationGrid, 1, 6, integration);

    auto* signal = new QGroupBox(QStringLiteral("Signal Analysis"), page);
    signal->setObjectName(QStringLiteral("SignalAnalysisGroup"));
    auto* signalLayout = new QVBoxLayout(signal);
    // Shown in this order; read in the order of the table.
    for (const char* name :
         {"ERef1", "ESig1", "ERef2", "ESig2", "EDarkCurRef", "EDarkCurSig", "EAU1", "EAU2"}) {
        // Each listed name must match the Control of a SignalAnalysis row, since row is used
        // without a check; with duplicates the last match wins.
        const TParameterRow* row = nullptr;
        for (const TParameterRow& candidate : SignalAnalysis) {
            if (candidate.Control == name)
                row = &candidate;
        }
        TLabeledEdit* created = edit(*row, signal);
        // Read-only text fields: these values are only shown, never written.
        created->SetMode(TLabeledEdit::TEditMode::Text);
        created->SetReadOnly(true);
        created->SetEditWidth(100);
        // Scaled rows start as FormatFixed(0.0, 8, 6) instead of the plain "0" set by edit.
        if (row->Kind == TValueKind::Scaled)
            created->SetText(FormatFixed(0.0, 8, 6));
        signalLayout->addWidget(created, 0, Qt::AlignLeft);
    }
    auto* signalButtons = new QHBoxLayout;
    signalButtons->addWidget(ActionButton(acReadSignal1, signal));
    signalButtons->addStretch();
    signalLayout->addLayout(signalButtons);
    // Looked up by the object names the loop above gave the edits.
    ERef1 = findChild<TLabeledEdit*>(QStringLiteral("ERef1"));
    ESig1 = findChild<TLabeledEdit*>(QStringLiteral("ESig1"));
    ERef2 = findChild<TLabeledEdit*>(QStringLiteral("ERef2"));
    ESig2 = findChild<TLabeledEdit*>(QStringLiteral("ESig2"));
    EDarkCurRef = findChild<TLabeledEdit*>(QStringLiteral("EDarkCurRef"));
    EDarkCurSig = findChild<TLabeledEdit*>(QStringLiteral("EDarkCurSig"));
    EAU1 = findChild<TLabeledEdit*>(QStringLiteral("EAU1"));
    EAU2 = findChild<TLabeledEdit*>(QStringLiteral("EAU2"));

    auto* left = new QVBoxLayout;
    left->addWidget(dac);
    left->addWidget(lamp);
    left->addStretch();
    auto* middle = new QVBoxLayout;
    middle->addWidget(filter);
    middle->addWidget(integration);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(signal);
    right->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addLayout(middle);
    layout->addLayout(right);
    layout->addStretch();
    OperationPager->addTab(page, QStringLiteral("DAC Offset"));
    return page;
}

QWidget* TK6040Frm::CreateScanPage()
{
    auto* page = new QWidget(OperationPager);
    page->setObjectName(QStringLiteral("ScanPage"));
    auto* group = new QGroupBox(QStringLiteral("Signal Spectrum"), page);
    group->setObjectName(QStringLiteral("SignalSpectrumGroup"));
    auto* header = new QGridLayout;
    // Starts as Unknown; Button3Click and ScanEnded swap its text.
    lblIntegTime =
        AddValueLabel(header, 0, QStringLiteral("Integration Time:"), "lblIntegTime", Unknown, group);
    header->setColumnStretch(2, 1);
    ScanGraph = new TLineChart(group);
    ScanGraph->setObjectName(QStringLiteral("ScanGraph"));
    ScanGraph->setAccessibleName(QStringLiteral("Signal Spectrum"));
    ScanGraph->AddSeries(QStringLiteral("ScanLine_Signal"), Qt::red);
    ScanGraph->AddSeries(QStringLiteral("ScanLine_Reference"), QColor(0, 0, 128)); // navy
    ScanGraph->SetLegendVisible(true);
    ScanGraph->SetXCaption(QStringLiteral("Wavelength [nm]"));
    ScanGraph->SetYCaption(QStringLiteral("Signal"));
    // Fixed x range from K6040::ChartXMin to K6040::ChartXMax.
    ScanGraph->SetXRange(K6040::ChartXMin, K6040::ChartXMax);
    ScanGraph->setMinimumSize(480, 300);
    Button3 = NewButton(QStringLiteral("Start Scan"), "Button3", group);
    connect(Button3, &QPushButton::clicked, this, &TK6040Frm::Button3Click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch();
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(header);
    groupLayout->addWidget(ScanGraph, 1);
    groupLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group, 1);
    OperationPager->addTab(page, QStringLiteral("Signal Scan"));
    return page;
}

QWidget* TK6040Frm::CreateSignalPage()
{
    auto* page = new QWidget(OperationPager);
    page->setObjectName(QStringLiteral("SignalPage"));
    auto* group = new QGroupBox(QStringLiteral("Calibration Spectrum"), page);
    group->setObjectName(QStringLiteral("CalibrationSpectrumGroup"));
    auto* header = new QGridLayout;
    // DecodeAnswer fills Label1 with each u32_Signal_Ref_1 value read.
    Label1 = AddValueLabel(header, 0, QStringLiteral("Integration Time:"), "Label1", Unknown, group);
    header->setColumnStretch(2, 1);
    CalibGraph = new TLineChart(group);
    CalibGraph->setObjectName(QStringLiteral("CalibGraph"));
    CalibGraph->setAccessibleName(QStringLiteral("Calibration Spectrum"));
    CalibGraph->AddSeries(QStringLiteral("CalibLine_Sig"));
    CalibGraph->AddSeries(QStringLiteral("CalibLine_Ref"));
    // The reference curve starts hidden; reference reads and stream packets still add points to
    // it.
    CalibGraph->SetSeriesVisible(CalibLine_Ref, false);
    CalibGraph->SetLegendVisible(false);
    CalibGraph->SetXCaption(QStringLiteral("Time"));
    CalibGraph->SetYCaption(QStringLiteral("Signal [RAW]"));
    CalibGraph->setMinimumSize(480, 300);
    Button5 = NewButton(QStringLiteral("Start Diag"), "Button5", group);
    Button6 = NewButton(QStringLiteral("Stop Diag"), "Button6", group);
    connect(Button5, &QPushButton::clicked, this, &TK6040Frm::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TK6040Frm::Button6Click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button5);
    buttons->addWidget(Button6);
    buttons->addStretch();
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(header);
    groupLayout->addWidget(CalibGraph, 1);
    groupLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group, 1);
    OperationPager->addTab(page, QStringLiteral("Signal"));
    return page;
}

void TK6040Frm::UpdateControls()
{
    const TUserState level = UserState();
    // Recorded even on logoff, so UserLevelChanged ignores repeats of the level last applied.
    FAppliedLevel = level;
    // On logoff the enables are left as they were.
    if (level == usNone)
        return;
    const bool editable = level == usOrvan;
    for (TLabeledEdit* edit : {EDeviceID, EManufacturerID, EOEMID, EOEMManufacturerID, ESerial})
        edit->setEnabled(editable);
    // Two option boxes, as the identity page was built with two options.
    for (int bit = 0; bit < 2; ++bit)
        cbOption[bit]->setEnabled(editable);
    // The Scan and Signal tabs are present only for usService and usOrvan.
    OperationPages->SetPresent(ScanPage, MayUseServicePages());
    OperationPages->SetPresent(SignalPage, MayUseServicePages());
}

bool TK6040Frm::MayUseServicePages() const
{
    return UserState() == usService || UserState() == usOrvan;
}

void TK6040Frm::UserLevelChanged()
{
    if (UserState() == FAppliedLevel)
        return;
    if (UserState() == usNone) {
        // Nobody may act any more: what runs ends, and the line is not handed back to the data module.
        if (IsStreaming())
            EndStream(false);
        // Cancel is followed by the end handlers called directly, which restore cursor, label and
        // buttons.
        if (IsScanning()) {
            Scan->Cancel();
            ScanEnded();
        }
        if (IsCollecting()) {
            Collection->Cancel();
            CollectionFinished(false);
        }
    }
    UpdateControls();
}

void TK6040Frm::RegisterButtons()
{
    // busy means a scan or a collection is using the queue.
    const auto busy = [this] { return IsScanning() || IsCollecting(); };
    Register(Button3,
             [this, busy] { return MayUseServicePages() && PortOpen() && !busy() && !IsStreaming(); });
    Register(btnTestOff, [this] { return PortOpen(); });
    Register(btnTestOn, [this] { return PortOpen(); });
    // Start Diag needs no open port, because the stream takes the line itself.
    Register(Button5, [this, busy] { return MayUseServicePages() && !IsStreaming() && !busy(); });
    Register(Button6, [this] { return IsStreaming(); });
}

void TK6040Frm::RefreshButtons()
{
    ActionUpdater::UpdateNow();
}

void TK6040Frm::PortStateChanged()
{
    // Closing or losing the line ends what drives the detector over it, at once; nothing resumes with
    // the next Connect. (The stream holds a line of its own.)
    if (!PortOpen() && APPDataModule) {
        // One reason text for both runners, chosen by whether the data module's port reports
        // itself lost.
        const QString why = APPDataModule->ComPort1->IsLost() ? QStringLiteral("the line was lost")
                                                              : QStringLiteral("the line was closed");
        Scan->LineClosed(why);
        Collection->LineClosed(why);
    }
    RefreshButtons();
}

void TK6040Frm::acConnectExecute()
{
    if (UserState() == usNone)
        return;
    // The line cannot be opened twice: a running stream gives it up first.
    if (IsStreaming())
        EndStream(false);
    TDevicePanel::acConnectExecute();
    if (PortOpen()) {
        // After a successful connect the controls are applied again for the current level.
        UpdateControls();
        Pager->show();
    }
}

void TK6040Frm::acDisconnectExecute()
{
    if (UserState() == usNone)
        return;
    if (IsStreaming()) {
        EndStream(false);
        // Unlike Connect, Disconnect tells the user that the stream stopped.
        Tell(QStringLiteral("The diagnostic stream was stopped: the line was disconnected."));
    }
    TDevicePanel::acDisconnectExecute();
    Pager->hide();
}

void TK6040Frm::acResetD2Execute()
{
    if (UserState() == usNone)
        return;
    // Asks first; answering No sends nothing.
    if (!MessageBoxes::AskYesNo(
            this,
            QStringLiteral("\"Reset D2-Lamp\" overwrites current D2-Lamp data! Do you want to proceed ?"),
            TMessageKind::Warning))
        return;
    // The counters are not read back; "Read" shows them.
    SendTxCOMItem(QStringLiteral("CMD_Owner_ResetD2"), QStringLiteral("0001"));
}

void TK6040Frm::btnTestOffClick()
{
    // Writes zero to the test command; refusals are named after this button.
    SendTxCOMItem(DACTest, QStringLiteral("0000"));
}

// Each write is sent only if the one before returned true; the && chain stops at the first false.
void TK6040Frm::btnTestOnClick()
{
    // Span 22000 and zero 7550 on both channels.
    SendTxCOMItem(QStringLiteral("u16_DAC_Offset_Span_1"), QStringLiteral("55F0")) &&
        SendTxCOMItem(QStringLiteral("u16_DAC_Offset_Span_2"), QStringLiteral("55F0")) &&
        SendTxCOMItem(QStringLiteral("u16_DAC_Offset_Zero_1"), QStringLiteral("1D7E")) &&
        SendTxCOMItem(QStringLiteral("u16_DAC_Offset_Zero_2"), QStringLiteral("1D7E"));
}

bool TK6040Frm::IsLoggedWhenReceived(const TComQueueItemPtr& item) const
{
    // The protocol collection keeps its answers to itself: no log row, nothing shown but the
    // integration time. The scan's are logged like any read.
    return !item || item->Owner.Guard != Collection;
}

void TK6040Frm::DecodeAnswer(const TComQueueItem& item, const TModBusTokens& tokens)
{
    const QString& field = item.Field;
    // Computed once from the reply's hex data; only the signal and lamp branches use it.
    const int v = Hex2Dec(tokens.Data);
    if (DecodeParameter(Settings, field, tokens)) {
        // The label is built from the edit's decoded text, so "20" in EInteg shows "20 msec.".
        if (field == QLatin1String("u16_Integration_Time"))
            lblIntegTime->setText(EInteg->Text() + QStringLiteral(" msec."));
        return;
    }
    if (DecodeParameter(SignalAnalysis, field, tokens)) {
        if (field == QLatin1String("u32_Signal_Ref_1")) {
            Label1->setText(QString::number(v));
            const TChartUpdate update(*CalibGraph);
            // Each reference read adds one point to the reference curve.
            CalibGraph->AppendY(CalibLine_Ref, v);
        }
        return;
    }
    // Runtime goes through K6040::RuntimeHoursText; ignitions and energy are shown as plain
    // integers.
    if (field == QLatin1String("u32_Runtime_D2"))
        lblD2Runtime->setText(K6040::RuntimeHoursText(v) + QStringLiteral(" h"));
    else if (field == QLatin1String("u32_Ignitions_D2"))
        lblD2Ignitions->setText(QString::number(v) + QStringLiteral(" x"));
    else if (field == QLatin1String("u32_Energy_D2"))
        lblD2Energy->setText(QString::number(v) + QStringLiteral(" %"));
}

void TK6040Frm::Button3Click()
{
    // The same guards as Button3's Register predicate.
    if (!MayUseServicePages() || IsScanning() || IsCollecting() || IsStreaming() || !PortOpen())
        return;
    // The chart keeps the last scan until a new one is complete.
    FIntegTimeBeforeScan = lblIntegTime->text();
    // Example: the label "20 msec." becomes Unknown. If the scan reads a new time, DecodeAnswer
    // replaces it; otherwise ScanEnded puts "20 msec." back.
    lblIntegTime->setText(Unknown);
    // The hourglass over this window while the scan runs; the rest of the program stays usable.
    setCursor(Qt::WaitCursor);
    // Buttons are refreshed after Start, so IsScanning already counts.
    Scan->Start();
    RefreshButtons();
}

void TK6040Frm::ScanEnded()
{
    // No integration time was read for the scan: the label says again what it said before.
    if (lblIntegTime->text() == Unknown)
        lblIntegTime->setText(FIntegTimeBeforeScan);
    unsetCursor();
    RefreshButtons();
}

void TK6040Frm::ScanFailed(const QString& message)
{
    ScanEnded();
    // The previous chart is untouched, since ShowScanGraph runs only on Finished.
    Tell(message + QStringLiteral(" The chart shows the previous scan."));
}

void TK6040Frm::ShowScanGraph()
{
    const TChartUpdate update(*ScanGraph);
    // Cleared inside the update, then both series are rebuilt from K6040_Scan_Data.
    ScanGraph->Clear();
    // The 612th value has no wavelength: the chart leaves it out, the lists keep it.
    for (const QPointF& point : K6040::ScanCurve(K6040_Scan_Data.SignalData))
        ScanGraph->Append(ScanLine_Signal, point.x(), point.y());
    for (const QPointF& point : K6040::ScanCurve(K6040_Scan_Data.RefData))
        ScanGraph->Append(ScanLine_Reference, point.x(), point.y());
}

bool TK6040Frm::IsStreaming() const
{
    // Streaming means exactly that DiagLine holds the line.
    return DiagLine->IsHeld();
}

QString TK6040Frm::DiagFrame(bool on) const
{
    const TRegisterTransaction write =
        MakeRegisterTransaction(*ModBus, mbaWrite, QStringLiteral("CMD_Owner_Transmission"),
                                on ? QStringLiteral("0006") : QStringLiteral("0000"));
    // Builds a write of CMD_Owner_Transmission without queuing it and returns its frame, or an
    // empty string when no transaction could be made.
    return write ? write.Item->TxBuffer : QString();
}

void TK6040Frm::Button5Click()
{
    // The same guards as Button5's Register predicate.
    if (!MayUseServicePages() || IsStreaming() || IsScanning() || IsCollecting())
        return;
    if (!DiagLine->Take()) {
        Tell(QStringLiteral("The diagnostic stream did not start: %1").arg(DiagLine->LastError()));
        return;
    }
    // Partial data and the rejection count are cleared, so a new stream gets its own first error
    // box.
    ComDataPacket2->Reset();
    FRejectedPackets = 0;
    {
        const TChartUpdate update(*CalibGraph);
        CalibGraph->ClearSeries(CalibLine_Ref); // the signal curve keeps its values
    }
    // Refreshed before the start frame, since IsStreaming is already true after Take.
    RefreshButtons();
    if (!DiagLine->Write(DiagFrame(true) + QStringLiteral("\r\n"))) {
        const QString error = DiagLine->LastError();
        // A failed start frame ends the stream without handing the line back.
        EndStream(false);
        Tell(QStringLiteral("The diagnostic stream did not start: %1").arg(error));
    }
}

void TK6040Frm::Button6Click()
{
    if (!IsStreaming() || UserState() == usNone)
        return;
    // Only Stop Diag hands the line back to the data module.
    EndStream(true);
}

void TK6040Frm::EndStream(bool giveLineBack)
{
    // The detector stops sending before the line goes back, so the data module does not get the stream.
    // Nobody logged in: the data module's port stays closed.
    DiagLine->Write(DiagFrame(false) + QStringLiteral("\r\n"));
    DiagLine->Release(giveLineBack && UserState() != usNone);
    // Drops any half-read signal packet.
    ComDataPacket2->Reset();
    RefreshButtons();
}

void TK6040Frm::StreamLineLost(const QString& message)
{
    // Released, not given back: the data module could not open a line that is gone either.
    RefreshButtons();
    Tell(QStringLiteral("The diagnostic stream ended. %1").arg(message));
}

void TK6040Frm::ComDataPacket1Packet(const QString& packet)
{
    // Splitter 1 packets go to the reference series, and splitter 2 packets to the signal series.
    AppendDiagValue(CalibLine_Ref, packet);
}

void TK6040Frm::ComDataPacket2Packet(const QString& packet)
{
    AppendDiagValue(CalibLine_Sig, packet);
}

void TK6040Frm::AppendDiagValue(int series, const QString& packet)
{
    // Example: packet "12.5" adds 12.5; anything ParseFloat rejects adds no point.
    const std::optional<double> value = ParseFloat(packet);
    // FRejectedPackets is 0 only at the first rejection since Button5Click; the packet is captured
    // by value for the later box.
    if (!value) {
        // Ten packets a second: one box per stream is enough to say what is wrong, later ones are only
        // counted. The box is shown from the event loop, never from inside the splitter.
        if (FRejectedPackets++ == 0)
            QTimer::singleShot(0, this, [this, packet] { ShowNotAFloat(this, packet); });
        return;
    }
    const TChartUpdate update(*CalibGraph);
    CalibGraph->AppendY(series, *value);
}

void TK6040Frm::acPrintExecute()
{
    if (UserState() == usNone || IsScanning() || IsCollecting() || !PortOpen())
        return;
    setCursor(Qt::WaitCursor);
    // Start may refuse, and then only the cursor is restored.
    if (!Collection->Start()) {
        unsetCursor();
        return;
    }
    RefreshButtons();
}

void TK6040Frm::CollectionFinished(bool complete)
{
    unsetCursor();
    RefreshButtons();
    // Buttons are already refreshed when the report opens.
    if (complete) {
        OpenReport();
        return;
    }
    // An incomplete run with an empty CutOff says nothing; otherwise the text reads, for example,
    // "cut off with 12 of 40 read".
    if (!Collection->CutOff().isEmpty())
        Tell(QStringLiteral(
                 "The protocol was not opened: reading its values was cut off with %1 of %2 read (%3).")
                 .arg(Collection->ValuesRead())
                 .arg(TK6040ProtocolCollection::Fields().size())
                 .arg(Collection->CutOff()));
}

void TK6040Frm::IntegrationTimeCollected(const QString& digits)
{
    // The edit shows what was read, as if its own Read had asked: an untouched edit writes these digits.
    TModBusTokens tokens;
    // Only Data is set, as in a reply to u16_Integration_Time.
    tokens.Data = digits;
    const QString field = QStringLiteral("u16_Integration_Time");
    DecodeParameter(Settings, field, tokens);
    // FieldStates then records these digits as the field's answer.
    FieldStates->Answered(field, digits);
}

void TK6040Frm::OpenReport()
{
    // The protocol shows the scan chart as it is on view now, zoomed or not.
    const auto [xMin, xMax] = ScanGraph->XRange();
    const auto [yMin, yMax] = ScanGraph->YRange();
    // The stored view is the chart's current x and y range. The simulated flag passed to Open is
    // true only with a data module whose port is a simulated catalogue entry.
    K6040_Scan_Data.View = TScanView{xMin, xMax, yMin, yMax};
    // Modal, without a loop of its own: the panel waits for nothing.
    // The values the collection could not read are named to the user before anything is printed.
    TPrintPreviewFrm* report = TPrintPreviewFrm::Open(
        aiK6040, this, APPDataModule && IsSimulatedPort(APPDataModule->ComPort1->Port()),
        Collection->FailedFields());
    // Whatever Open returned is passed on to listeners.
    Q_EMIT ReportOpened(report);
}

void TK6040Frm::closeEvent(QCloseEvent* event)
{
    // Base close first; if it is refused, scan, collection and stream go on.
    TDevicePanel::closeEvent(event);
    if (!event->isAccepted())
        return;
    Scan->Cancel();
    Collection->Cancel();
    // The stream ends without handing the line back.
    if (IsStreaming())
        EndStream(false);
}
