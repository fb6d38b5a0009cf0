/*
 * Turns script lines into register writes and runs them one after another. Tokenize() splits a
 * line and PlanScriptLine() converts its words into a TCommandPlan or a refusal. The engine queues
 * that plan as one batch, runs a DELAY on DelayTimer, then hands over to the shared
 * TMotorReadyWait. The wait's callback calls LineDone(), which starts the next line or the next
 * pass, or ends the run. FRun and the line index captured in each item's owner tie every report to
 * the run and line that queued it. Halt() stops both timers and cancels a wait this run owns, on
 * Stop, on failure and at the end alike.
 */
#include "autosampler/core/ScriptEngine.h"

#include "autosampler/core/AutosamplerUnits.h"
#include "autosampler/core/MotorReadyWait.h"
#include "comm/APPDataModule.h"
#include "modbus/ModbusCodec.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"
#include "util/Units.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

const QString Home = QStringLiteral("HOME");
const QString Move = QStringLiteral("MOVE");
const QString Delay = QStringLiteral("DELAY");
const QString InitAxis = QStringLiteral("K7180CmdsOwner_InitAxis");
const QString MoveAxis = QStringLiteral("K7180CmdsOwner_MoveAxis");
const QString MovePos1 = QStringLiteral("u16_MovePos1");
const QString MovePos2 = QStringLiteral("u16_MovePos2");

// One width per status panel, in TStatusPanel order; StatusWidth() expects a panel from 0 to
// StatusPanelCount - 1.
constexpr int Widths[TScriptEngine::StatusPanelCount] = {90, 75, 100, 50, 100, 75, 50, 150, 50};

// Needs an exact match of the word with an axis short name; a word that names no axis gives
// nothing.
std::optional<TAxis> AxisByName(const QString& name)
{
    for (int axis = 0; axis < AxisCount; ++axis) {
        if (AxisShortName(TAxis(axis)) == name)
            return TAxis(axis);
    }
    return std::nullopt;
}

QString Bold(const QString& text)
{
    return QStringLiteral("<b>") + text + QStringLiteral("</b>");
}

QString Hex4(qint64 value)
{
    return Dec2Hex(static_cast<std::int32_t>(value), 4);
}

// A number of a script line is the word itself: the number parsers would take a word that ends in a
// carriage return or a tab as the number before it, so such a word is no number here.
bool IsBareWord(const QString& word)
{
    return std::all_of(word.cbegin(), word.cend(), [](QChar ch) { return ch.isPrint() && !ch.isSpace(); });
}

// The register value a MOVE position becomes. The typed position is held in single precision, and so is
// the rounded step count, as the motion buttons have it; a count outside its register is refused rather
// than cut to fit.
std::optional<qint64> MoveValue(TAxis axis, double typed, QString& refusal, const QString& what,
                                const QString& text)
{
    // Valves keep these defaults: one step per typed unit, a 16-bit register, no unit and no
    // decimals.
    double perUnit = 1.0;
    qint64 max = AutosamplerUnits::MaxRegister16;
    QString unit;
    int decimals = 0;
    if (axis == axX || axis == axY) {
        perUnit = Units::StepsPerMmXY;
        unit = QStringLiteral(" mm");
        decimals = 1;
    } else if (axis == axNI || axis == axNA || axis == axS) {
        perUnit = Units::StepsPerMmNeedle;
        max = AutosamplerUnits::MaxRegister32;
        unit = QStringLiteral(" mm");
        decimals = 1;
    }
    const double approximate = typed * perUnit;
    std::optional<qint64> value;
    // A rough range check before the float casts, so a huge or infinite value is refused without
    // being cast. NaN fails both comparisons and is refused too. The bounds leave one step of
    // slack for rounding.
    if (approximate > -1.0 && approximate < double(max) + 1.0) {
        // Rounds as the motion buttons do: the typed value and the rounded step count each pass
        // through float, and the count is rounded half to even again to an integer.
        const auto single = static_cast<float>(typed);
        const auto steps = static_cast<float>(RoundHalfEven(double(single) * perUnit));
        value = RoundHalfEven(double(steps));
        // The exact count is checked again, because the slack above lets counts just outside the
        // register through.
        if (*value < 0 || *value > max)
            value.reset();
    }
    if (!value) {
        const double factor = std::pow(10.0, decimals);
        // The top of the range in typed units is cut down, not rounded, to the shown decimals. For
        // example, 1000 steps at 3 steps per unit gives 333.333, shown as 333.3.
        const double top = std::floor(double(max) / perUnit * factor) / factor;
        refusal = QStringLiteral("\"%1\": %2%3 is out of range (%4 to %5%3).")
                      .arg(what, Printable(text), unit, FormatFixed(0.0, 15, decimals),
                           FormatFixed(top, 15, decimals));
    }
    return value;
}

} // namespace

