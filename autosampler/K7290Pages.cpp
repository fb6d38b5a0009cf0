// The pages of the autosampler window and its status column, built from the settings and command tables.
#include "autosampler/K7290Frm.h"
#include "autosampler/K7290ScriptPage.h"

#include "autosampler/core/MotionCommands.h"
#include "util/NumberFormat.h"
#include "widgets/FieldStates.h"
#include "widgets/LabeledEdit.h"
#include "widgets/TriStateCheckBox.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The OEM companies offered for "OEM Manufacturer ID:" after the maker itself.
const QStringList OemManufacturers = {QStringLiteral("Orvan"), QStringLiteral("Meridian Analytical"),
                                      QStringLiteral("Chromlab"), QStringLiteral("Alpine Scientific"),
                                      QStringLiteral("Vectra Instruments")};

// Builds a display-only labeled edit with default widths of 115 for the caption and 70 for the
// value; callers that need other widths, such as the error string or the motor and sensor states,
// change them after this returns. The object name is what findChild lookups go by, so it has to be
// unique in the window.
TLabeledEdit* ReadOnlyField(const QString& caption, const char* name, const QString& initial, QWidget* parent,
                            const QString& suffix = {})
{
    auto* edit = new TLabeledEdit(caption, parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetReadOnly(true);
    edit->SetText(initial);
    edit->SetSuffix(suffix);
    edit->SetCaptionWidth(115);
    edit->SetEditWidth(70);
    return edit;
}

// Moves each given group onto a fresh page and stacks them left-aligned in the order given; a
// group created with another parent is reparented here. The final stretch takes the spare height,
// so the groups stay packed at the top instead of spreading down the tab.
QWidget* PageWithGroups(QWidget* parent, const char* name, std::initializer_list<QWidget*> groups)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(page);
    for (QWidget* group : groups) {
        group->setParent(page);
        layout->addWidget(group, 0, Qt::AlignLeft);
    }
    layout->addStretch();
    return page;
}

// Returns a layout with no parent; it is owned by whichever layout it is added to. The trailing
// stretch keeps the buttons at the left in their given order.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    for (QWidget* button : buttons)
        row->addWidget(button);
    row->addStretch();
    return row;
}

} // namespace

// Builds one group box from the settings table, one line per row, and ends it with the group's
// read and write action buttons. Number rows become float edits, other edit rows integer edits,
// list rows a caption and combo box, flag rows a check box; a row of any other kind adds only its
// hint, if it has one. Each control takes the row's control name, which is how BindFieldStates and
// the page builders find it again, so a control may only be looked up after its group exists.
QGroupBox* TK7290Frm::CreateSettingsGroup(TSettingGroupId id, QWidget* parent)
{
    // Captions take one width, so the values of edits and lists line up.
    constexpr int CaptionWidth = 210;
    const TSettingGroup& group = SettingGroup(id);
    // The caption is taken as a pointer and a length, so it needs no terminating null, and is read
    // as Latin-1.
    const QString caption = QString::fromLatin1(group.Caption.data(), qsizetype(group.Caption.size()));
    auto* box = new QGroupBox(caption, parent);
    // The object name is the caption without spaces and hyphens plus "Group"; a caption such as
    // "Motor Step-Mode" would give "MotorStepModeGroup".
    box->setObjectName(QString(caption).remove(QLatin1Char(' ')).remove(QLatin1Char('-')) +
                       QStringLiteral("Group"));
    auto* rows = new QVBoxLayout(box);
    for (const TSettingRow& row : group.Rows) {
        if (row.IsEdit()) {
            auto* edit = new TLabeledEdit(row.CaptionText(),
                                          row.Kind == TSettingKind::Number ? TLabeledEdit::TEditMode::Float
                                                                           : TLabeledEdit::TEditMode::Integer,
                                          box);
            edit->setObjectName(row.ControlName());
            edit->SetSuffix(row.SuffixText());
            edit->SetHint(row.HintText());
            edit->SetCaptionWidth(CaptionWidth);
            edit->SetEditWidth(90);
            // Number rows start at zero in the row's own precision and decimals; integer rows
            // start as plain "0".
            edit->SetText(row.Kind == TSettingKind::Number ? FormatFixed(0, row.Precision, row.Decimals)
                                                           : QStringLiteral("0"));
            rows->addWidget(edit, 0, Qt::AlignLeft);
            // Edits carry caption, hint and suffix themselves, so they skip the line layout below.
            continue;
        }
        auto* line = new QHBoxLayout;
        if (row.IsList()) {
            auto* label = new QLabel(row.CaptionText(), box);
            label->setFixedWidth(CaptionWidth);
            auto* combo = new QComboBox(box);
            combo->setObjectName(row.ControlName());
            combo->addItems(SettingItems(row));
            combo->setMinimumWidth(120);
            // The buddy lets a mnemonic in the label's caption, if it has one, move focus to the
            // list.
            label->setBuddy(combo);
            line->addWidget(label);
            line->addWidget(combo);
        } else if (row.Kind == TSettingKind::Flag) {
            // Only the u16_InjectStatic field gets the tri-state box; every other flag row is a
            // plain two-state check box.
            QCheckBox* flag = row.Field == "u16_InjectStatic" ? new TTriStateCheckBox(row.CaptionText(), box)
                                                              : new QCheckBox(row.CaptionText(), box);
            flag->setObjectName(row.ControlName());
            line->addWidget(flag);
        }
        // Lists and flags show their hint as a label to the right; edits took theirs through
        // SetHint above.
        if (!row.Hint.empty())
            line->addWidget(new QLabel(row.HintText(), box));
        line->addStretch();
        rows->addLayout(line);
    }
    rows->addLayout(ButtonRow({ActionButton(ReadAction(id), box), ActionButton(WriteAction(id), box)}));
    return box;
}

