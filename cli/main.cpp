/*
 * Runs one service command chosen by the first argument and returns that command's exit code. The
 * command is looked up in the table, and the matching runner gets the remaining arguments together
 * with the stdout and stderr streams. A Qt application object is created first: a GUI one for
 * commands that draw text and a core one otherwise. The help words and "--version" print to
 * stdout. A missing or unknown command prints usage to stderr and returns cliUsage.
 */
#include "cli/CliCommands.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char Usage[] =
    "Usage: orvan-cli COMMAND [ARGS...]\n"
    "Service command line of the Orvan Instrument Toolbox.\n\n"
    "Commands:\n"
    "  registers MAP                      list a register map\n"
    "  frame MAP read|write NAME [DATA]   build the request for a named register\n"
    "  parse read|write rx|tx [--32bit] TEXT   split a frame into its tokens\n"
    "  read --port PATH --map MAP [--json] NAME...   read registers, with their values\n"
    "  write --port PATH --map MAP NAME=DATA...  write registers of an instrument\n"
    "  script --port PATH FILE.isf [--repeat N]   run an autosampler motion script\n"
    "  report --kind KIND --data FILE.json --pdf OUT.pdf   render a test protocol\n"
    "  protocol --port PATH --kind KIND --pdf OUT.pdf      read an instrument and print its protocol\n"
    "  backup --port PATH --map MAP --out FILE.json        save an instrument's settings\n"
    "  restore --port PATH --map MAP [--yes] FILE.json     compare them and write them back\n"
    "  journal [--serial S] [--since DATE] [--csv]         print the service journal\n\n"
    "Run 'orvan-cli COMMAND --help' for a command's details.\n";

struct TCommand
{
    const char* name;
    int (*run)(const QStringList&, TCliStreams);
    bool needsGui; // drawing text needs fonts, hence a GUI application (offscreen is enough)
};

// The loop in main does not stop at the first match, so a name listed twice would select the later
// row. Only "report" and "protocol" need the GUI application.
const TCommand Commands[] = {
    {"registers", RunRegistersCommand, false}, {"frame", RunFrameCommand, false},
    {"parse", RunParseCommand, false},         {"read", RunReadCommand, false},
    {"write", RunWriteCommand, false},         {"report", RunReportCommand, true},
    {"script", RunScriptCommand, false},       {"protocol", RunProtocolCommand, true},
    {"backup", RunBackupCommand, false},       {"restore", RunRestoreCommand, false},
    {"journal", RunJournalCommand, false},
};

} // namespace

int main(int argc, char* argv[])
{
    // With no argument the command is empty and matches no row.
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const TCommand* selected = nullptr;
    for (const TCommand& c : Commands) {
        if (command == QLatin1String(c.name))
            selected = &c;
    }

    std::unique_ptr<QCoreApplication> app;
    if (selected && selected->needsGui) {
        // A platform the caller set is kept. Only an unset or empty one falls back to offscreen,
        // so no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without a desktop session Qt would warn about the missing runtime folder on every run.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            // For example, uid 1000 gives "/tmp/runtime-1000". The result of mkdir is not checked,
            // so a folder that already exists is used as it is.
            const QByteArray runtime = "/tmp/runtime-" + QByteArray::number(::getuid());
            ::mkdir(runtime.constData(), 0700);
            qputenv("XDG_RUNTIME_DIR", runtime);
        }
        // Both variables are set before the application object is built, because Qt reads them
        // while it is constructed.
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("orvan-cli"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVAN_VERSION));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const TCliStreams io{out, err};
    // Index 0 is the program and index 1 is the command, so only the command's own arguments
    // remain. With no command this list is empty.
    const QStringList args = QCoreApplication::arguments().mid(2);

    // The help and version words are not in the table, so they are handled only after this lookup
    // fails.
    if (selected)
        return selected->run(args, io);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        out << Usage;
        return cliOk;
    }
    if (command == QLatin1String("--version")) {
        out << "orvan-cli " << ORVAN_VERSION << '\n';
        return cliOk;
    }
    // No command at all prints usage alone. An unknown one is named first; both cases return the
    // usage error code.
    if (command.isEmpty())
        err << Usage;
    else
        err << "orvan-cli: unknown command '" << command << "'\n\n" << Usage;
    return cliUsage;
}