TScriptCommand Tokenize(const QString& line)
{
    static const TCharSet blank = MakeCharSet(QStringLiteral(" "));
    return {ExtractWord(1, line, blank), ExtractWord(2, line, blank), ExtractWord(3, line, blank),
            ExtractWord(4, line, blank)};
}

TScriptLinePlan PlanScriptLine(const TScriptCommand& command, const QLocale& locale)
{
    TScriptLinePlan line;
    TCommandPlan& plan = line.Plan;
    const std::optional<TAxis> axis = AxisByName(command.Param1);
    if (command.Command == Home) {
        // HOME of a valve or of an unknown axis plans nothing; the line still passes and its
        // motor-ready wait follows.
        if (axis && *axis != axVS && *axis != axVI)
            plan.Write(InitAxis, AxisCodeText(*axis));
    } else if (command.Command == Move) {
        // The position is converted before anything is queued, also for an unknown motor.
        const std::optional<double> typed =
            IsBareWord(command.Param2) ? ParseFloat(command.Param2, locale) : std::nullopt;
        if (!typed) {
            plan.Refusal = NotAFloatMessage(Printable(command.Param2));
            return line;
        }
        // MOVE of an unknown axis with a valid number gives an empty plan, as HOME does.
        if (!axis)
            return line;
        // Names the line in the refusal, e.g. "MOVE X".
        const QString what = command.Command + QLatin1Char(' ') + command.Param1;
        const std::optional<qint64> value = MoveValue(*axis, *typed, plan.Refusal, what, command.Param2);
        if (!value)
            return line;
        switch (*axis) {
        case axX:
        case axY:
            // X and Y use only the low register; the high one is written as zero.
            plan.Write(MovePos1, Hex4(0));
            plan.Write(MovePos2, Hex4(*value));
            plan.Write(MoveAxis, AxisCodeText(*axis));
            break;
        case axNI:
        case axNA:
        case axS:
            // A 32-bit count is split across the two registers: 70000 steps gives 0001 and 1170.
            plan.Write(MovePos1, Hex4(*value >> 16));
            plan.Write(MovePos2, Hex4(*value & 0xFFFF));
            plan.Write(MoveAxis, AxisCodeText(*axis));
            break;
        case axVS:
            // A valve moves with one write of its position, with no MoveAxis command after it.
            plan.Write(QStringLiteral("K7180CmdsOwner_SyringeValve"), Hex4(*value));
            break;
        case axVI:
            plan.Write(QStringLiteral("K7180CmdsOwner_InjectionValve"), Hex4(*value));
            break;
        }
    } else if (command.Command == Delay) {
        const std::optional<qint64> delay =
            IsBareWord(command.Param1) ? ParseInteger(command.Param1, locale) : std::nullopt;
        if (!delay) {
            plan.Refusal = NotAnIntegerMessage(Printable(command.Param1));
            return line;
        }
        // A negative delay parses as an integer but is refused here with the range message.
        if (*delay < 0 || *delay > MaxScriptDelay) {
            plan.Refusal = QStringLiteral("\"%1\": %2 is out of range (0 to %3).")
                               .arg(command.Command, Printable(command.Param1))
                               .arg(MaxScriptDelay);
            return line;
        }
        line.IsDelay = true;
        line.Delay = *delay;
    }
    return line;
}

QStringList SplitScriptLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // A text ending in a line break splits into a final empty string, which is dropped, so
    // "A\nB\n" gives two lines, not three.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        // Only the one carriage return that a CRLF break leaves is chopped.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