// Makes an edit for a command parameter: caption, unit and integer-or-float mode come from the
// command-input entry keyed by the control name, so that name must have an entry in the table; the
// assertion checks it in debug builds.
TLabeledEdit* TK7290Frm::CreateInputEdit(const char* control, const QString& initial, QWidget* parent)
{
    const TCommandInput* input = FindCommandInput(control);
    Q_ASSERT(input);
    const TTypedField field = input->Field();
    auto* edit = new TLabeledEdit(
        field.Caption, field.IntegerText ? TLabeledEdit::TEditMode::Integer : TLabeledEdit::TEditMode::Float,
        parent);
    edit->setObjectName(QLatin1String(control));
    edit->SetSuffix(field.Unit);
    edit->SetText(initial);
    edit->SetCaptionWidth(130);
    edit->SetEditWidth(80);
    return edit;
}

// Builds the identity page with its three capability names, fills the choice lists and starting
// values of the device, OEM and OEM manufacturer IDs, and adds the active-interface group. The
// boxes in cbDC are disabled, so the user cannot change them here.
void TK7290Frm::CreateInfoPage()
{
    InfoPage = CreateIdentityPage({{QStringLiteral("Heating/Cooling"), QStringLiteral("Derivatization"),
                                    QStringLiteral("Variable Volume Mode")},
                                   3});
    EDeviceID->SetChoices({QStringLiteral("K7260"), QStringLiteral("K7290")});
    EDeviceID->SetText(QStringLiteral("K7260"));
    EOEMID->SetChoices({QStringLiteral("K7260"), QStringLiteral("K7290"), QStringLiteral("K8140")});
    EOEMManufacturerID->SetChoices(OemManufacturers);
    // The manufacturer list starts on its first entry.
    EOEMManufacturerID->SetText(OemManufacturers.first());
    for (TTriStateCheckBox* box : cbDC)
        box->setEnabled(false);

    QGroupBox* group = CreateSettingsGroup(sgActiveInterface, InfoPage);
    // cbInterface is made by CreateSettingsGroup from the table and only found afterwards by name;
    // the lookup searches the whole window, so the name must be unique across all pages built so
    // far.
    cbInterface = findChild<QComboBox*>(QStringLiteral("cbInterface"));
    // With no current item the combo box shows its placeholder, so the field reads NONE until a
    // value is chosen or set.
    cbInterface->setPlaceholderText(QStringLiteral("NONE"));
    cbInterface->setCurrentIndex(-1);
    // Below the identity group, above the page's closing stretch.
    if (auto* layout = qobject_cast<QBoxLayout*>(InfoPage->layout()))
        layout->insertWidget(1, group, 0, Qt::AlignLeft);
}

