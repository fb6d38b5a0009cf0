// The serial line of a command that talks to an instrument: the data module on the port the options name
// (--port, --baud, --config-dir; otherwise ComPort.ini), the event loop that runs while the command's reads
// and writes go, and what ended the run early. A lost line or Ctrl-C closes the port, so everything still
// queued is reported as not sent and the command's reads and writes all come to an end.
#pragma once

#include "cli/CliCommands.h"
#include "comm/APPDataModule.h"
#include "util/Interrupt.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QEventLoop>

#include <memory>

// A message of the line followed by what the command did not do: "Cannot open X: the port does not exist.
// Nothing saved." or "no answer; nothing saved".
QString Sentence(const QString& message, const QString& consequence);

class TCliLine : public QObject
{
    Q_OBJECT
public:
    explicit TCliLine(TCliStreams io);
    ~TCliLine() override;

    // --port, --baud and --config-dir.
    static QList<QCommandLineOption> Options();

    // Sets the line up from the options and opens the port; false when it cannot be opened (Error() says
    // why; nothing is printed).
    bool Open(const QCommandLineParser& parser);
    TAPPDataModule& Module() { return *FModule; }
    QString Port() const;
    void Send(const TComQueueItemPtr& item) { FModule->COM_SendStr(item); }

    // Runs the event loop until Done() (returns at once when Done() came first); then it may run again.
    void Run();
    void Done();

    // The first failure of the line (cannot be opened, lost), empty while it works.
    const QString& Error() const { return FError; }
    // The signal that stopped the run (SIGINT, SIGTERM), 0 when none came.
    int Interrupt() const { return FInterrupt; }
    bool Stopped() const { return FInterrupt != 0 || !FError.isEmpty(); }

    // A progress line on stderr while the command runs, only when stderr is a terminal; empty: clear it.
    void Progress(const QString& text);

private:
    TCliStreams FIo;
    std::unique_ptr<TAPPDataModule> FModule;
    TInterruptWatcher FWatcher;
    QEventLoop FLoop;
    bool FDone = false;
    QString FError;
    int FInterrupt = 0;
    bool FProgressShown = false;
    bool FTerminal = false;
};
