// orvan-cli read / write: register transactions over a serial port, through the same transaction
// queue the toolbox's windows use.
#include "cli/CliCommands.h"

#include "comm/APPDataModule.h"
#include "comm/RegisterTransaction.h"
#include "journal/JournalRecording.h"
#include "journal/ServiceJournal.h"
#include "modbus/Modbus.h"
#include "util/AppPaths.h"
#include "util/Interrupt.h"
#include "util/StrUtils.h"

#include <QCommandLineParser>
#include <QEventLoop>

#include <vector>

namespace {

const char ReadUsage[] =
    "Usage: orvan-cli read [--port PATH] [--baud RATE] --map MAP NAME...\n"
    "Reads the named registers one after another and prints one line per name:\n"
    "NAME<TAB>Data<TAB>DataAsString, NAME<TAB>TIMEOUT (no answer within 500 ms),\n"
    "NAME<TAB>NOT SENT (the line was lost or the run interrupted before its turn) or\n"
    "NAME<TAB>EXCEPTION <code> (the instrument refused). Exit status 0 only when every\n"
    "read was answered. Without --port/--baud the settings of ComPort.ini are used.\n"
    "A register longer than one answer can carry (more than 125 registers, such as the\n"
    "detector's u32_Scan_Data_1 to u32_Scan_Data_6) is refused with the reason.\n"
    "  --config-dir DIR   folder holding ComPort.ini (default: the toolbox's settings folder)\n";

const char WriteUsage[] =
    "Usage: orvan-cli write [--port PATH] [--baud RATE] --map MAP NAME=DATA...\n"
    "Writes the registers in the order given and prints one line per item:\n"
    "NAME<TAB>OK (the instrument echoed the write), NAME<TAB>TIMEOUT, NAME<TAB>NOT SENT\n"
    "or NAME<TAB>EXCEPTION <code>. DATA is the register text (4 hex digits per 16-bit\n"
    "register, 8 for a 32-bit value, plain text of at most the register's length for a\n"
    "string). Nothing is sent when any item does not fit its register. Exit status 0 only\n"
    "when every write was acknowledged.\n"
    "  --config-dir DIR   folder holding ComPort.ini (default: the toolbox's settings folder)\n";

struct TSession
{
    std::unique_ptr<TModbus> Map;
    std::vector<TComQueueItemPtr> Items;
};

// Parses the shared options; returns the positional arguments, or nothing after printing why.
std::optional<QStringList> ParseOptions(const QStringList& args, const char* usage, TCliStreams io,
                                        QCommandLineParser& parser)
{
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption baud(QStringLiteral("baud"), QString(), QStringLiteral("RATE"));
    const QCommandLineOption map(QStringLiteral("map"), QString(), QStringLiteral("MAP"));
    const QCommandLineOption configDir(QStringLiteral("config-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({port, baud, map, configDir, help});
    if (!parser.parse(QStringList{QStringLiteral("orvan-cli")} + args)) {
        io.err << "orvan-cli: " << parser.errorText() << "\n" << usage;
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        io.out << usage;
        return QStringList{};
    }
    if (!parser.isSet(map) || parser.positionalArguments().isEmpty()) {
        io.err << usage;
        return std::nullopt;
    }
    return parser.positionalArguments();
}

// How a run ended beyond the items' own results.
struct TRunEnd
{
    QString Error;     // the line failed (open or lost), in words
    int Interrupt = 0; // SIGINT or SIGTERM arrived
};

// Sends the items through the queue and waits until every one is reported. A lost line or an interrupt
// ends the run early: the port closes, so every item still queued is reported as not sent.
TRunEnd Run(const QCommandLineParser& parser, TSession& session, TCliStreams io)
{
    TRunEnd end;
    if (parser.isSet(QStringLiteral("config-dir")))
        AppPaths::SetConfigDir(parser.value(QStringLiteral("config-dir")));
    TAPPDataModule module;
    for (const QString& note : module.SettingsNotes())
        io.err << "orvan-cli: " << note << '\n';
    if (parser.isSet(QStringLiteral("port")))
        module.ComPort1->SetPort(parser.value(QStringLiteral("port")));
    if (parser.isSet(QStringLiteral("baud")))
        module.ComPort1->SetBaudRate(parser.value(QStringLiteral("baud")).toInt());

    const auto keepFirstError = [&end](const QString& message) {
        if (end.Error.isEmpty())
            end.Error = message;
    };
    QObject::connect(&module, &TAPPDataModule::ComError, keepFirstError);
    QObject::connect(&module, &TAPPDataModule::LineLost, keepFirstError);
    if (!module.ComPort1->Open()) {
        for (const TComQueueItemPtr& item : session.Items)
            item->Outcome = TComOutcome::NotSent;
        return end;
    }

    QEventLoop loop;
    size_t done = 0;
    module.OnRxItem = [&](const TComQueueItemPtr&) {
        if (++done == session.Items.size())
            loop.quit();
    };
    TInterruptWatcher interrupt;
    QObject::connect(&interrupt, &TInterruptWatcher::Interrupted, &module, [&](int signalNumber) {
        end.Interrupt = signalNumber;
        module.ComPort1->Close();
    });
    for (const TComQueueItemPtr& item : session.Items)
        module.COM_SendStr(item);
    if (done < session.Items.size())
        loop.exec();
    module.OnRxItem = nullptr;
    module.ComPort1->Close();
    return end;
}

// Prints the error of a run that ended early, after the results; the exit status of the run.
int FinishRun(const TRunEnd& end, bool allDone, TCliStreams io)
{
    io.out.flush();
    if (end.Interrupt != 0) {
        io.err << "orvan-cli: interrupted; the items above marked NOT SENT never went out\n";
        return 128 + end.Interrupt;
    }
    if (!end.Error.isEmpty())
        io.err << "orvan-cli: " << end.Error << '\n';
    return allDone && end.Error.isEmpty() ? cliOk : cliFailed;
}

// The result word of an item that brought no answer, empty for an answered one.
QString Unanswered(const TComQueueItem& item)
{
    switch (item.Outcome) {
    case TComOutcome::Answered:
        return {};
    case TComOutcome::NotSent:
    case TComOutcome::Cancelled:
    case TComOutcome::Pending:
        return QStringLiteral("NOT SENT");
    case TComOutcome::TimedOut:
    case TComOutcome::Abandoned:
        break;
    }
    return QStringLiteral("TIMEOUT");
}

// "EXCEPTION 02" for an exception answer, empty otherwise.
QString ExceptionOf(const TComQueueItem& item)
{
    if (!item.IsAnswered() || !IsExceptionAnswer(item.RxBuffer))
        return {};
    return QStringLiteral("EXCEPTION ") + ExceptionCodeOf(item.RxBuffer);
}

bool CreateMap(const QCommandLineParser& parser, TSession& session, TCliStreams io)
{
    session.Map = CreateRegisterMap(parser.value(QStringLiteral("map")));
    if (!session.Map) {
        io.err << "orvan-cli: unknown register map '" << parser.value(QStringLiteral("map"))
               << "' (use one of " << RegisterMapNames().join(QLatin1String(", ")) << ")\n";
        return false;
    }
    return true;
}

} // namespace

int RunReadCommand(const QStringList& args, TCliStreams io)
{
    QCommandLineParser parser;
    const auto names = ParseOptions(args, ReadUsage, io, parser);
    if (!names)
        return cliUsage;
    if (names->isEmpty())
        return cliOk;
    TSession session;
    if (!CreateMap(parser, session, io))
        return cliUsage;
    for (const QString& name : *names) {
        const TRegisterTransaction read = MakeRegisterTransaction(*session.Map, mbaRead, name);
        if (!read) {
            io.err << "orvan-cli: " << read.Refusal << '\n';
            return cliFailed;
        }
        session.Items.push_back(read.Item);
    }
    const TRunEnd end = Run(parser, session, io);
    bool allAnswered = true;
    for (const TComQueueItemPtr& item : session.Items) {
        QString result = Unanswered(*item);
        if (result.isEmpty())
            result = ExceptionOf(*item);
        if (result.isEmpty()) {
            const TModBusTokens tokens = session.Map->ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit);
            io.out << item->Field << '\t' << tokens.Data << '\t' << tokens.DataAsString << '\n';
        } else {
            io.out << item->Field << '\t' << result << '\n';
            allAnswered = false;
        }
    }
    return FinishRun(end, allAnswered, io);
}

int RunWriteCommand(const QStringList& args, TCliStreams io)
{
    QCommandLineParser parser;
    const auto assignments = ParseOptions(args, WriteUsage, io, parser);
    if (!assignments)
        return cliUsage;
    if (assignments->isEmpty())
        return cliOk;
    TSession session;
    if (!CreateMap(parser, session, io))
        return cliUsage;
    for (const QString& assignment : *assignments) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            io.err << "orvan-cli: '" << assignment << "' is not NAME=DATA\n" << WriteUsage;
            return cliUsage;
        }
        // Nobody sees a text cut to its register here: a text that does not fit is refused.
        const TRegisterTransaction write =
            MakeRegisterTransaction(*session.Map, mbaWrite, assignment.left(equals),
                                    assignment.mid(equals + 1), TTextFit::RefuseLonger);
        if (!write) {
            io.err << "orvan-cli: " << write.Refusal << '\n';
            return cliFailed;
        }
        session.Items.push_back(write.Item);
    }
    // Each write the instrument confirms, refuses or leaves unanswered goes into the service journal.
    const std::unique_ptr<TServiceJournal> journal =
        OpenCliJournal(parser.value(QStringLiteral("config-dir")), io);
    for (const TComQueueItemPtr& item : session.Items)
        JournalWatch(item, {}, session.Map.get());
    const TRunEnd end = Run(parser, session, io);
    bool allAcknowledged = true;
    for (const TComQueueItemPtr& item : session.Items) {
        QString result = Unanswered(*item);
        if (result.isEmpty())
            result = ExceptionOf(*item);
        if (result.isEmpty())
            result = QStringLiteral("OK");
        allAcknowledged = allAcknowledged && result == QLatin1String("OK");
        io.out << item->Field << '\t' << result << '\n';
    }
    return FinishRun(end, allAcknowledged, io);
}
