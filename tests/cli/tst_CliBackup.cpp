// orvan-cli backup and restore against simulated instruments whose requests the test sees: a backup saves
// every setting, read in blocks or one by one with the same values; a restore prints exactly what differs
// and writes exactly that, stops at the first write that fails and says what was written, and refuses a
// backup of another instrument, a damaged file and the identity without --with-identity.
#include "journal/JournalStore.h"
#include "tests/cli/CliInstrument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// exitCode stays -1 when Cli gave up waiting, so a hung command fails every exit-code comparison.
struct TRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Returns an empty object when the file cannot be opened or holds no JSON object. The later
// value() lookups then give undefined values and the comparisons fail rather than crash.
QJsonObject ReadJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// True only when the file opens and every byte of `contents` is written.
bool WriteFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The settings the rows below change on the instrument after its backup.
void ChangeSettings(const QString& kind, TCliInstrument& instrument)
{
    // Bank() and Answer() reach the simulator directly, not over the link, so these changes add
    // nothing to Requests or WriteCount().
    TInstrumentSimulator& simulator = instrument.Simulator();
    // Each kind gets exactly three changes, which are the "3 differences" the restore tests
    // expect. For the pump the expected lines show each value as changed here, then as saved:
    // 1.250 against 1.000, 750 against 800 mbar.
    if (kind == QLatin1String("K2040")) {
        simulator.Bank().Set(QStringLiteral("Pump_Head_Constant"), 1250);
        simulator.Bank().Set(QStringLiteral("Pump_Degaser_VacuumLevel"), 750);
        // The holding register is set by number. The expected output calls it GRAD-2, whose flow
        // goes from 1.5000 back to 1.0000.
        simulator.Bank().SetHolding(343, 1500); // flow of gradient step 2
        return;
    }
    // Every kind other than K2040 gets the autosampler's changes. The three frames below go to the
    // simulator's Answer as if they came over the link, and their answers are dropped.
    simulator.Bank().Set(QStringLiteral("u16_Rack1_NumX"), 9);
    simulator.Bank().Set(QStringLiteral("u16_WPort_PosX"), 3660);
    // Program 3 is stored in the instrument, not in a register: it is changed the way the panel does.
    for (const char* frame : {":0F0601F60003??", ":0F10016B00020423450001??", ":0F0601F70000??"})
        simulator.Answer(QByteArray(frame));
}

// The program loads a restore sends while it reads what the autosampler holds now.
QStringList ProgramLoads()
{
    // Builds frames for programs 1 to 10, each number as four upper-case hex digits (10 gives
    // 000A), in the order the restore must send them.
    QStringList loads;
    for (int program = 1; program <= 10; ++program)
        loads << QStringLiteral(":0F0601F6%1??").arg(program, 4, 16, QLatin1Char('0')).toUpper();
    return loads;
}

} // namespace

// Each test starts its own simulated instruments and runs orvan-cli as a child process. Backups
// and the service journal go into one temporary directory that all tests of the run share.
class TestCliBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void restoreWritesOnlyTheDifferences_data();
    void restoreWritesOnlyTheDifferences();
    void restoreStopsAtTheFirstFailedWrite_data();
    void restoreStopsAtTheFirstFailedWrite();
    void identityOnlyWithTheFlag();
    void refusedBackups_data();
    void refusedBackups();
    void anotherKindOfInstrumentIsRefused();
    void missingValuesAreNamed();
    void blockReadsGiveTheSameValues_data();
    void blockReadsGiveTheSameValues();

private:
    TRun Cli(const QStringList& args);
    // A backup of `instrument` into `path`; false when it failed.
    bool Backup(TCliInstrument& instrument, const QString& map, const QString& path,
                const QStringList& extra = {});

    // Lives as long as the test object and is removed with it, so every file any test writes
    // disappears after the run.
    QTemporaryDir FDir;
};