// Builds the Position Setup tab with two sub-tabs: Teach Positions, which CreateTeachPositionsPage
// fills and which therefore has to exist before that call, and Rack Positions with both rack
// groups and the rack orientation choice.
void TK7290Frm::CreatePositionSetupPage()
{
    PositionSetupTabs = new QTabWidget(Pager);
    PositionSetupTabs->setObjectName(QStringLiteral("PositionSetupTabs"));
    TeachPositionsPage = new QWidget(PositionSetupTabs);
    TeachPositionsPage->setObjectName(QStringLiteral("TeachPositionsPage"));
    PositionSetupTabs->addTab(TeachPositionsPage, QStringLiteral("Teach Positions"));
    CreateTeachPositionsPage();

    auto* config = new QGroupBox(QStringLiteral("Rack Configuration"));
    config->setObjectName(QStringLiteral("rgRackConfig"));
    rgRackConfigHorizontal = new QRadioButton(QStringLiteral("Horizontal"), config);
    rgRackConfigHorizontal->setObjectName(QStringLiteral("rgRackConfigHorizontal"));
    rgRackConfigVertical = new QRadioButton(QStringLiteral("Vertical"), config);
    rgRackConfigVertical->setObjectName(QStringLiteral("rgRackConfigVertical"));
    // Horizontal is the starting orientation. setChecked does not emit clicked, so this does not
    // call rgRackConfigClick; only a user's click on either button does.
    rgRackConfigHorizontal->setChecked(true);
    auto* configLayout = new QHBoxLayout(config);
    configLayout->addWidget(rgRackConfigHorizontal);
    configLayout->addWidget(rgRackConfigVertical);
    configLayout->addStretch();
    for (QRadioButton* button : {rgRackConfigHorizontal, rgRackConfigVertical}) {
        connect(button, &QRadioButton::clicked, this, &TK7290Frm::rgRackConfigClick);
    }

    RackPositionsPage = new QWidget(PositionSetupTabs);
    RackPositionsPage->setObjectName(QStringLiteral("RackPositionsPage"));
    auto* layout = new QVBoxLayout(RackPositionsPage);
    layout->addWidget(CreateSettingsGroup(sgRack1, RackPositionsPage), 0, Qt::AlignLeft);
    layout->addWidget(CreateSettingsGroup(sgRack2, RackPositionsPage), 0, Qt::AlignLeft);
    // The orientation group was made without a parent; it is put on the rack page here, below the
    // two rack groups.
    config->setParent(RackPositionsPage);
    layout->addWidget(config, 0, Qt::AlignLeft);
    layout->addStretch();
    // The rack sizes the window starts with, until the instrument tells its own.
    for (int rack = 0; rack < 2; ++rack) {
        // These edits are made by the sgRack1 and sgRack2 groups above and numbered from one:
        // FRack[0] fills ENumX1 and ENumY1, FRack[1] fills ENumX2 and ENumY2. The loop must stay
        // after those groups are created, or findChild finds nothing.
        findChild<TLabeledEdit*>(QStringLiteral("ENumX%1").arg(rack + 1))
            ->SetText(QString::number(FRack[rack].NumX));
        findChild<TLabeledEdit*>(QStringLiteral("ENumY%1").arg(rack + 1))
            ->SetText(QString::number(FRack[rack].NumY));
    }
    PositionSetupTabs->addTab(RackPositionsPage, QStringLiteral("Rack Positions"));
    Pager->addTab(PositionSetupTabs, QStringLiteral("Position Setup"));
}

// Builds System Settings as sub-tabs: the Syringe tab holds the syringe and injection-signal
// groups, and five more tabs hold one table group each, in the order of the pages list. Groups are
// created on the tab widget and reparented onto their page by PageWithGroups.
void TK7290Frm::CreateSystemSettingsPage()
{
    SystemSettingsTabs = new QTabWidget(Pager);
    SystemSettingsTabs->setObjectName(QStringLiteral("SystemSettingsTabs"));
    SystemSettingsTabs->addTab(PageWithGroups(SystemSettingsTabs, "SyringePage",
                                              {CreateSettingsGroup(sgSyringe, SystemSettingsTabs),
                                               CreateSettingsGroup(sgInjectionSignal, SystemSettingsTabs)}),
                               QStringLiteral("Syringe"));
    struct TPage
    {
        TSettingGroupId Group;
        const char* Name;
        const char* Caption;
    };
    const TPage pages[] = {
        {sgSystemSettings, "SystemSettingsPage", "System Settings"},
        {sgMotorLimits, "MotorLimitsPage", "Motor Limits"},
        {sgMotorAcceleration, "MotorAccelerationPage", "Motor Acceleration"},
        {sgMotorSpeed, "MotorSpeedPage", "Motor Speed"},
        {sgMotorStepMode, "MotorStepModePage", "Motor Step-Mode"},
    };
    for (const TPage& page : pages) {
        SystemSettingsTabs->addTab(PageWithGroups(SystemSettingsTabs, page.Name,
                                                  {CreateSettingsGroup(page.Group, SystemSettingsTabs)}),
                                   QLatin1String(page.Caption));
    }
    // The settings below go by control names from the settings table, so they must follow the
    // creation of all groups above.
    auto* syringeSteps = findChild<TLabeledEdit*>(QStringLiteral("ESyringeSteps"));
    // The syringe steps edit takes at most eight characters.
    syringeSteps->SetMaxLength(8);
    // The index counts from zero in the order SettingItems gives for the syringe list.
    findChild<QComboBox*>(QStringLiteral("cbSyringe"))->setCurrentIndex(2); // "500 µl"
    // Shows the number of racks the window currently holds in FNumRacks.
    findChild<TLabeledEdit*>(QStringLiteral("EAvailRackNum"))->SetText(QString::number(FNumRacks));
    Pager->addTab(SystemSettingsTabs, QStringLiteral("System Settings"));
}

