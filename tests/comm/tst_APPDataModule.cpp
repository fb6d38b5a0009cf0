// The transaction queue over an in-memory line: order, spacing, time-outs and answers that do not fit.
#include "comm/APPDataModule.h"
#include "util/AppPaths.h"
#include "util/StrUtils.h"

#include "../support/FakeTransport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One report captured from the module's OnTxItem or OnRxItem hook, copied at the moment of the
// call so later changes to the item do not show here; QueueCount is how many items were still
// queued at that moment and AtMs is FClock's elapsed time, so tests can check order, spacing and
// outcomes afterwards.
struct TEvent
{
    char Kind; // 'T' reported before writing, 'R' reported back
    QString Field;
    bool IsTimeout;
    QString RxBuffer;
    int QueueCount;
    qint64 AtMs;
    TComOutcome Outcome;
};

// A well-formed answer to any read (zeros) or write (echo), as an instrument gives it.
QByteArray Answer(const QByteArray& request)
{
    const QString frame = QString::fromLatin1(request).trimmed().remove(':').chopped(2);
    const QString function = frame.mid(2, 2);
    if (function == "03" || function == "04") {
        // A read asks for a register count in characters 8 to 11; the answer gives twice that as
        // its byte count and four zero digits per register. For "000A": 10 registers, byte count
        // "14", 40 zeros, then "00" as the closing two characters.
        const int registers = Hex2Dec(frame.mid(8, 4));
        return ":" +
               (frame.left(4) + Dec2Hex(registers * 2, 2) + QString(registers * 4, '0') + "00").toLatin1() +
               "\r\n";
    }
    // Every other function is answered by echoing the first twelve characters of the frame,
    // followed by "00".
    return ":" + frame.left(12).toLatin1() + "00\r\n";
}

// The description is made from the field name, and TxBuffer is the request exactly as given; the
// bytes written to the line carry an added CR LF, as readsGoOutInOrderOneAtATime checks.
TComQueueItemPtr Item(const QString& field, const QString& tx)
{
    auto item = std::make_shared<TComQueueItem>(field, field + " description");
    item->TxBuffer = tx;
    return item;
}

} // namespace

class TestAPPDataModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readsGoOutInOrderOneAtATime();
    void silenceTimesOutOnce();
    void noiseBeforeAnAnswer();
    void twoAnswersInOneBurst();
    void queueingWhileWaitingPutsNothingElseOnTheLine();
    void lateAnswerInsideTheGuardIsUnmatched();
    void itemQueuedFromTheAnswerHandlerGoesOutLater();
    void foreignAnswers_data();
    void foreignAnswers();
    void lateAnswerDoesNotLandInTheNextRegister();
    void closedPortRefusesAtOnceAndSaysSoOnce();
    void eachReportGoesToItsOwnerOnly();
    void aFailedWriteStopsTheRestOfItsBatch_data();
    void aFailedWriteStopsTheRestOfItsBatch();
    void aFailedWriteLosesTheLine();
    void closingThePortEmptiesTheQueue();
    void lostLineIsReportedAndEmptiesTheQueue();
    void openFailureIsReported();

private:
    void Record();
    QList<TEvent> FEvents;
    // Kept alive for the whole test because the configuration directory points into it.
    std::unique_ptr<QTemporaryDir> FConfig;
    std::unique_ptr<TAPPDataModule> FModule;
    // Raw pointer to the transport the module owns; set by the factory in init and valid only
    // until cleanup destroys the module.
    TFakeTransport* FLine = nullptr;
    QElapsedTimer FClock;
};

// Every test gets a fresh configuration directory, module and event list, and an open line; the
// transport exists only once the factory has run, which the check on FLine after Open confirms.
void TestAPPDataModule::init()
{
    FConfig = std::make_unique<QTemporaryDir>();
    AppPaths::SetConfigDir(FConfig->path());
    FLine = nullptr;
    FModule = std::make_unique<TAPPDataModule>([this] {
        auto line = std::make_unique<TFakeTransport>();
        FLine = line.get();
        return line;
    });
    FEvents.clear();
    FClock.start();
    Record();
    QVERIFY(FModule->ComPort1->Open());
    QVERIFY(FLine);
}

