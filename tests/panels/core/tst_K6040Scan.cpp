// The detector's spectrum scan through the real transaction engine on a pseudo-terminal, against the
// simulated detector; and the scan's waits with the answers given by hand.
#include "comm/APPDataModule.h"
#include "modbus/Modbus.h"
#include "panels/core/K6040ScanSequence.h"
#include "panels/core/K6040Values.h"
#include "sim/SimulatedInstrument.h"
#include "util/AppPaths.h"
#include "util/StrUtils.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

// Registering TComOutcome lets it serve as a column type in stateAnswers_data.
Q_DECLARE_METATYPE(TComOutcome)

namespace {

// Eight upper-case hex digits: one 32-bit scan value as the record keeps it.
const QRegularExpression ValueText(QStringLiteral("^[0-9A-F]{8}$"));

// The simulated detector's reference counts at `nm`: value k of the scan buffer.
qint64 BufferValue(TRegisterBank& bank, int k)
{
    return bank.Input(std::uint16_t(186 + 2 * k)) | (qint64(bank.Input(std::uint16_t(187 + 2 * k))) << 16);
}

// The detector takes a write: its answer is the request's echo.
void Confirm(TK6040ScanSequence& scan, const TComQueueItemPtr& write)
{
    write->RxBuffer = write->TxBuffer.mid(1, write->TxBuffer.size() - 3);
    write->Outcome = TComOutcome::Answered;
    QVERIFY(scan.Received(write));
}

} // namespace

class TestK6040Scan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void wholeScanOverTheLine();
    void aStepWithoutAnswerFailsTheScan_data();
    void aStepWithoutAnswerFailsTheScan();
    void closedLineStopsTheScan();
    void stateAnswers_data();
    void stateAnswers();
    void detectorStillScanningAfterTheWaitLimit();
    void lineClosedBetweenStateReads();
    void noSecondStartAndCancel();

private:
    void Connect(bool fastPolls = true);
    QStringList Requests() const;

    // One folder serves the whole test object; init points the settings at it before each test
    // function.
    QTemporaryDir FConfig;
    std::unique_ptr<TSimulatedInstrument> FSim;
    std::unique_ptr<TAPPDataModule> FModule;
    TMBK6040 FMap;
    TK6040_Scan FData;
    // Only Connect creates FScan. The hand-answered tests build their own sequence on the stack
    // with a recording lambda.
    std::unique_ptr<TK6040ScanSequence> FScan;
    // Records every request line the simulator receives, in order; Requests turns them into text.
    std::unique_ptr<QSignalSpy> FRequests;
};

void TestK6040Scan::init()
{
    AppPaths::SetConfigDir(FConfig.path());
    FSim = std::make_unique<TSimulatedInstrument>("K6040");
    QVERIFY2(FSim->Start(), qPrintable(FSim->ErrorString()));
    FRequests = std::make_unique<QSignalSpy>(FSim.get(), &TSimulatedInstrument::RequestReceived);
    FData = TK6040_Scan();
}

void TestK6040Scan::cleanup()
{
    // The scan goes first because its send lambda calls FModule; then the module, then the
    // simulator whose port the module uses.
    FScan.reset();
    FModule.reset();
    FRequests.reset();
    FSim.reset();
}

void TestK6040Scan::Connect(bool fastPolls)
{
    FModule = std::make_unique<TAPPDataModule>();
    FModule->ComPort1->SetPort(FSim->PortName());
    QVERIFY(FModule->ComPort1->Open());
    FScan = std::make_unique<TK6040ScanSequence>(
        FMap, FData, [this](const TComQueueItemPtr& item) { FModule->COM_SendStr(item); });
    QCOMPARE(FScan->ScanTimer->interval(), 1000);
    if (fastPolls)
        FScan->ScanTimer->setInterval(200); // the simulated scan takes 3 s; no need to wait whole seconds
    // The scan's items carry the scan as their owner: their reports reach it without the observer slot.
}

QStringList TestK6040Scan::Requests() const
{
    QStringList lines;
    for (const QList<QVariant>& request : *FRequests)
        lines << QString::fromLatin1(request.at(0).toByteArray());
    return lines;
}

