#include "cli/CliCommands.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char Usage[] = "Usage: orvan-cli COMMAND [ARGS...]\n"
                     "Service command line of the Orvan Instrument Toolbox.\n\n"
                     "Commands:\n"
                     "  registers MAP                      list a register map\n"
                     "  frame MAP read|write NAME [DATA]   build the request for a named register\n"
                     "  parse read|write rx|tx [--32bit] TEXT   split a frame into its tokens\n\n"
                     "Run 'orvan-cli COMMAND --help' for a command's details.\n";

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvan-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVAN_VERSION));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const TCliStreams io{out, err};

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        err << Usage;
        return cliUsage;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        out << Usage;
        return cliOk;
    }
    if (command == QLatin1String("--version")) {
        out << "orvan-cli " << ORVAN_VERSION << '\n';
        return cliOk;
    }
    if (command == QLatin1String("registers"))
        return RunRegistersCommand(args, io);
    if (command == QLatin1String("frame"))
        return RunFrameCommand(args, io);
    if (command == QLatin1String("parse"))
        return RunParseCommand(args, io);
    err << "orvan-cli: unknown command '" << command << "'\n\n" << Usage;
    return cliUsage;
}