void TestAPPDataModule::cleanup()
{
    // Destroying the module must also clear the global APPDataModule pointer, as the next line
    // checks; FLine dangles from here until init sets it again.
    FModule.reset();
    QCOMPARE(APPDataModule, nullptr);
}

// Both hooks store the queue count at the moment of the report; for a 'T' event the item has
// already left the queue, which is why three queued reads report 2, 1 and 0.
void TestAPPDataModule::Record()
{
    FModule->OnTxItem = [this](const TComQueueItemPtr& item) {
        FEvents.append({'T', item->Field, item->IsTimeout, item->RxBuffer, FModule->ComQueueCount(),
                        FClock.elapsed(), item->Outcome});
    };
    FModule->OnRxItem = [this](const TComQueueItemPtr& item) {
        FEvents.append({'R', item->Field, item->IsTimeout, item->RxBuffer, FModule->ComQueueCount(),
                        FClock.elapsed(), item->Outcome});
    };
}

// Three reads answered after 30 ms each must alternate sent and answered strictly in queue order,
// with only one request on the line at a time.
void TestAPPDataModule::readsGoOutInOrderOneAtATime()
{
    FLine->Responder = [](const QByteArray& request, int& delay) {
        delay = 30;
        return Answer(request);
    };
    FModule->COM_SendStr(Item("A", ":0F030000000A??"));
    FModule->COM_SendStr(Item("B", ":0F0300140004??"));
    FModule->COM_SendStr(Item("C", ":0F04000C0001??"));
    QCOMPARE(FModule->ComQueueCount(), 3);
    QTRY_COMPARE(FEvents.size(), 6);

    QString order;
    QList<int> counts;
    for (const TEvent& e : FEvents) {
        order += QString(QChar(e.Kind)) + e.Field;
        if (e.Kind == 'T')
            counts << e.QueueCount;
        QVERIFY(!e.IsTimeout);
    }
    QCOMPARE(order, QStringLiteral("TARATBRBTCRC"));
    QCOMPARE(counts, (QList<int>{2, 1, 0}));
    QCOMPARE(FLine->Writes.size(), 3);
    QCOMPARE(FLine->Writes[0].Data, QByteArray(":0F030000000A??\r\n"));
    // The answer buffer holds the frame without its colon and line end, as Answer built it for the
    // 10-register read.
    QCOMPARE(FEvents[1].RxBuffer, QStringLiteral("0F0314") + QString(40, '0') + "00");
    // The next request follows an answer by one poll interval, never sooner.
    QVERIFY(FLine->Writes[1].AtMs - FLine->Writes[0].AtMs >= 30 + TAPPDataModule::PollInterval - 2);
    // The state goes back to idle only after the last answer has been handled, so this waits
    // rather than checking at once.
    QTRY_COMPARE(FModule->ComState(), csIdle);
    QCOMPARE(FModule->ComQueueCount(), 0);
}

// With no responder the request is never answered: exactly one time-out report, no sooner than
// TimeoutInterval after the send, and no retry.
void TestAPPDataModule::silenceTimesOutOnce()
{
    FModule->COM_SendStr(Item("Version", ":0F03002D0001??"));
    QTRY_COMPARE(FModule->ComState(), csWaitingForAnswer);
    QTRY_COMPARE_WITH_TIMEOUT(FEvents.size(), 2, 2000);
    QCOMPARE(FEvents[1].Kind, 'R');
    QVERIFY(FEvents[1].IsTimeout);
    QCOMPARE(FEvents[1].RxBuffer, QString());
    QVERIFY(FEvents[1].AtMs - FEvents[0].AtMs >= TAPPDataModule::TimeoutInterval - 2);
    QCOMPARE(FModule->ComState(), csIdle);
    // Waits so that any repeated send or second report would be counted by the checks below.
    QTest::qWait(700);
    QCOMPARE(FEvents.size(), 2);
    QCOMPARE(FLine->Writes.size(), 1);
}

