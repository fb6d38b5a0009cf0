// The motion script engine: a script of HOME, MOVE and DELAY lines run line by line against the
// autosampler, once or repeated, with a motor-ready wait after every line. It needs no window, so the
// panel's scripting page and the command line run scripts the same way.
//
// Event-driven: Run() returns at once; each line queues its writes, runs its delay on DelayTimer, then
// waits for the motors; the next line starts when the wait ends. "Stop" ends a delay and a motor-ready
// wait at once (writes already queued still go out), so a stopped run holds nothing and a new run may
// start straight away.
//
// A run also ends by itself, with the line and the reason (Failed): a line whose number cannot be sent,
// a write the instrument refused or left unanswered (the later writes of that line stay back), a
// motor-ready wait longer than WaitLimit, and a line that closed, was lost or could not be reopened.
// Nothing of such a run goes on later: a Connect afterwards sends nothing until the user runs it again.
#pragma once

#include "autosampler/core/CommandPlan.h"
#include "autosampler/core/MotorReadyWait.h"
#include "comm/RegisterTransaction.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

class QTimer;
class TAPPDataModule;

// A tokenized script line: its first four blank-separated words, the missing ones empty.
struct TScriptCommand
{
    QString Command;
    QString Param1;
    QString Param2;
    QString Param3;
};

// Only the blank separates words (a tab is part of a word); leading blanks are skipped; words after the
// fourth are ignored.
TScriptCommand Tokenize(const QString& line);

// What one line does: the writes it queues, and a delay in 100 ms units for DELAY. A number that is not
// one (also one with a control character or another blank than the space around it), a step count that
// does not fit its register, or a delay longer than a day gives a refusal and nothing to send.
struct TScriptLinePlan
{
    TCommandPlan Plan;
    bool IsDelay = false;
    qint64 Delay = 0; // 100 ms units
};

// The longest DELAY: a day, in 100 ms units.
inline constexpr qint64 MaxScriptDelay = 24 * 60 * 60 * 10;

// Why a run ended before its end.
enum class TScriptStop
{
    BadLine,      // a number that cannot be sent (the toolkit's conversion or range message)
    WriteRefused, // the instrument answered a write with an exception
    NoAnswer,     // the instrument did not answer a write
    WaitLimit,    // the motors did not report ready within WaitLimit
    LineClosed,   // the line closed, was lost or could not be opened
};

TScriptLinePlan PlanScriptLine(const TScriptCommand& command, const QLocale& locale = QLocale());

// The lines of a script text or file: an empty text has none, a final line break opens no new line, and a
// carriage return before a line break (a file written on another system) is not part of the line.
QStringList SplitScriptLines(const QString& text);

class TScriptEngine : public QObject
{
    Q_OBJECT
public:
    // The panels of the script status bar.
    enum TStatusPanel
    {
        spStateCaption,
        spState,
        spLineCaption,
        spLine,
        spCyclesCaption,
        spCycles,
        spDelayCaption,
        spDelay,
        spSpare,
        StatusPanelCount
    };
    static constexpr int DelayInterval = 100; // ms

    // Builds the item of one planned write (the host's register map), or says why it cannot.
    using TItemFactory = std::function<TRegisterTransaction(const TPlannedTransaction&)>;
    // Puts an item on the line. Its owner and batch are the engine's: the engine hears how it ended.
    using TItemSender = std::function<void(const TComQueueItemPtr&)>;

    // `readyWait` is the motor-ready wait the engine shares with its host.
    TScriptEngine(TItemFactory makeItem, TItemSender send, TMotorReadyWait* readyWait,
                  QObject* parent = nullptr);
    ~TScriptEngine() override;

    QTimer* const DelayTimer;
    // Runs while a line waits for its motors, when WaitLimit is set.
    QTimer* const WaitLimitTimer;