// Builds the Operation tab. The sub-page builders parent their pages on OperationTabs, so it has
// to be assigned before they run; the tabs appear in call order.
void TK7290Frm::CreateOperationPage()
{
    OperationTabs = new QTabWidget(Pager);
    OperationTabs->setObjectName(QStringLiteral("OperationTabs"));
    MovementPage = CreateMovementPage();
    OperationTabs->addTab(MovementPage, QStringLiteral("Movement"));
    TemperaturePage = CreateTemperaturePage();
    OperationTabs->addTab(TemperaturePage, QStringLiteral("Temperature Control"));
    SampleSequencePage = CreateSampleSequencePage();
    OperationTabs->addTab(SampleSequencePage, QStringLiteral("Sample Sequence"));
    ErrorCodesPage = CreateErrorCodesPage();
    OperationTabs->addTab(ErrorCodesPage, QStringLiteral("Error Codes"));
    Pager->addTab(OperationTabs, QStringLiteral("Operation"));
}

// Lays out eight groups in a two-column grid, each with its position edit or status field and a
// grid of action buttons taken from the window's named actions; Inject Vial uses plain push
// buttons instead.
QWidget* TK7290Frm::CreateMovementPage()
{
    auto* page = new QWidget(OperationTabs);
    page->setObjectName(QStringLiteral("MovementPage"));
    // Wraps the named action in a tool button at least 150 pixels wide, so buttons in one grid
    // line up.
    auto button = [this](QWidget* parent, const char* action) {
        QToolButton* tool = ActionButton(Action(QLatin1String(action)), parent);
        tool->setMinimumWidth(150);
        return tool;
    };
    // Places buttons row by row: the i-th action goes to row i / columns, column i % columns. With
    // eight actions in three columns the last two land in row 2, columns 0 and 1. The stretch on
    // the column after the last one keeps the buttons at the left.
    auto buttonGrid = [&button](QWidget* parent, std::initializer_list<const char*> actions, int columns) {
        auto* grid = new QGridLayout;
        int index = 0;
        for (const char* action : actions) {
            grid->addWidget(button(parent, action), index / columns, index % columns);
            ++index;
        }
        grid->setColumnStretch(columns, 1);
        return grid;
    };

    auto* xy = new QGroupBox(QStringLiteral("X/Y Movement"), page);
    EPosX = CreateInputEdit("EPosX", FormatFixed(0, 6, 1), xy);
    EPosY = CreateInputEdit("EPosY", FormatFixed(0, 6, 1), xy);
    auto* xyLayout = new QVBoxLayout(xy);
    xyLayout->addWidget(EPosX, 0, Qt::AlignLeft);
    xyLayout->addWidget(EPosY, 0, Qt::AlignLeft);
    // Action names are looked up exactly as written, capitals included.
    xyLayout->addLayout(buttonGrid(xy,
                                   {"acMoveHomeX", "acMoveHomeY", "acMoveHomeXY", "acMoveX", "acMoveY",
                                    "acMoveXY", "acSTopXAxis", "acStopYAxis"},
                                   3));

    auto* needle = new QGroupBox(QStringLiteral("Needle Movement"), page);
    EPosNeedle = CreateInputEdit("EPosNeedle", FormatFixed(0, 6, 1), needle);
    auto* needleLayout = new QVBoxLayout(needle);
    needleLayout->addWidget(EPosNeedle, 0, Qt::AlignLeft);
    needleLayout->addLayout(buttonGrid(
        needle,
        {"acMoveHomeNA", "acMoveHomeNI", "acMoveNA", "acMoveNI", "acStopAirNeedle", "acStopInjectionNeedle"},
        2));

    auto* syringe = new QGroupBox(QStringLiteral("Syringe Movement"), page);
    EPosS = CreateInputEdit("EPosS", FormatFixed(0, 6, 1), syringe);
    auto* syringeLayout = new QVBoxLayout(syringe);
    syringeLayout->addWidget(EPosS, 0, Qt::AlignLeft);
    syringeLayout->addLayout(buttonGrid(syringe, {"acMoveS", "acMoveHomeS", "acStopSyringe"}, 3));

    auto* syringeValve = new QGroupBox(QStringLiteral("Syringe Valve Movement"), page);
    // The syringe valve has no position edit; the read-only field shows its position and reads
    // "unknown" until it is filled.
    EPosStatusVS =
        ReadOnlyField(QStringLiteral("Position:"), "EPosStatusVS", QStringLiteral("unknown"), syringeValve);
    auto* syringeValveLayout = new QVBoxLayout(syringeValve);
    syringeValveLayout->addLayout(buttonGrid(syringeValve, {"acMoveSyringe", "acMoveWash"}, 2));
    syringeValveLayout->addWidget(EPosStatusVS, 0, Qt::AlignLeft);

    auto* injectionValve = new QGroupBox(QStringLiteral("Injection Valve Movement"), page);
    EPosSTatusVI =
        ReadOnlyField(QStringLiteral("Position:"), "EPosSTatusVI", QStringLiteral("unknown"), injectionValve);
    auto* injectionValveLayout = new QVBoxLayout(injectionValve);
    injectionValveLayout->addLayout(buttonGrid(injectionValve, {"acMoveLoad", "acMoveInject"}, 2));
    injectionValveLayout->addWidget(EPosSTatusVI, 0, Qt::AlignLeft);

    auto* washing = new QGroupBox(QStringLiteral("Washing"), page);
    EWashCycles = CreateInputEdit("EWashCycles", QStringLiteral("1"), washing);
    cbIPort = new QCheckBox(QStringLiteral("Use Injection Port:"), washing);
    cbIPort->setObjectName(QStringLiteral("cbIPort"));
    cbIPort->setChecked(true);
    auto* washingLayout = new QVBoxLayout(washing);
    washingLayout->addWidget(EWashCycles, 0, Qt::AlignLeft);
    washingLayout->addWidget(cbIPort);
    washingLayout->addLayout(buttonGrid(washing, {"acDoWash"}, 1));

    auto* service = new QGroupBox(QStringLiteral("Service Position"), page);
    auto* serviceLayout = new QVBoxLayout(service);
    serviceLayout->addLayout(buttonGrid(service, {"acGotoService"}, 1));

    auto* inject = new QGroupBox(QStringLiteral("Inject Vial"), page);
    EInjectVialNum = CreateInputEdit("EInjectVialNum", QStringLiteral("1"), inject);
    // The inject command comes from the command table under the button's name, and its caption is
    // the button text. The lambda keeps the pointer, so that entry has to stay where it is while
    // the button exists.
    const TCommandRecipe* injectVial = FindCommand("Button2");
    Button2 = new QPushButton(injectVial->CaptionText(), inject);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, [this, injectVial] { RunCommand(*injectVial); });
    // Stops a running sample sequence, as "Stop" of "Sample Sequence" does.
    btnStopSequence = new QPushButton(QStringLiteral("Stop"), inject);
    btnStopSequence->setObjectName(QStringLiteral("btnStopSequence"));
    connect(btnStopSequence, &QPushButton::clicked, this, &TK7290Frm::acStopSequenceExecute);
    auto* injectLayout = new QVBoxLayout(inject);
    injectLayout->addWidget(EInjectVialNum, 0, Qt::AlignLeft);
    injectLayout->addLayout(ButtonRow({Button2, btnStopSequence}));

    // Groups fill two columns over four rows; stretch on the empty third column and fifth row
    // keeps them in the top-left corner when the page grows.
    auto* grid = new QGridLayout(page);
    grid->addWidget(xy, 0, 0);
    grid->addWidget(needle, 0, 1);
    grid->addWidget(syringe, 1, 0);
    grid->addWidget(syringeValve, 1, 1);
    grid->addWidget(injectionValve, 2, 0);
    grid->addWidget(washing, 2, 1);
    grid->addWidget(service, 3, 0);
    grid->addWidget(inject, 3, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);
    return page;
}