void TestK6040Scan::wholeScanOverTheLine()
{
    // Keeps the 1000 ms poll, so the 60 s limit must cover both scans, each polled at whole
    // seconds.
    Connect(false);
    QSignalSpy finished(FScan.get(), &TK6040ScanSequence::Finished);
    QSignalSpy phases(FScan.get(), &TK6040ScanSequence::PhaseChanged);
    QVERIFY(FScan->Start());
    QVERIFY(FScan->IsRunning() && FScan->FScanStarted);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QVERIFY(!FScan->IsRunning() && !FScan->ScanTimer->isActive());
    QList<TScanPhase> seen;
    for (const QList<QVariant>& phase : phases)
        seen << phase.at(0).value<TScanPhase>();
    // Each phase is reported once, in scan order, ending in Idle.
    QCOMPARE(seen,
             (QList<TScanPhase>{TScanPhase::WaitingReference, TScanPhase::ReadingReference,
                                TScanPhase::WaitingSignal, TScanPhase::ReadingSignal, TScanPhase::Idle}));

    // Select, program (all four registers), save, start the reference scan; then the detector state.
    const QStringList requests = Requests();
    // The writes go to 0x019F (select), 0x00E8 (four registers: 00BE, 0320, 0001, 0000), 0x019E
    // (save) and 0x0161 (start, value 8001), followed by the state read at 0x05EC.
    QCOMPARE(requests.mid(0, 5), (QStringList{":0F06019F0001??", ":0F1000E800040800BE032000010000??",
                                              ":0F06019E0001??", ":0F0601618001??", ":0F0405EC0001??"}));
    TRegisterBank& bank = FSim->Simulator().Bank();
    // Registers 232 to 235 (0x00E8 on) now hold the written 190, 800, 1 and 0.
    QCOMPARE((QList<int>{bank.Holding(232), bank.Holding(233), bank.Holding(234), bank.Holding(235)}),
             (QList<int>{190, 800, 1, 0}));
    // The detector reports "scanning" for a few seconds: at least two state reads before the blocks.
    const qsizetype firstBlock = requests.indexOf(":0F0400BA0008??");
    // With firstBlock > 5, indexes 4 and 5 are both state reads, so the detector was polled at
    // least twice.
    QVERIFY(firstBlock > 5);
    for (qsizetype i = 4; i < firstBlock; ++i)
        QCOMPARE(requests[i], QStringLiteral(":0F0405EC0001??"));
    // The 153 block reads follow one another directly, with no state read between them.
    for (int block = 0; block < K6040::ScanBlocks; ++block)
        QCOMPARE(requests[firstBlock + block], K6040::ScanBlockRequest(FMap, block));
    // Then the signal scan, its wait, the integration time and the blocks again.
    QCOMPARE(requests[firstBlock + 153], QStringLiteral(":0F0601614001??"));
    const qsizetype integration = requests.indexOf(":0F0301320001??");
    // Positions +154 and +155 must be state reads, so the signal scan is also polled at least
    // twice before the integration time is read at 0x0132 with function 03.
    QVERIFY(integration > firstBlock + 155);
    QCOMPARE(requests[integration + 1], QStringLiteral(":0F0400BA0008??"));
    // After the integration time come the 153 block reads and nothing else.
    QCOMPARE(requests.size(), integration + 1 + 153);

    // 153 blocks of 8 registers give 153 × 4 = 612 values, one per nm from 190 to 801, so value k
    // belongs to 190 + k nm.
    QCOMPARE(FData.RefData.size(), 612);
    QCOMPARE(FData.SignalData.size(), 612);
    for (const QStringList* list : {&FData.RefData, &FData.SignalData}) {
        for (const QString& text : *list)
            QVERIFY2(ValueText.match(text).hasMatch(), qPrintable(text));
    }
    // The buffer holds the signal scan now; the reference list is what it held before.
    for (int k = 0; k < 612; ++k)
        QCOMPARE(Hex2Dec(FData.SignalData[k]), BufferValue(bank, k));
    // Index 611 is 801 nm, one past the 800 written into the program.
    QCOMPARE(FData.RefData.last(), QStringLiteral("00000000")); // 801 nm lies beyond the program

    // A plausible lamp and sample: the lamp is strongest in the UV with its two deuterium lines, the
    // sample absorbs most at its band near 260 nm.
    const QList<QPointF> reference = K6040::ScanCurve(FData.RefData);
    const QList<QPointF> signal = K6040::ScanCurve(FData.SignalData);
    const auto peak = std::max_element(reference.begin(), reference.end(),
                                       [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    QVERIFY(peak->x() < 260);
    for (int line : {486, 656}) {
        // k = 296 for 486 nm and 466 for 656 nm. Each line must stand more than 20% above the
        // values 5 nm to either side.
        const int k = line - 190;
        QVERIFY(reference[k].y() > 1.2 * reference[k - 5].y() &&
                reference[k].y() > 1.2 * reference[k + 5].y());
    }
    for (qsizetype k = 0; k < reference.size(); ++k)
        QVERIFY(signal[k].y() <= reference[k].y());
    // Indexes 70 and 310 are 260 and 500 nm. log10(reference / signal) must be between 0.8 and 1.1
    // at the band and below 0.1 away from it.
    const double at260 = std::log10(reference[70].y() / signal[70].y());
    const double at500 = std::log10(reference[310].y() / signal[310].y());
    QVERIFY2(at260 > 0.8 && at260 < 1.1 && at500 < 0.1,
             qPrintable(QStringLiteral("%1 %2").arg(at260).arg(at500)));
}

void TestK6040Scan::aStepWithoutAnswerFailsTheScan_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // Each row breaks one step. The message names that step, with the reason in brackets.
    QTest::newRow("silent detector") << "silent"
                                     << "The scan failed while selecting the scan program (no answer).";
    QTest::newRow("start refused") << "refuse start"
                                   << "The scan failed while starting the reference scan (refused: exception "
                                      "03, illegal data value).";
    QTest::newRow("state read unanswered")
        << "drop state"
        << "The scan failed while asking for the detector's state during the reference scan (no answer).";
    QTest::newRow("state read refused") << "refuse state"
                                        << "The scan failed while asking for the detector's state during the "
                                           "reference scan (refused: exception "
                                           "02, illegal data address).";
    QTest::newRow("block refused") << "refuse block"
                                   << "The scan failed while reading block 1 of 153 of the reference scan "
                                      "(refused: exception 02, illegal data address).";
    QTest::newRow("block unanswered") << "drop block"
                                      << "The scan failed while reading block 1 of 153 of the reference scan "
                                         "(no answer).";
}

void TestK6040Scan::aStepWithoutAnswerFailsTheScan()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    Connect();
    // Both lists are filled with values a scan does not produce, so any partial write into the
    // record would show.
    const TK6040_Scan previous{QStringList(612, "00000102"), QStringList(612, "00000101"), std::nullopt};
    FData = previous;
    TSimFaults& faults = FSim->Faults;
    // Faults name registers by field. Silent leaves every request unanswered; the drop and refuse
    // sets act only on the named field.
    if (fault == "silent")
        faults.Silent = true;
    else if (fault == "refuse start")
        faults.RefuseWrites = {"CMD_Owner_StartScan"};
    else if (fault == "drop state")
        faults.DropReads = {"u16_DetectorState"};
    else if (fault == "refuse state")
        faults.RefuseReads = {"u16_DetectorState"};
    else if (fault == "refuse block")
        faults.RefuseReads = {"u32_Scan_Data_1"};
    else
        faults.DropReads = {"u32_Scan_Data_1"};
    QSignalSpy failed(FScan.get(), &TK6040ScanSequence::Failed);
    QSignalSpy finished(FScan.get(), &TK6040ScanSequence::Finished);
    QVERIFY(FScan->Start());
    // Up to 20 s, because a dropped read first has to wait out its time-out.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    QCOMPARE(failed.first().at(0).toString(), message);
    QVERIFY(!FScan->IsRunning() && !FScan->ScanTimer->isActive());
    // The record holds the previous scan, whole; nothing more is asked for this scan.
    QCOMPARE(FData, previous);
    const qsizetype requests = FRequests->size();
    // 800 ms covers four 200 ms polls, and no request may come in them.
    QTest::qWait(800);
    QVERIFY2(FRequests->size() == requests, qPrintable(Requests().join(' ')));
    QCOMPARE(finished.size(), 0);
    QCOMPARE(failed.size(), 1);
    QVERIFY(!Requests().contains(":0F0601614001??")); // the signal scan was never started
}

