// orvan-cli backup / restore: every setting the panels can write, saved to a file and written back.
#include "cli/CliCommands.h"

#include "cli/CliLine.h"
#include "journal/JournalRecording.h"
#include "journal/ServiceJournal.h"
#include "modbus/Modbus.h"
#include "service/BackupFile.h"
#include "service/Restore.h"
#include "service/SettingsCatalogue.h"
#include "service/SettingsRead.h"
#include "service/ShownValues.h"
#include "util/SaveFile.h"
#include "util/StrUtils.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// Written to io.out unchanged when -h or --help is given, and the command then returns cliOk
// without checking any other option. All of its text is plain ASCII, so it is streamed as it
// stands.
const char BackupUsage[] =
    "Usage: orvan-cli backup [--port PATH] [--baud RATE] --map MAP --out FILE.json [--single]\n"
    "                        [--allow-missing]\n"
    "Saves every setting the panels can write to the instrument: the settings groups, the pump's gradient\n"
    "program, the autosampler's taught positions, analysis programs and sample sequence, and the identity\n"
    "as data, with the instrument's identity, this program's version and the time. Registers that follow\n"
    "each other are read in blocks (at most 125 registers a request); a block the instrument refuses is\n"
    "read one register at a time, and the file says so. Reading an analysis program loads it into the\n"
    "autosampler's working set, as the program page's \"Read\" does.\n"
    "  --out FILE.json    the backup; replaced only once it is written whole\n"
    "  --single           one read per register, as the panels read\n"
    "  --allow-missing    save what could be read when some reads fail (the file lists the others)\n"
    "  --config-dir DIR   folder holding ComPort.ini (default: the toolbox's settings folder)\n"
    "Values that could not be read are listed on stderr; without --allow-missing nothing is saved then.\n"
    "Exit status: 0 saved, 1 a read failed or the file could not be written, 2 bad arguments,\n"
    "130 interrupted.\n";

// Unlike BackupUsage, this text holds a non-ASCII arrow, so RestoreUsage is passed through
// QString::fromUtf8 before it is printed.
const char RestoreUsage[] =
    "Usage: orvan-cli restore [--port PATH] [--baud RATE] --map MAP [--yes] [--with-identity] [--force]\n"
    "                         [--single] FILE.json\n"
    "Reads the instrument's current values and prints each setting that differs from the backup:\n"
    "REGISTER<TAB>GROUP: CAPTION<TAB>CURRENT \u2192 SAVED, in the units a panel shows. Without --yes "
    "nothing\n"
    "is written.\n"
    "  --yes             write the settings that differ, and only those, in the order the panels write\n"
    "                    them; each write's echo is checked, and the restore stops at the first write the\n"
    "                    instrument refuses or does not answer. One line per write: NAME<TAB>OK, EXCEPTION\n"
    "                    <code>, TIMEOUT or NOT SENT, and what was and was not written on stderr.\n"
    "  --with-identity   also write the identity that differs, as the identity page does (unlocked with\n"
    "                    CommonCmdsOwner_Enable_Write 8627 before, stored with\n"
    "                    CommonCmdsOwner_OrvanDeviceDataSave 0001 after); without it the identity is\n"
    "                    never written\n"
    "  --force           write even when the instrument's serial number is not the backup's\n"
    "  --single          read the current values one register at a time\n"
    "  --config-dir DIR  folder holding ComPort.ini (default: the toolbox's settings folder)\n"
    "A backup of another register map or of another kind of instrument, and a damaged or foreign file, are\n"
    "refused with one line. Exit status: 0 done (or only printed), 1 refused, a read or a write failed,\n"
    "2 bad arguments, 130 interrupted.\n";

// Writes the reason and a pointer to --help on io.err, then returns cliUsage, so a caller can end
// with `return UsageError(...)` in one step.
int UsageError(const QString& command, const QString& reason, TCliStreams io)
{
    io.err << "orvan-cli: " << command << ": " << reason << "\n"
           << "Run 'orvan-cli " << command << " --help' for usage.\n";
    return cliUsage;
}

