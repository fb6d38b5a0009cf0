/*
 * Drives one autosampler over a Modbus line. It builds the panel's pages, its actions with the
 * rules that enable them, and a dispatcher that hands each answered field to its decoder. Reads
 * and writes go out through SendRxCOMItem and SendTxCOMItem. ReceivePacket follows up the items
 * the panel keeps (polls, cooling writes, "Read All"), and a timer polls the status registers
 * while the port is open. When the line closes or the user logs out, whatever would queue more is
 * stopped; what ended with a lost line is gathered into one deferred notice.
 */
#include "autosampler/K7290Frm.h"
#include "autosampler/QueuePlan.h"

#include "autosampler/K7290ProgressDlg.h"
#include "autosampler/K7290ScriptPage.h"
#include "autosampler/VialMap.h"
#include "autosampler/core/MotionCommands.h"
#include "autosampler/core/StatusBlocks.h"
#include "comm/APPDataModule.h"
#include "comm/PortCatalogue.h"
#include "modbus/DeviceData.h"
#include "panels/InstrumentSearchDlg.h"
#include "reports/PrintPreviewFrm.h"
#include "util/StrUtils.h"
#include "widgets/ActionUpdater.h"
#include "widgets/FieldStates.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/LabeledEdit.h"
#include "widgets/MessageBoxes.h"
#include "widgets/TabPageSlots.h"
#include "widgets/TitleStrip.h"
#include "widgets/TriStateCheckBox.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

// Set by the constructor; being a QPointer, it turns null when the panel is destroyed.
QPointer<TK7290Frm> K7290Frm;

namespace {

// Field names that key both the reads queued for the status poll and the dispatcher entries that
// decode their answers.
const QString StatusRegs = QStringLiteral("STATUS_REGS");
const QString MotorPosRegs = QStringLiteral("MOTORPOS_REGS");
const QString StatusMotor = QStringLiteral("u16_Status_Motor");

const char* const ResetAllQuestion =
    "\"Reset all data to default overwrites all instrument settings! Do you want to proceed ?";

} // namespace

// ReadyWait gets a function that queues one read of the motor status and returns the queued item,
// or null when nothing was queued. The pages must exist before BuildDispatcher,
// RegisterPlainControls and the motor-page lookups, which find their controls by object name.
// FormCreate and UpdateControls come last.
TK7290Frm::TK7290Frm(QWidget* parent)
    : TDevicePanel(std::make_unique<TMBK7180>(), parent),
      ReadyWait(new TMotorReadyWait([this] { return QueueRead(StatusMotor); }, this)),
      GetStatusTimer(new QTimer(this)),
      acReadAll(NewAction(QStringLiteral("Read All"), QStringLiteral("acReadAll"))),
      acReadStatus(NewAction(QStringLiteral("Read Status"), QStringLiteral("acReadStatus"))),
      acReadRackInformation(
          NewAction(QStringLiteral("Read Rack Information"), QStringLiteral("acReadRackInformation")))
{
    K7290Frm = this;
    setObjectName(QStringLiteral("K7290Frm"));
    setWindowTitle(QStringLiteral("Active Instrument: ORVAN K 7290/7260 Sample Injector System"));
    StatusPanel->SetCaption(QStringLiteral("<B>  ORVAN K 7290/7260</B> Sample Injector System"));
    SetStatusModel(QStringLiteral("K7180 Status:"));
    // The base's StatusTimer stays stopped; the status poll runs on GetStatusTimer, which starts
    // only once a port is open.
    StatusTimer->setInterval(StatusTimerInterval);
    StatusTimer->stop();
    // Both racks start with the default size until DecodeSetting stores the sizes the instrument
    // reports.
    for (TRackDefine& rack : FRack) {
        rack.NumX = DefaultRackNumX;
        rack.NumY = DefaultRackNumY;
    }

    CreateActions();
    CreateMenusAndToolbar();
    MainToolbar->addAction(acReadAll);
    acSearchDevice->setToolTip(QStringLiteral("Search for K 7290/K 7260"));

    CreateInfoPage();
    CreatePositionSetupPage();
    CreateAnalysisProgramPage();
    CreateSystemSettingsPage();
    CreateOperationPage();
    CreateScriptingPage();
    CreateLogPage();
    CreateStatusColumn();
    Pager->hide();
    BuildDispatcher();
    RegisterPlainControls();
    // The motor pages are found by object name among the settings tabs; UpdateControls shows or
    // hides them through SystemSettingsPages by user level.
    MotorLimitsPage = SystemSettingsTabs->findChild<QWidget*>(QStringLiteral("MotorLimitsPage"));
    MotorAccelerationPage = SystemSettingsTabs->findChild<QWidget*>(QStringLiteral("MotorAccelerationPage"));
    MotorSpeedPage = SystemSettingsTabs->findChild<QWidget*>(QStringLiteral("MotorSpeedPage"));
    MotorStepModePage = SystemSettingsTabs->findChild<QWidget*>(QStringLiteral("MotorStepModePage"));
    SystemSettingsPages = new TTabPageSlots(SystemSettingsTabs);

    GetStatusTimer->setObjectName(QStringLiteral("GetStatusTimer"));
    GetStatusTimer->setInterval(GetStatusTimerInterval);
    connect(GetStatusTimer, &QTimer::timeout, this, &TK7290Frm::GetStatusTimerTimer);
    // Without a data module the panel gets no user-level or line-loss signals. A lost line only
    // records its reason here; TellLineEvent merges it with the other notices of the same closing.
    if (APPDataModule) {
        connect(APPDataModule, &TAPPDataModule::StateChanged, this, &TK7290Frm::UserLevelChanged);
        connect(APPDataModule, &TAPPDataModule::LineLost, this, [this](const QString& reason) {
            FLostReason = reason;
            TellLineEvent();
        });
    }
    BindFieldStates();

    FormCreate<K7290Frm>();
    UpdateControls();
    ActionUpdater::RequestUpdate();
}

