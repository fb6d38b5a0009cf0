// "Analysis Program" and "Operation" / "Sample Sequence": the stored programs, the sequence set-up, its
// start and stop, and the status poll that runs while a sequence started here is going.
#include "autosampler/K7290Frm.h"

#include "autosampler/core/SequenceRun.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"
#include "widgets/ActionUpdater.h"
#include "widgets/LabeledEdit.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

// The last vial added to the vial-error list; kept for the whole run of the program.
std::int32_t sOldVial = 0;

namespace {

// Caption column width shared by the program edits and the "Program-#:" label, so the
// analysis-program rows line up; the sequence page overrides it with 140 after creation.
constexpr int CaptionWidth = 200;

// Builds one analysis-program or sequence edit: `integer` picks the integer or float edit mode,
// `name` becomes the object name, `suffix` the unit shown after the value, `initial` the starting
// text; the widths set here are defaults callers may replace.
TLabeledEdit* ProgramEdit(const QString& caption, const char* name, const QString& suffix, bool integer,
                          const QString& initial, QWidget* parent)
{
    auto* edit = new TLabeledEdit(
        caption, integer ? TLabeledEdit::TEditMode::Integer : TLabeledEdit::TEditMode::Float, parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetSuffix(suffix);
    edit->SetText(initial);
    edit->SetCaptionWidth(CaptionWidth);
    edit->SetEditWidth(90);
    return edit;
}

// Builds one read-only field of the "Sequence Status" group; only the decoders below change its
// text.
TLabeledEdit* StatusEdit(const QString& caption, const char* name, const QString& initial, QWidget* parent)
{
    auto* edit = new TLabeledEdit(caption, parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetReadOnly(true);
    edit->SetText(initial);
    edit->SetCaptionWidth(120);
    edit->SetEditWidth(160);
    return edit;
}

// Status registers carry tenths: a reading of 235 becomes 23.5 before FormatFixed formats it with
// the same arguments as the page's zero texts.
QString Tenths(std::int32_t value)
{
    return FormatFixed(value / 10.0, 6, 1);
}

} // namespace

void TK7290Frm::CreateSequenceActions()
{
    // Shared condition for the Read and Write actions of both pages: they are enabled while the
    // port is open.
    const auto open = [this] { return PortOpen(); };
    // The captions repeat ("Read" and "Write" appear twice each), so only the object name tells
    // the program actions from the sequence actions.
    const std::pair<const char*, const char*> actions[] = {
        {"Read", "acReadProgram"},    {"Write", "acWriteProgram"},  {"Read", "acReadSequence"},
        {"Write", "acWriteSequence"}, {"Start", "acStartSequence"}, {"Stop", "acStopSequence"},
    };
    for (const auto& [caption, name] : actions) {
        QAction* action = NewAction(QLatin1String(caption), QLatin1String(name));
        // Start also needs no sequence started here and no start write still waiting for its
        // answer, so a second click cannot queue a second start; Stop's condition is true in every
        // case, even with the port closed.
        if (QLatin1String(name) == QLatin1String("acStartSequence"))
            Register(action, [this] { return PortOpen() && !FSequenceStarted && !FSequenceStartWrite; });
        else if (QLatin1String(name) == QLatin1String("acStopSequence"))
            Register(action, [] { return true; });
        else
            Register(action, open);
    }
    connect(Action(QStringLiteral("acReadProgram")), &QAction::triggered, this,
            &TK7290Frm::acReadProgramExecute);
    connect(Action(QStringLiteral("acWriteProgram")), &QAction::triggered, this,
            &TK7290Frm::acWriteProgramExecute);
    connect(Action(QStringLiteral("acReadSequence")), &QAction::triggered, this,
            &TK7290Frm::acReadSequenceExecute);
    connect(Action(QStringLiteral("acWriteSequence")), &QAction::triggered, this,
            &TK7290Frm::acWriteSequenceExecute);
    connect(Action(QStringLiteral("acStartSequence")), &QAction::triggered, this,
            &TK7290Frm::acStartSequenceExecute);
    connect(Action(QStringLiteral("acStopSequence")), &QAction::triggered, this,
            &TK7290Frm::acStopSequenceExecute);

    // Created stopped: in this file only SequenceStartReported starts it, after the instrument
    // confirmed a start; Stop, "Stop Timer" and an idle state reported after a busy one stop it.
    SequenceTimer = new QTimer(this);
    SequenceTimer->setObjectName(QStringLiteral("SequenceTimer"));
    SequenceTimer->setInterval(SequenceTimerInterval);
    connect(SequenceTimer, &QTimer::timeout, this, &TK7290Frm::SequenceTimerTimer);
}

void TK7290Frm::CreateAnalysisProgramPage()
{
    AnalysisProgramPage = new QWidget(Pager);
    AnalysisProgramPage->setObjectName(QStringLiteral("AnalysisProgramPage"));
    auto* group = new QGroupBox(QStringLiteral("Analysis Program"), AnalysisProgramPage);
    group->setObjectName(QStringLiteral("AnalysisProgramGroup"));
    auto* rows = new QVBoxLayout(group);

    auto* numberRow = new QHBoxLayout;
    auto* numberLabel = new QLabel(QStringLiteral("Program-#:"), group);
    numberLabel->setFixedWidth(CaptionWidth);
    cbProgNumber = new QComboBox(group);
    cbProgNumber->setObjectName(QStringLiteral("cbProgNumber"));
    // Items "#1" to "#10"; the zero-based index plus one is the program number sent to the
    // instrument.
    for (int number = 1; number <= 10; ++number)
        cbProgNumber->addItem(QStringLiteral("#%1").arg(number));
    cbProgNumber->setCurrentIndex(0);
    numberLabel->setBuddy(cbProgNumber);
    numberRow->addWidget(numberLabel);
    numberRow->addWidget(cbProgNumber);
    numberRow->addStretch();
    rows->addLayout(numberRow);

    // Same formatting as the decoded values, so an edit never read shows its zero the way a read
    // value would look.
    const QString zero = FormatFixed(0, 6, 1);
    const QString mm = QStringLiteral(" mm");
    const QString minutes = QStringLiteral(" min.");
    EAProgNI = ProgramEdit(QStringLiteral("Depth (Injection Needle):"), "EAProgNI", mm, false, zero, group);
    EAProgNA = ProgramEdit(QStringLiteral("Depth (Air Needle):"), "EAProgNA", mm, false, zero, group);
    EAProgWaitTime = ProgramEdit(QStringLiteral("Wait Time:"), "EAProgWaitTime", minutes, false, zero, group);
    EAProgInjectionVolume = ProgramEdit(QStringLiteral("Injection Volume:"), "EAProgInjectionVolume",
                                        QStringLiteral(" µl"), false, zero, group);
    EAProgAnalysisTime =
        ProgramEdit(QStringLiteral("Analysis Time:"), "EAProgAnalysisTime", minutes, false, zero, group);
    const QString times = QStringLiteral(" x");
    const QString none = QStringLiteral("0");
    // The four wash counts are integer edits; every other program value is a float edit.
    EWashBWP =
        ProgramEdit(QStringLiteral("Wash Before Injection (WP):"), "EWashBWP", times, true, none, group);
    EWashBIP =
        ProgramEdit(QStringLiteral("Wash Before Injection (IP):"), "EWashBIP", times, true, none, group);
    EWashWP = ProgramEdit(QStringLiteral("Wash After Injection (WP):"), "EWashWP", times, true, none, group);
    EWashIP = ProgramEdit(QStringLiteral("Wash After Injection (IP):"), "EWashIP", times, true, none, group);
    const QString percent = QStringLiteral(" %");
    EAProgSSSample =
        ProgramEdit(QStringLiteral("Syringe Speed (Sample):"), "EAProgSSSample", percent, false, zero, group);
    EAProgSSWash =
        ProgramEdit(QStringLiteral("Syringe Speed (Wash):"), "EAProgSSWash", percent, false, zero, group);
    for (TLabeledEdit* edit : {EAProgNI, EAProgNA, EAProgWaitTime, EAProgInjectionVolume, EAProgAnalysisTime,
                               EWashBWP, EWashBIP, EWashWP, EWashIP, EAProgSSSample, EAProgSSWash})
        rows->addWidget(edit, 0, Qt::AlignLeft);
    // All four wash edits share EWashBWPExit, each passing itself, so a count typed into any of
    // them is capped when editing finishes.
    for (TLabeledEdit* wash : {EWashBWP, EWashBIP, EWashWP, EWashIP})
        connect(wash, &TLabeledEdit::EditingFinished, this, [this, wash] { EWashBWPExit(wash); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ActionButton(Action(QStringLiteral("acReadProgram")), group));
    buttons->addWidget(ActionButton(Action(QStringLiteral("acWriteProgram")), group));
    buttons->addStretch();
    rows->addLayout(buttons);

    auto* layout = new QVBoxLayout(AnalysisProgramPage);
    layout->addWidget(group, 0, Qt::AlignLeft);
    layout->addStretch();
    Pager->addTab(AnalysisProgramPage, QStringLiteral("Analysis Program"));
}

QWidget* TK7290Frm::CreateSampleSequencePage()
{
    auto* page = new QWidget(OperationTabs);
    page->setObjectName(QStringLiteral("SampleSequencePage"));

    auto* sequence = new QGroupBox(QStringLiteral("Sequence"), page);
    sequence->setObjectName(QStringLiteral("SequenceGroup"));
    const QString none = QStringLiteral("0");
    // Every sequence value is an integer edit with no unit.
    EStartVial = ProgramEdit(QStringLiteral("Start Vial:"), "EStartVial", {}, true, none, sequence);
    EEndVial = ProgramEdit(QStringLiteral("End Vial"), "EEndVial", {}, true, none, sequence);
    ENumInjections =
        ProgramEdit(QStringLiteral("# of Injections:"), "ENumInjections", {}, true, none, sequence);
    EAnalysisProg = ProgramEdit(QStringLiteral("Analysis Program-#:"), "EAnalysisProg", {}, true,
                                QStringLiteral("1"), sequence);
    // Two characters are enough for program numbers up to 10.
    EAnalysisProg->SetMaxLength(2);
    auto* sequenceLayout = new QVBoxLayout(sequence);
    // These widths replace the 200/90 set by ProgramEdit, so they must follow its construction.
    for (TLabeledEdit* edit : {EStartVial, EEndVial, ENumInjections, EAnalysisProg}) {
        edit->SetCaptionWidth(140);
        edit->SetEditWidth(60);
        sequenceLayout->addWidget(edit, 0, Qt::AlignLeft);
    }
    auto* sequenceButtons = new QHBoxLayout;
    // The buttons are built on the shared actions, so their enabled state follows the conditions
    // registered in CreateSequenceActions.
    for (const char* name : {"acReadSequence", "acWriteSequence", "acStartSequence", "acStopSequence"})
        sequenceButtons->addWidget(ActionButton(Action(QLatin1String(name)), sequence));
    sequenceButtons->addStretch();
    sequenceLayout->addLayout(sequenceButtons);

    auto* status = new QGroupBox(QStringLiteral("Sequence Status"), page);
    status->setObjectName(QStringLiteral("SequenceStatusGroup"));
    const QString zero = FormatFixed(0, 6, 1);
    // Counters start at "0" and tenth-valued readings at the formatted zero; the vial-error list
    // starts empty because TVialErrorList builds on the text shown.
    SSeqState = StatusEdit(QStringLiteral("State:"), "SSeqState", none, status);
    SVial = StatusEdit(QStringLiteral("Vial:"), "SVial", none, status);
    SInjection = StatusEdit(QStringLiteral("Injection:"), "SInjection", none, status);
    STemp = StatusEdit(QStringLiteral("Temperature:"), "STemp", zero, status);
    STime = StatusEdit(QStringLiteral("Analysis Time:"), "STime", zero, status);
    SWashCycle = StatusEdit(QStringLiteral("Wash Cycle:"), "SWashCycle", none, status);
    SRackTemp = StatusEdit(QStringLiteral("Rack Temp.:"), "SRackTemp", zero, status);
    SVolume = StatusEdit(QStringLiteral("Injection Volume:"), "SVolume", zero, status);
    SVialError = StatusEdit(QStringLiteral("Vial Error:"), "SVialError", {}, status);
    auto* statusLayout = new QVBoxLayout(status);
    for (TLabeledEdit* edit :
         {SSeqState, SVial, SInjection, STemp, STime, SWashCycle, SRackTemp, SVolume, SVialError})
        statusLayout->addWidget(edit, 0, Qt::AlignLeft);
    // "Stop Timer" ends the poll only; "Clear Vial-Error" also sends a command to the controller.
    Button3 = new QPushButton(QStringLiteral("Stop Timer"), status);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4 = new QPushButton(QStringLiteral("Clear Vial-Error"), status);
    Button4->setObjectName(QStringLiteral("Button4"));
    connect(Button3, &QPushButton::clicked, this, &TK7290Frm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TK7290Frm::Button4Click);
    auto* statusButtons = new QHBoxLayout;
    statusButtons->addWidget(Button3);
    statusButtons->addWidget(Button4);
    statusButtons->addStretch();
    statusLayout->addLayout(statusButtons);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(sequence, 0, Qt::AlignTop);
    layout->addWidget(status, 0, Qt::AlignTop);
    layout->addStretch();
    return page;
}

void TK7290Frm::AddSequenceDecoders()
{
    // Replies are routed by field name: the eight program fields here must match the list
    // acWriteProgramExecute writes, or a read value would never reach its edit.
    FDispatcher.Add(
        {QStringLiteral("u32_Depth_NI"), QStringLiteral("u32_Depth_NA"), QStringLiteral("u16_WaitTime"),
         QStringLiteral("u16_InjectionVolume"), QStringLiteral("u16_AnalysisTime"),
         QStringLiteral("u16_WashProgram"), QStringLiteral("u16_Syringe_Speed_Sample"),
         QStringLiteral("u16_Syringe_Speed_Wash")},
        [this](const TComQueueItem& item, const TModBusTokens& tokens) { DecodeProgram(item, tokens); });
    FDispatcher.Add(SequenceReadFields(), [this](const TComQueueItem& item, const TModBusTokens& tokens) {
        DecodeSequence(item, tokens);
    });
    FDispatcher.Add(SequenceStatusFields(), [this](const TComQueueItem& item, const TModBusTokens& tokens) {
        DecodeSequenceStatus(item, tokens);
    });
}

// --- analysis programs -----------------------------------------------------------------------------------

void TK7290Frm::acReadProgramExecute()
{
    // Index 3, shown as "#4", reads program 4.
    QueuePlan(PlanProgramRead(cbProgNumber->currentIndex() + 1));
}

void TK7290Frm::acWriteProgramExecute()
{
    // The same eight fields AddSequenceDecoders routes to DecodeProgram.
    const QStringList fields = {"u32_Depth_NI",
                                "u32_Depth_NA",
                                "u16_WaitTime",
                                "u16_InjectionVolume",
                                "u16_AnalysisTime",
                                "u16_WashProgram",
                                "u16_Syringe_Speed_Sample",
                                "u16_Syringe_Speed_Wash"};
    // Nothing is queued without a user or when MayWrite refuses any of the fields.
    if (UserState() == usNone || !MayWrite(fields))
        return;
    TProgramInput input;
    input.Number = cbProgNumber->currentIndex() + 1;
    input.DepthNI = EAProgNI->Text();
    input.DepthNA = EAProgNA->Text();
    input.WaitTime = EAProgWaitTime->Text();
    input.InjectionVolume = EAProgInjectionVolume->Text();
    input.AnalysisTime = EAProgAnalysisTime->Text();
    // Order is after (WP), before (WP), after (IP), before (IP), which differs from the order the
    // edits appear on the page.
    input.Wash = {EWashWP->Text(), EWashBWP->Text(), EWashIP->Text(), EWashBIP->Text()};
    input.SpeedSample = EAProgSSSample->Text();
    input.SpeedWash = EAProgSSWash->Text();
    input.Untouched = UntouchedOf(fields);
    QueuePlan(PlanProgramWrite(input));
}

// Caps any of the four wash edits; the text is replaced only when CappedWashText returns a
// different value, so a valid count is left untouched.
void TK7290Frm::EWashBWPExit(TLabeledEdit* wash)
{
    // A text that is not an integer is left for "Write" to refuse with its message.
    if (const std::optional<QString> capped = CappedWashText(wash->Text()); capped && *capped != wash->Text())
        wash->SetText(*capped);
}

void TK7290Frm::DecodeProgram(const TComQueueItem& item, const TModBusTokens& tokens)
{
    // Reply data is hex text turned into a number before any field is matched.
    const std::int32_t value = Hex2Dec(tokens.Data);
    // One register carries all four wash counts; WashCounts splits it and each count goes to its
    // own edit.
    if (item.Field == QLatin1String("u16_WashProgram")) {
        const TWashCounts counts = WashCounts(value);
        EWashIP->SetText(QString::number(counts.AfterIP));
        EWashBIP->SetText(QString::number(counts.BeforeIP));
        EWashWP->SetText(QString::number(counts.AfterWP));
        EWashBWP->SetText(QString::number(counts.BeforeWP));
        return;
    }
    // Every other program field is matched by name against ProgramEdits; a field not in that table
    // changes nothing.
    for (const auto& [field, edit] : ProgramEdits()) {
        if (item.Field == QLatin1String(field))
            edit->SetText(ProgramFieldText(item.Field, qint64(std::uint32_t(value))));
    }
}

// Seven entries: the eight program fields less u16_WashProgram.
std::array<std::pair<const char*, TLabeledEdit*>, 7> TK7290Frm::ProgramEdits() const
{
    // The wash counts share one register and are decoded on their own.
    return {{
        {"u32_Depth_NI", EAProgNI},
        {"u32_Depth_NA", EAProgNA},
        {"u16_WaitTime", EAProgWaitTime},
        {"u16_InjectionVolume", EAProgInjectionVolume},
        {"u16_AnalysisTime", EAProgAnalysisTime},
        {"u16_Syringe_Speed_Sample", EAProgSSSample},
        {"u16_Syringe_Speed_Wash", EAProgSSWash},
    }};
}

// --- sample sequence -------------------------------------------------------------------------------------

TSequenceInput TK7290Frm::SequenceInput() const
{
    // Start vial, end vial, injections and program number, in that order, plus what UntouchedOf
    // reports for the sequence fields.
    return {EStartVial->Text(), EEndVial->Text(), ENumInjections->Text(), EAnalysisProg->Text(),
            UntouchedOf(SequenceReadFields())};
}

void TK7290Frm::acReadSequenceExecute()
{
    // Reading needs no user, unlike every write on this page; each field is queued as its own
    // request.
    for (const QString& field : SequenceReadFields())
        SendRxCOMItem(field);
}

void TK7290Frm::acWriteSequenceExecute()
{
    // The same user and MayWrite gate as a program write, over the fields that "Read" fetches.
    if (UserState() == usNone || !MayWrite(SequenceReadFields()))
        return;
    QueuePlan(PlanSequenceWrite(SequenceInput()));
}

void TK7290Frm::acStartSequenceExecute()
{
    // The sequence starts with the values shown: not with one that could not be read.
    if (UserState() == usNone || FSequenceStartWrite || !MayWrite(SequenceReadFields()))
        return;
    // The plan is built from the edits as shown, not from the last values read.
    const TCommandPlan plan = PlanSequenceStart(SequenceInput());
    // The vial-error list is cleared only for a plan that reports Complete, before anything is
    // sent.
    if (plan.Complete())
        SVialError->SetText(QString());
    // Only a start command the instrument confirmed starts anything: a refused value, a refused or
    // unanswered write before it leave "Start" enabled and nothing polled.
    const TComQueueItemPtr before = TxItem;
    // A change of TxItem shows QueuePlan queued something; the item it then holds is kept as the
    // start write, which keeps Start disabled until SequenceStartReported clears it.
    if (QueuePlan(plan) && TxItem != before)
        FSequenceStartWrite = TxItem;
    // FSequenceStartWrite changed, so the action conditions are evaluated again.
    ActionUpdater::RequestUpdate();
}

void TK7290Frm::SequenceStartReported(const TComQueueItemPtr& item)
{
    // Cleared whatever the outcome, so Start can be enabled again.
    FSequenceStartWrite.reset();
    // Reset on every confirmed start, so an idle state read before the new sequence shows busy
    // does not stop the poll; the timer starts only while the port is still open.
    if (item->IsConfirmedWrite()) {
        FSequenceStarted = true;
        FSequenceBusySeen = false;
        if (PortOpen())
            SequenceTimer->start();
    } else if (!item->HasReply() && !PortOpen()) {
        FEndedWithTheLine << QStringLiteral("the sequence was not started");
    }
    ActionUpdater::RequestUpdate();
}

void TK7290Frm::acStopSequenceExecute()
{
    if (UserState() == usNone)
        return;
    // Clearing FSequenceStarted re-enables Start; the stop command is queued without checking the
    // port.
    FSequenceStarted = false;
    FSequenceStartWrite.reset(); // a start still on its way starts no poll
    SequenceTimer->stop();
    SendTxCOMItem(QStringLiteral("K7180CmdsUser_StopProgram"), QStringLiteral("0001"));
    ActionUpdater::RequestUpdate();
}

void TK7290Frm::Button3Click()
{
    if (UserState() == usNone)
        return;
    // Only the poll ends: FSequenceStarted stays set, so Start stays disabled until "Stop" is
    // used.
    SequenceTimer->stop();
}

void TK7290Frm::Button4Click()
{
    if (UserState() == usNone)
        return;
    // The list is emptied at once, without waiting for the controller's answer; sOldVial is not
    // reset.
    SendTxCOMItem(QStringLiteral("K7180CmdsUser_ClearVialError"), QStringLiteral("0001"));
    SVialError->SetText(QString());
}

bool TK7290Frm::IsSequencePoll(const TComQueueItemPtr& item) const
{
    // False for a null item.
    return item && FSequencePoll.contains(item);
}

void TK7290Frm::SequenceTimerTimer()
{
    // While the port is closed the timer keeps running, but ticks send nothing.
    if (!PortOpen())
        return;
    // A slow line must not pile up rounds: the next one waits until the last was answered.
    for (const TComQueueItemPtr& item : FSequencePoll) {
        // One pending item from the last round skips the whole tick.
        if (item->Outcome == TComOutcome::Pending)
            return;
    }
    // The list holds only the round being sent, so the check above waits for the last round alone.
    FSequencePoll.clear();
    for (const QString& field : SequenceStatusFields()) {
        const TComQueueItemPtr before = TxItem;
        SendRxCOMItem(field);
        // A field SendRxCOMItem did not queue leaves TxItem unchanged and is not waited on.
        if (TxItem && TxItem != before)
            FSequencePoll.append(TxItem);
    }
}

void TK7290Frm::DecodeSequence(const TComQueueItem& item, const TModBusTokens& tokens)
{
    // Every sequence value is shown as decimal text.
    const QString value = QString::number(Hex2Dec(tokens.Data));
    if (item.Field == QLatin1String("u16_Vial_Start")) {
        EStartVial->SetText(value);
        // With start 3 and then end 12 read, FVialStr becomes " (3-12)" and the current vial 5 is
        // shown as "5 (3-12)".
        FVialStart = value;
        FVialStr = QStringLiteral(" (") + value + QLatin1Char('-');
    } else if (item.Field == QLatin1String("u16_Vial_End")) {
        EEndVial->SetText(value);
        // Built from the last start read, so that a start read that failed leaves no half range behind.
        FVialStr = FVialStart.isNull()
                       ? FVialStr + value + QLatin1Char(')')
                       : QStringLiteral(" (") + FVialStart + QLatin1Char('-') + value + QLatin1Char(')');
    } else if (item.Field == QLatin1String("u16_Injections")) {
        ENumInjections->SetText(value);
        // With 4 injections, the current injection 2 is shown as "2/4".
        FInjStr = QLatin1Char('/') + value;
    } else if (item.Field == QLatin1String("u32_SeqProgNumber")) {
        EAnalysisProg->SetText(value);
    }
}

void TK7290Frm::DecodeSequenceStatus(const TComQueueItem& item, const TModBusTokens& tokens)
{
    // Status fields are matched by name; a field not listed here changes nothing.
    const std::int32_t value = Hex2Dec(tokens.Data);
    const QString& field = item.Field;
    // A pair shown in one field keeps the other half's last good reading.
    const auto pair = [](const QString& now, const QString& total) {
        return total.isNull() ? now : now + QStringLiteral(" / ") + total;
    };
    // State 0 stops the poll only after a state of 1 has been seen since the last confirmed start,
    // so the idle state before the sequence begins does not end it.
    if (field == QLatin1String("u16_ProgramState")) {
        SSeqState->SetText(ProgramStateText(value));
        // The poll ends when the controller reports it is idle again after a sequence ran.
        if (value == 1)
            FSequenceBusySeen = true;
        else if (value == 0 && FSequenceBusySeen)
            SequenceTimer->stop();
    } else if (field == QLatin1String("u16_CurrentVial")) {
        SVial->SetText(QString::number(value) + FVialStr);
    } else if (field == QLatin1String("u16_CurrentInjection")) {
        SInjection->SetText(QString::number(value) + FInjStr);
    } else if (field == QLatin1String("u16_CurrentWashCycle")) {
        SWashCycle->SetText(QString::number(value));
    } else if (field == QLatin1String("u16_CurrentAnalysisTime")) {
        // The current time is kept so that a later total can be shown with it.
        FTimeNow = Tenths(value);
        STime->SetText(pair(FTimeNow, FTimeTotal));
    } else if (field == QLatin1String("u16_AP_AnalysisTime")) {
        FTimeTotal = Tenths(value);
        // A total read before any current time is paired with the text already shown.
        STime->SetText(pair(FTimeNow.isNull() ? STime->Text() : FTimeNow, FTimeTotal));
    } else if (field == QLatin1String("u16_Temperature")) {
        FTempNow = Tenths(value);
        // Current and set temperature are paired the same way as the analysis times.
        STemp->SetText(pair(FTempNow, FTempSet));
    } else if (field == QLatin1String("u16_SetTemp")) {
        FTempSet = Tenths(value);
        STemp->SetText(pair(FTempNow.isNull() ? STemp->Text() : FTempNow, FTempSet));
    } else if (field == QLatin1String("u16_AP_RackTemperature")) {
        // Rack temperature and injection volume are shown alone, with no pair.
        SRackTemp->SetText(Tenths(value));
    } else if (field == QLatin1String("u16_AP_InjectionVolume")) {
        SVolume->SetText(Tenths(value));
    } else if (field == QLatin1String("u16_VialError")) {
        // The list is rebuilt from the text shown and the last vial added; Add merges the new
        // reading, and both the text and the last vial are written back for the next reading.
        TVialErrorList list{SVialError->Text(), sOldVial};
        list.Add(value);
        SVialError->SetText(list.Text);
        sOldVial = list.OldVial;
    }
}