// TSettingsCatalogue::Create returns null for a map name it does not know; the complaint is
// printed here, but UsageError's return value is dropped, so each caller must still return
// cliUsage on null. Example: --map foo prints "unknown register map 'foo' (use one of …)" with
// every name from RegisterMapNames.
std::unique_ptr<TSettingsCatalogue> CatalogueOrComplain(const QString& command, const QString& map,
                                                        TCliStreams io)
{
    std::unique_ptr<TSettingsCatalogue> catalogue = TSettingsCatalogue::Create(map);
    if (!catalogue)
        UsageError(command,
                   QStringLiteral("unknown register map '%1' (use one of %2)")
                       .arg(Printable(map), RegisterMapNames().join(QLatin1String(", "))),
                   io);
    return catalogue;
}

// Reads `entries` of the catalogue; false when the run was interrupted or nothing could be read.
void ReadEntries(TCliLine& line, TSettingsReader& reader, const std::vector<int>& entries)
{
    // The line is the connection's context object, so these slots are disconnected when the line
    // is destroyed; the lambdas capture it by reference and must not outlive it.
    QObject::connect(&reader, &TSettingsReader::Progress, &line, [&line](int done, int total) {
        line.Progress(QStringLiteral("reading %1 of %2").arg(done).arg(total));
    });
    // Done is what ends the line.Run() below once the reader reports it has finished.
    QObject::connect(&reader, &TSettingsReader::Finished, &line, [&line] { line.Done(); });
    // The reader is started before Run so its first requests are queued when the line's loop
    // begins.
    reader.Start(entries);
    line.Run();
    line.Progress({});
}

// The failures of a read, one line each.
QStringList ReadFailures(const TSettingsCatalogue& catalogue, const TSettingsReader& reader,
                         const std::vector<int>& entries)
{
    // Only the indices in `entries` are checked, but Results() and Entries() are both indexed by
    // catalogue position, not by position in `entries`. Each failure becomes "NAME: reason".
    QStringList failures;
    for (int entry : entries) {
        const TReadResult& result = reader.Results()[std::size_t(entry)];
        if (!result.Ok())
            failures << catalogue.Entries()[std::size_t(entry)].Name() + QStringLiteral(": ") +
                            result.Failure;
    }
    return failures;
}

// Turns one write's outcome into the word on its restore result line. An answer that the
// instrument refused shows its exception code; a timed-out or abandoned write shows TIMEOUT;
// NotSent, Cancelled and Pending leave the switch and share the final NOT SENT.
QString ResultWord(const TComQueueItem& item)
{
    switch (item.Outcome) {
    case TComOutcome::Answered:
        return item.IsRefused() ? QStringLiteral("EXCEPTION ") + ExceptionCodeOf(item.RxBuffer)
                                : QStringLiteral("OK");
    case TComOutcome::TimedOut:
    case TComOutcome::Abandoned:
        return QStringLiteral("TIMEOUT");
    case TComOutcome::NotSent:
    case TComOutcome::Cancelled:
    case TComOutcome::Pending:
        break;
    }
    return QStringLiteral("NOT SENT");
}

// Used for serial numbers in the mismatch warning, so an empty serial still shows up as "".
QString Quoted(const QString& text)
{
    return QLatin1Char('"') + Printable(text) + QLatin1Char('"');
}

} // namespace