TK7290Frm::~TK7290Frm()
{
    // The wait cursor set by "Read All" belongs to the application, so a panel destroyed during a
    // read must pop it itself.
    if (FBusyCursor)
        QApplication::restoreOverrideCursor();
}

QAction* TK7290Frm::NewAction(const QString& caption, const QString& name)
{
    // Parented to the panel, so Action() finds it as a direct child by its object name.
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    return action;
}

QAction* TK7290Frm::Action(const QString& name) const
{
    // Returns null when no direct child action has that name.
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TK7290Frm::CreateActions()
{
    // Each action is registered with the rule that enables it; the group and recipe handlers below
    // check that rule again, since an action can be triggered while disabled.
    const auto open = [this] { return PortOpen(); };
    Register(acReadInfo, open);
    Register(acDisconnect, open);
    Register(acReadStatus, open);
    Register(acReadRackInformation, open);
    // Disabled while a "Read All" runs, so a second one cannot start on top of it.
    Register(acReadAll, [this] { return PortOpen() && !FReadAll.Running(); });
    Register(acWriteInfo, [this] { return PortOpen() && UserState() == usOrvan; });
    EnableWhenClosed({acSearchDevice, acConnect, acSetupComPort});
    connect(acSearchDevice, &QAction::triggered, this, &TK7290Frm::acSearchDeviceExecute);
    connect(acReadAll, &QAction::triggered, this, &TK7290Frm::acReadAllExecute);
    connect(acReadStatus, &QAction::triggered, this, &TK7290Frm::acReadStatusExecute);
    connect(acReadRackInformation, &QAction::triggered, this, &TK7290Frm::acReadRackInformationExecute);
    // The protocol prints what the records hold: no connection needed.
    Register(acPrint, [] { return true; });
    connect(acPrint, &QAction::triggered, this, &TK7290Frm::acPrintExecute);

    // "Read" and "Write" of every settings group; the port positions are read by "Read All" only.
    struct TGroupActions
    {
        TSettingGroupId Group;
        const char* Read;
        const char* Write;
    };
    const TGroupActions groups[] = {
        {sgSyringe, "acReadSyringe", "acWriteSyringe"},
        {sgInjectionSignal, "acReadStatic", "acWriteStatic"},
        {sgSystemSettings, "acReadSystem", "acWriteSystem"},
        {sgMotorLimits, "acReadLimits", "acWriteLimits"},
        {sgMotorAcceleration, "acReadAcc", "acWriteAcc"},
        {sgMotorSpeed, "acReadSpeed", "acWriteSpeed"},
        {sgMotorStepMode, "acReadStep", "acWriteStep"},
        {sgRack1, "acReadRack1", "acWriteRack1"},
        {sgRack2, "acReadRack2", "acWriteRack2"},
        {sgActiveInterface, "acReadInterface", "acWriteInterface"},
    };
    // Each settings group gets a Read and a Write action, kept per group in FReadActions and
    // FWriteActions. Both share one rule and check it again, with the user, when triggered.
    for (const TGroupActions& group : groups) {
        QAction* read = NewAction(QStringLiteral("Read"), QLatin1String(group.Read));
        QAction* write = NewAction(QStringLiteral("Write"), QLatin1String(group.Write));
        FReadActions[group.Group] = read;
        FWriteActions[group.Group] = write;
        const TSettingGroupId id = group.Group;
        // The motor pages' Read and Write belong to levels that see those pages, even when triggered
        // without a button.
        const auto allowed = [this, id] { return PortOpen() && (!IsMotorGroup(id) || MayUseMotorPages()); };
        Register(read, allowed);
        Register(write, allowed);
        connect(read, &QAction::triggered, this, [this, id, allowed] {
            if (UserState() != usNone && allowed())
                ReadGroup(id);
        });
        connect(write, &QAction::triggered, this, [this, id, allowed] {
            if (UserState() != usNone && allowed())
                WriteGroup(id);
        });
    }

    // Only recipes whose name starts with "ac" become actions. The rule starts as always-true and
    // the switch replaces it per recipe rule; Always keeps it.
    for (const TCommandRecipe& recipe : CommandRecipes()) {
        if (!recipe.Name.starts_with("ac"))
            continue; // plain buttons of the pages
        QAction* action = NewAction(recipe.CaptionText(), recipe.NameText());
        std::function<bool()> rule = [] { return true; };
        switch (recipe.Rule) {
        case TCommandRule::WhenOpen:
            rule = open;
            break;
        case TCommandRule::WhenOpenService:
            rule = [this] { return PortOpen() && (UserState() == usService || UserState() == usOrvan); };
            break;
        case TCommandRule::Always:
            break;
        // One cooling write at a time: the state follows the instrument's confirmation.
        case TCommandRule::CoolingStopped:
            // Example: once a cooling write is queued, FCoolingWrite is set and actions with
            // either cooling rule are disabled. A confirmed switch-on then sets FCoolStarted,
            // which enables only those with the CoolingStarted rule.
            rule = [this] { return !FCoolStarted && !FCoolingWrite; };
            break;
        case TCommandRule::CoolingStarted:
            rule = [this] { return FCoolStarted && !FCoolingWrite; };
            break;
        }
        Register(action, rule);
        // A command refuses whenever its rule does, also when its action is triggered while disabled.
        const auto allowed = [this, rule] { return UserState() != usNone && rule(); };
        // The commands that do more than send have handlers of their own.
        using THandler = void (TK7290Frm::*)();
        const std::pair<std::string_view, THandler> handlers[] = {
            {"acResetAll", &TK7290Frm::acResetAllExecute},
            {"acStartCooling", &TK7290Frm::acStartCoolingExecute},
            {"acStopCooling", &TK7290Frm::acStopCoolingExecute},
            {"acSetTemp", &TK7290Frm::acSetTempExecute},
        };
        // A linear search of the table; recipes not in it are sent by RunCommand.
        THandler handler = nullptr;
        for (const auto& [name, own] : handlers) {
            if (recipe.Name == name)
                handler = own;
        }
        if (handler) {
            connect(action, &QAction::triggered, this, [this, allowed, handler] {
                if (allowed())
                    (this->*handler)();
            });
        } else {
            // The handler keeps the recipe's address, so the entries CommandRecipes() returns must
            // live as long as the panel.
            const TCommandRecipe* command = &recipe;
            connect(action, &QAction::triggered, this, [this, allowed, command] {
                if (allowed())
                    RunCommand(*command);
            });
        }
    }
    CreateSequenceActions();
}

void TK7290Frm::RegisterPlainControls()
{
    // The pages stay in view after a lost line: what only talks to the instrument follows the port, the
    // stops and the clearing of lists need a user only.
    const auto always = [] { return true; };
    const auto open = [this] { return PortOpen(); };
    for (QWidget* control : std::initializer_list<QWidget*>{btnStopSequence, Button3, Button4, VialMap})
        Register(control, always);
    for (QWidget* control : std::initializer_list<QWidget*>{Button2, Button5, Button6})
        Register(control, open);
    for (const char* name : {"Button7", "Button8", "Button9", "Button10", "Button11"})
        Register(findChild<QPushButton*>(QLatin1String(name)), open);
    Register(MovetoVial1, open);
    Register(InitializetoHome1, open);
}

bool TK7290Frm::IsMotorGroup(TSettingGroupId group)
{
    // The four motor groups, whose pages and actions need a service or Orvan user.
    return group == sgMotorLimits || group == sgMotorAcceleration || group == sgMotorSpeed ||
           group == sgMotorStepMode;
}

bool TK7290Frm::MayUseMotorPages() const
{
    return UserState() == usService || UserState() == usOrvan;
}

void TK7290Frm::BuildDispatcher()
{
    // Every settings group decodes through DecodeSetting, which finds the row by field name; the
    // dispatcher only picks the decoder per field, and DecodeAnswer hands each answer to it.
    const auto setting = [this](const TComQueueItem& item, const TModBusTokens& tokens) {
        DecodeSetting(item, tokens);
    };
    // Identity: shown by the skeleton; the protocol's records take the bits as well.
    FDispatcher.Add(IdentityFields(), [this](const TComQueueItem& item, const TModBusTokens& tokens) {
        DecodeIdentityRecord(item.Field, tokens);
    });
    // Settings pages.
    FDispatcher.Add(SettingFields({sgSyringe, sgActiveInterface, sgSystemSettings, sgMotorLimits,
                                   sgMotorAcceleration, sgMotorSpeed, sgMotorStepMode}),
                    setting);
    // Rack fields and rack sizes.
    FDispatcher.Add(SettingFields({sgRack1, sgRack2}), setting);
    // Port positions: into their records only.
    FDispatcher.Add(SettingFields({sgInjectionPort, sgWashPort, sgServicePort}), setting);
    FDispatcher.Add(SettingFields({sgInjectionSignal}), setting);
    // Motor-ready test.
    FDispatcher.Add({StatusMotor}, [this](const TComQueueItem& item, const TModBusTokens& tokens) {
        ReadyWait->Decode(item, tokens.Data);
    });
    FDispatcher.Add({StatusRegs},
                    [this](const TComQueueItem&, const TModBusTokens& tokens) { UpdateStatusRegs(tokens); });
    FDispatcher.Add({MotorPosRegs}, [this](const TComQueueItem&, const TModBusTokens& tokens) {
        UpdatePositionRegs(tokens);
    });
    // Error-code page.
    FDispatcher.Add(ErrorCodeFields(), [this](const TComQueueItem& item, const TModBusTokens& tokens) {
        DecodeErrorCode(item, tokens);
    });
    AddSequenceDecoders();
}

// --- connection ------------------------------------------------------------------------------------------

void TK7290Frm::acConnectExecute()
{
    if (UserState() == usNone)
        return;
    TDevicePanel::acConnectExecute();
    // The base's connect can fail; PortOpen() afterwards tells whether the line is usable.
    if (!PortOpen()) {
        // A line that cannot be opened shows nothing to work with, also after it was lost.
        Pager->hide();
        StatusBar->hide();
        return;
    }
    // Racks and controls are set up before the pages are shown, and polling starts only on an open
    // port.
    InitializeInstrument();
    Pager->show();
    StatusBar->show();
    GetStatusTimer->start();
}

void TK7290Frm::acDisconnectExecute()
{
    if (UserState() == usNone)
        return;
    TDevicePanel::acDisconnectExecute();
    // The status bar stays in view after a disconnect; only the pages are hidden and the poll
    // stopped.
    Pager->hide();
    GetStatusTimer->stop();
}

void TK7290Frm::acSearchDeviceExecute()
{
    if (UserState() == usNone)
        return;
    auto* dialog = new TInstrumentSearchDlg(this);
    // The dialog deletes itself when closed. Whatever its result, the finished handler sets up and
    // shows the pages again; polling restarts only if the search left a port open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->DeviceClass = dcK7290;
    connect(dialog, &QDialog::finished, this, [this] {
        // The search held the answer slot while it ran; the panel takes it back before it queues anything.
        FormCreate<K7290Frm>();
        InitializeInstrument();
        Pager->show();
        StatusBar->show();
        UpdateStatusBar();
        if (PortOpen())
            GetStatusTimer->start();
    });
    dialog->open();
}

void TK7290Frm::PortStateChanged()
{
    // Only a closed port is handled here.
    if (!PortOpen())
        LineClosed();
}

void TK7290Frm::LineClosed()
{
    // What was queued has been reported not sent by now; what would queue more stops here.
    GetStatusTimer->stop();
    // Clearing the poll items lets the first poll after a reconnect go out; a pending item would
    // otherwise block GetStatusTimerTimer.
    FPoll = {};
    if (SequenceTimer->isActive())
        FEndedWithTheLine << QStringLiteral("the sequence status poll");
    SequenceTimer->stop();
    FSequencePoll.clear();
    auto* script = qobject_cast<TK7290ScriptPage*>(ScriptingPage);
    // A running script is told the port closed. A motor-ready wait is named only when no script
    // runs, and it is cancelled either way.
    if (script && script->Engine->Running()) {
        FEndedWithTheLine << QStringLiteral("the script");
        script->Engine->PortClosed();
    } else if (ReadyWait->IsWaiting()) {
        FEndedWithTheLine << QStringLiteral("the motor-ready wait");
    }
    ReadyWait->Cancel();
    // FReadAllCutOff makes EndReadAll add its count to this line notice instead of showing a box
    // of its own.
    if (FReadAll.Running()) {
        FReadAllCutOff = true;
        EndReadAll();
    }
    TellLineEvent();
}

void TK7290Frm::LineNoticed(const QString& message)
{
    FLineNotice = message;
    TellLineEvent();
}

void TK7290Frm::TellLineEvent()
{
    // The engine's notice, the loss and the panel's own ends arrive one after the other while the port
    // closes; the user hears them as one message once the event is over.
    if (FLineEventPending)
        return;
    // The zero-delay timer runs after the current event, so all parts set meanwhile are read once.
    // FLineEventPending keeps later calls from queueing a second timer, and the QPointer skips the
    // work if the panel was destroyed.
    FLineEventPending = true;
    const QPointer<TK7290Frm> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->FLineEventPending = false;
        const QString port = APPDataModule ? APPDataModule->ComPort1->Port() : QString();
        QString text = self->FLineNotice;
        if (!self->FLostReason.isEmpty()) {
            // A reason that already says "lost" is shown as it stands; any other is wrapped with
            // the port name. Example: reason "timeout" on port COM3 gives "The line to COM3 was
            // lost: timeout."
            QString lost = Printable(self->FLostReason).trimmed();
            if (!lost.contains(QLatin1String("lost"), Qt::CaseInsensitive))
                lost = QStringLiteral("The line to %1 was lost: %2").arg(port, lost);
            if (!lost.endsWith(QLatin1Char('.')))
                lost += QLatin1Char('.');
            text = text.isEmpty() ? lost : text + QLatin1Char(' ') + lost;
        }
        // When things ended but there is no other text, a closed-line sentence leads. Example:
        // ended "the script" and "the motor-ready wait" give "... Ended with it: the script; the
        // motor-ready wait."
        if (!self->FEndedWithTheLine.isEmpty()) {
            if (text.isEmpty())
                text = QStringLiteral("The line to %1 is closed.").arg(port);
            text +=
                QStringLiteral(" Ended with it: %1.").arg(self->FEndedWithTheLine.join(QStringLiteral("; ")));
        }
        // The parts are cleared whether or not they are shown, so a hidden panel drops its notice
        // rather than showing it later.
        self->FLineNotice.clear();
        self->FLostReason.clear();
        self->FEndedWithTheLine.clear();
        if (!text.isEmpty() && self->isVisible())
            MessageBoxes::Notice(self, text);
    });
}