// Bytes before the colon are dropped by the splitter, so the reported buffer is just the frame.
void TestAPPDataModule::noiseBeforeAnAnswer()
{
    FModule->COM_SendStr(Item("DeviceClass", ":0F03002C0001??"));
    QTRY_COMPARE(FLine->Writes.size(), 1);
    FLine->Feed("noise:0F03020021CB\r\n");
    QTRY_COMPARE(FEvents.size(), 2);
    QCOMPARE(FEvents[1].RxBuffer, QStringLiteral("0F03020021CB"));
    QVERIFY(!FEvents[1].IsTimeout);
}

void TestAPPDataModule::twoAnswersInOneBurst()
{
    FModule->COM_SendStr(Item("DeviceClass", ":0F03002C0001??"));
    FModule->COM_SendStr(Item("Version", ":0F03002D0001??"));
    QTRY_COMPARE(FLine->Writes.size(), 1);
    // The spy is made after the first write and before the feed, so it counts only what this burst
    // leaves unmatched.
    QSignalSpy unmatched(FModule.get(), &TAPPDataModule::UnmatchedPacket);
    FLine->Feed(":0F03020021CB\r\n:0F03020064AA\r\n");
    // The first answer is the request's; the second belongs to nobody and is not reported again.
    QTRY_COMPARE(FEvents.size(), 2);
    QCOMPARE(FEvents[1].Field, QStringLiteral("DeviceClass"));
    QCOMPARE(FEvents[1].RxBuffer, QStringLiteral("0F03020021CB"));
    QCOMPARE(unmatched.size(), 1);
    QCOMPARE(unmatched[0][0].toString(), QStringLiteral("0F03020064AA"));
    // The second item still goes out normally after the leftover answer.
    QTRY_COMPARE(FLine->Writes.size(), 2);
    QCOMPARE(FEvents[2].Field, QStringLiteral("Version"));
    QCOMPARE(FEvents[2].Kind, 'T');
}

