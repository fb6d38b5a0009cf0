// orvan-cli protocol: reads what a window's "Print Protocol..." reads, renders the same page as a PDF and
// writes the data file `orvan-cli report` renders it from.
#include "cli/CliCommands.h"

#include "cli/CliLine.h"
#include "reports/ReportPage.h"
#include "reports/ReportPdf.h"
#include "service/ProtocolCollection.h"
#include "service/ReportDataJson.h"
#include "util/SaveFile.h"
#include "util/StrUtils.h"

#include <QMap>

namespace {

// Printed to stdout on --help with exit status 0. Exit status 130 is the SIGINT case of the
// 128-plus-signal rule used below.
const char ProtocolUsage[] =
    "Usage: orvan-cli protocol [--port PATH] [--baud RATE] --kind K2040|K6040|K7290 --pdf OUT.pdf\n"
    "                          [--data-out FILE.json] [--allow-missing]\n"
    "Reads from the instrument what its window reads before \"Print Protocol...\" (the pump its identity,\n"
    "the detector its protocol data, the autosampler what \"Read All\" reads), one read per register in the\n"
    "window's order, and renders the same one-page test protocol as a PDF (A4, as `orvan-cli report`).\n"
    "The detector's spectrum scan shows empty axes: printing starts no scan.\n"
    "  --data-out FILE.json   also write the data file `orvan-cli report` reads; it gives the same page\n"
    "  --allow-missing        print the protocol even when reads failed; their fields stay empty\n"
    "  --config-dir DIR       folder holding ComPort.ini (default: the toolbox's settings folder)\n"
    "Values that could not be read are listed on stderr; then nothing is written and the exit status is 1,\n"
    "unless --allow-missing. A progress line shows on stderr while reading when stderr is a terminal.\n"
    "Files are replaced only once they are written whole. Exit status: 0 written, 1 a read failed or a file\n"
    "could not be written, 2 bad arguments, 130 interrupted.\n";

// Same pattern as the other subcommands: reason and --help hint on stderr, returning cliUsage.
int UsageError(const QString& reason, TCliStreams io)
{
    io.err << "orvan-cli: protocol: " << reason << "\n"
           << "Run 'orvan-cli protocol --help' for usage.\n";
    return cliUsage;
}

} // namespace

int RunProtocolCommand(const QStringList& args, TCliStreams io)
{
    QCommandLineParser parser;
    const QCommandLineOption kindOption(QStringLiteral("kind"), QString(), QStringLiteral("KIND"));
    const QCommandLineOption pdfOption(QStringLiteral("pdf"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption dataOption(QStringLiteral("data-out"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption allowMissing(QStringLiteral("allow-missing"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    // The line's shared options are added to this command's own options. TCliLine::Open later
    // reads --port, --baud and --config-dir from this same parser.
    parser.addOptions(TCliLine::Options() +
                      QList<QCommandLineOption>{kindOption, pdfOption, dataOption, allowMissing, help});
    if (!parser.parse(QStringList{QStringLiteral("orvan-cli")} + args))
        return UsageError(parser.errorText(), io);
    if (parser.isSet(help)) {
        io.out << ProtocolUsage;
        return cliOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return UsageError(
            QStringLiteral("unexpected argument '%1'").arg(Printable(parser.positionalArguments().first())),
            io);
    // Keys are matched exactly, so a lower-case "k2040" is rejected as unknown.
    static const QMap<QString, TActiveInstrument> kinds = {{QStringLiteral("K2040"), aiK2040},
                                                           {QStringLiteral("K6040"), aiK6040},
                                                           {QStringLiteral("K7290"), aiK7290}};
    if (!parser.isSet(kindOption))
        return UsageError(QStringLiteral("--kind is missing"), io);
    if (!kinds.contains(parser.value(kindOption)))
        return UsageError(QStringLiteral("unknown kind '%1' (use one of K2040, K6040, K7290)")
                              .arg(Printable(parser.value(kindOption))),
                          io);
    // An empty value counts as missing, whether --pdf was left out or given as an empty string.
    if (parser.value(pdfOption).isEmpty())
        return UsageError(QStringLiteral("--pdf is missing"), io);
    // All arguments are checked before this point, so bad arguments never open the port.
    const TActiveInstrument kind = kinds.value(parser.value(kindOption));

    TCliLine line(io);
    if (!line.Open(parser)) {
        io.err << "orvan-cli: " << Sentence(line.Error(), QStringLiteral("nothing read")) << '\n';
        return cliFailed;
    }
    // The collection sends each of its reads through the line's queue. The number of fields gives
    // the total shown in the progress line.
    TProtocolCollection collection(kind, [&line](const TComQueueItemPtr& item) { line.Send(item); });
    const int reads = int(collection.Fields().size());
    int reported = 0;
    // Runs once per received item and counts up. With 12 fields, the progress line shows "reading
    // 1 of 12", then "reading 2 of 12", and so on. It captures locals by reference, so it is
    // removed as soon as the loop returns.
    line.Module().OnRxItem = [&](const TComQueueItemPtr&) {
        line.Progress(QStringLiteral("reading %1 of %2").arg(++reported).arg(reads));
    };
    // Finished ends the loop. An interrupt or lost line closes the port, which ends the queued
    // reads as well.
    QObject::connect(&collection, &TProtocolCollection::Finished, &line, [&line] { line.Done(); });
    collection.Start();
    line.Run();
    line.Module().OnRxItem = nullptr;
    line.Progress({});

    // Returns 128 plus the signal number, so SIGINT (2) gives 130. This is checked first, so an
    // interrupted run neither lists failures nor writes any file.
    if (line.Interrupt() != 0) {
        io.err << "orvan-cli: interrupted; nothing written\n";
        return 128 + line.Interrupt();
    }
    const QStringList failures = collection.Failures();
    for (const QString& failure : failures)
        io.err << "orvan-cli: not read: " << failure << '\n';
    // A lost line is reported in addition to the individual failed reads.
    if (!line.Error().isEmpty())
        io.err << "orvan-cli: " << line.Error() << '\n';
    // With --allow-missing the run goes on and the failed fields stay empty. A line error with no
    // failed reads does not stop the run.
    if (!failures.isEmpty() && !parser.isSet(allowMissing)) {
        io.err << "orvan-cli: " << failures.size() << " of " << reads
               << " values could not be read; nothing written (--allow-missing prints the protocol without "
                  "them)\n";
        return cliFailed;
    }

    // The data file is written before the PDF. If writing it fails, the command returns before any
    // PDF is produced.
    const TReportData data = collection.Data();
    if (parser.isSet(dataOption)) {
        QString error;
        if (!SaveFileAtomically(parser.value(dataOption), ReportDataJson(data, kind, collection.Unread()),
                                &error)) {
            io.err << "orvan-cli: cannot write " << Printable(parser.value(dataOption)) << ": "
                   << Printable(error) << '\n';
            return cliFailed;
        }
    }
    TReportPage page;
    page.ActiveInstrument = kind;
    page.ReportData = data;
    const QString pdf = parser.value(pdfOption);
    // SaveReportPdf reports failure through a non-empty message rather than a bool.
    if (const QString error = SaveReportPdf(page, pdf); !error.isEmpty()) {
        io.err << "orvan-cli: cannot write " << Printable(pdf) << ": " << Printable(error) << '\n';
        return cliFailed;
    }
    return cliOk;
}