void TK7290Frm::InitializeInstrument()
{
    ConfigureRacks();
    UpdateControls();
}

void TK7290Frm::rgRackConfigClick()
{
    // The radio buttons pick the rack orientation; ConfigureRacks lays out the vial map again with
    // it.
    FRackConfig = rgRackConfigHorizontal->isChecked() ? rcHorizontal : rcVertical;
    ConfigureRacks();
}

void TK7290Frm::UpdateControls()
{
    const TUserState level = UserState();
    // Recorded before the early return, so UserLevelChanged can tell a real level change. With no
    // user, the controls keep their last state.
    FLevelApplied = level;
    if (level == usNone)
        return;
    // Identity edits and option boxes are editable only at the Orvan level; the motor pages are
    // present for both service and Orvan.
    const bool editable = level == usOrvan;
    for (TLabeledEdit* edit : {EDeviceID, EManufacturerID, EOEMID, EOEMManufacturerID, ESerial})
        edit->setEnabled(editable);
    for (int bit = 0; bit < 3; ++bit)
        cbOption[bit]->setEnabled(editable);
    // The motor pages are for service staff.
    for (QWidget* page : {MotorLimitsPage, MotorAccelerationPage, MotorSpeedPage, MotorStepModePage})
        SystemSettingsPages->SetPresent(page, MayUseMotorPages());
}