// The group starts without a parent and is moved onto the page by PageWithGroups. The set-point
// edit's start text is formatted from 2000 with the same precision and decimals as the movement
// positions.
QWidget* TK7290Frm::CreateTemperaturePage()
{
    auto* group = new QGroupBox(QStringLiteral("Temperature Control"));
    ESetTemp = CreateInputEdit("ESetTemp", FormatFixed(2000, 6, 1), group);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(ESetTemp, 0, Qt::AlignLeft);
    layout->addLayout(ButtonRow({ActionButton(Action(QStringLiteral("acStartCooling")), group),
                                 ActionButton(Action(QStringLiteral("acStopCooling")), group),
                                 ActionButton(Action(QStringLiteral("acSetTemp")), group)}));
    return PageWithGroups(OperationTabs, "TemperaturePage", {group});
}

// Builds eight pairs of read-only error fields: row i holds EBC and ESC numbered i + 1, so EBC1
// and ESC1 share row 0 and EBC8 and ESC8 row 7. Below them the error string spans both columns on
// row 8, the count sits on row 9 and the buttons on row 10.
QWidget* TK7290Frm::CreateErrorCodesPage()
{
    auto* group = new QGroupBox(QStringLiteral("Error Codes"));
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 8; ++i) {
        // The byte arrays keep the object names alive until ReadOnlyField has set them on the
        // widget.
        const QByteArray base = QStringLiteral("EBC%1").arg(i + 1).toLatin1();
        const QByteArray sub = QStringLiteral("ESC%1").arg(i + 1).toLatin1();
        EBC[std::size_t(i)] = ReadOnlyField(QStringLiteral("Error Base Code-%1:").arg(i + 1),
                                            base.constData(), QStringLiteral("0"), group);
        ESC[std::size_t(i)] = ReadOnlyField(QStringLiteral("Error Sub Code-%1:").arg(i + 1), sub.constData(),
                                            QStringLiteral("0"), group);
        grid->addWidget(EBC[std::size_t(i)], i, 0);
        grid->addWidget(ESC[std::size_t(i)], i, 1);
    }
    EEString = ReadOnlyField(QStringLiteral("Error String:"), "EEString", QStringLiteral("0"), group);
    EEString->SetEditWidth(300);
    EECount = ReadOnlyField(QStringLiteral("Error Count:"), "EECount", QStringLiteral("0"), group);
    grid->addWidget(EEString, 8, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(EECount, 9, 0);
    // Reading is a handler of the window; clearing runs the table command stored under Button6,
    // whose caption the button shows.
    const TCommandRecipe* clearAll = FindCommand("Button6");
    Button5 = new QPushButton(QStringLiteral("Read Error Codes"), group);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button6 = new QPushButton(clearAll->CaptionText(), group);
    Button6->setObjectName(QStringLiteral("Button6"));
    connect(Button5, &QPushButton::clicked, this, &TK7290Frm::Button5Click);
    connect(Button6, &QPushButton::clicked, this, [this, clearAll] { RunCommand(*clearAll); });
    grid->addLayout(ButtonRow({Button5, Button6}), 10, 0, 1, 2);
    return PageWithGroups(OperationTabs, "ErrorCodesPage", {group});
}