// Waits at most 60 s; a command still running then yields a default TRun.
TRun TestCliBackup::Cli(const QStringList& args)
{
    QProcess cli;
    // Every command gets --config-dir set to the temporary directory, where the restore test later
    // reads the service journal.
    cli.start(QStringLiteral(ORVAN_CLI_PATH), args + QStringList{"--config-dir", FDir.path()});
    // The instrument answers from this process's event loop.
    if (!QTest::qWaitFor([&cli] { return cli.state() == QProcess::NotRunning; }, 60000))
        return {};
    // Both streams are decoded as UTF-8, which the arrow in the difference lines needs.
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

bool TestCliBackup::Backup(TCliInstrument& instrument, const QString& map, const QString& path,
                           const QStringList& extra)
{
    const TRun run =
        Cli(QStringList{"backup", "--port", instrument.Port(), "--map", map, "--out", path} + extra);
    // The caller only sees false, so the command's own error text goes to the test log.
    if (run.exitCode != 0)
        qWarning("%s", qPrintable(run.err));
    // Success needs both exit code 0 and stdout starting with "saved ".
    return run.exitCode == 0 && run.out.startsWith(QStringLiteral("saved "));
}

void TestCliBackup::restoreWritesOnlyTheDifferences_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("differences");
    // These are writes a restore sends even without --yes. The autosampler loads programs 1 to 10
    // in turn to read them; the pump sends none.
    QTest::addColumn<QStringList>("readWrites"); // what reading the current values writes
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("results");

    // Each difference line holds the register, its caption, the instrument's current value, this
    // arrow and the saved value, separated by tabs.
    const QString arrow = QString::fromUtf8(" → ");
    QTest::newRow("pump")
        << "K2040"
        << "K2040"
        << "Pump_Head_Constant\tPump Settings: Head Constant (Flow)\t1.250" + arrow +
               "1.000\n"
               "Pump_Degaser_VacuumLevel\tDegasser Settings: Vacuum Level\t750 mbar" +
               arrow +
               "800 mbar\n"
               "GRAD-2\tGradient Program: Step 2\tFlow 1.5000, Time 10.0, A-% 0.0, B-% 100.0, "
               "C-% 0.0, D-% 0.0" +
               arrow + "Flow 1.0000, Time 10.0, A-% 0.0, B-% 100.0, C-% 0.0, D-% 0.0\n"
        << QStringList{}
        << QStringList{":0F0600D303E8??", ":0F0600E80320??", ":0F10015700060C03E80064000003E800000000??"}
        << "Pump_Head_Constant\tOK\nPump_Degaser_VacuumLevel\tOK\nGRAD-2\tOK\n";
    // The K7290 simulator is backed up with map K7180. Its three differences take six writes,
    // because program 3's depth is written between loading program 3 and saving it. Those steps
    // get result lines of their own, while the summary still counts three.
    QTest::newRow("autosampler")
        << "K7290"
        << "K7180"
        << "u16_Rack1_NumX\tSample Rack-1: #-Positions (X-Axis)\t9" + arrow +
               "12\n"
               "u16_WPort_PosX\tWash Port Position: Position (X-Axis)\t40.0 mm" +
               arrow +
               "250.0 mm\n"
               "u32_Depth_NA (program 3)\tAnalysis Program 3: Depth (Air Needle)\t18.5 mm" +
               arrow + "20.0 mm\n"
        << ProgramLoads()
        << QStringList{":0F060124000C??",           ":0F060107595B??",           ":0F0601F60003??",
                       ":0F10016700020400030000??", ":0F10016B0002043AAA0001??", ":0F0601F70000??"}
        << "u16_Rack1_NumX\tOK\nu16_WPort_PosX\tOK\nK7180CmdsUser_LoadProgram=0003\tOK\n"
           "u32_ProgNumber=00000003\tOK\nu32_Depth_NA (program 3)\tOK\n"
           "K7180CmdsUser_SaveProgram=0000\tOK\n";
}

