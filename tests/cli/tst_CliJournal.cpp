// orvan-cli write records every write the instrument confirms, refuses or leaves unanswered in the service
// journal, and orvan-cli journal prints it filtered, as lines or CSV; against orvan-sim on a
// pseudo-terminal, both as separate processes.
#include "journal/JournalTable.h"
#include "journal/ServiceJournal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one orvan-cli run. When the process does not end within the wait, Cli returns it
// untouched: exit code -1 and empty texts, which no expectation below matches.
struct TRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// "Register | Kind | Before | Written | Outcome" of each entry, newest first.
QStringList Summary(const std::vector<TJournalEntry>& entries)
{
    QStringList rows;
    for (const TJournalEntry& entry : entries) {
        QStringList cells;
        // Five of the table's columns, in the order the expected rows spell them, for example
        // "Pump_Flow | Write | not read | 1500 (05DC) | Confirmed".
        for (int column : {jcRegister, jcKind, jcBefore, jcWritten, jcOutcome})
            cells << JournalCellText(entry, column);
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// Builds an entry as another program would store it. User, program, port and caption hold fixed
// values, so only register, time, serial and kind tell the three stored entries apart. The caption
// holds a real tab, which journalPrintsFiltered expects escaped in the printed field column.
TJournalEntry Stored(const QString& field, const QString& time, const QString& serial, TJournalKind kind)
{
    TJournalEntry entry;
    // The entry's time decides which monthly journal file it lands in;
    // damagedLineIsSkippedAndNamed relies on this.
    entry.Time = QDateTime::fromString(time, Qt::ISODateWithMs);
    entry.User = QStringLiteral("Protected Access");
    entry.Program = QStringLiteral("Orvan Instrument Toolbox");
    entry.Version = QStringLiteral("0.1.0");
    entry.Port = QStringLiteral("/dev/ttyUSB0");
    entry.Serial = serial;
    entry.Kind = kind;
    entry.Register = field;
    entry.Caption = QStringLiteral("Field\twith a tab");
    entry.Written = {QStringLiteral("0001"), QStringLiteral("1")};
    return entry;
}

} // namespace

class TestCliJournal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void writesAreJournalled_data();
    void writesAreJournalled();
    void journalPrintsFiltered_data();
    void journalPrintsFiltered();
    void csvAsTheWindowExportsIt();
    void damagedLineIsSkippedAndNamed();
    void unwritableJournalIsSaidOnceAndTheWritesGoOn();
    void badArguments_data();
    void badArguments();

private:
    void StartSim(const QStringList& extra = {});
    TRun Cli(const QStringList& args);
    // The journal folder inside the same folder that Cli passes as --config-dir, so the test reads
    // exactly what the CLI wrote and the CLI reads what StoreThree appended.
    TJournalStore Store() const { return TJournalStore(FConfig.filePath("journal")); }
    void StoreThree();

    // Settings folder shared by every test function. init empties it before each one, so no
    // journal entries carry over from an earlier function.
    QTemporaryDir FConfig;
    QProcess FSim;
    // Pseudo-terminal path that the simulator prints as its first line of output.
    QString FPort;
};

void TestCliJournal::init()
{
    // The temporary folder is only deleted when the object is destroyed, so it is removed and
    // recreated here to start each test function with no journal.
    QVERIFY(QDir(FConfig.path()).removeRecursively());
    QVERIFY(QDir().mkpath(FConfig.path()));
}

void TestCliJournal::cleanup()
{
    FSim.terminate();
    FSim.waitForFinished(3000);
}

void TestCliJournal::StartSim(const QStringList& extra)
{
    // Asks for a K2040 simulator; `extra` adds behaviour switches such as --silent or
    // --refuse-writes. The simulator prints its port before anything else, and the test waits up
    // to 5 s for that line.
    FSim.start(QStringLiteral(ORVAN_SIM_PATH), QStringList{"--instrument", "K2040"} + extra);
    QVERIFY(FSim.waitForReadyRead(5000));
    FPort = QString::fromUtf8(FSim.readLine()).trimmed();
    // Guards against reading some other first line as a port, which would make every later write
    // fail for an unrelated reason.
    QVERIFY(FPort.startsWith("/dev/pts/"));
}