TScriptEngine::TScriptEngine(TItemFactory makeItem, TItemSender send, TMotorReadyWait* readyWait,
                             QObject* parent)
    : QObject(parent), DelayTimer(new QTimer(this)), WaitLimitTimer(new QTimer(this)),
      FMakeItem(std::move(makeItem)), FSend(std::move(send)), FReadyWait(readyWait)
{
    DelayTimer->setObjectName(QStringLiteral("DelayTimer"));
    DelayTimer->setInterval(DelayInterval);
    connect(DelayTimer, &QTimer::timeout, this, &TScriptEngine::DelayTimerTimer);
    WaitLimitTimer->setObjectName(QStringLiteral("WaitLimitTimer"));
    WaitLimitTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; a limit is not to end a wait before it has passed.
    WaitLimitTimer->setTimerType(Qt::PreciseTimer);
    connect(WaitLimitTimer, &QTimer::timeout, this, &TScriptEngine::WaitLimitTimerTimer);
    // The captions are set once; later only the bold value panels and the spare panel change,
    // through SetStatus().
    FStatus = {QStringLiteral("Scripting Status:"),
               Bold(QStringLiteral("STOPPED")),
               QStringLiteral("Current Line-#:"),
               Bold({}),
               QStringLiteral("Repeated Cycles:"),
               Bold(QStringLiteral("0")),
               QStringLiteral("Delay:"),
               Bold(QStringLiteral("0ms (0ms)")),
               QString()};
}

TScriptEngine::~TScriptEngine()
{
    // A wait of this run must not call back into a freed engine.
    if (FOwnsReadyWait && FReadyWait)
        FReadyWait->Cancel();
}

int TScriptEngine::StatusWidth(int panel)
{
    return Widths[panel];
}

bool TScriptEngine::InDelay() const
{
    return DelayTimer->isActive();
}

bool TScriptEngine::InReadyWait() const
{
    // True only for a wait this engine started; the shared wait may also be running for the host.
    return FOwnsReadyWait && FReadyWait && FReadyWait->IsWaiting();
}

void TScriptEngine::SetStatus(int panel, const QString& text)
{
    // An unchanged text emits nothing, so repeated updates do not redraw the bar.
    if (FStatus.at(panel) == text)
        return;
    FStatus.at(panel) = text;
    Q_EMIT StatusChanged(panel, text);
}

void TScriptEngine::WatchLine(TAPPDataModule* module)
{
    // Drops the connections to the module watched before, both the module's and its port's, so
    // only one module ends runs.
    if (FLine) {
        disconnect(FLine, nullptr, this, nullptr);
        disconnect(FLine->ComPort1, nullptr, this, nullptr);
    }
    FLine = module;
    if (!module)
        return;
    // AfterClose comes for every close; a lost port has said why before it.
    connect(module->ComPort1, &TComPort::AfterClose, this, &TScriptEngine::PortClosed);
    // The module's error text becomes the reason the run ends.
    connect(module, &TAPPDataModule::ComError, this, &TScriptEngine::LineClosed);
}

void TScriptEngine::PortClosed()
{
    if (!FLine)
        return;
    const TComPort* port = FLine->ComPort1;
    // A lost port gives its last error as the reason; an ordinary close gives the port name.
    LineClosed(port->IsLost() ? port->LastError()
                              : QStringLiteral("The line to %1 was closed.").arg(Printable(port->Port())));
}

void TScriptEngine::LineClosed(const QString& reason)
{
    // A close while no run is in progress is ignored.
    if (!FScriptStarted)
        return;
    Fail(FScriptIndex, TScriptStop::LineClosed, reason);
}

bool TScriptEngine::Run(const QStringList& lines)
{
    if (FScriptStarted)
        return false;
    // A new run number makes reports of items still in flight from an earlier run change nothing,
    // because ItemReported compares it.
    ++FRun;
    FLines = lines;
    FScriptIndex = 0;
    FPassesDone = 0;
    FCompleted = false;
    FScriptStarted = true;
    FStopMessage.clear();
    SetStatus(spSpare, {});
    SetStatus(spState, Bold(QStringLiteral("STARTED")));
    SetStatus(spLine, Bold(QString::number(FScriptIndex + 1)));
    // The cycle count is not reset here; it carries over from earlier runs until ResetCycle().
    SetStatus(spCycles, Bold(QString::number(FScriptCycle)));
    Q_EMIT RunningChanged(true);
    if (FLine && !FLine->ComPort1->Connected())
        Fail(FScriptIndex, TScriptStop::LineClosed,
             QStringLiteral("The line to %1 is closed.").arg(Printable(FLine->ComPort1->Port())));
    else if (FLines.isEmpty()) {
        FCompleted = true;
        End();
    } else {
        ExecuteLine();
    }
    return true;
}