void TestCliBackup::restoreWritesOnlyTheDifferences()
{
    QFETCH(QString, kind);
    QFETCH(QString, map);
    QFETCH(QString, differences);
    QFETCH(QStringList, readWrites);
    QFETCH(QStringList, writes);
    QFETCH(QString, results);

    // Each row gets a fresh simulator; Start opens the pseudo-terminal, and the test stops if it
    // cannot.
    TCliInstrument instrument(kind);
    QVERIFY(instrument.Start());
    const QString backup = FDir.filePath(kind + QStringLiteral("-restore.json"));
    QVERIFY(Backup(instrument, map, backup));
    // The settings change after the backup, so the backup keeps the old values and the restore has
    // exactly three to put back.
    ChangeSettings(kind, instrument);

    // Requests is cleared before each run so that Writes() holds only that run's writes.
    instrument.Requests.clear();
    // Without --yes the restore prints the differences and exits 0. The only writes it sends are
    // the program loads it needs for reading.
    TRun run = Cli({"restore", "--port", instrument.Port(), "--map", map, backup});
    QCOMPARE(run.out, differences);
    QCOMPARE(run.err, QStringLiteral("orvan-cli: 3 differences; nothing written (--yes writes them)\n"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(instrument.Writes(), readWrites);

    instrument.Requests.clear();
    // The journal is read before the writing run, so only the entries that run adds are counted.
    const TJournalStore journal(FDir.filePath(QStringLiteral("journal")));
    const std::size_t journalledBefore = journal.Read().Entries.size();
    run = Cli({"restore", "--port", instrument.Port(), "--map", map, "--yes", backup});
    QCOMPARE(run.out, differences + results);
    QCOMPARE(run.err, QStringLiteral("orvan-cli: restored 3 of 3 differences\n"));
    QCOMPARE(run.exitCode, 0);
    // The writing run first sends the same reading writes as the listing run, then the writes of
    // the restore, in this order.
    QCOMPARE(instrument.Writes(), readWrites + writes);

    // Each write is in the service journal, on the instrument as read, with the value it replaced.
    const std::vector<TJournalEntry> journalled = journal.Read().Entries;
    // The journal gains one entry per write request: six for the autosampler, three for the pump.
    QCOMPARE(journalled.size() - journalledBefore, std::size_t(writes.size()));
    for (std::size_t i = 0; i < journalled.size() - journalledBefore; ++i) {
        const TJournalEntry& entry = journalled[i];
        QCOMPARE(entry.Outcome, TJournalOutcome::Confirmed);
        QCOMPARE(entry.Program, QStringLiteral("orvan-cli"));
        QCOMPARE(entry.Serial, instrument.Simulator().Bank().GetString(QStringLiteral("Serial")));
    }
    // The pump's head-constant entry keeps the value it replaced: 04E2 is 1250, the value
    // ChangeSettings set, in four hex digits. Its caption contains ": ", as the caption in the
    // difference line does.
    if (kind == QLatin1String("K2040")) {
        const auto head = std::find_if(journalled.begin(), journalled.end(), [](const TJournalEntry& entry) {
            return entry.Register == QLatin1String("Pump_Head_Constant");
        });
        QVERIFY(head != journalled.end());
        QCOMPARE(head->Before->Digits, QStringLiteral("04E2"));
        QVERIFY2(head->Caption.contains(QLatin1String(": ")), qPrintable(head->Caption));
    }

    // A third restore finds nothing left to change: stdout stays empty and stderr has one line.
    run = Cli({"restore", "--port", instrument.Port(), "--map", map, "--yes", backup});
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err,
             QStringLiteral("orvan-cli: the instrument holds every saved value; nothing to write\n"));
}

void TestCliBackup::restoreStopsAtTheFirstFailedWrite_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("why");
    QTest::newRow("silent instrument")
        << true << "Pump_Head_Constant\tOK\nPump_Degaser_VacuumLevel\tTIMEOUT\nGRAD-2\tNOT SENT\n"
        << "orvan-cli: the restore stopped at Pump_Degaser_VacuumLevel (no answer: it is not known whether "
           "it was "
           "stored); written: Pump_Head_Constant; not written: Pump_Degaser_VacuumLevel, GRAD-2\n";
    QTest::newRow("refused write")
        << false << "Pump_Head_Constant\tOK\nPump_Degaser_VacuumLevel\tEXCEPTION 03\nGRAD-2\tNOT SENT\n"
        << "orvan-cli: the restore stopped at Pump_Degaser_VacuumLevel (refused: exception 03, illegal data "
           "value); written: Pump_Head_Constant; not written: Pump_Degaser_VacuumLevel, GRAD-2\n";
}

