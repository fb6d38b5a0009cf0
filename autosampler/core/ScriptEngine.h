// The motion script engine: a script of HOME, MOVE and DELAY lines run line by line against the
// autosampler, once or repeated, with a motor-ready wait after every line. It needs no window, so the
// panel's scripting page and the command line run scripts the same way.
//
// Event-driven: Run() returns at once; each line queues its writes, runs its delay on DelayTimer, then
// waits for the motors; the next line starts when the wait ends. "Stop" ends a delay and a motor-ready
// wait at once (writes already queued still go out), so a stopped run holds nothing and a new run may
// start straight away. A line whose number cannot be sent ends the run with a refusal.
#pragma once

#include "autosampler/core/CommandPlan.h"
#include "autosampler/core/MotorReadyWait.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

class QTimer;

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
// one, or a step count that does not fit its register, gives a refusal and nothing to send.
struct TScriptLinePlan
{
    TCommandPlan Plan;
    bool IsDelay = false;
    qint64 Delay = 0; // 100 ms units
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

    // `queue` queues a line's writes; `readyWait` is the motor-ready wait the engine shares with its host.
    TScriptEngine(std::function<void(const TCommandPlan&)> queue, TMotorReadyWait* readyWait,
                  QObject* parent = nullptr);
    ~TScriptEngine() override;

    QTimer* const DelayTimer;

    // Starts a run over `lines`; refused (false) while a run is in progress. A script without lines ends
    // at once, as at the end of a script.
    bool Run(const QStringList& lines);
    // Ends a run at once; nothing of it stays waiting.
    void Stop();
    bool Running() const { return FScriptStarted; }

    // Read at the end of each pass. A repeating run ends after `Passes` passes of this run (0: never).
    bool Repeat = false;
    int Passes = 0;
    void ResetCycle() { FScriptCycle = 1; }
    int Cycle() const { return FScriptCycle; }
    int Index() const { return FScriptIndex; }
    bool InDelay() const;
    bool InReadyWait() const;

    // Rich texts of the status bar panels.
    QString StatusText(int panel) const { return FStatus.at(panel); }
    static int StatusWidth(int panel);

    QLocale Locale;

    void DelayTimerTimer();

Q_SIGNALS:
    // A line (from 0) starts; `plan` is what it queued.
    void LineStarted(int index, const TScriptCommand& command, const TCommandPlan& plan);
    // The line's motor-ready wait starts (after its writes were queued and its delay ran out).
    void ReadyWaitStarted(int index);
    // A line has ended and another line of the same pass follows: the host clears its log here.
    void LineEnded(int index);
    void StatusChanged(int panel, const QString& text);
    void RunningChanged(bool running);
    // The run ended because a line could not be sent; `message` says why.
    void Refused(int index, const QString& message);
    // The run ended: at the end of the script, by Stop() or by a refusal.
    void Finished();

private:
    void ExecuteLine();
    void StartReadyWait();
    void LineDone();
    void End(const QString& state);
    void SetStatus(int panel, const QString& text);

    std::function<void(const TCommandPlan&)> FQueue;
    QPointer<TMotorReadyWait> FReadyWait;
    QStringList FLines;
    std::array<QString, StatusPanelCount> FStatus;
    bool FScriptStarted = false;
    bool FOwnsReadyWait = false; // the current motor-ready wait is this run's
    int FScriptIndex = 0;
    int FScriptCycle = 1;
    int FPassesDone = 0;
    qint64 FScriptDelay = 0;
    qint64 FScriptDelayCount = 0;
};
