// Writes become journal entries when they are reported, through the real engine over an in-memory line:
// confirmed, refused and unanswered writes are recorded as such, writes that never went out and motion
// commands are not, and the entry is made even when whoever queued the write is gone.
#include "comm/APPDataModule.h"
#include "comm/RegisterTransaction.h"
#include "journal/JournalRecording.h"
#include "journal/ServiceJournal.h"
#include "util/AppPaths.h"

#include "../support/FakeTransport.h"

#include <QTemporaryDir>
#include <QTest>

// Each slot gets a module over an in-memory line and a journal in its own temporary folder.
// Write() decides how the line answers each write, by register name.
class TestJournalRecording : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void reportedWrites_data();
    void reportedWrites();
    void writesThatNeverWentOutMakeNoEntry();
    void ownerGetsItsReportAndTheEntryOutlivesIt();
    void writerSaysWhatItKnows();
    void scriptRunIsOneEntry();
    void identityTextWithoutPadding();

private:
    // Builds a write item for field and data, and sets the line to answer it as FRefused and
    // FSilent say.
    TComQueueItemPtr Write(const TModbus& map, const QString& field, const QString& data);
    // Reads back what the journal holds, newest first.
    std::vector<TJournalEntry> Entries() const { return FJournal->Read().Entries; }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TAPPDataModule> FModule;
    std::unique_ptr<TServiceJournal> FJournal;
    // Owned by the module; set when the module's factory creates the line, and valid only while
    // FModule lives.
    TFakeTransport* FLine = nullptr;
    QStringList FRefused; // writes to these are answered with exception 03
    QStringList FSilent;  // writes to these get no answer
};

void TestJournalRecording::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    AppPaths::SetConfigDir(FDir->path());
    FRefused.clear();
    FSilent.clear();
    // The factory keeps a raw pointer to the line it hands to the module, so Write() can set the
    // line's Responder later.
    FModule = std::make_unique<TAPPDataModule>([this] {
        auto line = std::make_unique<TFakeTransport>();
        FLine = line.get();
        return line;
    });
    FModule->ComPort1->SetPort(QStringLiteral("/dev/ttyTEST"));
    // The journal keeps its files in a "journal" folder inside the temporary folder.
    FJournal = std::make_unique<TServiceJournal>(FDir->filePath(QStringLiteral("journal")));
    // The port must be open before the data rows send anything; writesThatNeverWentOutMakeNoEntry
    // closes it on purpose.
    QVERIFY(FModule->ComPort1->Open());
}

void TestJournalRecording::cleanup()
{
    // The module goes before the journal it may still report into.
    FModule.reset();
    FJournal.reset();
    // Confirms the global ServiceJournal is cleared once the journal object is gone, so the next
    // slot does not write into a destroyed one.
    QCOMPARE(ServiceJournal, nullptr);
}

TComQueueItemPtr TestJournalRecording::Write(const TModbus& map, const QString& field, const QString& data)
{
    // A transaction that cannot be built comes back false with its Refusal text, and the run stops
    // there.
    const TRegisterTransaction write = MakeRegisterTransaction(map, mbaWrite, field, data);
    if (!write)
        qFatal("%s", qPrintable(write.Refusal));
    // Each call replaces the line's Responder, so the last Write() decides for every request. The
    // map is captured by reference and must outlive the exchange.
    FLine->Responder = [this, &map](const QByteArray& request, int&) -> QByteArray {
        // Which register the request writes, by its address.
        const int address = request.mid(5, 4).toInt(nullptr, 16);
        QString name;
        for (const TModBusRegister& row : map.Registers()) {
            // Only holding registers are matched, and only the first one at that address gives the
            // name.
            if (row.FAddress == address && row.FType == mbrtHolding && name.isEmpty())
                name = row.FField;
        }
        // An empty reply leaves the request unanswered, which ends as NoAnswer.
        if (FSilent.contains(name))
            return {};
        // Refusal: the function code with its high bit set, then exception 03; e.g. function "10"
        // gives ":0F9003AB\r\n".
        if (FRefused.contains(name))
            return ":0F" + QByteArray::number(request.mid(3, 2).toInt(nullptr, 16) | 0x80, 16).toUpper() +
                   "03AB\r\n";
        // A confirmation echoes the first 12 characters after ':', which carry the station,
        // function, address and count.
        return ":" + request.mid(1, 12) + "AB\r\n";
    };
    return write.Item;
}

