// orvan-cli read / write: register transactions over a serial port, through the same transaction
// queue the toolbox's windows use.
#include "cli/CliCommands.h"

#include "comm/APPDataModule.h"
#include "modbus/Modbus.h"
#include "util/AppPaths.h"
#include "util/StrUtils.h"

#include <QCommandLineParser>
#include <QEventLoop>

#include <vector>

namespace {

const char ReadUsage[] = "Usage: orvan-cli read [--port PATH] [--baud RATE] --map MAP NAME...\n"
                         "Reads the named registers one after another and prints one line per name:\n"
                         "NAME<TAB>Data<TAB>DataAsString, NAME<TAB>TIMEOUT (no answer within 500 ms) or\n"
                         "NAME<TAB>EXCEPTION <code> (the instrument refused). Exit status 0 only when every\n"
                         "read was answered. Without --port/--baud the settings of ComPort.ini are used.\n"
                         "  --config-dir DIR   folder holding ComPort.ini (default: the toolbox's settings folder)\n";

const char WriteUsage[] = "Usage: orvan-cli write [--port PATH] [--baud RATE] --map MAP NAME=DATA...\n"
                          "Writes the registers in the order given and prints one line per item:\n"
                          "NAME<TAB>OK, NAME<TAB>TIMEOUT or NAME<TAB>EXCEPTION <code>. DATA is the register\n"
                          "text (4 hex digits per 16-bit register, 8 for a 32-bit value, plain text for a string).\n"
                          "Nothing is sent when any item does not fit its register. Exit status 0 only when\n"
                          "every write was acknowledged.\n"
                          "  --config-dir DIR   folder holding ComPort.ini (default: the toolbox's settings folder)\n";

struct TSession {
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

// Sends the items through the queue and waits for every report; returns false when the port failed.
bool Run(const QCommandLineParser& parser, TSession& session, TCliStreams io,
         std::vector<TComQueueItemPtr>& reported)
{
    if (parser.isSet(QStringLiteral("config-dir")))
        AppPaths::SetConfigDir(parser.value(QStringLiteral("config-dir")));
    TAPPDataModule module;
    for (const QString& note : module.SettingsNotes())
        io.err << "orvan-cli: " << note << '\n';
    if (parser.isSet(QStringLiteral("port")))
        module.ComPort1->SetPort(parser.value(QStringLiteral("port")));
    if (parser.isSet(QStringLiteral("baud")))
        module.ComPort1->SetBaudRate(parser.value(QStringLiteral("baud")).toInt());

    bool failed = false;
    QObject::connect(&module, &TAPPDataModule::ComError, [&](const QString& message) {
        io.err << "orvan-cli: " << message << '\n';
        io.err.flush();
        failed = true;
    });
    if (!module.ComPort1->Open())
        return false;

    QEventLoop loop;
    size_t done = 0;
    reported.assign(session.Items.size(), nullptr);
    module.OnRxItem = [&](const TComQueueItemPtr& item) {
        for (size_t i = 0; i < session.Items.size(); ++i) {
            if (session.Items[i] != item)
                continue;
            if (!reported[i])
                ++done;
            reported[i] = item;
        }
        if (done == session.Items.size())
            loop.quit();
    };
    for (const TComQueueItemPtr& item : session.Items)
        module.COM_SendStr(item);
    loop.exec();
    module.OnRxItem = nullptr;
    return !failed;
}

// "EXCEPTION 02" for an exception answer, empty otherwise.
QString ExceptionOf(const TComQueueItem& item)
{
    const QString function = item.RxBuffer.mid(2, 2);
    if (item.IsTimeout || function.size() != 2 || (Hex2Dec(function) & 0x80) == 0)
        return {};
    return QStringLiteral("EXCEPTION ") + item.RxBuffer.mid(4, 2);
}

bool CreateMap(const QCommandLineParser& parser, TSession& session, TCliStreams io)
{
    session.Map = CreateRegisterMap(parser.value(QStringLiteral("map")));
    if (!session.Map) {
        io.err << "orvan-cli: unknown register map '" << parser.value(QStringLiteral("map")) << "' (use one of "
               << RegisterMapNames().join(QLatin1String(", ")) << ")\n";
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
        const TModBusRequest request = session.Map->Build_Register_String(mbaRead, name, QString());
        if (!request.Ok()) {
            io.err << "orvan-cli: " << request.Error << '\n';
            return cliFailed;
        }
        const TModBusRegister* row = session.Map->SelectField(name);
        auto item = std::make_shared<TComQueueItem>(name, row->FDescription);
        item->TxBuffer = request.Frame;
        item->Access = mbaRead;
        item->Is32Bit = row->FData == mbdt32Bit;
        session.Items.push_back(item);
    }
    std::vector<TComQueueItemPtr> reported;
    if (!Run(parser, session, io, reported))
        return cliFailed;
    bool allAnswered = true;
    for (const TComQueueItemPtr& item : reported) {
        const QString exception = ExceptionOf(*item);
        if (item->IsTimeout) {
            io.out << item->Field << "\tTIMEOUT\n";
            allAnswered = false;
        } else if (!exception.isEmpty()) {
            io.out << item->Field << '\t' << exception << '\n';
            allAnswered = false;
        } else {
            const TModBusTokens tokens = session.Map->ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit);
            io.out << item->Field << '\t' << tokens.Data << '\t' << tokens.DataAsString << '\n';
        }
    }
    return allAnswered ? cliOk : cliFailed;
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
        const QString name = assignment.left(equals);
        const TModBusRequest request = session.Map->Build_Register_String(mbaWrite, name, assignment.mid(equals + 1));
        if (!request.Ok()) {
            io.err << "orvan-cli: " << request.Error << '\n';
            return cliFailed;
        }
        const TModBusRegister* row = session.Map->SelectField(name);
        auto item = std::make_shared<TComQueueItem>(name, row->FDescription);
        item->Is32Bit = row->FData == mbdt32Bit;
        item->TxBuffer = request.Frame;
        item->Access = mbaWrite;
        session.Items.push_back(item);
    }
    std::vector<TComQueueItemPtr> reported;
    if (!Run(parser, session, io, reported))
        return cliFailed;
    bool allAcknowledged = true;
    for (const TComQueueItemPtr& item : reported) {
        const QString exception = ExceptionOf(*item);
        const QString outcome = item->IsTimeout ? QStringLiteral("TIMEOUT") : exception.isEmpty() ? QStringLiteral("OK") : exception;
        allAcknowledged = allAcknowledged && outcome == QLatin1String("OK");
        io.out << item->Field << '\t' << outcome << '\n';
    }
    return allAcknowledged ? cliOk : cliFailed;
}
