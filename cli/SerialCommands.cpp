// orvan-cli read / write: register transactions over a serial port, through the same transaction
// queue the toolbox's windows use.
#include "cli/CliCommands.h"

#include "cli/CliLine.h"
#include "comm/RegisterTransaction.h"
#include "journal/JournalRecording.h"
#include "journal/ServiceJournal.h"
#include "modbus/Modbus.h"
#include "service/ShownValues.h"
#include "util/StrUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace {

// The outcome words listed here are produced by Unanswered and ExceptionOf.
const char ReadUsage[] =
    "Usage: orvan-cli read [--port PATH] [--baud RATE] [--json] --map MAP NAME...\n"
    "Reads the named registers one after another and prints one line per name:\n"
    "NAME<TAB>DIGITS<TAB>VALUE, and <TAB>SHOWN where a panel shows the register converted or with a\n"
    "unit: the register's digits (a 32-bit value most significant word first), its value (numbers in\n"
    "decimal, 32-bit ones in the map's word order, several values blank-separated, texts as text) and\n"
    "what the panel shows (\"12.5 msec.\", \"858.5 h\", \"Analytical - PEEK\"). A register without a value\n"
    "prints NAME<TAB>TIMEOUT (no answer within 500 ms), NAME<TAB>NOT SENT (the line was lost or the run\n"
    "interrupted before its turn) or NAME<TAB>EXCEPTION <code> (the instrument refused).\n"
    "  --json   one JSON object per line and register instead, for scripts: {\"name\": ..., \"digits\": "
    "...,\n"
    "           \"value\": a number, a list of numbers or a text, \"text\": what a panel shows, "
    "\"outcome\":\n"
    "           \"OK\", \"TIMEOUT\", \"NOT SENT\" or \"EXCEPTION 02\"}; digits, value and text are null "
    "without\n"
    "           a value.\n"
    "Exit status 0 only when every read was answered. Without --port/--baud the settings of ComPort.ini\n"
    "are used. A register longer than one answer can carry (more than 125 registers, such as the\n"
    "detector's u32_Scan_Data_1 to u32_Scan_Data_6) is refused with the reason.\n"
    "  --config-dir DIR   folder holding ComPort.ini (default: the toolbox's settings folder)\n";

// Nothing is sent when any item does not fit, because every write is built and checked before Run
// queues anything.
const char WriteUsage[] =
    "Usage: orvan-cli write [--port PATH] [--baud RATE] --map MAP NAME=DATA...\n"
    "Writes the registers in the order given and prints one line per item:\n"
    "NAME<TAB>OK (the instrument echoed the write), NAME<TAB>TIMEOUT, NAME<TAB>NOT SENT\n"
    "or NAME<TAB>EXCEPTION <code>. DATA is the register text (4 hex digits per 16-bit\n"
    "register, 8 for a 32-bit value, plain text of at most the register's length for a\n"
    "string). Nothing is sent when any item does not fit its register. Exit status 0 only\n"
    "when every write was acknowledged.\n"
    "  --config-dir DIR   folder holding ComPort.ini (default: the toolbox's settings folder)\n";

// The register map and the items in the order named on the command line; results print in that
// same order.
struct TSession
{
    std::unique_ptr<TModbus> Map;
    std::vector<TComQueueItemPtr> Items;
};