void TK7290Frm::UserLevelChanged()
{
    // StateChanged also fires for other changes of state; only a new user level is applied. A
    // logout ends what runs before the controls change.
    if (UserState() == FLevelApplied)
        return;
    if (UserState() == usNone)
        EndWhatRuns();
    UpdateControls();
}

void TK7290Frm::EndWhatRuns()
{
    // Unlike LineClosed, this adds nothing to the line notice. Clearing FReadAllItems before
    // EndReadAll keeps it from telling the user anything.
    GetStatusTimer->stop();
    SequenceTimer->stop();
    if (auto* script = qobject_cast<TK7290ScriptPage*>(ScriptingPage))
        script->Engine->Stop();
    ReadyWait->Cancel();
    if (FReadAll.Running()) {
        FReadAllItems.clear();
        EndReadAll();
    }
}

void TK7290Frm::closeEvent(QCloseEvent* event)
{
    // The base may refuse to close; only an accepted close stops the timers, the script and "Read
    // All".
    TDevicePanel::closeEvent(event);
    if (!event->isAccepted())
        return;
    EndWhatRuns();
}

// --- reading and writing ---------------------------------------------------------------------------------

void TK7290Frm::ReadGroup(TSettingGroupId group)
{
    // One read is queued per field of the group, in the order ReadFields gives.
    for (const QString& field : SettingGroup(group).ReadFields())
        SendRxCOMItem(field);
}