TRun TestCliJournal::Cli(const QStringList& args)
{
    QProcess cli;
    // --config-dir is appended after the command's own arguments, so every run, even a failing
    // one, uses the test's journal rather than the user's.
    cli.start(QStringLiteral(ORVAN_CLI_PATH), args + QStringList{"--config-dir", FConfig.path()});
    if (!cli.waitForFinished(20000))
        return {};
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

void TestCliJournal::writesAreJournalled_data()
{
    QTest::addColumn<QStringList>("sim");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("entries");
    // Expected entries are newest first, so they appear in the reverse order of the items. The
    // unlock write is journalled as a Command. Without it, the Serial write is refused, as the
    // next row shows.
    QTest::newRow("confirmed, with a command")
        << QStringList{} << QStringList{"CommonCmdsOwner_Enable_Write=8627", "Serial=00012", "Pump_Flow=05DC"}
        << QStringList{"Pump_Flow | Write | not read | 1500 (05DC) | Confirmed",
                       "Serial | Write | not read | 00012 (3030303132000000) | Confirmed",
                       "CommonCmdsOwner_Enable_Write | Command | not read | 34343 (8627) | Confirmed"};
    QTest::newRow("refused without the unlock")
        << QStringList{} << QStringList{"Serial=00012"}
        << QStringList{
               "Serial | Write | not read | 00012 (3030303132000000) | Refused: exception 03, illegal "
               "data value"};
    // The simulator refuses only Pump_Flow. The command written after it is still confirmed, which
    // shows that a refusal neither stops the remaining items nor goes unrecorded.
    QTest::newRow("refused by register")
        << QStringList{"--refuse-writes", "Pump_Flow"} << QStringList{"Pump_Flow=05DC", "CMD_Pump_Start=0001"}
        << QStringList{
               "CMD_Pump_Start | Command | not read | 1 (0001) | Confirmed",
               "Pump_Flow | Write | not read | 1500 (05DC) | Refused: exception 03, illegal data value"};
    // With --silent the simulator never answers, and the entry records "No answer" rather than a
    // refusal.
    QTest::newRow("unanswered") << QStringList{"--silent"} << QStringList{"Pump_Flow=05DC"}
                                << QStringList{"Pump_Flow | Write | not read | 1500 (05DC) | No answer"};
    // The second value is rejected while the arguments are checked. Neither item reaches the
    // instrument, not even the valid first one, so nothing is journalled.
    QTest::newRow("refused before anything is sent")
        << QStringList{} << QStringList{"Pump_Flow=05DC", "Pump_Flow=123456"} << QStringList{};
}

void TestCliJournal::writesAreJournalled()
{
    QFETCH(QStringList, sim);
    QFETCH(QStringList, items);
    QFETCH(QStringList, entries);
    StartSim(sim);
    const TRun run = Cli(QStringList{"write", "--port", FPort, "--map", "K2040"} + items);
    // A journal failure is reported on stderr (see unwritableJournalIsSaidOnceAndTheWritesGoOn),
    // so any mention of the journal there means the entries below may be incomplete.
    QVERIFY2(!run.err.contains("journal"), qPrintable(run.err));
    const std::vector<TJournalEntry> made = Store().Read().Entries;
    QCOMPARE(Summary(made), entries);
    // The write command fills in port, user, program and version, but leaves serial, device id and
    // caption unset, unlike the entries built by Stored.
    for (const TJournalEntry& entry : made) {
        QCOMPARE(entry.Port, FPort);
        QCOMPARE(entry.User, QStringLiteral("none"));
        QCOMPARE(entry.Program, QStringLiteral("orvan-cli"));
        QCOMPARE(entry.Version, QStringLiteral("0.1.0"));
        QVERIFY(!entry.Serial && !entry.DeviceId && entry.Caption.isEmpty());
    }
}

// A on 2 November with serial 00012, B on 20 November as a command with serial 00077, and C on 1
// December with serial 00012. Each filter row's expected registers follow from these three
// entries.
void TestCliJournal::StoreThree()
{
    const TJournalStore store = Store();
    QVERIFY(store.Append(Stored("A", "2026-11-02T10:00:00.000+00:00", "00012", TJournalKind::Write)));
    QVERIFY(store.Append(Stored("B", "2026-11-20T10:00:00.000+00:00", "00077", TJournalKind::Command)));
    QVERIFY(store.Append(Stored("C", "2026-12-01T10:00:00.000+00:00", "00012", TJournalKind::Write)));
}

void TestCliJournal::journalPrintsFiltered_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("registers");
    QTest::newRow("everything") << QStringList{} << QStringList{"C", "B", "A"};
    QTest::newRow("a serial") << QStringList{"--serial", "00012"} << QStringList{"C", "A"};
    QTest::newRow("commands") << QStringList{"--kind", "command"} << QStringList{"B"};
    // B was stored at 10:00 on 20 November and is still listed, so --since includes the named day.
    QTest::newRow("since") << QStringList{"--since", "2026-11-20"} << QStringList{"C", "B"};
    // B is listed here too, so --until also includes the whole named day. This row also checks the
    // --option=value spelling.
    QTest::newRow("until") << QStringList{"--until=2026-11-20"} << QStringList{"B", "A"};
    // A fails --since, and B fails both --serial and --kind, so only C is left.
    QTest::newRow("all of them") << QStringList{"--serial", "00012",   "--kind",
                                                "write",    "--since", "2026-11-03"}
                                 << QStringList{"C"};
}