void TestJournalRecording::reportedWrites_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("fault"); // "", "refuse" or "silent"
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("shown");
    const int write = int(TJournalKind::Write);
    const int command = int(TJournalKind::Command);
    const int confirmed = int(TJournalOutcome::Confirmed);
    // 05DC hex is 1500, shown in decimal because no writer supplies a display text.
    QTest::newRow("16-bit value") << "K2040"
                                  << "Pump_Flow"
                                  << "05DC"
                                  << "" << 1 << write << confirmed << "1500";
    // A 32-bit field spans two registers: 0x0001F3A4 is 127908.
    QTest::newRow("32-bit value") << "K7180"
                                  << "u32_Depth_NI"
                                  << "0001F3A4"
                                  << "" << 1 << write << confirmed << "127908";
    QTest::newRow("string") << "K2040"
                            << "Serial"
                            << "00012"
                            << "" << 1 << write << confirmed << "00012";
    // A command register's write is recorded as a Command rather than a Write.
    QTest::newRow("command") << "K2040"
                             << "CMD_Pump_Start"
                             << "0001"
                             << "" << 1 << command << confirmed << "1";
    QTest::newRow("refused") << "K2040"
                             << "Pump_Flow"
                             << "05DC"
                             << "refuse" << 1 << write << int(TJournalOutcome::Refused) << "1500";
    QTest::newRow("unanswered") << "K2040"
                                << "Pump_Flow"
                                << "05DC"
                                << "silent" << 1 << write << int(TJournalOutcome::NoAnswer) << "1500";
    // Motion writes make no entry, so only the count of 0 is checked.
    QTest::newRow("motion") << "K7180"
                            << "K7180CmdsOwner_MoveAxis"
                            << "0003"
                            << "" << 0 << 0 << 0 << "";
    // A move's position register counts as motion too, though its name is no command name.
    QTest::newRow("position of a move") << "K7180"
                                        << "u16_MovePos2"
                                        << "23BE"
                                        << "" << 0 << 0 << 0 << "";
}