void TestAPPDataModule::queueingWhileWaitingPutsNothingElseOnTheLine()
{
    // An instrument that needs 200 ms per answer; items are queued while the first is awaited, one of
    // them at the moment the poll tick would have sent the next.
    FLine->Responder = [](const QByteArray& request, int& delay) {
        delay = 200;
        return Answer(request);
    };
    FModule->COM_SendStr(Item("A", ":0F030000000A??"));
    QTRY_COMPARE(FLine->Writes.size(), 1);
    FModule->COM_SendStr(Item("B", ":0F03000A000A??"));
    QTest::qWait(50);
    FModule->COM_SendStr(Item("C", ":0F030014000A??"));
    // Checked at once after queueing C: queueing must not start a second send while A is still
    // awaited.
    QCOMPARE(FLine->Writes.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(FEvents.size(), 6, 3000);
    QString order;
    for (const TEvent& e : FEvents) {
        order += QString(QChar(e.Kind)) + e.Field;
        if (e.Kind == 'R')
            QCOMPARE(e.Outcome, TComOutcome::Answered);
    }
    QCOMPARE(order, QStringLiteral("TARATBRBTCRC"));
    // Each send waits for the previous answer, which takes 200 ms, so consecutive writes are at
    // least that far apart.
    for (int i = 1; i < FLine->Writes.size(); ++i)
        QVERIFY(FLine->Writes[i].AtMs - FLine->Writes[i - 1].AtMs >= 200);
    // No extra report or send may follow the last answer.
    QTest::qWait(100);
    QCOMPARE(FEvents.size(), 6);
}

// A times out, and its answer then arrives 100 ms later; it must be signalled as unmatched within
// Feed itself rather than being given to B.
void TestAPPDataModule::lateAnswerInsideTheGuardIsUnmatched()
{
    FModule->COM_SendStr(Item("A", ":0F03002C0001??"));
    FModule->COM_SendStr(Item("B", ":0F03002D0001??"));
    QTRY_COMPARE_WITH_TIMEOUT(FEvents.size(), 2, 2000); // A timed out
    QCOMPARE(FEvents[1].Outcome, TComOutcome::TimedOut);
    QSignalSpy unmatched(FModule.get(), &TAPPDataModule::UnmatchedPacket);
    QTest::qWait(100);
    FLine->Feed(":0F03020021CB\r\n"); // A's answer, 600 ms after the request
    QCOMPARE(unmatched.size(), 1);
    QCOMPARE(FLine->Writes.size(), 1);
    // B goes out only once the line has been quiet for the guard time after that late answer.
    const qint64 lateAt = FLine->Now();
    QTRY_COMPARE_WITH_TIMEOUT(FLine->Writes.size(), 2, 2000);
    // The 2 ms allowance covers timer granularity, as in the other timing checks.
    QVERIFY(FLine->Writes[1].AtMs - lateAt >= TAPPDataModule::GuardInterval - 2);
}

// The answer handler queues a second item while the module is still inside its report; that send
// must wait for a later poll, at least PollInterval after the answer.
void TestAPPDataModule::itemQueuedFromTheAnswerHandlerGoesOutLater()
{
    FLine->Responder = [](const QByteArray& request, int&) { return Answer(request); };
    qint64 answeredAt = -1;
    // Replaces Record's answer hook for this test only, so QueueCount is stored as zero; the four
    // events are T first, R first, T second, R second.
    FModule->OnRxItem = [&](const TComQueueItemPtr& item) {
        FEvents.append(
            {'R', item->Field, item->IsTimeout, item->RxBuffer, 0, FClock.elapsed(), item->Outcome});
        if (item->Field == "first") {
            answeredAt = FLine->Now();
            FModule->COM_SendStr(Item("second", ":0F03002D0001??"));
            QCOMPARE(FLine->Writes.size(), 1); // not sent from inside the handler
        }
    };
    FModule->COM_SendStr(Item("first", ":0F03002C0001??"));
    QTRY_COMPARE(FEvents.size(), 4);
    QCOMPARE(FEvents.last().Field, QStringLiteral("second"));
    QVERIFY(FLine->Writes[1].AtMs - answeredAt >= TAPPDataModule::PollInterval - 2);
}

// Each row pairs a request with one answer. To match, an answer needs the same slave and the same
// function, or its exception form (83 for 03). A read answer also needs a byte count of twice the
// registers asked for and exactly that many hex data digits. A write answer must echo the same
// address and the same value or count.
void TestAPPDataModule::foreignAnswers_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("matches");
    QTest::newRow("read answer") << ":0F03002C0001??" << QByteArray(":0F03020021CB\r\n") << true;
    QTest::newRow("exception counts as its function")
        << ":0F03002C0001??" << QByteArray(":0F830279\r\n") << true;
    QTest::newRow("write echo") << ":0F06002E000F??" << QByteArray(":0F06002E000FAB\r\n") << true;
    QTest::newRow("multiple write answer")
        << ":0F1000280004084142313200000000??" << QByteArray(":0F10002800049D\r\n") << true;
    QTest::newRow("another slave") << ":0F03002C0001??" << QByteArray(":0E03020021CB\r\n") << false;
    QTest::newRow("another function") << ":0F03002C0001??" << QByteArray(":0F04020021CB\r\n") << false;
    QTest::newRow("byte count not asked for")
        << ":0F03002C0001??" << QByteArray(":0F0304002100000B\r\n") << false;
    QTest::newRow("write answered as read") << ":0F06002E000F??" << QByteArray(":0F03020021CB\r\n") << false;
    QTest::newRow("too short") << ":0F03002C0001??" << QByteArray(":0F\r\n") << false;
    QTest::newRow("fewer data than the byte count")
        << ":0F03002C0001??" << QByteArray(":0F030200CB\r\n") << false;
    QTest::newRow("more data than the byte count")
        << ":0F03002C0001??" << QByteArray(":0F0302002100CB\r\n") << false;
    QTest::newRow("data not hexadecimal") << ":0F03002C0001??" << QByteArray(":0F0302002GCB\r\n") << false;
    QTest::newRow("write echo of another register")
        << ":0F06002E000F??" << QByteArray(":0F06002F000FAB\r\n") << false;
    QTest::newRow("write echo of another value")
        << ":0F06002E000F??" << QByteArray(":0F06002E0010AB\r\n") << false;
    QTest::newRow("multiple write echo of another count")
        << ":0F1000280004084142313200000000??" << QByteArray(":0F10002800039D\r\n") << false;
    QTest::newRow("exception with extra digits")
        << ":0F03002C0001??" << QByteArray(":0F83020079\r\n") << false;
    QTest::newRow("exception to another function")
        << ":0F03002C0001??" << QByteArray(":0F840279\r\n") << false;
}