void TestCliJournal::journalPrintsFiltered()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, registers);
    StoreThree();
    const TRun run = Cli(QStringList{"journal"} + options);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    // Each entry is printed as one tab-separated line that carries every column of the table.
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QStringList printed;
    for (const QString& line : lines) {
        const QStringList cells = line.split('\t');
        // The column count holds only because tabs inside values are escaped; an unescaped tab in
        // the caption would add a cell.
        QCOMPARE(cells.size(), int(JournalColumnCount));
        printed << cells[jcRegister];
        // A tab inside a value is escaped, so the columns stay where they are.
        QCOMPARE(cells[jcField], QStringLiteral("Field\\x09with a tab"));
    }
    QCOMPARE(printed, registers);
}

void TestCliJournal::csvAsTheWindowExportsIt()
{
    StoreThree();
    const TRun run = Cli({"journal", "--csv", "--serial", "00012"});
    QCOMPARE(run.exitCode, 0);
    // Reads the same entries that --serial 00012 selects through the store's own filter, so the
    // CLI's CSV is compared against the window's export function on identical input.
    TJournalFilter filter;
    filter.Serial = QStringLiteral("00012");
    const std::vector<TJournalEntry> entries = Store().Read(filter).Entries;
    // JournalCsv takes pointers; they stay valid because `entries` outlives `shown`.
    std::vector<const TJournalEntry*> shown;
    for (const TJournalEntry& entry : entries)
        shown.push_back(&entry);
    QCOMPARE(run.out, JournalCsv(shown));
    // The two matching entries, A and C, produce three CRLF-ended lines, one more than the entry
    // count.
    QCOMPARE(run.out.count("\r\n"), 3);
}

void TestCliJournal::damagedLineIsSkippedAndNamed()
{
    StoreThree();
    // The November file holds A and B, so the appended fragment becomes its third line. It is
    // written without a newline, so it stays an unfinished JSON object at the end of the file.
    QFile file(Store().FileFor(QDateTime::fromString("2026-11-02T10:00:00.000+00:00", Qt::ISODateWithMs)));
    QVERIFY(file.open(QIODevice::Append));
    file.write("{\"format\":1,\"ti");
    file.close();
    const TRun run = Cli({"journal"});
    QCOMPARE(run.exitCode, 0);
    // All three valid entries are still printed, and exactly one stderr line names the file and
    // the line number of the skipped text.
    QCOMPARE(run.out.count('\n'), 3);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.startsWith("orvan-cli: journal: skipped a damaged line: journal-2026-11.jsonl line 3: "),
             qPrintable(run.err));
}

void TestCliJournal::unwritableJournalIsSaidOnceAndTheWritesGoOn()
{
    StartSim();
    // An ordinary file named "journal" sits where the store needs a folder, so every append fails.
    QFile inTheWay(FConfig.filePath("journal"));
    QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    TRun run = Cli({"write", "--port", FPort, "--map", "K2040", "Pump_Flow=05DC", "Pump_Valve_A=0010"});
    // Both writes still report OK and the exit code stays 0, so the journal failure does not
    // change the outcome of a write.
    QCOMPARE(run.out, QStringLiteral("Pump_Flow\tOK\nPump_Valve_A\tOK\n"));
    QCOMPARE(run.exitCode, 0);
    // Two writes fail to be journalled, but the failure is reported only once.
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.startsWith("orvan-cli: The service journal cannot be written"), qPrintable(run.err));
    // Reading the register back shows the write really reached the instrument despite the journal
    // failure.
    run = Cli({"read", "--port", FPort, "--map", "K2040", "Pump_Flow"});
    QVERIFY2(run.out.startsWith("Pump_Flow\t05DC\t"), qPrintable(run.out));
}

void TestCliJournal::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown kind") << QStringList{"--kind", "reads"} << "unknown kind 'reads'";
    QTest::newRow("not a date") << QStringList{"--since", "2026-13-01"}
                                << "--since '2026-13-01' is not a date";
    QTest::newRow("unknown option") << QStringList{"--serials", "1"} << "Unknown option 'serials'";
    QTest::newRow("stray argument") << QStringList{"00012"} << "unexpected argument '00012'";
}

// Usage errors end with exit code 2 and print nothing on stdout. No simulator is started, because
// these arguments are rejected before any port is needed.
void TestCliJournal::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    const TRun run = Cli(QStringList{"journal"} + args);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestCliJournal)
#include "tst_CliJournal.moc"