void TK7290Frm::CreateScriptingPage()
{
    ScriptingPage = new TK7290ScriptPage(this, Pager);
    Pager->addTab(ScriptingPage, QStringLiteral("Instrument Scripting"));
}

// Builds the fixed-width status column: motor positions, other status, motor and sensor states,
// digital I/O and service buttons, stacked in a vertically scrolling area. It then takes Pager out
// of the central layout and puts it in one row with the column, so it must run after Pager has
// been added to that layout.
void TK7290Frm::CreateStatusColumn()
{
    auto* status = new QGroupBox(QStringLiteral("Status"));
    status->setObjectName(QStringLiteral("StatusGroup"));
    auto* statusLayout = new QVBoxLayout(status);

    auto* positions = new QGroupBox(QStringLiteral("Motor Positions"), status);
    auto* positionsLayout = new QVBoxLayout(positions);
    const QString zero = FormatFixed(0, 6, 1);
    const QString mm = QStringLiteral(" mm");
    // Distance positions carry a millimetre suffix; the two valves read "unknown" with no suffix.
    EPosXAxis = ReadOnlyField(QStringLiteral("X-Axis:"), "EPosXAxis", zero, positions, mm);
    EPosYAxis = ReadOnlyField(QStringLiteral("Y-Axis:"), "EPosYAxis", zero, positions, mm);
    EPosSyringe = ReadOnlyField(QStringLiteral("Syringe:"), "EPosSyringe", zero, positions, mm);
    EPosNA = ReadOnlyField(QStringLiteral("Air Needle:"), "EPosNA", zero, positions, mm);
    EPosNI = ReadOnlyField(QStringLiteral("Injection Needle:"), "EPosNI", zero, positions, mm);
    EPosVI =
        ReadOnlyField(QStringLiteral("Injection Valve:"), "EPosVI", QStringLiteral("unknown"), positions);
    EPosVS = ReadOnlyField(QStringLiteral("Syringe Valve:"), "EPosVS", QStringLiteral("unknown"), positions);
    for (TLabeledEdit* edit : {EPosXAxis, EPosYAxis, EPosSyringe, EPosNA, EPosNI, EPosVI, EPosVS})
        positionsLayout->addWidget(edit, 0, Qt::AlignLeft);

    auto* other = new QGroupBox(QStringLiteral("Other Status"), status);
    auto* otherLayout = new QVBoxLayout(other);
    const QString unknown = QStringLiteral("????");
    ECyclesI = ReadOnlyField(QStringLiteral("Cycles (I-Valve):"), "ECyclesI", unknown, other);
    ECyclesS = ReadOnlyField(QStringLiteral("Cycles (S-Valve):"), "ECyclesS", unknown, other);
    ETemp = ReadOnlyField(QStringLiteral("Temperature:"), "ETemp", zero, other, QStringLiteral(" °C"));
    EInstRack = ReadOnlyField(QStringLiteral("Installed Rack:"), "EInstRack", unknown, other);
    for (TLabeledEdit* edit : {ECyclesI, ECyclesS, ETemp, EInstRack})
        otherLayout->addWidget(edit, 0, Qt::AlignLeft);

    // Motor and sensor states side by side in two columns each, so the column fits a screen's height.
    struct TMotor
    {
        TAxis Axis;
        const char* Caption;
    };
    const TMotor motors[] = {{axX, "X-Axis:"},
                             {axY, "Y-Axis:"},
                             {axS, "Syringe:"},
                             {axNA, "Air Needle:"},
                             {axNI, "Injection Needle:"},
                             {axVI, "Injection Valve:"},
                             {axVS, "Syringe Valve:"}};
    auto* motorStates = new QGroupBox(QStringLiteral("Motor States"), status);
    auto* motorGrid = new QGridLayout(motorStates);
    auto* sensorStates = new QGroupBox(QStringLiteral("Sensor States"), status);
    auto* sensorGrid = new QGridLayout(sensorStates);
    int index = 0;
    for (const TMotor& motor : motors) {
        // Names are the prefix plus the axis short name, for both the motor state and the sensor
        // field.
        const QByteArray state = (QStringLiteral("EMS") + AxisShortName(motor.Axis)).toLatin1();
        const QByteArray sensor = (QStringLiteral("ES") + AxisShortName(motor.Axis)).toLatin1();
        // EMS and ES are indexed by the axis value, not by the position in the motors list.
        EMS[motor.Axis] =
            ReadOnlyField(QLatin1String(motor.Caption), state.constData(), unknown, motorStates);
        ES[motor.Axis] =
            ReadOnlyField(QLatin1String(motor.Caption), sensor.constData(), unknown, sensorStates);
        for (TLabeledEdit* edit : {EMS[motor.Axis], ES[motor.Axis]}) {
            edit->SetCaptionWidth(105);
            edit->SetEditWidth(52);
        }
        // Fills each grid column top to bottom, four rows per column: row is index % 4, column
        // index / 4. The seven motors put X, Y, Syringe and Air Needle in column 0 and Injection
        // Needle, Injection Valve and Syringe Valve in rows 0 to 2 of column 1.
        motorGrid->addWidget(EMS[motor.Axis], index % 4, index / 4);
        sensorGrid->addWidget(ES[motor.Axis], index % 4, index / 4);
        ++index;
    }
    ESVial = ReadOnlyField(QStringLiteral("Vial Sensor:"), "ESVial", unknown, sensorStates);
    ESVial->SetCaptionWidth(105);
    ESVial->SetEditWidth(52);
    // The vial sensor takes the one cell the seven axes leave free, row 3 of column 1.
    sensorGrid->addWidget(ESVial, 3, 1);

    auto* io = new QGroupBox(QStringLiteral("Digital I/O"), status);
    auto* ioGrid = new QGridLayout(io);
    const char* const ioNames[DigitalIOCount] = {"EOutput1", "EOutput2", "EInput1", "EInput2", "EInput3"};
    const char* const ioCaptions[DigitalIOCount] = {"Output #1", "Output #2", "Input #1", "Input #2",
                                                    "Input #3"};
    for (int bit = 0; bit < DigitalIOCount; ++bit) {
        auto* box = new QCheckBox(QLatin1String(ioCaptions[bit]), io);
        box->setObjectName(QLatin1String(ioNames[bit]));
        // Shown, never set by hand.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Ignoring mouse events and taking no focus blocks both clicks and keys while the box
        // stays enabled, so it keeps its normal, non-greyed look.
        box->setFocusPolicy(Qt::NoFocus);
        EDigitalIO[std::size_t(bit)] = box;
        // The first two entries are outputs on row 0, columns 0 and 1; the rest are inputs on row
        // 1, so bit 2 goes to column 0 and bit 4 to column 2. The name and caption tables must
        // stay in the same order.
        ioGrid->addWidget(box, bit < 2 ? 0 : 1, bit < 2 ? bit : bit - 2);
    }

    auto* service = new QGroupBox(QStringLiteral("Service Functions"), status);
    auto* serviceLayout = new QVBoxLayout(service);
    // acReadStatus is a window member; the three reset actions are looked up by name.
    for (QAction* action : {acReadStatus, Action(QStringLiteral("acResetIValve")),
                            Action(QStringLiteral("acResetSValve")), Action(QStringLiteral("acResetAll"))}) {
        QToolButton* button = ActionButton(action, service);
        // Expanding width makes all four buttons as wide as the group.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        serviceLayout->addWidget(button);
    }

    // Tight rows, so that the whole column fits a screen's height.
    for (QGroupBox* group : {positions, other, motorStates, sensorStates, io, service}) {
        group->layout()->setSpacing(2);
        group->layout()->setContentsMargins(6, 4, 6, 4);
        statusLayout->addWidget(group);
    }
    statusLayout->setSpacing(4);
    statusLayout->setContentsMargins(4, 4, 4, 4);
    statusLayout->addStretch();

    StatusColumn = new QScrollArea(this);
    StatusColumn->setObjectName(QStringLiteral("StatusColumn"));
    StatusColumn->setWidget(status);
    // The content follows the area's width, and with the horizontal bar off only vertical
    // scrolling remains.
    StatusColumn->setWidgetResizable(true);
    StatusColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StatusColumn->setFixedWidth(StatusColumnWidth);

    // The pages on the left, the status column always on the right edge.
    auto* central = qobject_cast<QBoxLayout*>(centralWidget()->layout());
    // The central widget's layout must be a box layout that holds Pager; Pager is re-added in a
    // row where its stretch of 1 takes all the width the fixed-width column leaves.
    central->removeWidget(Pager);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(Pager, 1);
    row->addWidget(StatusColumn, 0, Qt::AlignRight);
    central->addLayout(row, 1);
}

