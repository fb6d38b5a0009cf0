// The service journal on disk: entries as JSON lines, damaged lines, a journal that cannot be written,
// reading through a filter, the CSV export and which registers make which kind of entry.
#include "journal/JournalKinds.h"
#include "journal/JournalTable.h"
#include "journal/ServiceJournal.h"
#include "modbus/Modbus.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An ISO time with milliseconds and its offset; a text it cannot read gives an invalid QDateTime.
QDateTime At(const QString& iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

// A write entry with every optional part filled in. Outcome is left at its default, which the JSON
// in oneLinePerEntryWithItsFormat shows as "confirmed".
TJournalEntry WriteEntry(const QString& time, const QString& serial = QStringLiteral("00012"),
                         TJournalKind kind = TJournalKind::Write,
                         const QString& field = QStringLiteral("Pump_Flow"))
{
    TJournalEntry entry;
    entry.Time = At(time);
    entry.User = QStringLiteral("Protected Access");
    entry.Program = QStringLiteral("Orvan Instrument Toolbox");
    entry.Version = QStringLiteral("0.1.0");
    entry.Port = QStringLiteral("/dev/ttyUSB0");
    entry.DeviceId = QStringLiteral("K2040");
    entry.Serial = serial;
    entry.Kind = kind;
    entry.Register = field;
    entry.Caption = QStringLiteral("Flow");
    entry.Before = TJournalValue{QStringLiteral("03E8"), QStringLiteral("1.000 ml/min")};
    entry.Written = {QStringLiteral("05DC"), QStringLiteral("1.500 ml/min")};
    return entry;
}

// Starts from a write entry and clears everything about a register; 12 and 100 are the script's
// lines and cycles, as the CSV row shows.
TJournalEntry ScriptEntry(const QString& time)
{
    TJournalEntry entry = WriteEntry(time);
    entry.Kind = TJournalKind::ScriptRun;
    entry.Register.clear();
    entry.Caption.clear();
    entry.Before.reset();
    entry.Written = {};
    entry.Script = {QStringLiteral("endurance.isf"), 12, 100, TScriptRunEnd::Stopped,
                    QStringLiteral("at line 4")};
    return entry;
}

// Register names in the order Read() returned the entries, which is how order and filtering are
// checked.
QStringList Registers(const std::vector<TJournalEntry>& entries)
{
    QStringList names;
    for (const TJournalEntry& entry : entries)
        names << entry.Register;
    return names;
}

// Gives an empty array if the file cannot be opened.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY here returns from this helper only, but the failure still counts for the slot.
void AppendRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestJournalStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The folder path is only named here; the store creates it on its first Append.
    void init();
    void entryRoundTrip_data();
    void entryRoundTrip();
    void oneLinePerEntryWithItsFormat();
    void entriesGoIntoTheFileOfTheirMonth();
    void damagedLinesAreSkippedAndReported();
    void lineCutShortByAPowerCutSpoilsNoOther();
    void unwritableJournalIsToldOnceAndCatchesUp();
    void filter_data();
    void filter();
    void newestFirst();
    void csvOfWhatIsShown();
    void commandRegistersAreCommands();
    void motionRulesNameRealRegisters();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FFolder;
};

void TestJournalStore::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FFolder = FDir->filePath(QStringLiteral("journal"));
}

void TestJournalStore::entryRoundTrip_data()
{
    QTest::addColumn<TJournalEntry>("entry");
    TJournalEntry confirmed = WriteEntry("2026-12-13T13:08:21.123+01:00");
    QTest::newRow("confirmed write") << confirmed;
    TJournalEntry refused = confirmed;
    refused.Outcome = TJournalOutcome::Refused;
    refused.ExceptionCode = QStringLiteral("03");
    QTest::newRow("refused") << refused;
    // A -04:00 offset, a command, no answer, and no serial, device or Before value; "not read"
    // must come back as absent.
    TJournalEntry unread = WriteEntry("2026-07-01T00:00:00.000-04:00", QString(), TJournalKind::Command,
                                      QStringLiteral("CMD_Pump_Start"));
    unread.Serial.reset();
    unread.DeviceId.reset();
    unread.Before.reset();
    unread.Caption.clear();
    unread.User = QStringLiteral("none");
    unread.Outcome = TJournalOutcome::NoAnswer;
    QTest::newRow("command, nothing read") << unread;
    TJournalEntry text = confirmed;
    // A newline, quotes and a non-ASCII letter in the text must survive the JSON and still leave
    // one line.
    text.Written = {QStringLiteral("3030303132000000"), QStringLiteral("line\nbreak \"quoted\" \u00e9")};
    QTest::newRow("text with a line break") << text;
    QTest::newRow("script run") << ScriptEntry("2026-12-13T13:08:21.000+00:00");
}