void TScriptEngine::Stop()
{
    if (!FScriptStarted)
        return;
    // Stop goes through End(), not Fail(), so StopMessage stays empty and Failed is not emitted.
    End();
}

void TScriptEngine::Halt()
{
    // Cleared first, so that handlers which check FScriptStarted see the run as over.
    FScriptStarted = false;
    DelayTimer->stop();
    WaitLimitTimer->stop();
    FScriptDelayCount = 0;
    if (FOwnsReadyWait && FReadyWait)
        FReadyWait->Cancel();
    // From here on, a wait still running belongs to the host.
    FOwnsReadyWait = false;
    SetStatus(spState, Bold(QStringLiteral("STOPPED")));
    Q_EMIT RunningChanged(false);
}

void TScriptEngine::End()
{
    Halt();
    Q_EMIT Finished();
}

void TScriptEngine::Fail(int index, TScriptStop why, const QString& reason)
{
    FStopMessage = QStringLiteral("Stopped at line %1. %2").arg(index + 1).arg(reason);
    Halt();
    // Escaped because the panels hold rich text; a reason containing < or & would otherwise be
    // read as markup.
    SetStatus(spSpare, FStopMessage.toHtmlEscaped());
    Q_EMIT Failed(index, why, reason);
    // Finished follows Failed, so a listener of Finished alone hears every end.
    Q_EMIT Finished();
}

bool TScriptEngine::QueuePlan(const TCommandPlan& plan, QString& refusal)
{
    // A line with no writes queues nothing and counts as sent.
    if (plan.Items.isEmpty())
        return true;
    // Every item is built before any is sent: a line goes out whole or not at all.
    QList<TComQueueItemPtr> items;
    for (const TPlannedTransaction& planned : plan.Items) {
        const TRegisterTransaction tx =
            FMakeItem ? FMakeItem(planned)
                      : TRegisterTransaction{nullptr, QStringLiteral("No register map.")};
        if (!tx) {
            refusal = tx.Refusal;
            return false;
        }
        items << tx.Item;
    }
    const auto batch = std::make_shared<TComBatch>();
    // Run and line are captured now, so a report that arrives after the run has moved on is
    // matched to the line that queued it.
    const quint64 run = FRun;
    const int index = FScriptIndex;
    for (const TComQueueItemPtr& item : items) {
        item->Batch = batch;
        item->Owner = {this, [this, run, index](const TComQueueItemPtr& reported) {
                           ItemReported(reported, run, index);
                       }};
        if (FSend)
            FSend(item);
    }
    return true;
}

void TScriptEngine::ItemReported(const TComQueueItemPtr& item, quint64 run, int index)
{
    // Only write reports of the current run, while it is still running, count; reads are ignored
    // here.
    if (run != FRun || !FScriptStarted || item->Access != mbaWrite)
        return;
    switch (item->Outcome) {
    case TComOutcome::Answered:
        // An answered write that carries an exception fails the run. A plain answer needs nothing,
        // and the line goes on with its motor-ready wait.
        if (item->IsRefused())
            Fail(index, TScriptStop::WriteRefused,
                 QStringLiteral("The instrument refused the write of %1 (%2).")
                     .arg(item->Field, ExceptionText(ExceptionCodeOf(item->RxBuffer))));
        return;
    case TComOutcome::TimedOut:
        Fail(index, TScriptStop::NoAnswer,
             QStringLiteral("The instrument did not answer the write of %1.").arg(item->Field));
        return;
    case TComOutcome::NotSent:
    case TComOutcome::Abandoned: {
        // The port closed under the item. The line's watcher says how within this same event; without one
        // the item tells it on the next turn.
        const QString reason =
            QStringLiteral("The write of %1 was %2.").arg(item->Field, item->FailureText());
        // If the watcher has already failed the run by the next turn, the checks inside find it
        // over and this reason is dropped.
        QTimer::singleShot(0, this, [this, run, index, reason] {
            if (run == FRun && FScriptStarted)
                Fail(index, TScriptStop::LineClosed, reason);
        });
        return;
    }
    case TComOutcome::Cancelled: // an earlier write of the line failed and ended the run
    case TComOutcome::Pending:
        return;
    }
}