bool TK7290Frm::WriteGroup(TSettingGroupId group)
{
    // A value shown that is not the instrument's is never written back: nothing of the group goes out.
    if (!MayWrite(SettingGroup(group).WriteFields()))
        return false;
    // Each row's value is taken from its control through SettingInput.
    return QueuePlan(
        PlanSettingsWrite(SettingGroup(group), [this](const TSettingRow& row) { return SettingInput(row); }));
}

void TK7290Frm::acReadRackInformationExecute()
{
    ReadGroup(sgRack1);
    ReadGroup(sgRack2);
}

void TK7290Frm::acReadInjectionPortExecute()
{
    ReadGroup(sgInjectionPort);
}

void TK7290Frm::acReadWashPortExecute()
{
    ReadGroup(sgWashPort);
}

void TK7290Frm::acReadServicePortExecute()
{
    ReadGroup(sgServicePort);
}

TSettingInput TK7290Frm::SettingInput(const TSettingRow& row) const
{
    TSettingInput input;
    // ReadDigits comes from FieldStates' untouched digits for the field, alongside the control's
    // current value.
    input.ReadDigits = FieldStates->UntouchedDigits(row.FieldName());
    QWidget* control = findChild<QWidget*>(row.ControlName());
    // The tri-state box is tried before QCheckBox, so a control that is both is read through
    // Checked(). A missing or other control leaves only ReadDigits filled in.
    if (auto* edit = qobject_cast<TLabeledEdit*>(control))
        input.Text = edit->Text();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        input.Index = combo->currentIndex();
    else if (auto* tristate = qobject_cast<TTriStateCheckBox*>(control))
        input.Checked = tristate->Checked();
    else if (auto* box = qobject_cast<QCheckBox*>(control))
        input.Checked = box->isChecked();
    return input;
}