// A matching answer is reported as answered with no unmatched signal. Any other answer leaves the
// item to time out, hence the 2000 ms wait, and is signalled once as unmatched.
void TestAPPDataModule::foreignAnswers()
{
    QFETCH(QString, request);
    QFETCH(QByteArray, answer);
    QFETCH(bool, matches);
    QSignalSpy unmatched(FModule.get(), &TAPPDataModule::UnmatchedPacket);
    FModule->COM_SendStr(Item("X", request));
    QTRY_COMPARE(FLine->Writes.size(), 1);
    FLine->Feed(answer);
    QTRY_COMPARE_WITH_TIMEOUT(FEvents.size(), 2, 2000);
    QCOMPARE(!FEvents[1].IsTimeout, matches);
    QCOMPARE(unmatched.size(), matches ? 0 : 1);
}

// The first read times out and its longer answer arrives while the one-register read is awaited;
// it does not fit that request, so it is unmatched and the second read times out with an empty
// buffer instead of taking foreign data.
void TestAPPDataModule::lateAnswerDoesNotLandInTheNextRegister()
{
    FModule->COM_SendStr(Item("ManufacturerDeviceID", ":0F030000000A??"));
    FModule->COM_SendStr(Item("Version", ":0F03002D0001??"));
    QTRY_COMPARE_WITH_TIMEOUT(FLine->Writes.size(), 2,
                              2000); // the first timed out, the second is on the line
    QSignalSpy unmatched(FModule.get(), &TAPPDataModule::UnmatchedPacket);
    FLine->Feed(":0F031441424300000000000000000000000000000000AA\r\n");
    QCOMPARE(unmatched.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(FEvents.size(), 4, 2000);
    QCOMPARE(FEvents[3].Field, QStringLiteral("Version"));
    QVERIFY(FEvents[3].IsTimeout);
    QCOMPARE(FEvents[3].RxBuffer, QString());
}

// With the port closed, queued items are refused without touching the line; the reports come
// later, not inside COM_SendStr, and one notice covers all three.
void TestAPPDataModule::closedPortRefusesAtOnceAndSaysSoOnce()
{
    FModule->ComPort1->Close();
    QSignalSpy errors(FModule.get(), &TAPPDataModule::ComError);
    QSignalSpy notices(FModule.get(), &TAPPDataModule::LineNotice);
    FModule->COM_SendStr(Item("A", ":0F030000000A??"));
    FModule->COM_SendStr(Item("B", ":0F03000A000A??"));
    FModule->COM_SendStr(Item("C", ":0F030014000A??"));
    // Nothing is reported to the caller while it is still queueing.
    QVERIFY(FEvents.isEmpty());
    QTRY_COMPARE(FEvents.size(), 3);
    QString order;
    for (const TEvent& e : FEvents) {
        order += QString(QChar(e.Kind)) + e.Field;
        QCOMPARE(e.Outcome, TComOutcome::NotSent);
    }
    QCOMPARE(order, QStringLiteral("RARBRC")); // never handed to the line, so never reported as sent
    QCOMPARE(FLine->Writes.size(), 0);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(
        notices[0][0].toString(),
        QStringLiteral("The line to %1 is closed: 3 requests were not sent.").arg(FModule->ComPort1->Port()));
    // Waits to show that the notice is not repeated.
    QTest::qWait(100);
    QCOMPARE(notices.size(), 1);
}

// An owner pairs a guard object with a callback. Once the guard is destroyed, that owner's later
// callbacks are skipped, while the module's own hooks still see every item.
void TestAPPDataModule::eachReportGoesToItsOwnerOnly()
{
    FLine->Responder = [](const QByteArray& request, int& delay) {
        delay = 5;
        return Answer(request);
    };
    QStringList panel;
    QStringList dialog;
    auto panelGuard = std::make_unique<QObject>();
    auto dialogGuard = std::make_unique<QObject>();
    const TComItemOwner toDialog{dialogGuard.get(),
                                 [&dialog](const TComQueueItemPtr& item) { dialog << item->Field; }};
    // The dialog closes when the panel has its first answer: the dialog's later answers are dropped, the
    // panel's still arrive.
    const TComItemOwner toPanel{panelGuard.get(), [&](const TComQueueItemPtr& item) {
                                    panel << item->Field;
                                    dialogGuard.reset();
                                }};
    QList<TComQueueItemPtr> items = {Item("A", ":0F030000000A??"), Item("B", ":0F03000A000A??"),
                                     Item("C", ":0F030014000A??"), Item("D", ":0F03001E000A??")};
    items[0]->Owner = toDialog;
    items[1]->Owner = toPanel;
    items[2]->Owner = toDialog;
    items[3]->Owner = toPanel;
    for (const TComQueueItemPtr& item : items)
        FModule->COM_SendStr(item);
    // Eight module events: every item is sent and answered, whatever happens to its owner.
    QTRY_COMPARE(FEvents.size(), 8);
    QCOMPARE(dialog, QStringList{"A"});
    QCOMPARE(panel, (QStringList{"B", "D"}));
    QCOMPARE(items[2]->Outcome, TComOutcome::Answered); // reported to the log all the same
}

// Two ways the second write can fail: an exception answer (90 for 10), which still counts as
// answered, or no answer at all.
void TestAPPDataModule::aFailedWriteStopsTheRestOfItsBatch_data()
{
    QTest::addColumn<QByteArray>("secondAnswer");
    QTest::addColumn<TComOutcome>("secondOutcome");
    QTest::newRow("refused") << QByteArray(":0F90035E\r\n") << TComOutcome::Answered;
    QTest::newRow("unanswered") << QByteArray() << TComOutcome::TimedOut;
}

// Four items share one batch. Once a write in it fails, the later write is cancelled without being
// sent, while the read still goes out.
void TestAPPDataModule::aFailedWriteStopsTheRestOfItsBatch()
{
    QFETCH(QByteArray, secondAnswer);
    QFETCH(TComOutcome, secondOutcome);
    FLine->Responder = [secondAnswer](const QByteArray& request, int& delay) {
        delay = 5;
        // Only the second write's request starts with this prefix, so only it gets the failing
        // answer; in the "unanswered" row that answer is empty and the item times out.
        return request.startsWith(":0F10002C") ? secondAnswer : Answer(request);
    };
    auto batch = std::make_shared<TComBatch>();
    const QList<TComQueueItemPtr> items = {Item("First", ":0F100028000408414231320000000000??"),
                                           Item("Second", ":0F10002C0001020001??"),
                                           Item("Read", ":0F03002D0001??"), Item("Third", ":0F06002E0001??")};
    for (const TComQueueItemPtr& item : items) {
        item->Access = item->Field == QLatin1String("Read") ? mbaRead : mbaWrite;
        item->Batch = batch;
        FModule->COM_SendStr(item);
    }
    // Seven events: T and R for each of the first three items, and only an R for the cancelled
    // third write.
    QTRY_COMPARE_WITH_TIMEOUT(FEvents.count(), 7, 3000);
    QCOMPARE(items[0]->Outcome, TComOutcome::Answered);
    QCOMPARE(items[1]->Outcome, secondOutcome);
    QCOMPARE(items[2]->Outcome, TComOutcome::Answered); // a read is harmless and still goes
    QCOMPARE(items[3]->Outcome, TComOutcome::Cancelled);
    QVERIFY(batch->Stopped);
    // All three writes count towards the batch, the cancelled one included, but only the first is
    // confirmed.
    QCOMPARE(batch->Writes, 3);
    QCOMPARE(batch->Confirmed, 1);
    QCOMPARE(FLine->Writes.size(), 3); // the third write never reached the line
}

// Every write to the line fails. The item being written and the one behind it both come back as
// not sent, and the port ends up disconnected and marked lost, announced once.
void TestAPPDataModule::aFailedWriteLosesTheLine()
{
    QSignalSpy lost(FModule.get(), &TAPPDataModule::LineLost);
    QSignalSpy notices(FModule.get(), &TAPPDataModule::LineNotice);
    FLine->FailWrites = true;
    FModule->COM_SendStr(Item("A", ":0F030000000A??"));
    FModule->COM_SendStr(Item("B", ":0F03000A000A??"));
    QTRY_COMPARE(FEvents.size(), 3); // A before its write, then both back unsent
    QCOMPARE(FEvents[1].Outcome, TComOutcome::NotSent);
    QCOMPARE(FEvents[2].Outcome, TComOutcome::NotSent);
    QVERIFY(!FModule->ComPort1->Connected());
    QVERIFY(FModule->ComPort1->IsLost());
    QCOMPARE(lost.size(), 1);
    QCOMPARE(notices.size(), 1);
    FModule->ComPort1->Close(); // the user acknowledges: closed, no longer "lost"
    QVERIFY(!FModule->ComPort1->IsLost());
}

// Closing with one request on the line and two waiting reports all three within Close and empties
// the queue, so the reopened port has nothing left to send.
void TestAPPDataModule::closingThePortEmptiesTheQueue()
{
    FModule->COM_SendStr(Item("A", ":0F030000000A??"));
    FModule->COM_SendStr(Item("B", ":0F03000A000A??"));
    FModule->COM_SendStr(Item("C", ":0F030014000A??"));
    QTRY_COMPARE(FLine->Writes.size(), 1);
    FModule->ComPort1->Close();
    // Checked without waiting: T for A, then R for A, B and C.
    QCOMPARE(FEvents.size(), 4);
    QCOMPARE(FModule->ComQueueCount(), 0);
    QVERIFY(FModule->ComPort1->Open());
    QTest::qWait(700);
    QCOMPARE(FLine->Writes.size(), 1); // nothing stale went out after the reconnect
    QCOMPARE(FEvents.size(), 4);
}

// A dropped line is signalled as lost, not as an error. The request on the line is abandoned, the
// waiting one is not sent, and the notice adds both counts to the transport's message.
void TestAPPDataModule::lostLineIsReportedAndEmptiesTheQueue()
{
    QSignalSpy errors(FModule.get(), &TAPPDataModule::ComError);
    QSignalSpy lost(FModule.get(), &TAPPDataModule::LineLost);
    QSignalSpy notices(FModule.get(), &TAPPDataModule::LineNotice);
    FModule->COM_SendStr(Item("A", ":0F030000000A??"));
    FModule->COM_SendStr(Item("B", ":0F03000A000A??"));
    QTRY_COMPARE(FLine->Writes.size(), 1);
    FLine->Drop("The connection on /dev/pts/9 was lost (Input/output error).");
    QCOMPARE(errors.size(), 0);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0][0].toString(),
             QStringLiteral("The connection on /dev/pts/9 was lost (Input/output error). "
                            "1 request was not sent; the request on the line got no answer."));
    QVERIFY(!FModule->ComPort1->Connected());
    QCOMPARE(FEvents.size(), 3);
    QCOMPARE(FEvents[1].Outcome, TComOutcome::Abandoned);
    QCOMPARE(FEvents[2].Outcome, TComOutcome::NotSent);
}

// A failed open raises one ComError carrying the transport's message; the settings passed with the
// attempt are still recorded, including 115200 baud.
void TestAPPDataModule::openFailureIsReported()
{
    FModule->ComPort1->Close();
    FLine->OpenError =
        "Cannot open /dev/ttyUSB0: the port does not exist. Check the cable and the port name.";
    QSignalSpy errors(FModule.get(), &TAPPDataModule::ComError);
    QVERIFY(!FModule->ComPort1->Open());
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0][0].toString().contains("does not exist"));
    QCOMPARE(FLine->LastSettings.BaudRate, 115200);
}

QTEST_GUILESS_MAIN(TestAPPDataModule)
#include "tst_APPDataModule.moc"