void TestJournalStore::entryRoundTrip()
{
    QFETCH(TJournalEntry, entry);
    // Compact JSON escapes the newline inside the text, so every entry stays on a single line.
    const QByteArray line = QJsonDocument(JournalEntryToJson(entry)).toJson(QJsonDocument::Compact);
    QVERIFY(!line.contains('\n'));
    QString why;
    const std::optional<TJournalEntry> read =
        JournalEntryFromJson(QJsonDocument::fromJson(line).object(), &why);
    QVERIFY2(read, qPrintable(why));
    // QDateTime equality compares instants, so the offset is checked separately; a -04:00 entry
    // must not come back at another offset.
    QCOMPARE(*read, entry);
    QCOMPARE(read->Time.offsetFromUtc(), entry.Time.offsetFromUtc());
}

void TestJournalStore::oneLinePerEntryWithItsFormat()
{
    const TJournalStore store(FFolder);
    QVERIFY(store.Append(WriteEntry("2026-12-13T13:08:21.123+01:00")));
    TJournalEntry second = WriteEntry("2026-12-13T13:09:00.000+01:00");
    second.Before.reset();
    QVERIFY(store.Append(second));
    // The month file the second entry went into, which the first entry shares.
    const QList<QByteArray> lines = ReadAll(store.FileFor(second.Time)).split('\n');
    // Two lines, plus an empty piece after the final newline.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[2], QByteArray());
    // Keys come in alphabetical order, with "format":1 and the identity nested under "instrument".
    QCOMPARE(lines[0],
             QByteArray(R"({"before":{"digits":"03E8","shown":"1.000 ml/min"},"caption":"Flow","format":1,)"
                        R"("instrument":{"ManufacturerDeviceID":"K2040","Serial":"00012"},"kind":"write",)"
                        R"("outcome":"confirmed","port":"/dev/ttyUSB0","program":"Orvan Instrument Toolbox",)"
                        R"("register":"Pump_Flow","time":"2026-12-13T13:08:21.123+01:00",)"
                        R"("user":"Protected Access","version":"0.1.0",)"
                        R"("written":{"digits":"05DC","shown":"1.500 ml/min"}})"));
    // A Before value that was never read is written as the text "not read", not left out.
    QVERIFY(lines[1].contains(R"("before":"not read")"));
}

void TestJournalStore::entriesGoIntoTheFileOfTheirMonth()
{
    const TJournalStore store(FFolder);
    // 2026-12-01T00:00+01:00 is still 30 November in UTC, yet goes into the December file, so the
    // month comes from the entry's own time, not UTC.
    QVERIFY(store.Append(WriteEntry("2026-11-30T23:59:59.000+01:00")));
    QVERIFY(store.Append(WriteEntry("2026-12-01T00:00:00.000+01:00")));
    QCOMPARE(QDir(FFolder).entryList(QDir::Files),
             (QStringList{"journal-2026-11.jsonl", "journal-2026-12.jsonl"}));
    // Read() gathers the entries of every month file.
    QCOMPARE(store.Read().Entries.size(), std::size_t(2));
}

void TestJournalStore::damagedLinesAreSkippedAndReported()
{
    const TJournalStore store(FFolder);
    TJournalEntry first = WriteEntry("2026-12-13T10:00:00.000+01:00");
    first.Register = QStringLiteral("First");
    QVERIFY(store.Append(first));
    const QString file = store.FileFor(first.Time);
    AppendRaw(file, "this is no JSON\n[1,2]\n"
                    R"({"format":2,"time":"2026-12-13T10:00:01.000+01:00"})"
                    "\n\n"
                    R"({"format":1,"time":"yesterday"})"
                    "\n");
    TJournalEntry last = WriteEntry("2026-12-13T11:00:00.000+01:00");
    last.Register = QStringLiteral("Last");
    QVERIFY(store.Append(last));

    const TJournalReading reading = store.Read();
    // Both good entries are read around the damage, newest first.
    QCOMPARE(Registers(reading.Entries), (QStringList{"Last", "First"}));
    QCOMPARE(reading.Damaged.size(), std::size_t(4));
    QCOMPARE(reading.Damaged[0].Line, 2);
    QVERIFY2(reading.Damaged[0].Text().startsWith("journal-2026-12.jsonl line 2: not valid JSON"),
             qPrintable(reading.Damaged[0].Text()));
    QCOMPARE(reading.Damaged[1].Text(), QStringLiteral("journal-2026-12.jsonl line 3: not a JSON object"));
    QVERIFY(reading.Damaged[2].Reason.contains("format 2"));
    QCOMPARE(reading.Damaged[3].Line, 6); // the empty line 5 is no entry and no damage
    QVERIFY(reading.Damaged[3].Reason.contains("time"));
}