// Parses and checks the options, opens the line, reads every catalogue entry, reports fallbacks
// and failures, and only then writes the file. Every path that stops early returns before any file
// is touched.
int RunBackupCommand(const QStringList& args, TCliStreams io)
{
    QCommandLineParser parser;
    const QCommandLineOption map(QStringLiteral("map"), QString(), QStringLiteral("MAP"));
    const QCommandLineOption out(QStringLiteral("out"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption single(QStringLiteral("single"));
    const QCommandLineOption allowMissing(QStringLiteral("allow-missing"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    // TCliLine::Options supplies the line's own options (the usage text names --port, --baud and
    // --config-dir); line.Open reads them from the same parser.
    parser.addOptions(TCliLine::Options() + QList<QCommandLineOption>{map, out, single, allowMissing, help});
    const QString command = QStringLiteral("backup");
    // QCommandLineParser treats the first element as the program name, so "orvan-cli" is put in
    // front of the words that follow the command.
    if (!parser.parse(QStringList{QStringLiteral("orvan-cli")} + args))
        return UsageError(command, parser.errorText(), io);
    // Help is checked before the required options, so `backup --help` succeeds on its own.
    if (parser.isSet(help)) {
        io.out << BackupUsage;
        return cliOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return UsageError(
            command,
            QStringLiteral("unexpected argument '%1'").arg(Printable(parser.positionalArguments().first())),
            io);
    if (!parser.isSet(map))
        return UsageError(command, QStringLiteral("--map is missing"), io);
    // An empty value covers both a missing --out and `--out ""`.
    if (parser.value(out).isEmpty())
        return UsageError(command, QStringLiteral("--out is missing"), io);
    const std::unique_ptr<TSettingsCatalogue> catalogue = CatalogueOrComplain(command, parser.value(map), io);
    if (!catalogue)
        return cliUsage;

    TCliLine line(io);
    if (!line.Open(parser)) {
        io.err << "orvan-cli: " << Sentence(line.Error(), QStringLiteral("nothing saved")) << '\n';
        return cliFailed;
    }
    // The reader hands every request to the line. Because it is declared after the line, it is
    // destroyed before the line, which its captured reference needs.
    TSettingsReader reader(*catalogue, [&line](const TComQueueItemPtr& item) { line.Send(item); });
    reader.SingleReads = parser.isSet(single);
    std::vector<int> entries;
    // A backup reads every catalogue entry, 0 to size − 1, in catalogue order.
    for (int i = 0; i < int(catalogue->Entries().size()); ++i)
        entries.push_back(i);
    ReadEntries(line, reader, entries);
    // Interrupt() gives a non-zero code when the run was cut short; the exit status is 128 plus
    // that code, so 2 gives the 130 that the usage text names.
    if (line.Interrupt() != 0) {
        io.err << "orvan-cli: interrupted; nothing saved\n";
        return 128 + line.Interrupt();
    }
    // Blocks that fell back to one read per register are reported on stderr and also stored in the
    // file through backup.Fallbacks.
    for (const QString& fallback : reader.Fallbacks())
        io.err << "orvan-cli: " << fallback << '\n';
    const QStringList failures = ReadFailures(*catalogue, reader, entries);
    for (const QString& failure : failures)
        io.err << "orvan-cli: not read: " << failure << '\n';
    // Any error from the line is printed after the failures as context for them.
    if (!line.Error().isEmpty())
        io.err << "orvan-cli: " << line.Error() << '\n';
    // Without --allow-missing, a single failed read saves nothing. For example, 3 failures out of
    // 120 entries print "3 of 120 settings could not be read".
    if (!failures.isEmpty() && !parser.isSet(allowMissing)) {
        io.err << "orvan-cli: " << failures.size() << " of " << entries.size()
               << " settings could not be read; nothing saved (--allow-missing saves the others)\n";
        return cliFailed;
    }

    TBackup backup;
    backup.Map = catalogue->MapName();
    backup.Saved = QDateTime::currentDateTimeUtc();
    backup.Program = QStringLiteral("orvan-cli ") + QCoreApplication::applicationVersion();
    backup.Port = line.Port();
    backup.SingleReads = parser.isSet(single);
    backup.Fallbacks = reader.Fallbacks();
    backup.Missing = failures;
    // Only entries that read successfully become values; the failed ones appear only in Missing.
    // The digits are upper-cased, and restore's current() upper-cases fresh reads too, so the two
    // compare without regard to case.
    for (int entry : entries) {
        const TReadResult& result = reader.Results()[std::size_t(entry)];
        if (!result.Ok())
            continue;
        const TCatalogueEntry& setting = catalogue->Entries()[std::size_t(entry)];
        backup.Values.push_back({setting.Register, setting.Program, setting.Group, setting.Caption,
                                 result.Data.toUpper(), catalogue->ShownText(setting, result.Data)});
    }
    QString error;
    // The usage text promises the file is replaced only once it has been written whole; on
    // failure, `error` carries the reason that is printed.
    if (!SaveFileAtomically(parser.value(out), BackupJson(backup), &error)) {
        io.err << "orvan-cli: cannot write " << Printable(parser.value(out)) << ": " << Printable(error)
               << '\n';
        return cliFailed;
    }
    // Requests() is smaller than the number of values when registers were read in blocks.
    io.out << "saved " << backup.Values.size() << " values of map " << backup.Map << " in "
           << reader.Requests() << " requests to " << Printable(parser.value(out)) << '\n';
    return cliOk;
}

// Reads the backup, reads the instrument's current values, checks that both belong to the same map
// and the same instrument, prints every difference, and writes only with --yes. Every refusal
// comes before the first write.
int RunRestoreCommand(const QStringList& args, TCliStreams io)
{
    QCommandLineParser parser;
    const QCommandLineOption map(QStringLiteral("map"), QString(), QStringLiteral("MAP"));
    const QCommandLineOption yes(QStringLiteral("yes"));
    const QCommandLineOption withIdentity(QStringLiteral("with-identity"));
    const QCommandLineOption force(QStringLiteral("force"));
    const QCommandLineOption single(QStringLiteral("single"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions(TCliLine::Options() +
                      QList<QCommandLineOption>{map, yes, withIdentity, force, single, help});
    const QString command = QStringLiteral("restore");
    if (!parser.parse(QStringList{QStringLiteral("orvan-cli")} + args))
        return UsageError(command, parser.errorText(), io);
    if (parser.isSet(help)) {
        io.out << QString::fromUtf8(RestoreUsage);
        return cliOk;
    }
    if (!parser.isSet(map))
        return UsageError(command, QStringLiteral("--map is missing"), io);
    // Exactly one positional argument is accepted: the backup file.
    if (parser.positionalArguments().size() != 1)
        return UsageError(command, QStringLiteral("name one backup file"), io);
    const std::unique_ptr<TSettingsCatalogue> catalogue = CatalogueOrComplain(command, parser.value(map), io);
    if (!catalogue)
        return cliUsage;

    const QString path = parser.positionalArguments().first();
    const QString name = Printable(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        io.err << "orvan-cli: cannot read " << name << ": " << Printable(file.errorString()) << '\n';
        return cliFailed;
    }
    // Reading one byte past the limit is enough to detect an oversized file without reading all of
    // it. With a limit of L, a file of L + 5 bytes yields L + 1 bytes and is refused.
    const QByteArray json = file.read(TBackup::MaxFileSize + 1);
    if (json.size() > TBackup::MaxFileSize) {
        io.err << "orvan-cli: " << name << ": too large for a settings backup\n";
        return cliFailed;
    }
    QString error;
    // ReadBackupJson returns nullopt for a damaged or foreign file and puts the reason in `error`.
    const std::optional<TBackup> backup = ReadBackupJson(json, error);
    if (!backup) {
        io.err << "orvan-cli: " << name << ": " << error << "; nothing restored\n";
        return cliFailed;
    }
    // A backup made with another register map is refused before the line is even opened.
    if (backup->Map != catalogue->MapName()) {
        io.err << "orvan-cli: " << name << " is a backup of map " << backup->Map << ", not of map "
               << catalogue->MapName() << "; nothing restored\n";
        return cliFailed;
    }

    // Entries that the backup itself could not read are listed up front, because they cannot be
    // restored.
    for (const QString& missing : backup->Missing)
        io.err << "orvan-cli: not in the backup, so not restored: " << Printable(missing) << '\n';

    // What the backup holds, and the identity that tells the instrument apart.
    std::vector<int> entries;
    // Reads what the backup holds, plus DeviceClass and Serial even when the backup lacks them, so
    // that the instrument's identity can be checked below.
    for (int i = 0; i < int(catalogue->Entries().size()); ++i) {
        const TCatalogueEntry& entry = catalogue->Entries()[std::size_t(i)];
        if (backup->Find(entry.Register, entry.Program) || entry.Register == QLatin1String("DeviceClass") ||
            entry.Register == QLatin1String("Serial"))
            entries.push_back(i);
    }
    TCliLine line(io);
    if (!line.Open(parser)) {
        io.err << "orvan-cli: " << Sentence(line.Error(), QStringLiteral("nothing restored")) << '\n';
        return cliFailed;
    }
    TSettingsReader reader(*catalogue, [&line](const TComQueueItemPtr& item) { line.Send(item); });
    reader.SingleReads = parser.isSet(single);
    ReadEntries(line, reader, entries);
    if (line.Interrupt() != 0) {
        io.err << "orvan-cli: interrupted; nothing written\n";
        return 128 + line.Interrupt();
    }
    // With any current value unknown, the differences cannot be computed, so the whole restore
    // stops before anything is printed or written.
    const QStringList failures = ReadFailures(*catalogue, reader, entries);
    if (!failures.isEmpty()) {
        for (const QString& failure : failures)
            io.err << "orvan-cli: not read: " << failure << '\n';
        if (!line.Error().isEmpty())
            io.err << "orvan-cli: " << line.Error() << '\n';
        io.err << "orvan-cli: the current values of " << failures.size()
               << " settings could not be read, so what differs is not known; nothing written\n";
        return cliFailed;
    }

    // Another kind of instrument is refused; another instrument of the kind only with --force.
    const auto current = [&](const char* reg) -> QString {
        const int entry = catalogue->Find(QLatin1String(reg), 0);
        return entry < 0 ? QString() : reader.Results()[std::size_t(entry)].Data.toUpper();
    };
    const auto saved = [&](const char* reg) -> QString {
        const TBackupValue* value = backup->Find(QLatin1String(reg));
        return value ? value->Digits : QString();
    };
    QStringList mismatches;
    const QString savedClass = saved("DeviceClass");
    const QString currentClass = current("DeviceClass");
    // Checked only when the backup holds a device class that differs from the current one. A
    // non-zero current class is another kind of instrument and is refused even with --force. A
    // zero class only adds a mismatch: for example, saved "0020" against current "0000" becomes a
    // warning that --force can override.
    if (!savedClass.isEmpty() && savedClass != currentClass) {
        if (Hex2Dec(currentClass) != 0) {
            io.err << "orvan-cli: " << name << " is a backup of another kind of instrument (device class 0x"
                   << savedClass << "; the instrument on " << Printable(line.Port()) << " reports 0x"
                   << currentClass << "); nothing restored\n";
            return cliFailed;
        }
        mismatches << QStringLiteral("the instrument reports no device class (the backup's is 0x%1)")
                          .arg(savedClass);
    }
    // An empty current serial against a saved one also counts as a mismatch.
    if (const QString savedSerial = saved("Serial");
        !savedSerial.isEmpty() && savedSerial != current("Serial")) {
        mismatches << QStringLiteral("the instrument's serial number is %1, the backup's %2")
                          .arg(Quoted(DigitsAsString(current("Serial"))),
                               Quoted(DigitsAsString(savedSerial)));
    }
    // Warnings are printed even on a dry run; only the --yes path below refuses because of them.
    for (const QString& mismatch : mismatches)
        io.err << "orvan-cli: warning: " << mismatch << '\n';

    const std::vector<TDifference> differences = FindDifferences(*catalogue, *backup, reader.Results());
    for (const TDifference& difference : differences) {
        const TCatalogueEntry& entry = catalogue->Entries()[std::size_t(difference.Entry)];
        // One row for each difference on stdout, with both values in the units a panel shows.
        io.out << entry.Name() << '\t' << entry.Group << ": " << entry.Caption << '\t'
               << catalogue->ShownText(entry, difference.Current) << QString::fromUtf8(" → ")
               << catalogue->ShownText(entry, difference.Saved) << '\n';
    }
    // Stdout is flushed before the stderr lines that follow, so the two streams appear in order on
    // a terminal.
    io.out.flush();
    // Kept holds indices into `differences` for settings that the plan will not write; Writes
    // holds the requests in the order they are to be sent.
    const TRestorePlan plan = PlanRestore(*catalogue, differences, parser.isSet(withIdentity));
    for (int kept : plan.Kept) {
        const TCatalogueEntry& entry =
            catalogue->Entries()[std::size_t(differences[std::size_t(kept)].Entry)];
        // A writable entry that was held back is identity waiting for --with-identity; any other
        // kept entry has no panel that writes it.
        io.err << "orvan-cli: " << entry.Name() << " is not written: "
               << (entry.Writable ? QStringLiteral("the identity is written only with --with-identity")
                                  : QStringLiteral("no panel writes it"))
               << '\n';
    }
    // Reached after the kept entries are listed; with no differences, the exit status is 0.
    if (differences.empty()) {
        io.err << "orvan-cli: the instrument holds every saved value; nothing to write\n";
        return cliOk;
    }
    // Without --yes, the command only prints, and still exits 0.
    if (!parser.isSet(yes)) {
        io.err << "orvan-cli: " << differences.size()
               << (differences.size() == 1 ? " difference" : " differences")
               << "; nothing written (--yes writes them)\n";
        return cliOk;
    }
    // The identity mismatch is enforced only when writing, so a dry run never fails because of it.
    if (!mismatches.isEmpty() && !parser.isSet(force)) {
        io.err
            << "orvan-cli: nothing written: the backup may be of another instrument (--force writes it all "
               "the same)\n";
        return cliFailed;
    }
    if (!plan.Refusal.isEmpty()) {
        io.err << "orvan-cli: " << plan.Refusal << "; nothing written\n";
        return cliFailed;
    }
    // This happens when every difference was kept back.
    if (plan.Writes.empty()) {
        io.err << "orvan-cli: nothing written\n";
        return cliOk;
    }

    // Counts each answered write and calls Done on the last one; with 4 writes, Done comes on the
    // 4th answer. The callback captures locals, so it is cleared after the run.
    std::size_t reported = 0;
    line.Module().OnRxItem = [&](const TComQueueItemPtr&) {
        line.Progress(QStringLiteral("writing %1 of %2").arg(++reported).arg(plan.Writes.size()));
        if (reported == plan.Writes.size())
            line.Done();
    };
    // Each write the instrument confirms, refuses or leaves unanswered goes into the service journal, with
    // the value read just before as what it replaced.
    const std::unique_ptr<TServiceJournal> journal =
        OpenCliJournal(parser.value(QStringLiteral("config-dir")), io);
    // An identity that reads as empty is recorded as absent instead of as an empty value.
    const auto identity = [&](const char* reg) -> std::optional<QString> {
        const QString digits = current(reg);
        return digits.isEmpty() ? std::nullopt : std::optional(JournalRegisterText(digits));
    };
    const TJournalOrigin origin{line.Port(), usNone, identity("ManufacturerDeviceID"), identity("Serial")};
    // Every write is queued before the loop runs. Writes with a negative Difference get no caption
    // and no before value, and are left out of the written and not-written lists.
    for (const TRestoreWrite& write : plan.Writes) {
        TJournalWriter writer;
        writer.Origin = origin;
        if (write.Difference >= 0) {
            const TDifference& difference = differences[std::size_t(write.Difference)];
            const TCatalogueEntry& entry = catalogue->Entries()[std::size_t(difference.Entry)];
            writer.Caption = entry.Group + QStringLiteral(": ") + entry.Caption;
            writer.Before =
                TJournalValue{difference.Current, catalogue->ShownText(entry, difference.Current)};
            writer.Shown = catalogue->ShownText(entry, difference.Saved);
        }
        // The journal watch is attached before the item is sent, so it is in place when the answer
        // arrives.
        JournalWatch(write.Item, writer, &catalogue->Map());
        line.Send(write.Item);
    }
    line.Run();
    line.Module().OnRxItem = nullptr;
    line.Progress({});

    QStringList written;
    QStringList notWritten;
    QString stop;
    // Prints one result line per write in plan order. `stop` keeps only the first write that was
    // neither confirmed, cancelled nor unsent; a timeout gets its own text, because whether the
    // value was stored is not known.
    for (const TRestoreWrite& write : plan.Writes) {
        const TComQueueItem& item = *write.Item;
        io.out << write.Label << '\t' << ResultWord(item) << '\n';
        if (stop.isEmpty() && !item.IsConfirmedWrite() && item.Outcome != TComOutcome::Cancelled &&
            item.Outcome != TComOutcome::NotSent)
            stop = QStringLiteral("%1 (%2)").arg(
                write.Label, item.Outcome == TComOutcome::TimedOut || item.Outcome == TComOutcome::Abandoned
                                 ? QStringLiteral("no answer: it is not known whether it "
                                                  "was stored")
                                 : item.FailureText());
        // Only writes that belong to a difference are sorted into written and not written.
        if (write.Difference >= 0)
            (item.IsConfirmedWrite() ? written : notWritten) << write.Label;
    }
    io.out.flush();
    // Success requires both that every difference was confirmed and that no write stopped the run.
    if (notWritten.isEmpty() && stop.isEmpty()) {
        io.err << "orvan-cli: restored " << written.size() << " of " << written.size()
               << (written.size() == 1 ? " difference\n" : " differences\n");
        return cliOk;
    }
    // The cause is picked in order: interruption, then the write that stopped the run, then the
    // line's own error.
    if (line.Interrupt() != 0)
        io.err << "orvan-cli: interrupted";
    else if (!stop.isEmpty())
        io.err << "orvan-cli: the restore stopped at " << stop;
    else
        io.err << "orvan-cli: " << line.Error();
    io.err << "; written: "
           << (written.isEmpty() ? QStringLiteral("nothing") : written.join(QStringLiteral(", ")))
           << "; not written: " << notWritten.join(QStringLiteral(", ")) << '\n';
    // An interruption exits with 128 plus its code, as after the reads; every other failure gives
    // cliFailed.
    return line.Interrupt() != 0 ? 128 + line.Interrupt() : cliFailed;
}