// Both rows make the pump's second write fail. The first write is answered, and the third is never
// sent and shows as NOT SENT. Address 232 is the target of the second expected write, the one the
// results name Pump_Degaser_VacuumLevel.
void TestCliBackup::restoreStopsAtTheFirstFailedWrite()
{
    QFETCH(bool, silent);
    QFETCH(QString, results);
    QFETCH(QString, why);
    TCliInstrument instrument(QStringLiteral("K2040"));
    QVERIFY(instrument.Start());
    const QString backup = FDir.filePath(QStringLiteral("interrupted.json"));
    QVERIFY(Backup(instrument, QStringLiteral("K2040"), backup));
    ChangeSettings(QStringLiteral("K2040"), instrument);
    // WriteCount() keeps counting across runs, since Requests.clear() does not reset it. If it is
    // 0 here the limit becomes 1: the first write brings the count to 1, not above the limit, and
    // is answered. The second brings it to 2 and gets no answer, hence TIMEOUT.
    if (silent)
        instrument.SilentAfterWrites = instrument.WriteCount() + 1;
    else
        instrument.RefuseWritesAt = {232};

    instrument.Requests.clear();
    const TRun run = Cli({"restore", "--port", instrument.Port(), "--map", "K2040", "--yes", backup});
    // Only the end is compared, because the difference lines come first on stdout.
    QVERIFY(run.out.endsWith(results));
    QCOMPARE(run.err, why);
    QCOMPARE(run.exitCode, 1);
    // The write after the failed one never went out.
    QCOMPARE(instrument.Writes(), (QStringList{":0F0600D303E8??", ":0F0600E80320??"}));
}