void TestJournalStore::lineCutShortByAPowerCutSpoilsNoOther()
{
    const TJournalStore store(FFolder);
    const TJournalEntry first = WriteEntry("2026-12-13T10:00:00.000+01:00");
    QVERIFY(store.Append(first));
    const QString file = store.FileFor(first.Time);
    const QByteArray whole = ReadAll(file);
    // Half of the first line, with no newline, as a write cut off part way would leave it.
    AppendRaw(file, whole.left(whole.size() / 2)); // the power went halfway through the next line
    QVERIFY(store.Append(WriteEntry("2026-12-13T10:05:00.000+01:00")));

    const TJournalReading reading = store.Read();
    QCOMPARE(reading.Entries.size(), std::size_t(2));
    // Newest first, so the first entry is second and reads back unchanged.
    QCOMPARE(reading.Entries[1], first);
    QCOMPARE(reading.Damaged.size(), std::size_t(1));
    QCOMPARE(reading.Damaged[0].Line, 2);
}

void TestJournalStore::unwritableJournalIsToldOnceAndCatchesUp()
{
    // A file where the folder should be: nothing can be written.
    AppendRaw(FFolder, "in the way");
    TServiceJournal journal(FFolder);
    QSignalSpy told(&journal, &TServiceJournal::Unwritable);
    QSignalSpy appended(&journal, &TServiceJournal::Appended);
    QVERIFY(!journal.Append(WriteEntry("2026-12-13T10:00:00.000+01:00")));
    QVERIFY(!journal.Append(WriteEntry("2026-12-13T10:01:00.000+01:00")));
    // Two failures in a row are told once.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0][0].toString().contains("cannot be written"), qPrintable(told[0][0].toString()));
    // Appended comes for each entry even when it could not be written.
    QCOMPARE(appended.size(), 2);
    QCOMPARE(journal.WaitingCount(), std::size_t(2));
    // Entries that could not be written wait in memory and are still returned by Read().
    QCOMPARE(journal.Read().Entries.size(), std::size_t(2)); // the window still shows them

    QVERIFY(QFile::remove(FFolder));
    // With the obstacle gone, this Append writes the two waiting entries with the new one: three
    // on disk.
    QVERIFY(journal.Append(WriteEntry("2026-12-13T10:02:00.000+01:00")));
    QCOMPARE(journal.WaitingCount(), std::size_t(0));
    QCOMPARE(TJournalStore(FFolder).Read().Entries.size(), std::size_t(3));

    QVERIFY(QDir(FFolder).removeRecursively());
    AppendRaw(FFolder, "in the way again");
    QVERIFY(!journal.Append(WriteEntry("2026-12-13T10:03:00.000+01:00")));
    // The earlier failure was told once; after a success the next failure is told again.
    QCOMPARE(told.size(), 2); // a new failure after it had worked again is told again
}

void TestJournalStore::filter_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QDate>("since");
    QTest::addColumn<QDate>("until");
    QTest::addColumn<int>("kind"); // -1: any
    QTest::addColumn<QStringList>("registers");
    const QDate none;
    // Five rows A to E over 1 to 4 December, newest first.
    QTest::newRow("everything") << "" << none << none << -1 << QStringList{"E", "D", "C", "B", "A"};
    QTest::newRow("one serial") << "00012" << none << none << -1 << QStringList{"D", "B", "A"};
    QTest::newRow("a serial never written") << "99999" << none << none << -1 << QStringList{};
    QTest::newRow("since a day") << "" << QDate(2026, 12, 2) << none << -1 << QStringList{"E", "D", "C"};
    // The until day is included: C at midnight on 2 December counts, D on the 3rd does not.
    QTest::newRow("until a day, inclusive")
        << "" << none << QDate(2026, 12, 2) << -1 << QStringList{"C", "B", "A"};
    QTest::newRow("one day") << "" << QDate(2026, 12, 2) << QDate(2026, 12, 2) << -1 << QStringList{"C"};
    QTest::newRow("commands") << "" << none << none << int(TJournalKind::Command) << QStringList{"D"};
    QTest::newRow("serial and kind") << "00012" << none << none << int(TJournalKind::Write)
                                     << QStringList{"B", "A"};
}