void TestK6040Scan::closedLineStopsTheScan()
{
    Connect();
    QSignalSpy failed(FScan.get(), &TK6040ScanSequence::Failed);
    const TK6040_Scan previous{QStringList(612, "00000102"), QStringList(612, "00000101"), std::nullopt};
    FData = previous;
    QVERIFY(FScan->Start());
    // The port closes only once block 20 has been asked for, in the middle of the reference
    // blocks.
    QTRY_VERIFY_WITH_TIMEOUT(Requests().contains(K6040::ScanBlockRequest(FMap, 20)), 30000);
    FModule->ComPort1->Close();
    // Failed has already been emitted when Close returns, without waiting on the event loop.
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().at(0).toString().startsWith("The scan failed while reading block "),
             qPrintable(failed.first().at(0).toString()));
    // Either reason is accepted, because the block read in flight may or may not have gone out
    // when the port closed.
    QVERIFY2(
        failed.first().at(0).toString().endsWith(" of the reference scan (not sent: the line was closed).") ||
            failed.first().at(0).toString().endsWith(
                " of the reference scan (no answer: the line was closed)."),
        qPrintable(failed.first().at(0).toString()));
    QVERIFY(!FScan->IsRunning() && !FScan->ScanTimer->isActive());
    QCOMPARE(FData, previous);
    const qsizetype requests = FRequests->size();
    QVERIFY(FModule->ComPort1->Open());
    // 600 ms, three poll intervals with the port open again.
    QTest::qWait(600);
    QCOMPARE(FRequests->size(), requests); // nothing more is asked or stored
    QCOMPARE(FData, previous);
}