void TScriptEngine::ExecuteLine()
{
    const TScriptCommand command = Tokenize(FLines.at(FScriptIndex));
    const TScriptLinePlan line = PlanScriptLine(command, Locale);
    // A planning refusal skips queueing; otherwise QueuePlan may give a refusal of its own when an
    // item cannot be built.
    QString refusal = line.Plan.Refusal;
    if (refusal.isEmpty())
        QueuePlan(line.Plan, refusal);
    // Emitted even for a refused line, and a listener may stop the run from it; hence the
    // FScriptStarted check below.
    Q_EMIT LineStarted(FScriptIndex, command, line.Plan);
    if (!FScriptStarted)
        return;
    if (!refusal.isEmpty()) {
        Fail(FScriptIndex, TScriptStop::BadLine, refusal);
        return;
    }
    if (!line.IsDelay) {
        StartReadyWait();
        return;
    }
    FScriptDelay = line.Delay;
    FScriptDelayCount = 0;
    // Shows elapsed and total time; FScriptDelay is in 100 ms units, so DELAY 25 shows 0(2500).
    SetStatus(spDelay, Bold(QStringLiteral("%1(%2)").arg(FScriptDelayCount).arg(FScriptDelay * 100)));
    DelayTimer->start();
}

void TScriptEngine::DelayTimerTimer()
{
    // A tick after the run ended stops the timer and does nothing else.
    if (!FScriptStarted) {
        DelayTimer->stop();
        return;
    }
    SetStatus(spDelay, Bold(QStringLiteral("%1ms (%2ms)").arg(FScriptDelayCount).arg(FScriptDelay * 100)));
    FScriptDelayCount += DelayInterval;
    // The elapsed count is shown before it is raised, and the delay ends only when the count
    // exceeds the total. DELAY 3 ends on the fourth tick, about 400 ms after the start. DELAY 0
    // ends on the first tick.
    if (FScriptDelay * 100 < FScriptDelayCount) {
        FScriptDelayCount = 0;
        DelayTimer->stop();
        StartReadyWait();
    }
}

void TScriptEngine::StartReadyWait()
{
    if (!FReadyWait)
        return;
    // Marked as this run's before Start(), so the limit timer and InReadyWait() see it as the
    // engine's.
    FOwnsReadyWait = true;
    if (WaitLimit > 0)
        WaitLimitTimer->start(int(std::min<qint64>(qint64(WaitLimit) * 1000, INT_MAX)));
    Q_EMIT ReadyWaitStarted(FScriptIndex);
    // Start() restarts a wait the host may have running. The callback clears ownership and the
    // limit timer before moving on.
    FReadyWait->Start([this] {
        FOwnsReadyWait = false;
        WaitLimitTimer->stop();
        LineDone();
    });
}

void TScriptEngine::WaitLimitTimerTimer()
{
    // A limit that fires after the wait ended or the run stopped is ignored.
    if (!FScriptStarted || !FOwnsReadyWait)
        return;
    Fail(FScriptIndex, TScriptStop::WaitLimit,
         QStringLiteral("The motors did not report ready within %1 s.").arg(WaitLimit));
}

void TScriptEngine::LineDone()
{
    if (!FScriptStarted)
        return;
    ++FScriptIndex;
    if (FScriptIndex < FLines.size()) {
        SetStatus(spLine, Bold(QString::number(FScriptIndex + 1)));
        // LineEnded comes only when another line of the same pass follows, not at the end of a
        // pass or of the run.
        Q_EMIT LineEnded(FScriptIndex - 1);
        ExecuteLine();
        return;
    }
    ++FPassesDone;
    // Passes 0 repeats until stopped. Passes 3 ends after the third pass, because FPassesDone
    // counts only this run's passes.
    if (Repeat && (Passes <= 0 || FPassesDone < Passes)) {
        FScriptIndex = 0;
        ++FScriptCycle;
        SetStatus(spLine, Bold(QStringLiteral("1")));
        SetStatus(spCycles, Bold(QString::number(FScriptCycle)));
        ExecuteLine();
        return;
    }
    // At the end, the line panel shows one past the last line, e.g. 4 for a three-line script.
    SetStatus(spLine, Bold(QString::number(FScriptIndex + 1)));
    SetStatus(spCycles, Bold(QString::number(FScriptCycle)));
    FCompleted = true;
    End();
}