void TestJournalStore::filter()
{
    QFETCH(QString, serial);
    QFETCH(QDate, since);
    QFETCH(QDate, until);
    QFETCH(int, kind);
    QFETCH(QStringList, registers);
    const TJournalStore store(FFolder);
    // A local time on the given day, written with the machine's offset at that moment, so day
    // bounds follow the local date.
    const auto local = [](int day, int hour) {
        const QDateTime time(QDate(2026, 12, day), QTime(hour, 0));
        return JournalTimeText(time.toOffsetFromUtc(time.offsetFromUtc()));
    };
    const struct
    {
        const char* Register;
        QString Time;
        const char* Serial;
        TJournalKind Kind;
    } rows[] = {{"A", local(1, 9), "00012", TJournalKind::Write},
                {"B", local(1, 23), "00012", TJournalKind::Write},
                {"C", local(2, 0), "00077", TJournalKind::Write},
                {"D", local(3, 12), "00012", TJournalKind::Command},
                {"E", local(4, 8), "00077", TJournalKind::Write}};
    // Each row is written with the row's serial, kind and register name.
    for (const auto& row : rows)
        QVERIFY(store.Append(
            WriteEntry(row.Time, QLatin1String(row.Serial), row.Kind, QLatin1String(row.Register))));
    TJournalFilter filter;
    filter.Serial = serial;
    filter.Since = since;
    filter.Until = until;
    if (kind >= 0)
        filter.Kind = TJournalKind(kind);
    QCOMPARE(Registers(store.Read(filter).Entries), registers);
}

void TestJournalStore::newestFirst()
{
    const TJournalStore store(FFolder);
    // Written out of order (a clock set back), and two in the same millisecond.
    for (const auto& [time, name] :
         {std::pair{"2026-12-13T10:00:00.000+01:00", "A"}, std::pair{"2026-12-13T09:00:00.000+00:00", "B"},
          std::pair{"2026-12-13T09:30:00.000+01:00", "C"}, std::pair{"2026-12-13T09:30:00.000+01:00", "D"}})
        QVERIFY(store.Append(WriteEntry(QLatin1String(time), "1", TJournalKind::Write, QLatin1String(name))));
    // A and B are the same instant (09:00 UTC), as are C and D (08:30 UTC). Later instants come
    // first, and of equal instants the one appended later comes first: B, A, D, C.
    QCOMPARE(Registers(store.Read().Entries), (QStringList{"B", "A", "D", "C"}));
}