void TestK6040Scan::stateAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<TComOutcome>("outcome");
    QTest::addColumn<bool>("waits");
    // Each answer is address 0F, function 04, byte count 02, then the state word. 5 keeps the wait
    // going; 0 and 4 end it.
    QTest::newRow("5: still scanning") << "0F04020005??" << TComOutcome::Answered << true;
    QTest::newRow("0: done") << "0F04020000??" << TComOutcome::Answered << false;
    QTest::newRow("4: done") << "0F04020004??" << TComOutcome::Answered << false;
    QTest::newRow("time-out: the scan fails") << "" << TComOutcome::TimedOut << false;
    // 84 is function 04 with bit 0x80 set, so this is an exception answer.
    QTest::newRow("exception: the scan fails") << "0F840271" << TComOutcome::Answered << false;
}

void TestK6040Scan::stateAnswers()
{
    QFETCH(QString, answer);
    QFETCH(TComOutcome, outcome);
    QFETCH(bool, waits);
    QList<TComQueueItemPtr> sent;
    TK6040ScanSequence scan(FMap, FData, [&sent](const TComQueueItemPtr& item) { sent << item; });
    scan.ScanTimer->setInterval(5);
    QVERIFY(scan.Start());
    // Start hands out the four writes at once: select, program, save, start.
    QCOMPARE(sent.size(), 4);
    // Six ticks of the 5 ms timer pass, yet no state read goes out until all four writes are
    // confirmed.
    QTest::qWait(30); // no state read before the detector took the start
    QCOMPARE(sent.size(), 4);
    for (const TComQueueItemPtr& write : sent)
        Confirm(scan, write);
    QTRY_COMPARE(sent.size(), 5);
    const TComQueueItemPtr poll = sent.last();
    QCOMPARE(poll->TxBuffer, QStringLiteral(":0F0405EC0001??"));
    // While a state read is out, the ticks send no second one.
    QTest::qWait(30); // no second read while the first is out
    QCOMPARE(sent.size(), 5);

    poll->RxBuffer = answer;
    poll->Outcome = outcome;
    poll->IsTimeout = outcome == TComOutcome::TimedOut;
    QSignalSpy failed(&scan, &TK6040ScanSequence::Failed);
    QVERIFY(scan.Received(poll));
    // FScanStarted stays true only after a still-scanning answer; a done answer and a failure both
    // clear it.
    QCOMPARE(scan.FScanStarted, waits);
    if (answer.isEmpty() || answer == "0F840271") {
        QCOMPARE(failed.size(), 1);
        QCOMPARE(scan.Phase(), TScanPhase::Idle);
        QVERIFY(!scan.ScanTimer->isActive());
        QCOMPARE(sent.size(), 5); // no block is read
        // After failing, the sequence refuses the same item handed in again.
        QVERIFY(!scan.Received(poll));
        return;
    }
    QCOMPARE(failed.size(), 0);
    if (waits) {
        QCOMPARE(scan.Phase(), TScanPhase::WaitingReference);
        // The wait goes on, and a timer tick sends the next state read.
        QTRY_COMPARE(sent.size(), 6); // the next read of the state
        QCOMPARE(sent.last()->TxBuffer, QStringLiteral(":0F0405EC0001??"));
    } else {
        // A done answer stops the timer and sends the first block read at once, so the blocks
        // follow answers and not ticks.
        QCOMPARE(scan.Phase(), TScanPhase::ReadingReference);
        QVERIFY(!scan.ScanTimer->isActive());
        QCOMPARE(sent.last()->TxBuffer, QStringLiteral(":0F0400BA0008??"));
        QCOMPARE(sent.last()->Field, QStringLiteral("ScanBuffer_0"));
        QVERIFY(!scan.Received(poll)); // its answer counts once
    }
}

