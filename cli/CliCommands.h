// The subcommands of orvan-cli. Each takes its own arguments (without the subcommand word),
// writes results to `out` and reasons to `err`, and returns the exit status.
#pragma once

#include <QStringList>
#include <QTextStream>

#include <memory>

class TServiceJournal;

// Exit statuses: 0 done, 1 the instrument or the register model refused, 2 bad arguments, 3 a script run
// ended because the instrument stopped answering or the line was lost.
enum TCliExit
{
    cliOk = 0,
    cliFailed = 1,
    cliUsage = 2,
    cliLineFailed = 3
};

struct TCliStreams
{
    QTextStream& out;
    QTextStream& err;
};

int RunRegistersCommand(const QStringList& args, TCliStreams io);
int RunFrameCommand(const QStringList& args, TCliStreams io);
int RunParseCommand(const QStringList& args, TCliStreams io);
int RunReadCommand(const QStringList& args, TCliStreams io);
int RunWriteCommand(const QStringList& args, TCliStreams io);
int RunReportCommand(const QStringList& args, TCliStreams io);
int RunScriptCommand(const QStringList& args, TCliStreams io);
int RunProtocolCommand(const QStringList& args, TCliStreams io);
int RunBackupCommand(const QStringList& args, TCliStreams io);
int RunRestoreCommand(const QStringList& args, TCliStreams io);
int RunJournalCommand(const QStringList& args, TCliStreams io);

// The service journal a command records into (the settings folder's when `configDir` is given); a journal
// that cannot be written is said once on `io.err`, and the command goes on.
std::unique_ptr<TServiceJournal> OpenCliJournal(const QString& configDir, TCliStreams io);

// True when `args` asks for help; the caller then prints the command's usage.
bool WantsHelp(const QStringList& args);