void TestJournalRecording::reportedWrites()
{
    QFETCH(QString, map);
    QFETCH(QString, field);
    QFETCH(QString, data);
    QFETCH(QString, fault);
    QFETCH(int, entries);
    QFETCH(int, kind);
    QFETCH(int, outcome);
    QFETCH(QString, shown);
    // Kept alive until the end of the slot, because the line's Responder holds a reference to it.
    const std::unique_ptr<TModbus> registers = CreateRegisterMap(map);
    const TComQueueItemPtr item = Write(*registers, field, data);
    (fault == "refuse" ? FRefused : FSilent) << (fault.isEmpty() ? QString() : field);
    // Watched before sending, with an empty writer, so every detail of the entry comes from the
    // item, the map and the module.
    JournalWatch(item, {}, registers.get());
    FModule->COM_SendStr(item);
    // Once the outcome leaves Pending, the entry is expected to be made already.
    QTRY_VERIFY_WITH_TIMEOUT(item->Outcome != TComOutcome::Pending, 2000);
    const std::vector<TJournalEntry> made = Entries();
    QCOMPARE(int(made.size()), entries);
    if (entries == 0)
        return;
    const TJournalEntry& entry = made.front();
    QCOMPARE(int(entry.Kind), kind);
    QCOMPARE(int(entry.Outcome), outcome);
    QCOMPARE(entry.Register, field);
    QCOMPARE(entry.Written.Shown, shown);
    // Digits has twice FLength characters, e.g. four for Pump_Flow's "05DC".
    QCOMPARE(entry.Written.Digits.size(), 2 * registers->SelectField(field)->FLength);
    QCOMPARE(entry.ExceptionCode, fault == "refuse" ? QStringLiteral("03") : QString());
    // With no origin from a writer, the port comes from the module's port.
    QCOMPARE(entry.Port, QStringLiteral("/dev/ttyTEST"));
    QCOMPARE(entry.User, QStringLiteral("none"));
    // An empty writer gives nothing about the instrument, the value before or the caption.
    QVERIFY(!entry.Before && !entry.Serial && !entry.DeviceId && entry.Caption.isEmpty());
    QVERIFY(qAbs(entry.Time.secsTo(QDateTime::currentDateTime())) < 60);
    // The time is stored with the machine's current offset from UTC.
    QCOMPARE(entry.Time.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
}

void TestJournalRecording::writesThatNeverWentOutMakeNoEntry()
{
    const std::unique_ptr<TModbus> map = CreateRegisterMap(QStringLiteral("K2040"));
    // A batch whose first write is refused: the second is cancelled, never sent.
    const auto batch = std::make_shared<TComBatch>();
    const TComQueueItemPtr first = Write(*map, QStringLiteral("Pump_Flow"), QStringLiteral("05DC"));
    const TComQueueItemPtr second = Write(*map, QStringLiteral("Pump_Max_Pressure"), QStringLiteral("0100"));
    FRefused << QStringLiteral("Pump_Flow");
    for (const TComQueueItemPtr& item : {first, second}) {
        item->Batch = batch;
        ++batch->Writes;
        JournalWatch(item, {}, map.get());
        FModule->COM_SendStr(item);
    }
    // The refused first write cancels the second before it is ever sent.
    QTRY_COMPARE_WITH_TIMEOUT(second->Outcome, TComOutcome::Cancelled, 2000);
    // Only the refused write is recorded; the cancelled one never went out.
    QCOMPARE(Entries().size(), std::size_t(1));

    // Queued on a closed port: not sent.
    FModule->ComPort1->Close();
    const TComQueueItemPtr closed = Write(*map, QStringLiteral("Pump_Flow"), QStringLiteral("05DC"));
    JournalWatch(closed, {}, map.get());
    FModule->COM_SendStr(closed);
    QTRY_COMPARE(closed->Outcome, TComOutcome::NotSent);
    QCOMPARE(Entries().size(), std::size_t(1));
}

void TestJournalRecording::ownerGetsItsReportAndTheEntryOutlivesIt()
{
    const std::unique_ptr<TModbus> map = CreateRegisterMap(QStringLiteral("K2040"));
    // Stands for a window that owns the items; the owner callback deletes it.
    auto window = std::make_unique<QObject>();
    int reports = 0;
    // The window closes on its first report, before the second answer comes.
    const auto owner = [&](const TComQueueItemPtr&) {
        ++reports;
        window.reset();
    };
    const TComQueueItemPtr kept = Write(*map, QStringLiteral("Pump_Flow"), QStringLiteral("05DC"));
    const TComQueueItemPtr orphan = Write(*map, QStringLiteral("Pump_Flow"), QStringLiteral("07D0"));
    const TComQueueItemPtr read = MakeRegisterTransaction(*map, mbaRead, QStringLiteral("Pump_Flow")).Item;
    // Two writes and a read share the same guarded owner.
    for (const TComQueueItemPtr& item : {kept, orphan, read}) {
        item->Owner = {window.get(), owner};
        JournalWatch(item, {}, map.get());
        FModule->COM_SendStr(item);
    }
    // Watching a read leaves its Owner guard as it was.
    QCOMPARE(read->Owner.Guard.data(), window.get()); // a read is left as it was
    // The second write is answered after the window is gone.
    QTRY_COMPARE(orphan->Outcome, TComOutcome::Answered);
    // Only the first report reached the owner; none came once its guard object was deleted.
    QCOMPARE(reports, 1);
    const std::vector<TJournalEntry> made = Entries();
    // Both writes are recorded, the one after the owner closed included; the read makes no entry.
    QCOMPARE(made.size(), std::size_t(2));
    // Newest first, so the orphaned 07D0 write comes before 05DC.
    QCOMPARE(made[0].Written.Digits, QStringLiteral("07D0"));
}

void TestJournalRecording::writerSaysWhatItKnows()
{
    const std::unique_ptr<TModbus> map = CreateRegisterMap(QStringLiteral("K2040"));
    const TComQueueItemPtr item = Write(*map, QStringLiteral("Pump_Flow"), QStringLiteral("05DC"));
    TJournalWriter writer;
    // The origin gives port, user level, ManufacturerDeviceID and serial; the port differs from
    // the module's to show that the writer's port wins.
    writer.Origin = {QStringLiteral("/dev/ttyUSB7"), usService, QStringLiteral("K2040"),
                     QStringLiteral("00012")};
    writer.Caption = QStringLiteral("Flow");
    writer.Before = TJournalValue{QStringLiteral("03E8"), QString()};
    writer.Shown = QStringLiteral("1.500 ml/min");
    JournalWatch(item, writer, map.get());
    FModule->COM_SendStr(item);
    QTRY_COMPARE(Entries().size(), std::size_t(1));
    const TJournalEntry entry = Entries().front();
    QCOMPARE(entry.Port, QStringLiteral("/dev/ttyUSB7"));
    // usService is shown as "Restricted Access".
    QCOMPARE(entry.User, QStringLiteral("Restricted Access"));
    QCOMPARE(entry.DeviceId, QStringLiteral("K2040"));
    QCOMPARE(entry.Serial, QStringLiteral("00012"));
    QCOMPARE(entry.Caption, QStringLiteral("Flow"));
    // The Before value had no display text, so it is shown in decimal from its digits: 03E8 is
    // 1000.
    QCOMPARE(entry.Before, (TJournalValue{QStringLiteral("03E8"), QStringLiteral("1000")}));
    // The written value keeps the writer's display text.
    QCOMPARE(entry.Written, (TJournalValue{QStringLiteral("05DC"), QStringLiteral("1.500 ml/min")}));
    QCOMPARE(entry.Program, QCoreApplication::applicationName());
}

void TestJournalRecording::scriptRunIsOneEntry()
{
    // A script run is recorded directly, with no item; 12 and 3 are its lines and cycles.
    JournalScriptRun(
        {QStringLiteral("endurance.isf"), 12, 3, TScriptRunEnd::Stopped, QStringLiteral("at line 4")},
        {{}, usOrvan, QStringLiteral("K7290"), QStringLiteral("SIM07290")});
    const std::vector<TJournalEntry> made = Entries();
    QCOMPARE(made.size(), std::size_t(1));
    QCOMPARE(made[0].Kind, TJournalKind::ScriptRun);
    QCOMPARE(made[0].Script,
             (TJournalScriptRun{"endurance.isf", 12, 3, TScriptRunEnd::Stopped, "at line 4"}));
    // The origin's port is empty, so the module's port is used.
    QCOMPARE(made[0].Port, QStringLiteral("/dev/ttyTEST"));
    // usOrvan is shown as "Protected Access".
    QCOMPARE(made[0].User, QStringLiteral("Protected Access"));
    QCOMPARE(made[0].Serial, QStringLiteral("SIM07290"));
}

void TestJournalRecording::identityTextWithoutPadding()
{
    // Register digits are read as text; trailing zero bytes are dropped.
    QCOMPARE(JournalRegisterText(QStringLiteral("53494D3033333730")), QStringLiteral("SIM03370"));
    QCOMPARE(JournalRegisterText(QStringLiteral("4B32303430000000000000")), QStringLiteral("K2040"));
    // Trailing padding is dropped even where it ends in 0A instead of 00.
    QCOMPARE(JournalRegisterText(QStringLiteral("4F5256414E2050554D50000A")), QStringLiteral("ORVAN PUMP"));
    // A pair that is not hex is dropped, and the rest is still read.
    QCOMPARE(JournalRegisterText(QStringLiteral("ZZ41")), QStringLiteral("A"));
}

QTEST_GUILESS_MAIN(TestJournalRecording)
#include "tst_JournalRecording.moc"