void TestK6040Scan::detectorStillScanningAfterTheWaitLimit()
{
    QList<TComQueueItemPtr> sent;
    const TK6040_Scan previous{QStringList(612, "00000102"), QStringList(612, "00000101"), std::nullopt};
    FData = previous;
    TK6040ScanSequence scan(FMap, FData, [&sent](const TComQueueItemPtr& item) { sent << item; });
    // now is the time source given to Clock in place of the sequence's own; the loop moves it
    // forward by hand.
    qint64 now = 1000;
    scan.Clock = [&now] { return now; };
    scan.ScanTimer->setInterval(5);
    QSignalSpy failed(&scan, &TK6040ScanSequence::Failed);
    QVERIFY(scan.Start());
    for (const TComQueueItemPtr& write : sent)
        Confirm(scan, write);
    QCOMPARE(failed.size(), 0);
    // The detector says "scanning" at every read, 3 minutes long.
    for (int minute = 0; minute < 3; ++minute) {
        QTRY_COMPARE(sent.last()->Field, QStringLiteral("u16_DetectorState"));
        const TComQueueItemPtr poll = sent.last();
        poll->RxBuffer = QStringLiteral("0F04020005??");
        poll->Outcome = TComOutcome::Answered;
        QVERIFY(scan.Received(poll));
        // 61 s per answer: after the second answer the clock is 122 s past its value at Start,
        // after the third 183 s, beyond the 180 s in the message.
        now += 61000;
        // Waits for the next state read or for the scan to end.
        QTRY_VERIFY(sent.last() != poll || !scan.IsRunning());
    }
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toString(),
             QStringLiteral("The scan failed: the detector still reports a scan after 180 s."));
    // Nothing more for this scan: no buffer read, no signal scan; the record keeps the previous scan.
    const qsizetype count = sent.size();
    QTest::qWait(50);
    QCOMPARE(sent.size(), count);
    // Only the four writes and state reads went out.
    for (const TComQueueItemPtr& item : sent)
        QCOMPARE(item->Field == "u16_DetectorState" || item->Access == mbaWrite, true);
    // The signal-scan start carries 4001 and must not have been sent.
    QVERIFY(!sent.last()->TxBuffer.contains("4001"));
    QCOMPARE(FData, previous);
}

void TestK6040Scan::lineClosedBetweenStateReads()
{
    QList<TComQueueItemPtr> sent;
    TK6040ScanSequence scan(FMap, FData, [&sent](const TComQueueItemPtr& item) { sent << item; });
    QSignalSpy failed(&scan, &TK6040ScanSequence::Failed);
    // With no scan running, LineClosed emits nothing.
    scan.LineClosed(QStringLiteral("the line was closed")); // no scan: nothing to say
    QCOMPARE(failed.size(), 0);
    QVERIFY(scan.Start());
    for (const TComQueueItemPtr& write : sent)
        Confirm(scan, write);
    // The reason passed in becomes the end of the message.
    scan.LineClosed(QStringLiteral("the line was lost"));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toString(), QStringLiteral("The scan failed: the line was lost."));
    QVERIFY(!scan.IsRunning() && !scan.ScanTimer->isActive());
    // 1100 ms is longer than the default 1000 ms poll, which is still set here, yet only the four
    // writes were ever sent.
    QTest::qWait(1100);
    QCOMPARE(sent.size(), 4);
}

void TestK6040Scan::noSecondStartAndCancel()
{
    Connect();
    QVERIFY(FScan->Start());
    QVERIFY(!FScan->Start()); // a scan cannot be started twice
    // Cancel while the reference blocks are being read.
    QTRY_VERIFY_WITH_TIMEOUT(Requests().contains(K6040::ScanBlockRequest(FMap, 2)), 30000);
    FScan->Cancel();
    QVERIFY(!FScan->IsRunning() && !FScan->ScanTimer->isActive());
    // The count is taken only after 200 ms, so an answer already under way has time to come in
    // first.
    QTest::qWait(200);
    const qsizetype requests = FRequests->size();
    QTest::qWait(500);
    QCOMPARE(FRequests->size(), requests);
    // FData was emptied in init, and the cancelled scan left RefData empty.
    QVERIFY(FData.RefData.isEmpty()); // nothing of a cancelled scan goes into the record
    // And it can start again from the beginning.
    QVERIFY(FScan->Start());
    QCOMPARE(FScan->Phase(), TScanPhase::WaitingReference);
    QTRY_VERIFY(FRequests->size() > requests);
    QCOMPARE(Requests()[requests], QStringLiteral(":0F06019F0001??"));
}

QTEST_GUILESS_MAIN(TestK6040Scan)
#include "tst_K6040Scan.moc"