// Parses the shared options; returns the positional arguments, or nothing after printing why.
std::optional<QStringList> ParseOptions(const QStringList& args, const char* usage, TCliStreams io,
                                        QCommandLineParser& parser,
                                        const QList<QCommandLineOption>& extra = {})
{
    const QCommandLineOption map(QStringLiteral("map"), QString(), QStringLiteral("MAP"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    // The shared line options from TCliLine, any options of the command itself, then --map and
    // --help.
    parser.addOptions(TCliLine::Options() + extra + QList<QCommandLineOption>{map, help});
    if (!parser.parse(QStringList{QStringLiteral("orvan-cli")} + args)) {
        io.err << "orvan-cli: " << parser.errorText() << "\n" << usage;
        return std::nullopt;
    }
    // Help returns an empty list, which callers tell apart from nullopt and answer with cliOk.
    if (parser.isSet(help)) {
        io.out << usage;
        return QStringList{};
    }
    // A missing --map or no names at all prints the usage to stderr and yields nullopt, which
    // callers turn into cliUsage.
    if (!parser.isSet(map) || parser.positionalArguments().isEmpty()) {
        io.err << usage;
        return std::nullopt;
    }
    return parser.positionalArguments();
}

// Sends the items through the queue and waits until every one is reported. A port that cannot be opened
// leaves them all not sent.
void Run(const QCommandLineParser& parser, TSession& session, TCliLine& line)
{
    // With the port closed every item is marked NotSent, so each one prints as "NOT SENT" and the
    // exit status is not cliOk.
    if (!line.Open(parser)) {
        for (const TComQueueItemPtr& item : session.Items)
            item->Outcome = TComOutcome::NotSent;
        return;
    }
    // Counts the reported items; when the count reaches the number queued, Done ends line.Run(). A
    // name given twice is two separate items and is counted twice.
    size_t done = 0;
    line.Module().OnRxItem = [&](const TComQueueItemPtr&) {
        if (++done == session.Items.size())
            line.Done();
    };
    // All items are queued before the loop runs; the queue sends them one after another.
    for (const TComQueueItemPtr& item : session.Items)
        line.Send(item);
    line.Run();
    // Cleared because the handler captures done and session by reference, and both end with this
    // function.
    line.Module().OnRxItem = nullptr;
}

// Prints the error of a run that ended early, after the results; the exit status of the run.
int FinishRun(const TCliLine& line, bool allDone, TCliStreams io)
{
    // Flushed first so the results above come out before any error text on stderr.
    io.out.flush();
    // An interrupt takes precedence: the status is 128 plus the signal number, 143 for SIGTERM
    // (15).
    if (line.Interrupt() != 0) {
        io.err << "orvan-cli: interrupted; the items above marked NOT SENT never went out\n";
        return 128 + line.Interrupt();
    }
    if (!line.Error().isEmpty())
        io.err << "orvan-cli: " << line.Error() << '\n';
    // cliOk only when every item succeeded and the line reported no error; anything else is
    // cliFailed.
    return allDone && line.Error().isEmpty() ? cliOk : cliFailed;
}

// The result word of an item that brought no answer, empty for an answered one.
QString Unanswered(const TComQueueItem& item)
{
    // Items that never left (NotSent, Cancelled, still Pending) print "NOT SENT"; TimedOut and
    // Abandoned print "TIMEOUT".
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
    // An item without an answer, or with an ordinary answer, yields an empty string, so callers
    // try Unanswered first.
    if (!item.IsAnswered() || !IsExceptionAnswer(item.RxBuffer))
        return {};
    return QStringLiteral("EXCEPTION ") + ExceptionCodeOf(item.RxBuffer);
}

// On an unknown name it lists the known maps on err and returns false; callers turn that into
// cliUsage.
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

// JSON null in place of the text when the register brought no value, as the usage promises.
QJsonValue TextOrNull(const QString& text, bool has)
{
    return has ? QJsonValue(text) : QJsonValue(QJsonValue::Null);
}

} // namespace

int RunReadCommand(const QStringList& args, TCliStreams io)
{
    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"));
    const auto names = ParseOptions(args, ReadUsage, io, parser, {json});
    if (!names)
        return cliUsage;
    if (names->isEmpty())
        return cliOk;
    TSession session;
    if (!CreateMap(parser, session, io))
        return cliUsage;
    // Every read is built before anything is sent; one name the map refuses ends the command with
    // cliFailed and nothing goes out.
    for (const QString& name : *names) {
        const TRegisterTransaction read = MakeRegisterTransaction(*session.Map, mbaRead, name);
        if (!read) {
            io.err << "orvan-cli: " << read.Refusal << '\n';
            return cliFailed;
        }
        session.Items.push_back(read.Item);
    }
    TCliLine line(io);
    Run(parser, session, line);
    const QString mapName = parser.value(QStringLiteral("map"));
    bool allAnswered = true;
    for (const TComQueueItemPtr& item : session.Items) {
        // The outcome word is tried in two steps: no answer first, then an exception; an empty
        // word means the register has a value.
        QString outcome = Unanswered(*item);
        if (outcome.isEmpty())
            outcome = ExceptionOf(*item);
        const bool hasValue = outcome.isEmpty();
        allAnswered = allAnswered && hasValue;
        TShownValue value;
        if (hasValue) {
            // Digits in line order: a row of several 32-bit values keeps them all.
            const TModBusTokens tokens = ReadTokenize(item->RxBuffer, ttRx, false);
            // The shown value is worked out from the map name, the register's row and the answer's
            // data and text.
            value = RegisterShownValue(mapName, *session.Map->SelectField(item->Field), tokens.Data,
                                       tokens.DataAsString);
        }
        if (parser.isSet(json)) {
            QJsonObject object;
            object.insert(QStringLiteral("name"), item->Field);
            object.insert(QStringLiteral("digits"), TextOrNull(value.Digits, hasValue));
            object.insert(QStringLiteral("value"), hasValue ? value.Value : QJsonValue(QJsonValue::Null));
            // The "text" field falls back to the plain value text when no panel shows this
            // register converted.
            object.insert(QStringLiteral("text"),
                          TextOrNull(value.Shown.isEmpty() ? value.ValueText : value.Shown, hasValue));
            // "OK" for a register with a value, otherwise the same word the tab format prints.
            object.insert(QStringLiteral("outcome"), hasValue ? QStringLiteral("OK") : outcome);
            io.out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
        } else if (hasValue) {
            io.out << item->Field << '\t' << value.Digits << '\t' << value.ValueText;
            if (!value.Shown.isEmpty())
                io.out << '\t' << value.Shown;
            io.out << '\n';
        } else {
            io.out << item->Field << '\t' << outcome << '\n';
        }
    }
    // allAnswered is false as soon as one register lacks a value, which makes the exit status
    // cliFailed.
    return FinishRun(line, allAnswered, io);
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
        // equals <= 0 rejects both a missing '=' (-1) and an empty name such as "=0001" (0); an
        // empty DATA after the '=' passes on to the map's check.
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            io.err << "orvan-cli: '" << assignment << "' is not NAME=DATA\n" << WriteUsage;
            return cliUsage;
        }
        // Nobody sees a text cut to its register here: a text that does not fit is refused.
        const TRegisterTransaction write =
            MakeRegisterTransaction(*session.Map, mbaWrite, assignment.left(equals),
                                    assignment.mid(equals + 1), TTextFit::RefuseLonger);
        // The map's refusal reason is printed and the command ends with cliFailed before any write
        // is sent.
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
    TCliLine line(io);
    Run(parser, session, line);
    bool allAcknowledged = true;
    for (const TComQueueItemPtr& item : session.Items) {
        QString result = Unanswered(*item);
        if (result.isEmpty())
            result = ExceptionOf(*item);
        if (result.isEmpty())
            result = QStringLiteral("OK");
        // Only "OK" counts as acknowledged; TIMEOUT, NOT SENT and EXCEPTION all give cliFailed.
        allAcknowledged = allAcknowledged && result == QLatin1String("OK");
        io.out << item->Field << '\t' << result << '\n';
    }
    return FinishRun(line, allAcknowledged, io);
}