QString TK7290Frm::CommandInputText(const QString& control) const
{
    // Edits give their text and check boxes give "1" or "0"; any other or missing control gives an
    // empty string.
    QWidget* widget = findChild<QWidget*>(control);
    if (auto* edit = qobject_cast<TLabeledEdit*>(widget))
        return edit->Text();
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

bool TK7290Frm::QueuePlan(const TCommandPlan& plan)
{
    // QueuePlanOf gets the panel's read and write senders, so a plan's items are queued like any
    // read or write the panel makes.
    return QueuePlanOf(
        this, plan, [this](const QString& field) { SendRxCOMItem(field); },
        [this](const QString& field, const QString& data) { return SendTxCOMItem(field, data); });
}

bool TK7290Frm::RunCommand(const TCommandRecipe& recipe)
{
    return QueuePlan(
        PlanCommand(recipe, [this](const QString& control) { return CommandInputText(control); }));
}

void TK7290Frm::acResetAllExecute()
{
    // Only service and Orvan users may reset, and only after confirming the warning.
    if (UserState() != usService && UserState() != usOrvan)
        return;
    if (!MessageBoxes::AskYesNo(this, QLatin1String(ResetAllQuestion), TMessageKind::Warning))
        return;
    RunCommand(*FindCommand("acResetAll"));
}

void TK7290Frm::acStartCoolingExecute()
{
    if (UserState() == usNone || FCoolingWrite)
        return;
    // Only a set point the instrument confirmed switches the panel's cooling state.
    const TComQueueItemPtr before = TxItem;
    // Comparing TxItem before and after tells whether a write was actually queued. Only then is it
    // remembered as the pending cooling write, together with the state it would set.
    if (RunCommand(*FindCommand("acStartCooling")) && TxItem != before) {
        FCoolingWrite = TxItem;
        FCoolingSwitchesOn = true;
    }
    ActionUpdater::RequestUpdate();
}

void TK7290Frm::acStopCoolingExecute()
{
    if (UserState() == usNone || FCoolingWrite)
        return;
    const TComQueueItemPtr before = TxItem;
    if (RunCommand(*FindCommand("acStopCooling")) && TxItem != before) {
        FCoolingWrite = TxItem;
        FCoolingSwitchesOn = false;
    }
    ActionUpdater::RequestUpdate();
}

void TK7290Frm::CoolingWriteReported(const TComQueueItemPtr& item)
{
    // Cleared first, so the cooling actions are enabled again whatever the outcome.
    FCoolingWrite.reset();
    // A write that was refused, unanswered or never sent leaves the state as it was; the user was told.
    if (item->IsConfirmedWrite())
        FCoolStarted = FCoolingSwitchesOn;
    else if (FCoolingSwitchesOn && !item->HasReply() && !PortOpen())
        FEndedWithTheLine << QStringLiteral("the cooling was not switched on");
    ActionUpdater::RequestUpdate();
}

void TK7290Frm::acSetTempExecute()
{
    RunCommand(*FindCommand("acSetTemp"));
}

void TK7290Frm::Button5Click()
{
    if (UserState() == usNone)
        return;
    // Button5 reads every error-code field; DecodeErrorCode fills the page from the answers.
    for (const QString& field : ErrorCodeFields())
        SendRxCOMItem(field);
}

void TK7290Frm::WaitForAxisReady(std::function<void()> onReady)
{
    ReadyWait->Start(std::move(onReady));
}

// --- status ----------------------------------------------------------------------------------------------

TPrintPreviewFrm* TK7290Frm::acPrintExecute()
{
    if (UserState() == usNone)
        return nullptr;
    // The protocol is marked simulated when the current port matches a simulated entry of the port
    // catalogue.
    const QString port = APPDataModule ? APPDataModule->ComPort1->Port() : QString();
    bool simulated = false;
    for (const TPortEntry& entry : PortCatalogue::AvailablePorts())
        simulated = simulated || (entry.Simulated && entry.Name == port);
    // Modal, without a loop of its own: the panel's timers and answers go on while it is open. It hears of
    // the registers on the protocol whose last read failed ("Read All"'s among them): their records hold
    // an older value or none.
    QStringList failed;
    // A field that failed both in a read and in "Read All" is listed once. A field whose state is
    // Read again, or one the protocol does not print (neither identity nor bound to a record), is
    // left out. The list is then sorted.
    for (const QString& field : FieldStates->FailedFields() + FReadAllFailed) {
        const TSettingRow* row = FindSetting(field);
        const bool printed = IdentityFields().contains(field) || (row && row->Record);
        if (printed && !failed.contains(field) && FieldStates->State(field) != TFieldStates::TState::Read)
            failed << field;
    }
    failed.sort();
    return TPrintPreviewFrm::Open(aiK7290, this, simulated, failed);
}

void TK7290Frm::acReadStatusExecute()
{
    SendRxCOMItem(StatusRegs);
    SendRxCOMItem(MotorPosRegs);
}

void TK7290Frm::GetStatusTimerTimer()
{
    // "Read All" reads everything anyway; a slow line must not pile up polls.
    if (!PortOpen() || FReadAll.Running())
        return;
    // A poll is skipped while either of the last two poll items is still pending.
    for (const TComQueueItemPtr& item : FPoll) {
        if (item && item->Outcome == TComOutcome::Pending)
            return;
    }
    // The two items are kept so IsPanelPoll can keep their answers out of the log.
    FPoll[0] = QueueRead(StatusRegs);
    FPoll[1] = QueueRead(MotorPosRegs);
}

TComQueueItemPtr TK7290Frm::QueueRead(const QString& field)
{
    // A read that queued nothing leaves TxItem unchanged, so null is returned; callers use that to
    // count only queued items.
    const TComQueueItemPtr before = TxItem;
    SendRxCOMItem(field);
    return TxItem != before ? TxItem : TComQueueItemPtr();
}

void TK7290Frm::UpdateStatusRegs(const TModBusTokens& AToken)
{
    ShowStatus(DecodeStatusRegs(AToken.Data));
}

void TK7290Frm::UpdatePositionRegs(const TModBusTokens& AToken)
{
    ShowPositions(DecodePositionRegs(AToken.Data));
}

void TK7290Frm::ShowStatus(const TK7180StatusBlock& block)
{
    ECyclesI->SetText(block.CyclesI);
    ECyclesS->SetText(block.CyclesS);
    ETemp->SetText(block.Temperature);
    // Each axis shows its sensor and its motor state; the digital I/O boxes follow the block's
    // bits.
    for (int axis = 0; axis < AxisCount; ++axis) {
        ES[axis]->SetText(OnOffText(block.SensorOn[axis]));
        EMS[axis]->SetText(MotorStateText(block.MotorIdle[axis]));
    }
    ESVial->SetText(OnOffText(block.VialSensorOn));
    EInstRack->SetText(block.InstalledRack);
    for (int bit = 0; bit < DigitalIOCount; ++bit)
        EDigitalIO[bit]->setChecked(block.DigitalIO[bit]);
}

void TK7290Frm::ShowPositions(const TK7180PositionBlock& block)
{
    EPosSyringe->SetText(block.Position[axS]);
    EPosNA->SetText(block.Position[axNA]);
    EPosNI->SetText(block.Position[axNI]);
    EPosXAxis->SetText(block.Position[axX]);
    EPosYAxis->SetText(block.Position[axY]);
    EPosVS->SetText(block.SyringeValve);
    // Each valve position is shown in two edits.
    EPosStatusVS->SetText(block.SyringeValve);
    EPosVI->SetText(block.InjectionValve);
    EPosSTatusVI->SetText(block.InjectionValve);
}

// --- receiving -------------------------------------------------------------------------------------------

bool TK7290Frm::IsPanelPoll(const TComQueueItemPtr& item) const
{
    // A null item is never a panel poll.
    return item && (item == FPoll[0] || item == FPoll[1] || IsSequencePoll(item));
}

// The panel's own polls stay out of the log, their requests and their answers.
bool TK7290Frm::IsLoggedWhenSent(const TComQueueItemPtr& item) const
{
    return !IsSequencePoll(item) && TDevicePanel::IsLoggedWhenSent(item);
}

bool TK7290Frm::IsLoggedWhenReceived(const TComQueueItemPtr& item) const
{
    return !IsPanelPoll(item);
}

void TK7290Frm::DecodeAnswer(const TComQueueItem& item, const TModBusTokens& tokens)
{
    FDispatcher.Dispatch(item, tokens);
}

void TK7290Frm::ReceivePacket(const TComQueueItemPtr& item)
{
    // The base handles the packet first; then the items this panel follows are checked, each
    // against its own pointer.
    TDevicePanel::ReceivePacket(item);
    if (item == FCoolingWrite)
        CoolingWriteReported(item);
    if (item == FSequenceStartWrite)
        SequenceStartReported(item);
    // Only items queued by this "Read All" count toward its progress.
    if (FReadAll.Running() && FReadAllItems.contains(item))
        ReadAllItemReported(item);
}

void TK7290Frm::ReadFailed(const TComQueueItem& item)
{
    // A field that shows two registers ("current / total") is marked through the first, which it is
    // bound to, when either of them failed.
    if (item.Field == QLatin1String("u16_AP_AnalysisTime"))
        FieldStates->Failed(QStringLiteral("u16_CurrentAnalysisTime"), item.FailureText());
    else if (item.Field == QLatin1String("u16_SetTemp"))
        FieldStates->Failed(QStringLiteral("u16_Temperature"), item.FailureText());
    TDevicePanel::ReadFailed(item);
}

void TK7290Frm::DecodeIdentityRecord(const QString& field, const TModBusTokens& tokens)
{
    // For DeviceClass, the record copies the nine boxes' current states. For Options, each of the
    // three bits of the answer sets a box, and the record then copies that box.
    const auto value = static_cast<std::uint16_t>(Hex2Dec(tokens.Data));
    if (field == QLatin1String("DeviceClass")) {
        for (int bit = 0; bit < 9; ++bit)
            Common_Data_DeviceData.DeviceClass[std::size_t(bit)] = cbDC[bit]->Checked();
    } else if (field == QLatin1String("Options")) {
        // All three option boxes leave their grey state on an answer.
        for (int bit = 0; bit < 3; ++bit) {
            cbOption[bit]->ResetGrey();
            cbOption[bit]->SetChecked(CheckBit(value, std::uint8_t(bit)));
            Common_Data_DeviceData.Options[std::size_t(bit)] = cbOption[bit]->Checked();
        }
    }
}

void TK7290Frm::DecodeSetting(const TComQueueItem& item, const TModBusTokens& tokens)
{
    const TSettingRow* row = FindSetting(item.Field);
    // A field without a settings row is ignored.
    if (!row)
        return;
    // The raw answer goes into the row's record, which the protocol prints.
    if (row->Record)
        *row->Record = tokens.Data;
    QWidget* control = row->Control.empty() ? nullptr : findChild<QWidget*>(row->ControlName());
    if (auto* edit = qobject_cast<TLabeledEdit*>(control)) {
        edit->SetText(SettingText(*row, tokens.Data));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setCurrentIndex(SettingIndex(*row, tokens.Data, combo->currentIndex()));
    } else if (auto* tristate = qobject_cast<TTriStateCheckBox*>(control)) {
        // ResetGrey comes before SetChecked, so the box leaves its grey state on any answer.
        tristate->ResetGrey();
        tristate->SetChecked(SettingChecked(tokens.Data));
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->setChecked(SettingChecked(tokens.Data));
    }

    // The rack sizes and the number of racks take effect at the next layout of the vial map.
    const int value = Hex2Dec(tokens.Data);
    if (item.Field == QLatin1String("u16_Rack1_NumX"))
        FRack[0].NumX = value;
    else if (item.Field == QLatin1String("u16_Rack1_NumY"))
        FRack[0].NumY = value;
    else if (item.Field == QLatin1String("u16_Rack2_NumX"))
        FRack[1].NumX = value;
    else if (item.Field == QLatin1String("u16_Rack2_NumY"))
        FRack[1].NumY = value;
    else if (item.Field == QLatin1String("u16_AvailRackNum"))
        FNumRacks = value;
}

void TK7290Frm::DecodeErrorCode(const TComQueueItem& item, const TModBusTokens& tokens)
{
    const QString& field = item.Field;
    if (field == QLatin1String("DeviceErrorStringSW")) {
        EEString->SetText(tokens.DataAsString);
        return;
    }
    // Counts and codes are shown as decimal numbers; the message string is shown as text.
    const QString number = QString::number(Hex2Dec(tokens.Data));
    if (field == QLatin1String("DeviceErrorCntSW")) {
        EECount->SetText(number);
        return;
    }
    // Base and sub codes are numbered 1 to 8 in the field names and 0 to 7 in the arrays:
    // DeviceErrorCodeSW_Sub3 goes to ESC[2].
    for (int i = 0; i < 8; ++i) {
        if (field == QStringLiteral("DeviceErrorCodeSW_Base%1").arg(i + 1))
            EBC[std::size_t(i)]->SetText(number);
        else if (field == QStringLiteral("DeviceErrorCodeSW_Sub%1").arg(i + 1))
            ESC[std::size_t(i)]->SetText(number);
    }
}

// --- "Read All" ------------------------------------------------------------------------------------------

void TK7290Frm::acReadAllExecute()
{
    UpdateData();
}

void TK7290Frm::UpdateData()
{
    // A second start while one runs, or a start without a data module, a user or an open port,
    // does nothing.
    if (FReadAll.Running() || !APPDataModule || UserState() == usNone || !PortOpen())
        return;
    FReadAllItems.clear();
    FReadAllFailed.clear();
    FReadAllCutOff = false;
    // Only reads that were actually queued are counted, so the progress maximum matches the
    // answers that can arrive.
    for (const QString& field : ReadAllFields()) {
        if (const TComQueueItemPtr item = QueueRead(field))
            FReadAllItems << item;
    }
    FReadAll.Start(int(FReadAllItems.size()));
    // If FReadAll does not run after Start, no dialog or wait cursor is shown.
    if (!FReadAll.Running())
        return;
    FProgress = new TK7290ProgressDlg(this);
    FProgress->ProgressBar->setRange(0, FReadAll.Maximum());
    FProgress->ProgressBar->setValue(0);
    FProgress->show();
    // FBusyCursor keeps the override cursor from being pushed twice, since EndReadAll pops it
    // once.
    if (!FBusyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FBusyCursor = true;
    }
    ActionUpdater::RequestUpdate();
}

void TK7290Frm::ReadAllItemReported(const TComQueueItemPtr& item)
{
    TModBusTokens tokens;
    // Only an answered, unrefused item is tokenized; otherwise HasValue sees default tokens.
    if (item->IsAnswered() && !item->IsRefused())
        tokens = ModBus->ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit);
    const bool value = HasValue(*item, tokens);
    if (!value) {
        FReadAllFailed << item->Field;
        // An item without any reply marks the read as cut off, so EndReadAll reports through the
        // line notice.
        FReadAllCutOff = FReadAllCutOff || !item->HasReply();
    }
    // Reported counts the result, and its return value ends the read; the progress bar then shows
    // the position.
    const bool last = FReadAll.Reported(value);
    if (FProgress)
        FProgress->ProgressBar->setValue(FReadAll.Position());
    if (last)
        EndReadAll();
}