// A changed serial blocks the restore unless --force is given. Even with --force, the serial is
// written only with --with-identity.
void TestCliBackup::identityOnlyWithTheFlag()
{
    TCliInstrument instrument(QStringLiteral("K2040"));
    QVERIFY(instrument.Start());
    const QString backup = FDir.filePath(QStringLiteral("identity.json"));
    QVERIFY(Backup(instrument, QStringLiteral("K2040"), backup));
    // A new board: another serial number, and one setting lost.
    instrument.Simulator().Bank().SetString(QStringLiteral("Serial"), QStringLiteral("NEW01"));
    // 1250 differs from the saved value, so the head constant is the one setting to restore.
    instrument.Simulator().Bank().Set(QStringLiteral("Pump_Head_Constant"), 1250);
    const QStringList restore{"restore", "--port", instrument.Port(), "--map", "K2040", backup};

    // This run writes nothing, so the single clear here is enough for the --force run below to
    // show only its own write.
    instrument.Requests.clear();
    // The serial mismatch brings a warning, then a refusal: exit 1 and not a single write.
    TRun run = Cli(restore + QStringList{"--yes"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(
        run.err.contains("warning: the instrument's serial number is \"NEW01\", the backup's \"SIM02040\"\n"),
        qPrintable(run.err));
    QVERIFY(run.err.endsWith(
        "nothing written: the backup may be of another instrument (--force writes it all the "
        "same)\n"));
    QCOMPARE(instrument.Writes(), QStringList());

    run = Cli(restore + QStringList{"--yes", "--force"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(
                 "orvan-cli: Serial is not written: the identity is written only with --with-identity\n"),
             qPrintable(run.err));
    QVERIFY(run.out.endsWith("Pump_Head_Constant\tOK\n"));
    // Only the head constant is written; the serial stays NEW01 on the instrument.
    QCOMPARE(instrument.Writes(), QStringList{":0F0600D303E8??"});
    QCOMPARE(instrument.Simulator().Bank().GetString(QStringLiteral("Serial")), QStringLiteral("NEW01"));

    instrument.Requests.clear();
    // The run before already restored the head constant, so the serial is now the only difference.
    run = Cli(restore + QStringList{"--yes", "--force", "--with-identity"});
    QCOMPARE(run.exitCode, 0);
    // The difference list names only Serial, but the identity takes three writes, each reported on
    // its own line.
    QCOMPARE(run.out, QStringLiteral("Serial\tInstrument Information: Serial-#\tNEW01") +
                          QString::fromUtf8(" → ") +
                          QStringLiteral("SIM02040\n"
                                         "CommonCmdsOwner_Enable_Write=8627\tOK\nSerial\tOK\n"
                                         "CommonCmdsOwner_OrvanDeviceDataSave=0001\tOK\n"));
    // Unlocked first, stored last, as the identity page writes it.
    QCOMPARE(instrument.Writes(),
             (QStringList{":0F06006A8627??", ":0F10002800040853494D3032303430??", ":0F0600650001??"}));
    QCOMPARE(instrument.Simulator().Bank().GetString(QStringLiteral("Serial")), QStringLiteral("SIM02040"));
}

// An empty contents cell means the row restores a real backup saved from the pump; the "another
// map" row then names map K6040.
void TestCliBackup::refusedBackups_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QByteArray>("contents"); // empty: the pump's backup as saved
    QTest::addColumn<QString>("reason");

    QTest::newRow("another map") << "K6040" << QByteArray() << "is a backup of map K2040, not of map K6040";
    QTest::newRow("cut short") << "K2040"
                               << QByteArray("{\"format\": \"Orvan Instrument Toolbox settings backup\"")
                               << "not a settings backup: not valid JSON";
    QTest::newRow("foreign JSON") << "K2040" << QByteArray(R"({"identity": {}})")
                                  << "not a settings backup of the Orvan Instrument Toolbox";
    // The explicit length keeps the two NUL bytes. Without it, the const char* constructor would
    // stop at the first NUL.
    QTest::newRow("binary") << "K2040" << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "not valid JSON";
    QTest::newRow("newer format") << "K2040"
                                  << QByteArray(R"({"format": "Orvan Instrument Toolbox settings backup",)"
                                                R"( "version": 2, "map": "K2040", "values": []})")
                                  << "format version 2 by a newer program";
    // A well-formed head for version 1. Each row below adds a values array, so each is refused for
    // its values alone.
    const QByteArray head =
        R"({"format": "Orvan Instrument Toolbox settings backup", "version": 1, "map": "K2040",)"
        R"( "saved": "2026-01-02T03:04:05Z", "values": [)";
    QTest::newRow("digits too short")
        << "K2040" << head + R"({"register": "Pump_Head_Constant", "digits": "3E8"}]})"
        << "values[0] (Pump_Head_Constant): digits must be 4 hex digits, not \"3E8\"";
    QTest::newRow("not a setting") << "K2040"
                                   << head + R"({"register": "CMD_Pump_Start", "digits": "0001"}]})"
                                   << "values[0]: \"CMD_Pump_Start\" is no setting of map K2040";
    QTest::newRow("saved twice") << "K2040"
                                 << head + R"({"register": "Pump_Head_Constant", "digits": "03E8"},)"
                                           R"( {"register": "Pump_Head_Constant", "digits": "03E9"}]})"
                                 << "values[1]: Pump_Head_Constant is saved twice";
    QTest::newRow("unknown key") << "K2040"
                                 << head + R"({"register": "Pump_Head_Constant", "digits": "03E8",)"
                                           R"( "note": "x\ny"}]})"
                                 << "values[0]: unknown key \"note\"";
}

// Every case must be refused before the port is touched. That means exit 1, nothing on stdout, one
// stderr line from "orvan-cli: " to "nothing restored", and no request on the line.
void TestCliBackup::refusedBackups()
{
    QFETCH(QString, map);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    TCliInstrument instrument(QStringLiteral("K2040"));
    QVERIFY(instrument.Start());
    const QString backup = FDir.filePath(QStringLiteral("refused.json"));
    if (contents.isEmpty())
        QVERIFY(Backup(instrument, QStringLiteral("K2040"), backup));
    else
        QVERIFY(WriteFile(backup, contents));
    // The changed setting gives the restore something to write, so a refusal cannot pass as
    // "nothing to write".
    instrument.Simulator().Bank().Set(QStringLiteral("Pump_Head_Constant"), 1250);
    // Requests is cleared after the backup, so the final check sees only the restore's requests.
    instrument.Requests.clear();
    const TRun run = Cli({"restore", "--port", instrument.Port(), "--map", map, "--yes", backup});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith("orvan-cli: ") && run.err.contains(reason), qPrintable(run.err));
    QVERIFY2(run.err.endsWith("nothing restored\n") && run.err.count('\n') == 1, qPrintable(run.err));
    QCOMPARE(instrument.Requests, QStringList());
}

// The device class check holds even with --force. The backup comes from a pump, the port answers
// as a detector, and nothing is written.
void TestCliBackup::anotherKindOfInstrumentIsRefused()
{
    TCliInstrument pump(QStringLiteral("K2040"));
    QVERIFY(pump.Start());
    const QString backup = FDir.filePath(QStringLiteral("pump.json"));
    QVERIFY(Backup(pump, QStringLiteral("K2040"), backup));
    // A detector on the line, named as a pump's map: its device class gives it away.
    TCliInstrument detector(QStringLiteral("K6040"));
    QVERIFY(detector.Start());
    const TRun run =
        Cli({"restore", "--port", detector.Port(), "--map", "K2040", "--yes", "--force", backup});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.endsWith(
                 "is a backup of another kind of instrument (device class 0x0001; the instrument on " +
                 detector.Port() + " reports 0x0020); nothing restored\n"),
             qPrintable(run.err));
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(detector.Writes(), QStringList());
}