    // Ends a run when the line of `module` closes (Disconnect), is lost (unplugged, I/O error) or cannot
    // be opened. Only one module is watched.
    void WatchLine(TAPPDataModule* module);
    // Ends a run because its line went away; `reason` says how, in words.
    void LineClosed(const QString& reason);
    // Ends a run because the watched port closed, in the port's words (lost or closed); for a host that
    // hears of the close before the engine does.
    void PortClosed();

    // Starts a run over `lines`; refused (false) while a run is in progress. A script without lines ends
    // at once, as at the end of a script.
    bool Run(const QStringList& lines);
    // Ends a run at once; nothing of it stays waiting.
    void Stop();
    bool Running() const { return FScriptStarted; }

    // Read at the end of each pass. A repeating run ends after `Passes` passes of this run (0: never).
    bool Repeat = false;
    int Passes = 0;
    // Seconds a motor-ready wait may last before the run ends; 0: as long as it takes. Read when a wait
    // starts.
    int WaitLimit = 0;
    void ResetCycle() { FScriptCycle = 1; }
    int Cycle() const { return FScriptCycle; }
    int Index() const { return FScriptIndex; }
    // Of the last run: its lines, the passes it began, and whether it ran to its end.
    int LineCount() const { return int(FLines.size()); }
    int PassesBegun() const { return FPassesDone + (FCompleted || FLines.isEmpty() ? 0 : 1); }
    bool Completed() const { return FCompleted; }
    bool InDelay() const;
    bool InReadyWait() const;

    // Rich texts of the status bar panels.
    QString StatusText(int panel) const { return FStatus.at(panel); }
    static int StatusWidth(int panel);
    // Why the last run ended before its end, with its line ("Stopped at line 2. The line to /dev/ttyUSB0
    // was closed."), as the status bar's last panel shows it; empty when it ran to its end or was stopped
    // by the user.
    QString StopMessage() const { return FStopMessage; }

    QLocale Locale;

    void DelayTimerTimer();
    void WaitLimitTimerTimer();

Q_SIGNALS:
    // A line (from 0) starts; `plan` is what it queued.
    void LineStarted(int index, const TScriptCommand& command, const TCommandPlan& plan);
    // The line's motor-ready wait starts (after its writes were queued and its delay ran out).
    void ReadyWaitStarted(int index);
    // A line has ended and another line of the same pass follows: the host clears its log here.
    void LineEnded(int index);
    void StatusChanged(int panel, const QString& text);
    void RunningChanged(bool running);
    // The run ended at line `index` before its end; `reason` says why (StopMessage() adds the line).
    void Failed(int index, TScriptStop why, const QString& reason);
    // The run ended: at the end of the script, by Stop() or because it failed.
    void Finished();

private:
    void ExecuteLine();
    // Queues the line's writes as one batch; false when one of them cannot be built.
    bool QueuePlan(const TCommandPlan& plan, QString& refusal);
    void ItemReported(const TComQueueItemPtr& item, quint64 run, int index);
    void StartReadyWait();
    void LineDone();
    // Stops the delay and the motor-ready wait; the run is over.
    void Halt();
    void End();
    void Fail(int index, TScriptStop why, const QString& reason);
    void SetStatus(int panel, const QString& text);

    TItemFactory FMakeItem;
    TItemSender FSend;
    QPointer<TMotorReadyWait> FReadyWait;
    QPointer<TAPPDataModule> FLine;
    QStringList FLines;
    std::array<QString, StatusPanelCount> FStatus;
    bool FScriptStarted = false;
    bool FOwnsReadyWait = false; // the current motor-ready wait is this run's
    int FScriptIndex = 0;
    int FScriptCycle = 1;
    int FPassesDone = 0;
    bool FCompleted = false;
    qint64 FScriptDelay = 0;
    qint64 FScriptDelayCount = 0;
    // Counts the runs, so that reports of an earlier run's items change nothing of a later one.
    quint64 FRun = 0;
    QString FStopMessage;
};