// Registers controls with FieldStates under the field name they show and a caption for messages.
// Table rows find their control by name, so this must run after all pages are built; status-column
// controls share the block field of their poll.
void TK7290Frm::BindFieldStates()
{
    const auto bind = [this](const QString& field, QWidget* control, const QString& caption) {
        FieldStates->Bind(field, control, caption);
    };
    for (int id = 0; id < SettingGroupCount; ++id) {
        for (const TSettingRow& row : SettingGroup(TSettingGroupId(id)).Rows) {
            // Rows of the RecordOnly kind get no binding.
            if (row.Kind != TSettingKind::RecordOnly)
                bind(row.FieldName(), findChild<QWidget*>(row.ControlName()),
                     FieldCaption(row.CaptionText()));
        }
    }

    // The status column shows two blocks: a poll that brings nothing marks the rows of its block.
    const QString status = QStringLiteral("STATUS_REGS");
    for (QWidget* control : std::initializer_list<QWidget*>{ECyclesI, ECyclesS, ETemp, EInstRack, ESVial})
        bind(status, control, QStringLiteral("Status"));
    for (int axis = 0; axis < AxisCount; ++axis) {
        bind(status, EMS[axis], QStringLiteral("Motor States"));
        bind(status, ES[axis], QStringLiteral("Sensor States"));
    }
    for (QCheckBox* box : EDigitalIO)
        bind(status, box, QStringLiteral("Digital I/O"));
    // The valve position fields on the Movement page belong to the same positions block as the
    // status column.
    for (QWidget* control : std::initializer_list<QWidget*>{EPosXAxis, EPosYAxis, EPosSyringe, EPosNA, EPosNI,
                                                            EPosVI, EPosVS, EPosStatusVS, EPosSTatusVI})
        bind(QStringLiteral("MOTORPOS_REGS"), control, QStringLiteral("Motor Positions"));

    for (int i = 0; i < 8; ++i) {
        // Error fields go by index plus one: EBC1 binds to DeviceErrorCodeSW_Base1, ESC8 to
        // DeviceErrorCodeSW_Sub8.
        bind(QStringLiteral("DeviceErrorCodeSW_Base%1").arg(i + 1), EBC[std::size_t(i)],
             FieldCaption(EBC[std::size_t(i)]->Caption()));
        bind(QStringLiteral("DeviceErrorCodeSW_Sub%1").arg(i + 1), ESC[std::size_t(i)],
             FieldCaption(ESC[std::size_t(i)]->Caption()));
    }
    bind(QStringLiteral("DeviceErrorStringSW"), EEString, FieldCaption(EEString->Caption()));
    bind(QStringLiteral("DeviceErrorCntSW"), EECount, FieldCaption(EECount->Caption()));

    // The program and sequence edits are made by other builders and must exist before this runs.
    for (const auto& [field, edit] : ProgramEdits())
        bind(QLatin1String(field), edit, FieldCaption(edit->Caption()));
    const std::pair<const char*, TLabeledEdit*> sequence[] = {
        {"u16_Vial_Start", EStartVial},        {"u16_Vial_End", EEndVial},
        {"u16_Injections", ENumInjections},    {"u32_SeqProgNumber", EAnalysisProg},
        {"u16_ProgramState", SSeqState},       {"u16_CurrentVial", SVial},
        {"u16_CurrentInjection", SInjection},  {"u16_CurrentWashCycle", SWashCycle},
        {"u16_CurrentAnalysisTime", STime},    {"u16_Temperature", STemp},
        {"u16_AP_RackTemperature", SRackTemp}, {"u16_AP_InjectionVolume", SVolume},
        {"u16_VialError", SVialError},
    };
    for (const auto& [field, edit] : sequence)
        bind(QLatin1String(field), edit, FieldCaption(edit->Caption()));
    // The four wash counts are one register.
    for (TLabeledEdit* wash : {EWashBWP, EWashBIP, EWashWP, EWashIP})
        bind(QStringLiteral("u16_WashProgram"), wash, QStringLiteral("Wash Before/After Injection (WP/IP)"));
}

// Collects, for the given fields, the digits FieldStates reports as untouched; a field it reports
// nothing for is left out, so an empty list or no untouched field gives an empty result.
TUntouchedDigits TK7290Frm::UntouchedOf(const QStringList& fields) const
{
    TUntouchedDigits untouched;
    for (const QString& field : fields) {
        if (const std::optional<QString> digits = FieldStates->UntouchedDigits(field))
            untouched.insert(field, *digits);
    }
    return untouched;
}