void TestJournalStore::csvOfWhatIsShown()
{
    TJournalEntry write = WriteEntry("2026-12-13T13:08:21.123+01:00");
    write.Caption = QStringLiteral("Flow, \"max\"");
    TJournalEntry refused = WriteEntry("2026-12-13T13:09:00.000+01:00", "00012", TJournalKind::Command,
                                       QStringLiteral("CMD_Pump_Start"));
    refused.Before.reset();
    refused.Caption.clear();
    refused.Written = {QStringLiteral("0001"), QStringLiteral("1")};
    refused.Outcome = TJournalOutcome::Refused;
    refused.ExceptionCode = QStringLiteral("03");
    refused.Serial.reset();
    const TJournalEntry script = ScriptEntry("2026-12-13T13:10:00.000+01:00");
    // Rows are written in the order given here, not sorted by time.
    const std::vector<const TJournalEntry*> shown{&script, &refused, &write};
    // Fields with commas or quotes are quoted and quotes doubled; absent values read "not read";
    // values are "shown (digits)"; a refusal names its exception; lines end in CRLF.
    QCOMPARE(
        JournalCsv(shown),
        QStringLiteral(
            "Time,User Level,Program,Port,Device ID,Serial,Kind,Register,Field,Before,Written,Outcome\r\n"
            "2026-12-13T13:10:00.000+01:00,Protected Access,Orvan Instrument Toolbox 0.1.0,/dev/ttyUSB0,"
            "K2040,00012,Script Run,,,,\"endurance.isf: 12 lines, 100 cycles\",Stopped: at line 4\r\n"
            "2026-12-13T13:09:00.000+01:00,Protected Access,Orvan Instrument Toolbox 0.1.0,/dev/ttyUSB0,"
            "K2040,not read,Command,CMD_Pump_Start,,not read,1 (0001),"
            "\"Refused: exception 03, illegal data value\"\r\n"
            "2026-12-13T13:08:21.123+01:00,Protected Access,Orvan Instrument Toolbox 0.1.0,/dev/ttyUSB0,"
            "K2040,00012,Write,Pump_Flow,\"Flow, \"\"max\"\"\",1.000 ml/min (03E8),1.500 ml/min (05DC),"
            "Confirmed\r\n"));
    const QString path = FDir->filePath(QStringLiteral("export.csv"));
    QString error;
    QVERIFY2(ExportJournalCsv(path, std::vector<const TJournalEntry*>{&write}, &error), qPrintable(error));
    // The header and one row: two CRLF line ends.
    QCOMPARE(QString::fromUtf8(ReadAll(path)).count(QStringLiteral("\r\n")), 2);
    // A folder that does not exist makes the export fail and fill the error text.
    QVERIFY(!ExportJournalCsv(FDir->filePath(QStringLiteral("no/such/folder/x.csv")), shown, &error));
    QVERIFY(!error.isEmpty());
}

void TestJournalStore::commandRegistersAreCommands()
{
    // Every register of every map: a command block's register is a command or motion, any other a value.
    for (const QString& name : RegisterMapNames()) {
        const std::unique_ptr<TModbus> map = CreateRegisterMap(name);
        for (const TModBusRegister& row : map->Registers()) {
            const bool commandBlock =
                row.FField.startsWith(QLatin1String("CMD_")) || row.FField.contains(QLatin1String("Cmds"));
            const TJournalClass kind = JournalClassOf(row.FField);
            // The two move-position registers are motion even though their names are no command
            // names.
            if (row.FField == QLatin1String("u16_MovePos1") || row.FField == QLatin1String("u16_MovePos2"))
                QCOMPARE(kind, TJournalClass::Motion);
            else if (commandBlock)
                QVERIFY2(kind != TJournalClass::Write, qPrintable(row.FField));
            else
                QVERIFY2(kind == TJournalClass::Write, qPrintable(row.FField));
        }
    }
    // Commands that are not motion: clearing, resetting, stopping a program, washing.
    for (const char* command :
         {"CommonCmdsOwner_ErrorCodeSW_ClearAll", "CommonCmdsOwner_DeviceRunTimeCounterReset",
          "K7180CmdsOwner_StartCooling", "K7180CmdsOwner_ResetAll", "K7180CmdsUser_StopProgram",
          "K7180CmdsUser_DoWash_IP", "CMD_Pump_Start", "CMD_Pump_Stop", "CMD_Owner_ResetD2"})
        QCOMPARE(JournalClassOf(QLatin1String(command)), TJournalClass::Command);
    // Commands that move an axis, a valve or the needle count as motion.
    for (const char* motion : {"K7180CmdsOwner_MoveAxis", "K7180CmdsOwner_InitAxis", "K7180CmdsUser_StopAxis",
                               "K7180CmdsOwner_SyringeValve", "K7180CmdsOwner_MoveToVial"})
        QCOMPARE(JournalClassOf(QLatin1String(motion)), TJournalClass::Motion);
}

void TestJournalStore::motionRulesNameRealRegisters()
{
    QStringList known;
    for (const QString& name : RegisterMapNames()) {
        const std::unique_ptr<TModbus> map = CreateRegisterMap(name);
        for (const TModBusRegister& row : map->Registers())
            known << row.FField;
    }
    // Each rule must name at least one real register, or, for a prefix rule, the start of one, so
    // a renamed register cannot silently escape its rule.
    for (const TJournalClassRule& rule : JournalClassRules()) {
        // The name is built with its explicit length, since rule.Name is given as data and size.
        const QString name = QString::fromLatin1(rule.Name.data(), qsizetype(rule.Name.size()));
        bool named = false;
        for (const QString& field : known)
            named = named || (rule.Prefix ? field.startsWith(name) : field == name);
        QVERIFY2(named, qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestJournalStore)
#include "tst_JournalStore.moc"