void TestCliBackup::missingValuesAreNamed()
{
    TCliInstrument instrument(QStringLiteral("K2040"));
    QVERIFY(instrument.Start());
    // The four identity texts (10 registers each) cannot be read.
    instrument.LongestRead = 9;
    const QString backup = FDir.filePath(QStringLiteral("missing.json"));
    const QStringList args{"backup", "--port", instrument.Port(), "--map", "K2040",
                           "--out",  backup,   "--single"};
    // With --single every value is read on its own, so only the four texts fail; the run exits 1
    // and writes no file at all.
    TRun run = Cli(args);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count("orvan-cli: not read: "), 4);
    QVERIFY(run.err.contains("orvan-cli: not read: OEMID: refused: exception 02, illegal data address\n"));
    QVERIFY(!QFile::exists(backup));

    // --allow-missing saves the rest, lists the four texts under "missing" and leaves them out of
    // "values".
    run = Cli(args + QStringList{"--allow-missing"});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject saved = ReadJson(backup);
    QCOMPARE(saved.value("missing").toArray().size(), 4);
    for (const QJsonValue& value : saved.value("values").toArray())
        QVERIFY(value.toObject().value("register").toString() != QLatin1String("OEMID"));

    // Long reads are answered again, so the restore's only complaints concern what the backup
    // lacks.
    instrument.LongestRead = MaxReadRegisters;
    // This is a listing run without --yes, and it exits 0. Its stderr starts with the values
    // missing from the backup, each with the reason its read failed, four lines in all.
    run = Cli({"restore", "--port", instrument.Port(), "--map", "K2040", backup});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(
        run.err.startsWith("orvan-cli: not in the backup, so not restored: ManufacturerDeviceID: refused: "
                           "exception 02, illegal data address\n"),
        qPrintable(run.err));
    QCOMPARE(run.err.count("not in the backup"), 4);
}