QString TK7290Frm::CaptionOf(const QString& field) const
{
    // The FieldStates caption is used when it differs from the field name; otherwise the settings
    // row's caption, and finally the bare field name.
    if (const QString caption = FieldStates->Caption(field); caption != field)
        return caption;
    if (const TSettingRow* row = FindSetting(field); row && !row->Caption.empty())
        return FieldCaption(row->CaptionText());
    return field;
}

void TK7290Frm::EndReadAll()
{
    // The counts are taken before Stop. Example: 40 reads with 5 outstanding and 2 failed give 33
    // read, and the notice says 7 of 40 could not be read.
    const int reads = FReadAll.Maximum();
    const int read = reads - FReadAll.Outstanding() - FReadAll.Failed();
    const bool incomplete = FReadAll.Running() || FReadAll.Failed() > 0;
    const bool told = !FReadAllItems.isEmpty(); // not when the window closes or nobody is logged in
    FReadAll.Stop();
    FReadAllItems.clear();
    // When the dialog is already destroyed the pointer is null, and deleting null does nothing.
    delete FProgress.data();
    if (FBusyCursor) {
        QApplication::restoreOverrideCursor();
        FBusyCursor = false;
    }
    ActionUpdater::RequestUpdate();
    // A complete read, or one ended by logout or closing, tells nothing.
    if (!incomplete || !told)
        return;
    if (FReadAllCutOff) {
        // Told with the line's own notice, as one message.
        FEndedWithTheLine
            << QStringLiteral("\"Read All\", incomplete: %1 of %2 values read").arg(read).arg(reads);
        TellLineEvent();
        return;
    }
    QStringList captions;
    for (const QString& field : FReadAllFailed)
        captions << CaptionOf(field);
    MessageBoxes::Notice(this,
                         QStringLiteral("\"Read All\" is incomplete: %1 of %2 values could not be read (%3). "
                                        "They keep what they showed before and are marked; the protocol "
                                        "holds no new value for them.")
                             .arg(reads - read)
                             .arg(reads)
                             .arg(captions.join(QStringLiteral(", "))));
}
