// orvan-cli journal: the service journal, filtered, as lines or CSV; and the journal the serial commands
// record into.
#include "cli/CliCommands.h"

#include "journal/JournalTable.h"
#include "journal/ServiceJournal.h"
#include "util/AppPaths.h"
#include "util/StrUtils.h"

#include <QCommandLineParser>

namespace {

// Printed whole to stdout on --help, and the command then exits 0. Usage errors go to stderr
// instead.
const char JournalUsage[] =
    "Usage: orvan-cli journal [--serial S] [--since DATE] [--until DATE] [--kind KIND] [--csv]\n"
    "Prints the service journal, newest first: every change the toolbox and orvan-cli wrote to an\n"
    "instrument (register values and commands, confirmed, refused or left without an answer) and every\n"
    "script run. One line per entry, TAB-separated: Time, User Level, Program, Port, Device ID, Serial,\n"
    "Kind, Register, Field, Before, Written, Outcome (control characters escaped, e.g. \\x09).\n"
    "  --serial S         only entries of the instrument with serial S\n"
    "  --since DATE       only entries from DATE on (YYYY-MM-DD, local time)\n"
    "  --until DATE       only entries up to and including DATE\n"
    "  --kind KIND        write, command or script\n"
    "  --csv              CSV (RFC 4180) with a header line, as the window's \"Export CSV...\" writes it\n"
    "  --config-dir DIR   the settings folder given to the toolbox; the journal is then DIR/journal\n"
    "Without --config-dir (and $ORVAN_CONFIG_DIR) the journal is\n"
    "~/.local/share/Orvan/Orvan Instrument Toolbox/journal. Damaged lines are skipped and named on\n"
    "stderr. Exit status: 0 read, 1 a journal file cannot be read, 2 bad arguments.\n";

// Writes the reason and a pointer to --help on stderr, then returns cliUsage (2) so callers can
// return it directly.
int UsageError(const QString& reason, TCliStreams io)
{
    io.err << "orvan-cli: journal: " << reason << "\n"
           << "Run 'orvan-cli journal --help' for usage.\n";
    return cliUsage;
}

// This has three outcomes. An absent option gives a null QDate. A value that parses as an ISO date
// gives that date. Anything else, such as a month of 13, is reported here and gives nullopt, so
// the caller only has to return cliUsage.
std::optional<QDate> DateOption(const QCommandLineParser& parser, const QString& name, TCliStreams io)
{
    if (!parser.isSet(name))
        return QDate();
    const QDate date = QDate::fromString(parser.value(name), Qt::ISODate);
    if (!date.isValid()) {
        UsageError(
            QStringLiteral("--%1 '%2' is not a date (YYYY-MM-DD)").arg(name, Printable(parser.value(name))),
            io);
        return std::nullopt;
    }
    return date;
}

} // namespace

int RunJournalCommand(const QStringList& args, TCliStreams io)
{
    QCommandLineParser parser;
    const QCommandLineOption serial(QStringLiteral("serial"), QString(), QStringLiteral("S"));
    const QCommandLineOption since(QStringLiteral("since"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption until(QStringLiteral("until"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption kind(QStringLiteral("kind"), QString(), QStringLiteral("KIND"));
    const QCommandLineOption csv(QStringLiteral("csv"));
    const QCommandLineOption configDir(QStringLiteral("config-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({serial, since, until, kind, csv, configDir, help});
    // QCommandLineParser treats the first element as the program name, so a placeholder is put in
    // front of the subcommand's own arguments.
    if (!parser.parse(QStringList{QStringLiteral("orvan-cli")} + args))
        return UsageError(parser.errorText(), io);
    if (parser.isSet(help)) {
        io.out << JournalUsage;
        return cliOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return UsageError(
            QStringLiteral("unexpected argument '%1'").arg(Printable(parser.positionalArguments().first())),
            io);

    TJournalFilter filter;
    filter.Serial = parser.value(serial);
    // Both dates are parsed before either is checked, so if both are bad, each gets its own
    // message.
    const std::optional<QDate> from = DateOption(parser, QStringLiteral("since"), io);
    const std::optional<QDate> to = DateOption(parser, QStringLiteral("until"), io);
    if (!from || !to)
        return cliUsage;
    filter.Since = *from;
    filter.Until = *to;
    if (parser.isSet(kind)) {
        // A key that JournalKindFromKey does not know leaves Kind false, which is reported as a
        // usage error.
        filter.Kind = JournalKindFromKey(parser.value(kind));
        if (!filter.Kind)
            return UsageError(QStringLiteral("unknown kind '%1' (use write, command or script)")
                                  .arg(Printable(parser.value(kind))),
                              io);
    }
    // This must come before DefaultJournalFolder() below, since the journal folder is taken from
    // the settings folder.
    if (parser.isSet(configDir))
        AppPaths::SetConfigDir(parser.value(configDir));

    // Read applies the filter and returns damaged lines and unreadable files next to the entries,
    // so one bad line or file does not stop the listing.
    const TJournalReading reading = TJournalStore(DefaultJournalFolder()).Read(filter);
    // These point into reading.Entries, which stays alive until the function returns.
    std::vector<const TJournalEntry*> entries;
    entries.reserve(reading.Entries.size());
    for (const TJournalEntry& entry : reading.Entries)
        entries.push_back(&entry);
    if (parser.isSet(csv)) {
        io.out << JournalCsv(entries);
    } else {
        for (const TJournalEntry* entry : entries) {
            QStringList cells;
            // Every cell goes through Printable, so a TAB or newline inside a value cannot break
            // the one-line, TAB-separated layout.
            for (int column = 0; column < JournalColumnCount; ++column)
                cells << Printable(JournalCellText(*entry, column));
            io.out << cells.join(QLatin1Char('\t')) << '\n';
        }
    }
    // Stdout is flushed before the warnings, so on a shared terminal the entries appear first.
    io.out.flush();
    for (const TJournalDamage& damage : reading.Damaged)
        io.err << "orvan-cli: journal: skipped a damaged line: " << Printable(damage.Text()) << '\n';
    for (const QString& file : reading.Unreadable)
        io.err << "orvan-cli: journal: " << Printable(file) << '\n';
    // Damaged lines are only warnings. Only a file that cannot be read makes the status 1.
    return reading.Unreadable.isEmpty() ? cliOk : cliFailed;
}

std::unique_ptr<TServiceJournal> OpenCliJournal(const QString& configDir, TCliStreams io)
{
    // The folder is set before the journal is created, so the journal records into that settings
    // folder.
    if (!configDir.isEmpty())
        AppPaths::SetConfigDir(configDir);
    auto journal = std::make_unique<TServiceJournal>();
    // The lambda copies io, but TCliStreams holds references, so the caller's streams must outlive
    // the returned journal.
    QObject::connect(journal.get(), &TServiceJournal::Unwritable,
                     [io](const QString& message) { io.err << "orvan-cli: " << message << '\n'; });
    return journal;
}