void TestCliBackup::blockReadsGiveTheSameValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("map");
    QTest::newRow("pump") << "K2040"
                          << "K2040";
    QTest::newRow("detector") << "K6040"
                              << "K6040";
    QTest::newRow("oven") << "K3370"
                          << "K3370";
    QTest::newRow("degasser") << "K5530"
                              << "K5530";
    QTest::newRow("autosampler") << "K7290"
                                 << "K7180";
}

// Each kind is backed up three times from one simulator: in blocks, with --single, and in blocks
// while long reads are refused. All three files must hold the same values.
void TestCliBackup::blockReadsGiveTheSameValues()
{
    QFETCH(QString, kind);
    QFETCH(QString, map);
    TCliInstrument instrument(kind);
    QVERIFY(instrument.Start());
    const QString blocks = FDir.filePath(kind + QStringLiteral("-blocks.json"));
    const QString single = FDir.filePath(kind + QStringLiteral("-single.json"));
    const QString fallback = FDir.filePath(kind + QStringLiteral("-fallback.json"));

    // ReadRequests counts every request that is not a write, so it is taken right after each
    // backup, before Requests is cleared again.
    instrument.Requests.clear();
    QVERIFY(Backup(instrument, map, blocks));
    const int blockReads = instrument.ReadRequests();
    instrument.Requests.clear();
    QVERIFY(Backup(instrument, map, single, {"--single"}));
    const int singleReads = instrument.ReadRequests();
    // Block reads must need fewer requests than single reads, and both counts go into the failure
    // text. Requests now holds only the --single run's requests, which the loop below checks.
    QVERIFY2(blockReads < singleReads, qPrintable(QStringLiteral("%1 %2").arg(blockReads).arg(singleReads)));
    // No request reads more than one answer carries.
    for (const QString& request : instrument.Requests)
        QVERIFY(Hex2Dec(request.mid(9, 4)) <= MaxReadRegisters);

    // An instrument that takes no read longer than one register row: every block is read again one by one.
    instrument.LongestRead = 10;
    // With LongestRead at 10, every block longer than ten registers gets exception 02 and is read
    // again register by register. The "fallback" list records each such case.
    QVERIFY(Backup(instrument, map, fallback));

    const QJsonObject first = ReadJson(blocks);
    QCOMPARE(first.value("map").toString(), map);
    QCOMPARE(first.value("reads").toObject().value("mode").toString(), QStringLiteral("blocks"));
    // A plain block backup records no fallback.
    QCOMPARE(first.value("reads").toObject().value("fallback").toArray(), QJsonArray());
    QCOMPARE(ReadJson(single).value("reads").toObject().value("mode").toString(), QStringLiteral("single"));
    const QJsonArray fallbacks = ReadJson(fallback).value("reads").toObject().value("fallback").toArray();
    QVERIFY(!fallbacks.isEmpty());
    QVERIFY2(fallbacks.first().toString().contains(
                 "the block read was refused (exception 02, illegal data address); "
                 "read one by one"),
             qPrintable(fallbacks.first().toString()));
    // More than ten values are required, so an empty or nearly empty backup cannot pass. The
    // single and fallback files must match this array exactly, order included.
    const QJsonArray values = first.value("values").toArray();
    QVERIFY(values.size() > 10);
    QCOMPARE(ReadJson(single).value("values").toArray(), values);
    QCOMPARE(ReadJson(fallback).value("values").toArray(), values);
}

QTEST_GUILESS_MAIN(TestCliBackup)
#include "tst_CliBackup.moc"
