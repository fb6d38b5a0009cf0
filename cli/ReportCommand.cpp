// orvan-cli report: renders a test protocol to PDF without a window.
#include "cli/CliCommands.h"
#include "util/StrUtils.h"

#include "reports/ReportPage.h"
#include "reports/ReportPdf.h"
#include "reports/UnreadValues.h"

#include <QFile>
#include <QMap>

namespace {

// Its exit statuses mirror RunReportCommand: cliOk, cliFailed for data or PDF failures, cliUsage
// for bad arguments.
const char ReportUsage[] =
    "Usage: orvan-cli report --kind KIND --data FILE.json --pdf OUT.pdf\n"
    "Renders the one-page instrument test protocol as a PDF (A4, margins 20, 10, 10 and 15 mm), as the\n"
    "report window would print it, without a window.\n"
    "KIND is K2040 (pump), K7290 (autosampler) or K6040 (detector).\n"
    "FILE.json holds the instrument's data: {\"simulated\": false, \"identity\": {\"ManufacturerDeviceID\": "
    "...}}.\n"
    "For K6040 it may also hold \"detector\" (the parameters) and \"scan\" (the two scan lists), for K7290\n"
    "\"autosampler\" (the controller's records, register texts as read); README.md describes the format.\n"
    "Missing fields print empty, as from an instrument that never answered, and are named on stderr\n"
    "(\"3 values on this protocol were not read from the instrument: Serial, ...\"); data from a\n"
    "simulated instrument (\"simulated\": true) print with a SIMULATED mark.\n"
    "OUT.pdf is replaced only once the whole PDF is written.\n"
    "Exit status: 0 written, 1 the data file cannot be read or is invalid or the PDF cannot be written,\n"
    "2 bad arguments.\n";

// Largest data file taken; a report's data are a few hundred bytes.
constexpr qint64 MaxDataFileSize = qint64(4) * 1024 * 1024;

// Writes the reason and a pointer to --help, then returns cliUsage so callers can return its
// result directly.
int UsageError(const QString& reason, TCliStreams io)
{
    io.err << "orvan-cli: report: " << reason << "\n"
           << "Run 'orvan-cli report --help' for usage.\n";
    return cliUsage;
}

} // namespace

int RunReportCommand(const QStringList& args, TCliStreams io)
{
    if (WantsHelp(args)) {
        io.out << ReportUsage;
        return cliOk;
    }

    QMap<QString, QString> options;
    // Takes "--name=value" and "--name value" alike; for ["--kind", "K2040", "--data=d.json"] the
    // first token consumes "K2040" as its value and the third is split at its '=' into "--data"
    // and "d.json".
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        QString value;
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        // Splitting needs both the "--" prefix and an '=' after the first character; "--pdf="
        // splits into an empty value, which is refused further down.
        if (name.startsWith(QLatin1String("--")) && equals > 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else if (name.startsWith(QLatin1String("--"))) {
            return UsageError(QStringLiteral("%1 needs a value").arg(Printable(name)), io);
        }
        if (name != QLatin1String("--kind") && name != QLatin1String("--data") &&
            name != QLatin1String("--pdf"))
            return UsageError(QStringLiteral("unexpected argument '%1'").arg(Printable(name)), io);
        // A repeated option is refused rather than overwritten, even when both copies carry the
        // same value.
        if (options.contains(name))
            return UsageError(QStringLiteral("%1 given twice").arg(name), io);
        if (value.isEmpty())
            return UsageError(QStringLiteral("%1 needs a value").arg(name), io);
        options.insert(name, value);
    }
    // All three options must be present; the first missing one in this order is the one named.
    for (const char* required : {"--kind", "--data", "--pdf"}) {
        if (!options.contains(QLatin1String(required)))
            return UsageError(QStringLiteral("%1 is missing").arg(QLatin1String(required)), io);
    }

    // The map keys are compared exactly, so "k2040" is refused as an unknown kind.
    static const QMap<QString, TActiveInstrument> kinds = {{QStringLiteral("K2040"), aiK2040},
                                                           {QStringLiteral("K7290"), aiK7290},
                                                           {QStringLiteral("K6040"), aiK6040}};
    const QString kind = options.value(QStringLiteral("--kind"));
    if (!kinds.contains(kind))
        return UsageError(
            QStringLiteral("unknown kind '%1' (use one of K2040, K7290, K6040)").arg(Printable(kind)), io);

    const QString dataPath = options.value(QStringLiteral("--data"));
    // The printable form of the path is used in every message about the data file.
    const QString dataName = Printable(dataPath);
    QFile dataFile(dataPath);
    if (!dataFile.open(QIODevice::ReadOnly)) {
        io.err << "orvan-cli: cannot read " << dataName << ": " << Printable(dataFile.errorString()) << '\n';
        return cliFailed;
    }
    const auto tooLarge = [&] {
        io.err << "orvan-cli: " << dataName << ": too large for a report data file\n";
        return cliFailed;
    };
    // A regular file reports its size, so an oversized one is refused before any of it is read.
    if (dataFile.size() > MaxDataFileSize)
        return tooLarge();
    // Reads one byte beyond the limit at most, so input larger than the limit from a pipe is
    // recognised by length without reading it all.
    const QByteArray json = dataFile.read(MaxDataFileSize + 1);
    if (dataFile.error() != QFileDevice::NoError) {
        io.err << "orvan-cli: cannot read " << dataName << ": " << Printable(dataFile.errorString()) << '\n';
        return cliFailed;
    }
    // A pipe or a device tells no size beforehand.
    if (json.size() > MaxDataFileSize)
        return tooLarge();
    QString error;
    // On failure ReadReportJson leaves its reason in error, which is printed after the data file's
    // name.
    const std::optional<TReportData> data = ReadReportJson(json, error);
    if (!data) {
        io.err << "orvan-cli: " << dataName << ": " << error << '\n';
        return cliFailed;
    }

    // The page holds everything the PDF needs: the instrument kind chosen by --kind and the data
    // read from the file.
    TReportPage page;
    page.ActiveInstrument = kinds.value(kind);
    page.ReportData = *data;
    const QString pdfPath = options.value(QStringLiteral("--pdf"));
    // An empty error text means the PDF was written.
    error = SaveReportPdf(page, pdfPath);
    if (!error.isEmpty()) {
        io.err << "orvan-cli: cannot write " << Printable(pdfPath) << ": " << Printable(error) << '\n';
        return cliFailed;
    }
    // The protocol is written all the same; whoever signs it learns which values are not the instrument's.
    if (const QString unread = UnreadValuesText(UnreadValues(page.ActiveInstrument, page.ReportData));
        !unread.isEmpty())
        io.err << "orvan-cli: " << unread << '\n';
    return cliOk;
}
